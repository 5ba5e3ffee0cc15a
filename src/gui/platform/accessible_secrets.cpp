#include "gui/platform/accessible_secrets.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tarnwick {

namespace {

constexpr char kSecretProperty[] = "tarnwickSecretField";
constexpr char kPasswordRoleProperty[] = "tarnwickPasswordRole";

// A password field as Qt's own line edit reads while it masks: its role and state, its caret, no text.
class TPasswordFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TPasswordFieldAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        s.focusable = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? QString() : QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int, int) const override { return QString(); }
    int characterCount() const override { return 0; }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return QString();
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* PasswordFieldFactory(const QString&, QObject* object) {
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || !edit->property(kPasswordRoleProperty).toBool()) return nullptr;
    return new TPasswordFieldAccessible(edit);
}

QAccessible::UpdateHandler previousHandler = nullptr;
bool guarded = false;

// The events that carry a field's text or a part of it.
bool CarriesText(QAccessible::Event type) {
    switch (type) {
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextSelectionChanged:
        case QAccessible::ValueChanged:
            return true;
        default:
            return false;
    }
}

QPointer<QWidget> editingView;
QPointer<QWidget> focusedEditor;

bool CellFocusUnderEditor(const QAccessibleEvent& event, const QObject* source) {
    return event.type() == QAccessible::Focus && event.child() >= 0 && editingView && source == editingView &&
           focusedEditor && focusedEditor->hasFocus();
}

void FilterUpdate(QAccessibleEvent* event) {
    const QObject* source = event->object();
    if (!source) {
        QAccessibleInterface* iface = event->accessibleInterface();
        source = iface ? iface->object() : nullptr;
    }
    if (CarriesText(event->type()) && IsSecretField(source)) return;
    if (CellFocusUnderEditor(*event, source)) return;
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    // Qt has done its own bookkeeping for the event before the handler; only the bridge is left.
    QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility* bridge = integration ? integration->accessibility() : nullptr)
        bridge->notifyAccessibilityUpdate(event);
}

}  // namespace

void PreferEditorFocus(QWidget& view, QWidget& editor) {
    editingView = &view;
    focusedEditor = &editor;
}

void MarkSecretField(QWidget& field) {
    field.setProperty(kSecretProperty, true);
}

void ExposeAsPasswordField(QLineEdit& field) {
    field.setProperty(kPasswordRoleProperty, true);
    MarkSecretField(field);
}

bool IsSecretField(const QObject* object) {
    if (!object) return false;
    if (object->property(kSecretProperty).toBool()) return true;
    const auto* edit = qobject_cast<const QLineEdit*>(object);
    return edit && edit->echoMode() != QLineEdit::Normal;
}

void GuardSecretFields() {
    if (guarded) return;
    guarded = true;
    previousHandler = QAccessible::installUpdateHandler(&FilterUpdate);
    QAccessible::installFactory(&PasswordFieldFactory);
}

}  // namespace tarnwick

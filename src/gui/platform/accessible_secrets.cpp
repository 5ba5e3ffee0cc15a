/*
 * Filters accessibility events on their way from Qt to the platform bridge. GuardSecretFields
 * installs FilterUpdate as the process-wide handler, and the other public functions mark fields or
 * record the view and editor that the filter consults. An event that is not dropped goes to the
 * handler installed before, or straight to the bridge when there was none.
 */
#include "gui/platform/accessible_secrets.h"

#include "gui/platform/accessible_role.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tarnwick {

namespace {

constexpr char kSecretProperty[] = "tarnwickSecretField";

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

// One pair for the whole process: a later PreferEditorFocus replaces it. Each pointer turns null
// when its widget is destroyed, which ends the dropping.
QPointer<QWidget> editingView;
QPointer<QWidget> focusedEditor;

// An event about the view itself has child -1 and still passes; only its cells, numbered from 0,
// are held back.
bool CellFocusUnderEditor(const QAccessibleEvent& event, const QObject* source) {
    return event.type() == QAccessible::Focus && event.child() >= 0 && editingView && source == editingView &&
           focusedEditor && focusedEditor->hasFocus();
}

void FilterUpdate(QAccessibleEvent* event) {
    const QObject* source = event->object();
    // An event made from an interface may carry no object. If the interface has none either,
    // source stays null, both checks below fail and the event passes on.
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
    ShowAsPasswordField(field);
    MarkSecretField(field);
}

bool IsSecretField(const QObject* object) {
    if (!object) return false;
    if (object->property(kSecretProperty).toBool()) return true;
    const auto* edit = qobject_cast<const QLineEdit*>(object);
    return edit && edit->echoMode() != QLineEdit::Normal;
}

void GuardSecretFields() {
    // A second installation would return FilterUpdate as its own predecessor, and it would then
    // call itself without end.
    if (guarded) return;
    guarded = true;
    previousHandler = QAccessible::installUpdateHandler(&FilterUpdate);
}

}  // namespace tarnwick

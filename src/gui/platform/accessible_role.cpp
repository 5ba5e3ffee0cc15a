/*
 * Changes how screen readers see chosen widgets. The public functions tag a widget with a dynamic
 * property and install RoleFactory, which reads the tags when Qt asks for the widget's accessible
 * interface and answers with a line field or a plain widget of the given role. Qt keeps the
 * interface it gets, so a widget should be tagged before it is first queried.
 */
#include "gui/platform/accessible_role.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

namespace tarnwick {

namespace {

constexpr char kRoleProperty[] = "tarnwickAccessibleRole";
constexpr char kFieldProperty[] = "tarnwickLineField";
// Starts at 1 because a missing property reads as 0, which means untagged.
enum class TField { Password = 1, ReadOnly = 2, Plain = 3 };

// A line edit as Qt's own reads it, with the two parts it gets wrong for us: a password field that shows
// its text in clear is still a password field with no text to read, and a read-only field is not editable.
class TLineFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // Only Password is remembered; ReadOnly and Plain behave alike, since state() asks the edit
    // itself whether it is read-only.
    TLineFieldAccessible(QLineEdit* edit, TField kind)
        : QAccessibleWidget(edit, QAccessible::EditableText), password_(kind == TField::Password) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = Masked();
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        s.focusable = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        // Only the value is withheld; the name and description still come from the base, so the
        // field can be announced.
        if (t == QAccessible::Value) return Masked() ? QString() : Edit()->text();
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: with two base classes the text interface lies at another address than
        // this, and a void pointer cannot adjust for it.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // An editor laid over an item view's cell sits in its viewport; a screen reader finds it under the
    // view, among the cells, and not under an interface of its own.
    QAccessibleInterface* parent() const override {
        QWidget* holder = widget()->parentWidget();
        auto* view = holder ? qobject_cast<QAbstractItemView*>(holder->parentWidget()) : nullptr;
        // Comparing with viewport() leaves out fields that sit in some other child of the view.
        if (view && view->viewport() == holder) return QAccessible::queryAccessibleInterface(view);
        return QAccessibleWidget::parent();
    }

    void selection(int, int* start, int* end) const override {
        *start = *end = 0;
        // A masked field reports no selection, caret position or length, in keeping with its empty
        // text.
        if (Masked() || !Edit()->hasSelectedText()) return;
        *start = Edit()->selectionStart();
        *end = Edit()->selectionEnd();
    }
    int selectionCount() const override { return !Masked() && Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return Masked() ? 0 : Edit()->cursorPosition(); }
    void setCursorPosition(int position) override {
        if (!Masked()) Edit()->setCursorPosition(position);
    }
    QString text(int start, int end) const override {
        // end is exclusive: 2 to 4 of "abcdef" gives "cd". mid() cuts off an end beyond the text.
        if (Masked() || start < 0 || end < start) return QString();
        return Edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return Masked() ? 0 : int(Edit()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return QString();
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    // Either reason is enough: the tag masks a password shown in clear, and any echo mode but
    // Normal masks an untagged kind.
    bool Masked() const { return password_ || Edit()->echoMode() != QLineEdit::Normal; }
    bool password_;
};

QAccessibleInterface* RoleFactory(const QString&, QObject* object) {
    if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        // The field tag is looked at first, so on a line edit it wins over a role.
        const int field = edit->property(kFieldProperty).toInt();
        if (field) return new TLineFieldAccessible(edit, static_cast<TField>(field));
    }
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget ? widget->property(kRoleProperty) : QVariant();
    // Null leaves the object to Qt's other factories.
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

void InstallFactory() {
    // A local static is initialised once, so repeated calls install the factory a single time.
    static const bool installed = (QAccessible::installFactory(&RoleFactory), true);
    (void)installed;
}

}  // namespace

void SetAccessibleRole(QWidget& widget, QAccessible::Role role) {
    InstallFactory();
    widget.setProperty(kRoleProperty, static_cast<int>(role));
}

void ShowAsPasswordField(QLineEdit& field) {
    InstallFactory();
    // Overwrites any earlier tag, whereas the two functions below write only over 0; a password
    // field therefore stays one whatever the order of calls.
    field.setProperty(kFieldProperty, static_cast<int>(TField::Password));
}

void ShowAsLineField(QLineEdit& field) {
    InstallFactory();
    if (field.property(kFieldProperty).toInt() == 0)
        field.setProperty(kFieldProperty, static_cast<int>(TField::Plain));
}

void ShowAsReadOnlyField(QLineEdit& field) {
    InstallFactory();
    if (field.property(kFieldProperty).toInt() == 0)
        field.setProperty(kFieldProperty, static_cast<int>(TField::ReadOnly));
}

}  // namespace tarnwick

#pragma once
// The role a widget shows an accessibility client, where Qt gives it none of its own (a frame that holds
// a row of buttons, a notification).
#include <QAccessible>

class QLineEdit;
class QWidget;

namespace tarnwick {

// Before the widget's first accessibility event: its interface is made once.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);
// A line edit read as a password field (role and state) whatever it shows, with a text that reads empty.
void ShowAsPasswordField(QLineEdit& field);
// A line edit read as Qt reads it, and as a child of the item view whose cell it is laid over.
void ShowAsLineField(QLineEdit& field);
// A read-only line edit read as text that cannot be edited: Qt's own says editable and read-only at once.
void ShowAsReadOnlyField(QLineEdit& field);

}  // namespace tarnwick

#pragma once
// The role a widget shows an accessibility client, where Qt gives it none of its own (a frame that holds
// a row of buttons, a notification).
#include <QAccessible>

class QWidget;

namespace tarnwick {

// Before the widget's first accessibility event: its interface is made once.
void SetAccessibleRole(QWidget& widget, QAccessible::Role role);

}  // namespace tarnwick

#pragma once
// What the accessibility bus hears of a secret field: that it has the focus, its name and role, never its
// text. Qt's line edits put every inserted and removed character into the events they send, masked or not,
// and every accessibility client on the session bus receives them.
class QLineEdit;
class QObject;
class QWidget;

namespace tarnwick {

// A field whose text is a secret even while it is shown in clear (a password shown on request).
void MarkSecretField(QWidget& field);
// A line edit read as a password field (role and state) whatever it shows, with a text that reads empty.
// Before the field's first event: its accessible interface is made once.
void ExposeAsPasswordField(QLineEdit& field);
// A marked field, or a line edit that masks what it shows.
bool IsSecretField(const QObject* object);
// Drops the focus events of a cell of `view` while `editor` (over that cell) has the keyboard focus: the
// editor's own focus event is the one a screen reader should follow, and the keys go to it.
void PreferEditorFocus(QWidget& view, QWidget& editor);
// Puts a filter in front of the platform's accessibility bridge that drops the text events of secret
// fields. Once is enough; later calls do nothing.
void GuardSecretFields();

}  // namespace tarnwick

#pragma once
// Pieces the record dialogs share.
#include <QSize>

class QDateEdit;
class QDialog;
class QEvent;
class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QString;
class QWidget;

namespace tarnwick {

// A push button that is never the dialog's default button, so Enter in a field presses nothing.
QPushButton* MakeDialogButton(const QString& text, const char* name, QWidget* parent);
// A bold label naming the control it belongs to.
QLabel* MakeBoldLabel(const QString& text, QWidget* buddy, QWidget* parent);
// A multi-line edit with a vertical scroll bar; Tab moves on to the next control.
QPlainTextEdit* MakeMemo(const char* name, QWidget* parent);
// A line edit or memo that only shows, drawn in the button-face colour.
void MakeReadOnlyField(QWidget& field);
// A fixed dialog border: clientSize, or larger where the laid-out controls need more room.
void FixDialogSize(QDialog& dialog, QSize clientSize);
// Puts the cursor on a memo's line and selects it, to show the user which one is meant.
void SelectMemoLine(QPlainTextEdit& memo, int line);

// Keys of a dialog with neither a default nor a cancel button: Escape does nothing, Enter presses the
// focused button only. True when the key was handled.
bool HandleDialogKey(QDialog& dialog, QKeyEvent& event);

// For an event filter on a date edit whose date is picked, never typed: true for a key or input event
// that would type (stepping, moving between fields and leaving are not typing). F4 and Alt+Down open the
// calendar.
bool FilterDateEditKey(QDateEdit& edit, QEvent& event);

}  // namespace tarnwick

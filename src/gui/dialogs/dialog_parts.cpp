/*
 * Builds the controls the record dialogs have in common and settles how those dialogs treat the
 * keyboard. The factory functions hand back widgets owned by the given parent, and the dialog lays
 * them out before FixDialogSize measures the result. The two key functions are called from a
 * dialog's own event handlers and report by their return value whether the event stops there or
 * goes on to Qt.
 */
#include "gui/dialogs/dialog_parts.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "gui/platform/accessible_role.h"

namespace tarnwick {
namespace {

// The calendar of a date edit opens on a press of its arrow, at the right edge.
void OpenCalendar(QDateEdit& edit) {
    // The point lies 4 pixels inside the right edge at mid-height, which is where the arrow is
    // hit.
    const QPointF at(edit.width() - 4, edit.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, edit.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&edit, &press);
    // The release completes the click, so the edit is not left believing that the button is still
    // down.
    QMouseEvent release(QEvent::MouseButtonRelease, at, edit.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&edit, &release);
}

}  // namespace

QPushButton* MakeDialogButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A QPushButton inside a QDialog starts out auto-default and would become the default button
    // on taking the focus, so both flags are cleared.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* MakeBoldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setBuddy(buddy);
    return label;
}

QPlainTextEdit* MakeMemo(const char* name, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setTabChangesFocus(true);
    return memo;
}

void MakeReadOnlyField(QWidget& field) {
    if (auto* line = qobject_cast<QLineEdit*>(&field)) {
        ShowAsReadOnlyField(*line);  // before the state change makes Qt's own interface
        line->setReadOnly(true);
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(&field)) memo->setReadOnly(true);
    // The field's own palette is changed rather than a style sheet set, so the colour follows the
    // button colour in force at this moment.
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    field.setPalette(palette);
}

void FixDialogSize(QDialog& dialog, QSize clientSize) {
    // Activating the layout first brings the minimum size up to date before the dialog is shown.
    // Width and height are compared separately: a hint of 320x250 with a clientSize of 306x271
    // fixes the dialog at 320x271.
    if (dialog.layout()) dialog.layout()->activate();
    dialog.setFixedSize(dialog.minimumSizeHint().expandedTo(clientSize));
}

void SelectMemoLine(QPlainTextEdit& memo, int line) {
    // Lines are counted from 0, as text blocks. The anchor stays at the block's start, so the
    // selection covers its text without the line break.
    QTextCursor cursor(memo.document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    memo.setFocus();
}

bool HandleDialogKey(QDialog& dialog, QKeyEvent& event) {
    if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
        event.accept();
        return true;
    }
    // With the focus elsewhere the key is left to the caller, so a memo can still take Enter as a
    // line break.
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(dialog.focusWidget())) {
            button->click();
            event.accept();
            return true;
        }
    }
    return false;
}

bool FilterDateEditKey(QDateEdit& edit, QEvent& event) {
    // Composed text arrives as an input method event without a key press, so it has to be stopped
    // separately.
    if (event.type() == QEvent::InputMethod) return true;
    if (event.type() != QEvent::KeyPress) return false;
    auto& key = static_cast<QKeyEvent&>(event);
    const bool alt = key.modifiers() & Qt::AltModifier;
    // This must come before the switch, which lets Key_Down through as a plain step.
    if (key.key() == Qt::Key_F4 || (alt && key.key() == Qt::Key_Down)) {
        OpenCalendar(edit);  // the calendar pops up for the keyboard as for the mouse
        return true;
    }
    switch (key.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        // Digits, letters, Delete and Backspace all end here and are swallowed.
        default:
            return true;
    }
}

}  // namespace tarnwick

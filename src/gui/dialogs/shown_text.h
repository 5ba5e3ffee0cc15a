#pragma once
// Remembers what a field showed for a stored value, so a text the user left alone gives back the stored
// bytes exactly (they need not be valid UTF-8), and only typed text is converted.
#include <QString>
#include <QStringList>
#include <string>

#include "core/model/pass_node.h"

class QLineEdit;
class QPlainTextEdit;

namespace tarnwick {

class TShownLine {
public:
    // The edit's previous text is wiped first: it may be another record's password.
    void Show(QLineEdit& edit, const std::string& bytes);
    std::string Typed(const QLineEdit& edit) const;
    // The edit emptied and every copy of its text, the edit's and this one's, zeroed.
    void Wipe(QLineEdit& edit);

private:
    std::string bytes_;
    QString shown_;
};

class TShownMemo {
public:
    void Show(QPlainTextEdit& memo, const TStringList& lines);
    // The memo's lines; a line that reads as one of the stored lines keeps that line's bytes.
    TStringList Typed(const QPlainTextEdit& memo) const;

private:
    TStringList lines_;
    QString shown_;
    QStringList shownLines_;  // as the memo gives them back, one per stored line
};

// Makes the edit a field that shows a password. Qt makes a new copy of an edit's text and of the text it
// displays at each keystroke and cursor move, and frees the old one unwiped; a secret field holds on to
// every copy until WipeField zeroes them.
void MakeSecretField(QLineEdit& edit);
// Zeroes the edit's text, the text it displays and, for a secret field, every earlier copy, then empties
// it; a text a caller still holds is left to the caller. A field that shows a password is wiped before it
// is given another text or left.
void WipeField(QLineEdit& edit);
// The text as UTF-8 bytes, with the conversion's own copy wiped: for a field that holds a password.
std::string SecretBytes(const QString& text);
// How many bytes the text takes as UTF-8, with the conversion's copy wiped.
std::size_t Utf8Size(const QString& text);

// The lines of a memo's text: none for an empty text, otherwise split at each line break.
QStringList MemoLines(const QString& text);
// The memo's lines as bytes, for a memo that showed nothing stored (a reason).
TStringList MemoLineBytes(const QPlainTextEdit& memo);

}  // namespace tarnwick

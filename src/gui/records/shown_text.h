#pragma once
// Remembers what a field showed for a stored value, so a text the user left alone gives back the stored
// bytes exactly (they need not be valid UTF-8), and only typed text is converted.
#include <QString>
#include <QStringList>
#include <string>

#include "pass_node.h"

class QLineEdit;
class QPlainTextEdit;

namespace tarnwick {

class TShownLine {
public:
    void Show(QLineEdit& edit, const std::string& bytes);
    std::string Typed(const QLineEdit& edit) const;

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

// The lines of a memo's text: none for an empty text, otherwise split at each line break.
QStringList MemoLines(const QString& text);
// The memo's lines as bytes, for a memo that showed nothing stored (a reason).
TStringList MemoLineBytes(const QPlainTextEdit& memo);

}  // namespace tarnwick

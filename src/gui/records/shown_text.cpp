/*
 * Carries stored bytes into line edits and memos and back. Show keeps the bytes beside the text
 * the widget returns for them, and Typed compares against that pair, so Show has to run first for
 * the same widget.
 */
#include "shown_text.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "text.h"

namespace tarnwick {

void TShownLine::Show(QLineEdit& edit, const std::string& bytes) {
    edit.setText(ToQ(bytes));
    bytes_ = bytes;
    shown_ = edit.text();  // as the edit gives it back
}

std::string TShownLine::Typed(const QLineEdit& edit) const {
    const QString text = edit.text();
    return text == shown_ ? bytes_ : FromQ(text);
}

QStringList MemoLines(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(QLatin1Char('\n'));
}

TStringList MemoLineBytes(const QPlainTextEdit& memo) {
    TStringList lines;
    for (const QString& line : MemoLines(memo.toPlainText())) lines.push_back(FromQ(line));
    return lines;
}

void TShownMemo::Show(QPlainTextEdit& memo, const TStringList& lines) {
    QStringList texts;
    for (const std::string& line : lines) texts << ToQ(line);
    memo.setPlainText(texts.join(QLatin1Char('\n')));
    lines_ = lines;
    shown_ = memo.toPlainText();
    shownLines_ = MemoLines(shown_);
    // Typed uses a position in shownLines_ as an index into lines_, so the counts must agree. A
    // stored line with a break inside shows as two, and a single empty line as none; the list is
    // then emptied and edited text is converted line by line.
    if (static_cast<std::size_t>(shownLines_.size()) != lines_.size()) shownLines_.clear();
}

TStringList TShownMemo::Typed(const QPlainTextEdit& memo) const {
    const QString text = memo.toPlainText();
    if (text == shown_) return lines_;
    TStringList typed;
    for (const QString& line : MemoLines(text)) {
        const qsizetype stored = shownLines_.indexOf(line);
        typed.push_back(stored >= 0 ? lines_[static_cast<std::size_t>(stored)] : FromQ(line));
    }
    return typed;
}

}  // namespace tarnwick

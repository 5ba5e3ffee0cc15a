#include "gui/dialogs/shown_text.h"

#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <algorithm>
#include <utility>

#include "core/crypto/memory_stream.h"
#include "core/security/secure_string.h"
#include "gui/platform/accessible_secrets.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/text.h"

namespace tarnwick {

namespace {

// Zeroes each buffer that only these copies keep alive, then lets go of them. A buffer someone else
// still holds (a caller's own QString) is theirs and left as it is; a literal is not writable.
void WipeCopies(QList<QString> copies) {
    QList<QString> unique;
    for (QString& copy : copies) {
        if (copy.isEmpty()) continue;
        const bool seen = std::any_of(unique.cbegin(), unique.cend(), [&](const QString& kept) {
            return kept.constData() == copy.constData();
        });
        if (!seen) unique.push_back(std::move(copy));
    }
    copies.clear();  // the duplicates' references go, so a buffer held only here counts as one
    for (QString& copy : unique)
        if (copy.isDetached()) SecureWipe(copy.data(), static_cast<std::size_t>(copy.size()) * sizeof(QChar));
}

// Holds every text and display text a secret field has had, so none is freed before it is wiped.
class TSecretCopies : public QObject {
public:
    explicit TSecretCopies(QLineEdit& edit) : QObject(&edit), edit_(edit) {
        setObjectName(QStringLiteral("SecretCopies"));
        connect(&edit, &QLineEdit::textChanged, this, &TSecretCopies::Keep);
        connect(&edit, &QLineEdit::cursorPositionChanged, this, &TSecretCopies::Keep);
        connect(&edit, &QLineEdit::selectionChanged, this, &TSecretCopies::Keep);
        Keep();
    }
    ~TSecretCopies() override { WipeCopies(Take()); }

    void Keep() {
        Hold(edit_.text());
        Hold(edit_.displayText());
    }
    QList<QString> Take() { return std::exchange(held_, {}); }

private:
    void Hold(const QString& text) {
        if (text.isEmpty()) return;
        for (const QString& copy : held_)
            if (copy.constData() == text.constData()) return;
        held_.push_back(text);
    }

    QLineEdit& edit_;
    QList<QString> held_;
};

TSecretCopies* SecretCopiesOf(QLineEdit& edit) {
    // By name: without a meta-object of its own, a cast by Qt would take any child.
    return dynamic_cast<TSecretCopies*>(
        edit.findChild<QObject*>(QStringLiteral("SecretCopies"), Qt::FindDirectChildrenOnly));
}

}  // namespace

void MakeSecretField(QLineEdit& edit) {
    MarkSecretEdit(edit);  // a selection of it reaches the primary selection only marked secret
    MarkSecretField(edit);  // and no text of it reaches the accessibility bus
    if (!SecretCopiesOf(edit)) new TSecretCopies(edit);
}

void WipeField(QLineEdit& edit) {
    // Held here while the edit lets go of them, so they are zeroed before they are freed.
    QList<QString> copies;
    if (TSecretCopies* secret = SecretCopiesOf(edit)) copies = secret->Take();
    copies << edit.text() << edit.displayText();
    edit.clear();
    WipeCopies(std::move(copies));
}

void TShownLine::Show(QLineEdit& edit, const std::string& bytes) {
    Wipe(edit);
    edit.setText(ToQ(bytes));
    bytes_ = bytes;
    shown_ = edit.text();  // as the edit gives it back
}

void TShownLine::Wipe(QLineEdit& edit) {
    shown_.clear();  // it shares the edit's text, which WipeField zeroes
    WipeField(edit);
    WipeString(bytes_);
}

std::string SecretBytes(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    std::string bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return bytes;
}

std::size_t Utf8Size(const QString& text) {
    QByteArray utf8 = text.toUtf8();  // the very conversion a password is stored with
    const auto size = static_cast<std::size_t>(utf8.size());
    SecureWipe(utf8.data(), size);
    return size;
}

std::string TShownLine::Typed(const QLineEdit& edit) const {
    const QString text = edit.text();
    return text == shown_ ? bytes_ : SecretBytes(text);  // the field may hold a password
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

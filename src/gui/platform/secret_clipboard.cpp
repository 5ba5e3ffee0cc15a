#include "gui/platform/secret_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "core/crypto/memory_stream.h"
#include "core/edit/single_line_value.h"
#include "gui/platform/settings.h"
#include "gui/platform/text.h"

namespace tarnwick {

namespace {

constexpr char kSecretEditProperty[] = "tarnwickSecretEdit";

// Remembers what we put on the clipboard and the primary selection, clears it when asked or when the
// delay is over, and marks a secret line edit's selection as it reaches the primary selection.
class TSecretClipboard : public QObject {
public:
    explicit TSecretClipboard(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &TSecretClipboard::ClearAll);
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &TSecretClipboard::Changed);
        // A clipboard still owned at the end would be handed to the desktop's clipboard manager.
        connect(qApp, &QCoreApplication::aboutToQuit, this, &TSecretClipboard::ClearAll);
    }

    QDeadlineTimer Put(const QString& text, QClipboard::Mode mode) {
        auto* data = new QMimeData;
        // A buffer of its own: the text may share a line edit's, which clearing must not wipe.
        data->setText(QString(text.constData(), text.size()));
        data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
        put_[mode] = data;
        if (mode == QClipboard::Clipboard) clearedByUs_ = false;
        QGuiApplication::clipboard()->setMimeData(data, mode);  // the clipboard takes the data
        const QDeadlineTimer clearAt(std::chrono::seconds(TSettings().Read(settings::ClipboardClearSeconds)));
        timer_.start(std::chrono::milliseconds(clearAt.remainingTime()));
        return clearAt;
    }

    void ClearAll() {
        timer_.stop();
        for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            QPointer<QMimeData>& put = put_[mode];
            if (put && QGuiApplication::clipboard()->mimeData(mode) == put.data()) {
                QString text = put->text();
                WipeText(text);  // the clipboard's own copy of the secret, before it is freed
                if (mode == QClipboard::Clipboard) clearedByUs_ = true;
                QGuiApplication::clipboard()->clear(mode);
            }
            put = nullptr;
        }
    }

    bool Pending() const { return timer_.isActive(); }

    TCopiedSecret State() const {
        const QPointer<QMimeData>& put = put_[QClipboard::Clipboard];
        if (put && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == put.data())
            return TCopiedSecret::OnClipboard;
        return clearedByUs_ ? TCopiedSecret::Cleared : TCopiedSecret::Replaced;
    }

private:
    void Changed(QClipboard::Mode mode) {
        if (mode != QClipboard::Selection || putting_) return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* data = clipboard->mimeData(mode);
        if (!data || data == put_[mode].data() || data->hasFormat(kPasswordManagerHint)) return;
        // A line edit sets the primary selection from its selection while it has the focus; our own
        // replacement goes out before the event loop runs, so no other program sees the unmarked text.
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!edit || !edit->property(kSecretEditProperty).toBool() || !clipboard->ownsSelection()) return;
        const QString text = data->text();
        if (text.isEmpty() || text != edit->selectedText()) return;
        putting_ = true;
        Put(text, mode);
        putting_ = false;
    }

    QTimer timer_;
    QPointer<QMimeData> put_[2];  // indexed by QClipboard::Clipboard and QClipboard::Selection
    bool putting_ = false;
    bool clearedByUs_ = false;  // the last secret copied left the clipboard through ClearAll
};

TSecretClipboard& SecretClipboard() {
    static QPointer<TSecretClipboard> clipboard;
    if (!clipboard) clipboard = new TSecretClipboard(qApp);
    return *clipboard;
}

}  // namespace

QDeadlineTimer CopySecretText(const QString& text) {
    if (text.isEmpty()) return QDeadlineTimer();
    return SecretClipboard().Put(text, QClipboard::Clipboard);
}

void ClearCopiedSecrets() {
    SecretClipboard().ClearAll();
}

bool SecretClearPending() {
    return SecretClipboard().Pending();
}

TCopiedSecret CopiedSecretState() {
    return SecretClipboard().State();
}

void MarkSecretEdit(QLineEdit& edit) {
    SecretClipboard();  // watching the primary selection from now on
    edit.setProperty(kSecretEditProperty, true);
}

void WipeText(QString& text) {
    const QString::DataPointer& data = text.data_ptr();
    if (data.isMutable()) {
        // The whole buffer: a text edited at its front may have moved within it and left characters in
        // the free room on either side.
        QChar* begin = const_cast<QChar*>(text.constData()) - data.freeSpaceAtBegin();
        const qsizetype length = data.freeSpaceAtBegin() + text.size() + data.freeSpaceAtEnd();
        SecureWipe(begin, static_cast<std::size_t>(length) * sizeof(QChar));
    }
    text.clear();
}

QString ClipboardLine() {
    return ToQ(SingleLineValue(FromQ(QGuiApplication::clipboard()->text())));
}

}  // namespace tarnwick

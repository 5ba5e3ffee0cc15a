/*
 * Shows help topics by feeding a text browser from a compiled help file. HtmlHelpA splits its path
 * into file and topic, finds or makes the owner's window and calls ShowTopic, which opens the file
 * and hands the browser a chm URL. The browser then asks loadResource for the page and what the
 * page refers to, and those reads go through the TChmFile that window and browser share.
 */
#include "gui/platform/html_help.h"

#include <chm_lib.h>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/art/artwork.h"

namespace tarnwick {

namespace {
constexpr char kScheme[] = "chm";
}

// A failed open leaves file_ null, which IsOpen reports and Read answers with nothing; the
// constructor does not throw for it.
TChmFile::TChmFile(const QString& path) : file_(chm_open(QFile::encodeName(path).constData())) {}

TChmFile::~TChmFile() {
    if (file_) chm_close(file_);
}

std::optional<QByteArray> TChmFile::Read(const QString& objectPath) const {
    if (!file_) return std::nullopt;
    chmUnitInfo info{};
    const QByteArray path = objectPath.toUtf8();
    if (chm_resolve_object(file_, path.constData(), &info) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    constexpr LONGUINT64 kLimit = 64 * 1024 * 1024;  // a damaged file cannot make us allocate without bound
    // The length comes from the file itself, so it is checked before the buffer is allocated. The
    // limit is 67,108,864 bytes, and an object of exactly that size is still read.
    if (info.length > kLimit) return std::nullopt;
    QByteArray data(static_cast<qsizetype>(info.length), Qt::Uninitialized);
    const LONGINT64 read = chm_retrieve_object(file_, &info, reinterpret_cast<unsigned char*>(data.data()), 0,
                                               static_cast<LONGINT64>(info.length));
    if (read < 0) return std::nullopt;
    // The buffer starts uninitialised, so whatever a short read did not fill must be cut off.
    data.truncate(static_cast<qsizetype>(read));
    return data;
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
    if (name.scheme() == kScheme && file_) {
        if (auto content = file_->Read(name.path())) {
            // Pages and style sheets are handed over as text decoded from UTF-8; other types, such
            // as pictures, stay raw bytes.
            if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
                return QString::fromUtf8(*content);
            return *content;
        }
        // An object that cannot be read ends here as an invalid variant. Passing it on would have
        // the base class look for the name outside the help file.
        return {};
    }
    return QTextBrowser::loadResource(type, name);
}

THelpWindow::THelpWindow(QWidget* owner) : QWidget(owner, Qt::Window), browser_(new THelpBrowser(this)) {
    setObjectName("HelpWindow");
    setWindowTitle("Tarnwick Help");
    setWindowIcon(art::ProgramIcon());
    resize(620, 520);
    browser_->setObjectName("HelpBrowser");
    browser_->setOpenExternalLinks(false);
    auto* back = new QPushButton("Back", this);
    back->setObjectName("HelpBack");
    auto* forward = new QPushButton("Forward", this);
    forward->setObjectName("HelpForward");
    auto* contents = new QPushButton("How to Use", this);
    contents->setObjectName("HelpContents");
    auto* about = new QPushButton("About", this);
    about->setObjectName("HelpAbout");
    auto* close = new QPushButton("Close", this);
    close->setObjectName("HelpClose");
    // The history is empty at first; the browser's two availability signals, connected below,
    // switch these buttons from then on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // chmPath_ is read at the click, not now, so the button follows a later change of help file.
    connect(contents, &QPushButton::clicked, this, [this] { ShowTopic(chmPath_, "/2.html"); });
    connect(about, &QPushButton::clicked, this, [this] { ShowTopic(chmPath_, "/1.html"); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addSpacing(12);
    buttons->addWidget(contents);
    buttons->addWidget(about);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
}

void THelpWindow::ShowTopic(const QString& file, const QString& topic) {
    // The same path keeps the open file and the history. A new path clears the history, because a
    // chm URL names only the object and an old entry would be looked up in the new file.
    if (!chm_ || file != chmPath_) {
        chmPath_ = file;
        chm_ = std::make_shared<TChmFile>(file);
        browser_->SetHelpFile(chm_);
        browser_->clearHistory();
    }
    QString object = topic.startsWith('/') ? topic : "/" + topic;
    // This read only tests that the topic is there, so that a missing one gets a notice; setSource
    // reads it again through loadResource.
    if (chm_->IsOpen() && chm_->Read(object)) {
        QUrl url;
        url.setScheme(kScheme);
        url.setPath(object);
        browser_->setSource(url);
    } else {
        browser_->setPlainText(chm_->IsOpen()
                                   ? QString("The help topic %1 is missing from %2.").arg(topic, file)
                                   : QString("The help file %1 cannot be opened.").arg(file));
    }
}

THelpWindow* HtmlHelpA(QWidget* owner, const QString& path, int command, int) {
    if (command != HH_DISPLAY_TOPIC) return nullptr;
    // For "help.chm::/2.html" split is 8: the file is "help.chm" and the topic, from position 10,
    // is "/2.html". Without "::" the whole path is the file and the topic is "/1.html".
    const qsizetype split = path.indexOf("::");
    const QString file = split < 0 ? path : path.left(split);
    const QString topic = split < 0 ? QString("/1.html") : path.mid(split + 2);
    // Closing the window only hides it, so a later call with the same owner finds it here and
    // keeps its place and history.
    auto* window = owner ? owner->findChild<THelpWindow*>("HelpWindow", Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        window = new THelpWindow(owner);
        if (owner) window->move(owner->frameGeometry().topLeft() + QPoint(40, 40));
    }
    window->ShowTopic(file, topic);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

}  // namespace tarnwick

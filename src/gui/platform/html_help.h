#pragma once
// The HtmlHelpA layer: shows a topic of a compiled help file (help.chm, read with chmlib) in a help window
// of the program's own. The call returns at once; the window is not modal.
#include <QByteArray>
#include <QString>
#include <QTextBrowser>
#include <QWidget>
#include <memory>
#include <optional>

struct chmFile;

namespace tarnwick {

inline constexpr int HH_DISPLAY_TOPIC = 0;

// Read access to the objects of a .chm file.
class TChmFile {
public:
    explicit TChmFile(const QString& path);
    ~TChmFile();
    TChmFile(const TChmFile&) = delete;
    TChmFile& operator=(const TChmFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // objectPath like "/2.html"; nothing when the file has no such object.
    std::optional<QByteArray> Read(const QString& objectPath) const;

private:
    chmFile* file_ = nullptr;
};

// A browser whose pages, pictures and style sheets come out of the help file.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit THelpBrowser(QWidget* parent = nullptr) : QTextBrowser(parent) {}
    void SetHelpFile(std::shared_ptr<TChmFile> file) { file_ = std::move(file); }
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::shared_ptr<TChmFile> file_;
};

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* owner);
    // Opens file (again, if it changed) and shows topic; a file that cannot be read shows a notice.
    void ShowTopic(const QString& file, const QString& topic);
    THelpBrowser* Browser() const { return browser_; }
    bool HelpFileOpen() const { return chm_ && chm_->IsOpen(); }

private:
    THelpBrowser* browser_;
    std::shared_ptr<TChmFile> chm_;
    QString chmPath_;
};

// path: "<help file>::/<topic>". Returns the help window shown, or nullptr for a command it does not know.
THelpWindow* HtmlHelpA(QWidget* owner, const QString& path, int command, int data);

}  // namespace tarnwick

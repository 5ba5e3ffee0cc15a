#pragma once
// The tree's keyboard commands and copying a record's credentials without opening an editor. Each key is
// an action of the tree itself (a widget shortcut), so none fires while the in-place editor or any other
// control has the keyboard focus: the editor keeps Ctrl+C, Delete, Enter and the rest for its text. The
// menu items that run the same commands show the keys; they do not take them a second time.
#include <QDeadlineTimer>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class QAction;
class QMenu;

namespace tarnwick {

class TMainForm;
class TVirtualTree;
class TWindowActions;

class TTreeKeys : public QObject {
    Q_OBJECT
public:
    // Adds the copy items after a separator at the end of the Edit menu (and of the context menu over a
    // record), and the keys to the tree.
    TTreeKeys(TMainForm& form, TVirtualTree& tree, TWindowActions& actions);

    // The focused record's user name or password put on the clipboard, marked secret and cleared after
    // the clipboard delay; the status bar says what was copied and counts down.
    void CopyUserName();
    void CopyPassword();

private:
    enum class TPart { UserName, Password };
    void Copy(TPart part);
    void CountDown();
    // The context menu, as it opens, offers the copy items for a record with no editor open.
    void OfferCopyItems();
    // Enter, Ctrl+B and Ctrl+C act on a cell that opens no editor; on a User Name or Password cell the
    // editor takes those keys, since it is where its text is copied.
    bool OnPlainCell() const;
    void Enter();
    void Rename();
    void Delete();
    void PopupContextMenu();
    void AddKey(const char* name, const QList<QKeySequence>& keys, std::function<void()> command);

    TMainForm& form_;
    TVirtualTree& tree_;
    QMenu& contextMenu_;
    QAction* contextUserName_ = nullptr;
    QAction* contextPassword_ = nullptr;
    QAction* contextSeparator_ = nullptr;
    QTimer tick_;
    QDeadlineTimer clearAt_;
    QString copied_;  // what the status bar says was copied
};

}  // namespace tarnwick

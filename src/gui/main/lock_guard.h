#pragma once
// TLockGuard: locks the open base when asked (Base menu Lock), after minutes without use and when the
// screen locks, as the settings say, whatever is open. Locking shows a panel that asks for the base's
// master password in place of the window's client area, disables the menus, and hides every other window
// of the program (dialogs included, with what was typed into them) until it unlocks. A base without
// unsaved changes and no dialog open is closed on locking, its records and password wiped, and opened
// again on unlocking; otherwise the base stays in memory, and locking never saves or drops anything.
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <unordered_set>
#include <vector>

class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;
class TPrompts;

namespace tarnwick {

class TBaseCommands;
class TBaseHost;
class TNodeTree;
class TScreenLockWatch;
class TSettingsDialog;

class TLockGuard : public QObject {
    Q_OBJECT
public:
    // The window's central widget becomes the first page of a stack whose second page is the lock panel.
    TLockGuard(QMainWindow& window, TBaseHost& host, TBaseCommands& commands, TNodeTree& tree,
               TPrompts& prompts);
    ~TLockGuard() override;

    bool IsLocked() const { return locked_; }
    // Locks an open base; nothing in mode 0 or when locked already.
    void Lock();
    // The password typed into the lock panel: unlocks when it is the base's master password.
    void Unlock();
    // The settings dialog; OK stores the values and the lock follows them at once.
    void EditSettings();
    // Whether closing the window must wait: a locked base with unsaved changes is closed only once unlocked.
    bool RefusesClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The lock panel, a page beside the client area, and its layout.
    void BuildPanel();
    void LayOutPanel(QLabel& prompt);
    void ApplySettings();
    void Hide();
    void Reveal();
    void ScreenLocked();

    QMainWindow& window_;
    TBaseHost& host_;
    TBaseCommands& commands_;
    TNodeTree& tree_;
    TPrompts& prompts_;
    QTimer* idle_;
    TScreenLockWatch* watch_;
    TSettingsDialog* dialog_;
    QStackedWidget* pages_;
    QWidget* client_;
    QWidget* panel_;
    QLabel* title_;
    QLabel* message_;
    QLineEdit* password_;
    QPushButton* unlock_;
    QPushButton* closeBase_;
    // The program's other windows the lock hid, topmost modal one first; shown again on unlocking.
    std::vector<QPointer<QWidget>> hiddenWindows_;
    bool locked_ = false;
    bool closed_ = false;       // the base was closed on locking and is opened again on unlocking
    bool commandOpen_ = false;  // a modal dialog was open when it locked
    bool onScreenLock_ = true;
    int idleMinutes_ = 0;  // 0: no lock after time without use
    std::filesystem::path file_;
    std::unordered_set<int> expandedIds_;  // of the closed base, to show it again as it was
    int focusedId_ = -1;
};

}  // namespace tarnwick

#pragma once
// The window's actions and which of its commands are offered: the menus, the view-mode drop-down and the
// tree's context menu with their actions, each wired to the window's command, and the enabled and visible
// rules of actions and controls in one table each, applied from one state. The window builds its buttons;
// the table finds them by objectName.
#include <QPointer>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace tarnwick {

class TMainForm;
struct TPassNode;

// What the offered commands depend on.
struct TWindowState {
    int ProgMode = 0;                    // 0: the catalogue is shown; 1: a base is open
    const TPassNode* Focused = nullptr;  // the focused node's record, if any
    bool FocusedExpanded = false;
    bool Editing = false;  // an in-place edit is open
};

class TWindowActions {
public:
    // Builds the window's menu bar and its two pop-up menus, owned by the window.
    explicit TWindowActions(TMainForm& form);

    QMenu& ViewModeMenu() const { return *RxPopupMenu2; }
    QMenu& ContextMenu() const { return *RxPopupMenu3; }
    // The view mode's item checked in both view-mode menus.
    void CheckViewMode(int mode) const;

    // The menus, the toolbar and the side bar for the state's program mode.
    void Apply(const TWindowState& state);
    // The tree's context menu for the state, as it opens; nothing changes while a node is being renamed.
    static void ApplyPopup(QMenu& popup, const TWindowState& state);

private:
    void BuildMenus(TMainForm& form);
    void BuildPopupMenus(TMainForm& form);
    void Govern();

    QWidget& window_;
    QMenu* RxPopupMenu2 = nullptr;  // the view-mode drop-down
    QMenu* RxPopupMenu3 = nullptr;  // the tree's context menu
    QAction *SecretMode1 = nullptr, *Semisecretmode1 = nullptr, *NonsecretMode1 = nullptr;
    QAction *HideAllPasswords1 = nullptr, *ShowPasswordonlyinEditBox1 = nullptr, *ShowAllPasswords1 = nullptr;
    std::vector<QPointer<QObject>> governed_;  // one per rule of the table, in its order
};

}  // namespace tarnwick

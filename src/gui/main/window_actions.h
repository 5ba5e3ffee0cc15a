#pragma once
// The window's actions and which of its commands are offered: the menus, the view-mode drop-down and the
// tree's context menu, built from one table with a row per item (its menu, caption, key, icon, the modes
// it is enabled or shown in, and the command it runs, bound to the object that owns the command); and the
// same enabled and visible rules for the toolbar's and side bar's controls, applied from one state.
// Adding a menu command is adding its row.
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace tarnwick {

class TBaseCommands;
class TMainForm;
class TRecordCommands;
struct TPassNode;

// What the offered commands depend on.
struct TWindowState {
    int ProgMode = 0;                    // 0: the catalogue is shown; 1: a base is open
    const TPassNode* Focused = nullptr;  // the focused node's record, if any
    bool FocusedExpanded = false;
    bool Editing = false;  // an in-place edit is open
};

// Program modes as bits: a rule lists the modes a target is enabled or shown in; 0 leaves it alone.
inline constexpr unsigned kCatalogue = 1u << 0, kBaseOpen = 1u << 1;

// The objects the menu items' commands belong to.
struct TCommandTargets {
    TMainForm& Form;  // the window's own commands: modes, help, lock, settings, find, leaving
    TBaseCommands& Bases;
    TRecordCommands& Records;
};

// A row of the action table. A row with no caption is a separator; one with no target a submenu.
struct TMenuRow {
    enum TFlag : unsigned { kSubmenu = 1, kCheckable = 2, kHiddenAtStart = 4, kDefault = 8 };
    struct TIcon {
        enum TKind { None, Glyph, TreeImage, ViewMode } Kind = None;
        int Index = 0;  // an art::TGlyph, a tree image or a view mode
    };
    struct TKey {
        QKeySequence::StandardKey Standard = QKeySequence::UnknownKey;
        int Combined = 0;    // a key combination, where no standard key fits
        bool Shown = false;  // only shown: the tree takes the key for the same command
    };
    const char* Menu;     // the menu's objectName ("RxMainMenu1": the menu bar)
    const char* Name;     // the item's objectName
    const char* Caption;  // with its letter after '&'
    TIcon Icon;
    TKey Key;
    unsigned Enabled, Visible;
    void (*Target)(const TCommandTargets&);
    unsigned Flags = 0;
};

// Menus whose letters must be unique over all their items: every item of theirs may be shown at once.
// (The context menu shows a subset a node chooses; its letters are checked per node by the tests.)
// Returns one line per clash of a letter within such a menu or of a key between two rows.
QStringList MenuClashes(std::span<const TMenuRow> rows);
// The window's table.
std::span<const TMenuRow> WindowMenuRows();

class TWindowActions {
public:
    // Builds the window's menu bar and its two pop-up menus, owned by the window, from the table.
    TWindowActions(TMainForm& form, const TCommandTargets& targets);

    QMenu& ViewModeMenu() const { return *RxPopupMenu2; }
    QMenu& ContextMenu() const { return *RxPopupMenu3; }
    // The view mode's item checked in both view-mode menus.
    void CheckViewMode(int mode) const;
    // A menu of the table, by its objectName.
    QMenu& Menu(const QString& name) const { return *menus_.at(name); }
    // A control or an action of the window offered by the same rules as the table's items.
    void Govern(QObject& target, unsigned enabled, unsigned visible);

    // The menus, the toolbar and the side bar for the state's program mode.
    void Apply(const TWindowState& state);
    // The tree's context menu for the state, as it opens; nothing changes while a node is being renamed.
    static void ApplyPopup(QMenu& popup, const TWindowState& state);

private:
    struct TGoverned {
        QPointer<QObject> Target;
        unsigned Enabled, Visible;
    };
    QAction* AddRow(TMainForm& form, const TMenuRow& row);

    TCommandTargets targets_;
    QMenu* RxPopupMenu2 = nullptr;  // the view-mode drop-down
    QMenu* RxPopupMenu3 = nullptr;  // the tree's context menu
    std::map<QString, QMenu*> menus_;
    std::map<QString, QAction*> items_;
    std::vector<TGoverned> governed_;
};

}  // namespace tarnwick

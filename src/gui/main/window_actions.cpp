/*
 * Builds the window's menus from a constant table and decides which commands are offered. The
 * TWindowActions constructor walks kMenuRows from top to bottom through AddRow, which files
 * submenus in menus_, named items in items_ and rows with a mode mask in governed_. A submenu's
 * row must stand above the rows that name it, since they look their menu up as they are built.
 * Apply turns the program mode into a bit and tests it against the masks in governed_, while
 * ApplyPopup picks the context menu's items for one node. A click runs the row's plain function
 * with targets_.
 */
#include "gui/main/window_actions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QWidget>
#include <set>

#include "core/model/pass_node.h"
#include "gui/art/artwork.h"
#include "gui/dialogs/health_dialog.h"
#include "gui/main/base_commands.h"
#include "gui/main/main_form.h"
#include "gui/main/record_commands.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_presentation.h"

namespace tarnwick {

namespace {

using art::TGlyph;
using TIcon = TMenuRow::TIcon;
using TKey = TMenuRow::TKey;
constexpr unsigned kBoth = kCatalogue | kBaseOpen;

constexpr TIcon Glyph(TGlyph glyph) {
    return {TIcon::Glyph, int(glyph)};
}
constexpr TIcon Tree(int image) {
    return {TIcon::TreeImage, image};
}
constexpr TIcon Mode(int mode) {
    return {TIcon::ViewMode, mode};
}
// Combined stays 0, which KeyOf never reads when a standard key is set.
constexpr TKey Standard(QKeySequence::StandardKey key, bool shown = false) {
    return {key, 0, shown};
}
// Packs the key and its modifiers into one int so that it fits a constexpr row: Ctrl+L is
// 0x04000000 | 0x4C = 0x0400004C.
constexpr TKey Keys(QKeyCombination key, bool shown = false) {
    return {QKeySequence::UnknownKey, key.toCombined(), shown};
}
// Keys the tree takes for the same command (see TTreeKeys); the menus show them.
constexpr TKey kEnterKey = Keys(Qt::Key_Return, true), kDeleteKey = Standard(QKeySequence::Delete, true),
               kInsertKey = Keys(Qt::Key_Insert, true),
               kFolderKey = Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N, true), kRenameKey = Keys(Qt::Key_F2, true);

// The method is a template argument, so each use is a plain function with nothing captured; its
// address can sit in the constexpr table's Target column.
template <void (TMainForm::*Command)()>
void OnForm(const TCommandTargets& t) {
    (t.Form.*Command)();
}
template <void (TBaseCommands::*Command)()>
void OnBases(const TCommandTargets& t) {
    (t.Bases.*Command)();
}
template <void (TRecordCommands::*Command)()>
void OnRecords(const TCommandTargets& t) {
    (t.Records.*Command)();
}

// Window-modal and not blocking, so the window repaints while the report is computed.
void ShowPasswordHealth(const TCommandTargets& t) {
    // Binds to the window itself, so the lambda below stays valid after this function returns;
    // capturing t would tie the dialog to the caller's reference instead.
    TMainForm& form = t.Form;
    auto* dialog = new TPasswordHealthDialog(
        form.Tree(), *form.Model(), [&form](TNode* node) { form.FocusNodeInTree(node); }, form.Prompts(),
        &form);
    // Nothing here keeps the pointer, so closing must delete the dialog; otherwise each run would
    // leave one more child on the window until it is destroyed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Comes after open(), which returns at once, so the dialog is already shown when the work
    // starts.
    dialog->Analyze();
}

// clang-format off
constexpr TMenuRow kMenuRows[] = {
    // The Base menu.
    {"RxMainMenu1", "File1", "&Base", {}, {}, 0, 0, nullptr, TMenuRow::kSubmenu},
    {"File1", "Create1", "C&reate", Glyph(TGlyph::CreateBase), {}, 0, kCatalogue, &OnBases<&TBaseCommands::CreateNewBase>},
    {"File1", "Open2", "&Open", Glyph(TGlyph::OpenBase), kEnterKey, 0, kCatalogue, &OnForm<&TMainForm::VST3DblClick>},
    {"File1", "Save1", "&Save", Glyph(TGlyph::SaveBase), Standard(QKeySequence::Save), kBaseOpen, 0, &OnForm<&TMainForm::SpeedButton1Click>},
    {"File1", "Close2", "&Close", Glyph(TGlyph::CloseBase), {}, kBaseOpen, 0, &OnForm<&TMainForm::SpeedButton2Click>},
    {"File1", "Delete2", "&Delete", Tree(tiDelete), kDeleteKey, kCatalogue, 0, &OnBases<&TBaseCommands::DeletePasswordBase>},
    {"File1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"File1", "ChangePassword2", "Set Crypt &Password", Glyph(TGlyph::MasterPassword), {}, kBaseOpen, 0, &OnBases<&TBaseCommands::ChangeSuperPassword>},
    {"File1", "PasswordHealth1", "Password &Health...", {}, {}, kBaseOpen, 0, &ShowPasswordHealth},
    {"File1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"File1", "MakeBackUp1", "Make &BackUp", Glyph(TGlyph::Backup), {}, 0, 0, &OnBases<&TBaseCommands::MakeBackUp>},
    {"File1", "LoadBackUp1", "&Load BackUp", Tree(tiRefresh), {}, kCatalogue, 0, &OnBases<&TBaseCommands::LoadBackUp>},
    {"File1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"File1", "Import1", "&Import...", {}, {}, kBaseOpen, 0, &OnBases<&TBaseCommands::ImportRecords>},
    {"File1", "Export1", "E&xport...", {}, {}, kBaseOpen, 0, &OnBases<&TBaseCommands::ExportRecords>},
    {"File1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"File1", "Exit1", "&Exit", {}, {}, 0, 0, &OnForm<&TMainForm::Exit1Click>},
    {"File1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"File1", "Lock1", "Loc&k", {}, Keys(Qt::CTRL | Qt::Key_L), kBaseOpen, 0, &OnForm<&TMainForm::Lock1Click>},
    // The Edit menu.
    {"RxMainMenu1", "User1", "&Edit", {}, {}, 0, 0, nullptr, TMenuRow::kSubmenu},
    {"User1", "Edit1", "&Edit", Glyph(TGlyph::EditRecord), {}, 0, 0, &OnForm<&TMainForm::Edit1Click>},
    {"User1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"User1", "Cut2", "C&ut", Tree(tiScissors), {}, kBaseOpen, 0, &OnRecords<&TRecordCommands::Cut>},
    {"User1", "Copy2", "&Copy", Tree(tiCopy), {}, kBaseOpen, 0, &OnRecords<&TRecordCommands::Copy>},
    {"User1", "Paste2", "&Paste", Tree(tiPaste), {}, kBaseOpen, 0, &OnRecords<&TRecordCommands::Paste>},
    {"User1", "Delete1", "&Delete", Tree(tiDelete), kDeleteKey, kBaseOpen, 0, &OnRecords<&TRecordCommands::DeleteFolderPassword>},
    {"User1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"User1", "CreateFolder1", "Create &Folder", Glyph(TGlyph::NewFolder), kFolderKey, kBaseOpen, 0, &OnRecords<&TRecordCommands::CreateNewFolder>},
    {"User1", "CreatePassword2", "Create Pass&word", Glyph(TGlyph::NewRecord), kInsertKey, kBaseOpen, 0, &OnRecords<&TRecordCommands::CreateNewPassword>},
    {"User1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"User1", "Change1", "C&hange", Glyph(TGlyph::ChangePassword), {}, kBaseOpen, 0, &OnRecords<&TRecordCommands::ChangePasswords>},
    {"User1", "ViewHistory2", "&View History", Glyph(TGlyph::History), {}, kBaseOpen, 0, &OnRecords<&TRecordCommands::ViewHistory>},
    {"User1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"User1", "Find1", "F&ind...", {}, Standard(QKeySequence::Find), kBaseOpen, 0, &OnForm<&TMainForm::Find1Click>},
    // The Options menu.
    {"RxMainMenu1", "Options1", "&Options", {}, {}, 0, 0, nullptr, TMenuRow::kSubmenu},
    {"Options1", "ViewMode1", "View Mode", {}, {}, kBaseOpen, 0, nullptr, TMenuRow::kSubmenu},
    {"ViewMode1", "HideAllPasswords1", "&Hide All Passwords", {}, {}, 0, 0, &OnForm<&TMainForm::SecretMode1Click>, TMenuRow::kCheckable},
    {"ViewMode1", "ShowPasswordonlyinEditBox1", "Display only the password being edited", {}, {}, 0, 0, &OnForm<&TMainForm::Semisecretmode1Click>, TMenuRow::kCheckable},
    {"ViewMode1", "ShowAllPasswords1", "Show All Passwords", {}, {}, 0, 0, &OnForm<&TMainForm::NonsecretMode1Click>, TMenuRow::kCheckable},
    {"Options1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"Options1", "Settings1", "&Settings...", {}, {}, 0, 0, &OnForm<&TMainForm::Settings1Click>},
    // The Help menu.
    {"RxMainMenu1", "Help1", "&Help", {}, {}, 0, 0, nullptr, TMenuRow::kSubmenu},
    {"Help1", "HelpTopics1", "&Help Topics", {}, Standard(QKeySequence::HelpContents), 0, 0, &OnForm<&TMainForm::HelpTopics1Click>},
    {"Help1", "", nullptr, {}, {}, 0, 0, nullptr},
    {"Help1", "About1", "&About", {}, {}, 0, 0, &OnForm<&TMainForm::About1Click>},
    // The view-mode drop-down.
    {"RxPopupMenu2", "SecretMode1", "Hide All Passwords", Mode(1), {}, 0, 0, &OnForm<&TMainForm::SecretMode1Click>, TMenuRow::kCheckable},
    {"RxPopupMenu2", "N3", nullptr, {}, {}, 0, 0, nullptr},
    {"RxPopupMenu2", "Semisecretmode1", "Display only the password being edited", Mode(2), {}, 0, 0, &OnForm<&TMainForm::Semisecretmode1Click>, TMenuRow::kCheckable},
    {"RxPopupMenu2", "N4", nullptr, {}, {}, 0, 0, nullptr},
    {"RxPopupMenu2", "NonsecretMode1", "Show All Passwords", Mode(3), {}, 0, 0, &OnForm<&TMainForm::NonsecretMode1Click>, TMenuRow::kCheckable},
    // The tree's context menu; which of its items show is the node's to say (RxPopupMenu3Items).
    {"RxPopupMenu3", "Open1", "&Open", Tree(tiFolderOpen), {}, 0, 0, &OnForm<&TMainForm::Open1Click>, TMenuRow::kHiddenAtStart | TMenuRow::kDefault},
    {"RxPopupMenu3", "Close1", "&Close", Tree(tiFolderClosed), {}, 0, 0, &OnForm<&TMainForm::Close1Click>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "N5", nullptr, {}, {}, 0, 0, nullptr, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "Createnewfolder1", "Create &Subfolder", {}, kFolderKey, 0, 0, &OnRecords<&TRecordCommands::CreateNewFolder>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "Createpassword1", "Create &Password", {}, kInsertKey, 0, 0, &OnRecords<&TRecordCommands::CreateNewPassword>},
    {"RxPopupMenu3", "Editfolder1", "&Rename", {}, kRenameKey, 0, 0, &OnRecords<&TRecordCommands::EditFolder>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "Deletefolder1", "&Delete Folder", Tree(tiDelete), kDeleteKey, 0, 0, &OnRecords<&TRecordCommands::DeleteFolderPassword>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "PasswordOptions1", "&Edit Password", {}, kEnterKey, 0, 0, &OnRecords<&TRecordCommands::DoEditPassword>},
    {"RxPopupMenu3", "N6", nullptr, {}, {}, 0, 0, nullptr},
    {"RxPopupMenu3", "CreatePasswordRecord1", "Create &Password", Tree(tiPageKey), kInsertKey, 0, 0, &OnRecords<&TRecordCommands::CreateNewPassword>},
    {"RxPopupMenu3", "DeletePasswordRecord1", "&Delete Password", Tree(tiDelete), kDeleteKey, 0, 0, &OnRecords<&TRecordCommands::DeleteFolderPassword>},
    {"RxPopupMenu3", "N1", nullptr, {}, {}, 0, 0, nullptr},
    {"RxPopupMenu3", "ChangePassword1", "&Change Password", {}, {}, 0, 0, &OnRecords<&TRecordCommands::ChangePasswords>},
    {"RxPopupMenu3", "ViewHistory1", "View &History", {}, {}, 0, 0, &OnRecords<&TRecordCommands::ViewHistory>},
    {"RxPopupMenu3", "N2", nullptr, {}, {}, 0, 0, nullptr},
    {"RxPopupMenu3", "Cut1", "C&ut", Tree(tiScissors), {}, 0, 0, &OnRecords<&TRecordCommands::Cut>},
    {"RxPopupMenu3", "Copy1", "Cop&y", Tree(tiCopy), {}, 0, 0, &OnRecords<&TRecordCommands::Copy>},
    {"RxPopupMenu3", "Paste1", "P&aste", Tree(tiPaste), {}, 0, 0, &OnRecords<&TRecordCommands::Paste>},
    {"RxPopupMenu3", "Open3", "&Open", Tree(tiFolderOpen), kEnterKey, 0, 0, &OnBases<&TBaseCommands::OpenBase>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "N15", nullptr, {}, {}, 0, 0, nullptr, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "Create2", "&Create", {}, {}, 0, 0, &OnBases<&TBaseCommands::CreateNewBase>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "Edit3", "&Rename", {}, kRenameKey, 0, 0, &OnBases<&TBaseCommands::EditBase>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "Delete3", "&Delete", Tree(tiDelete), kDeleteKey, 0, 0, &OnBases<&TBaseCommands::DeletePasswordBase>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "BackUp1", "&BackUp", {}, {}, 0, 0, &OnBases<&TBaseCommands::MakeBackUp>, TMenuRow::kHiddenAtStart},
    {"RxPopupMenu3", "Save2", "&Save", {}, {}, 0, 0, &OnForm<&TMainForm::SpeedButton1Click>},
    {"RxPopupMenu3", "N14", nullptr, {}, {}, 0, 0, nullptr},
    {"RxPopupMenu3", "SetMainPassword1", "Set Main &Password", {}, {}, 0, 0, &OnBases<&TBaseCommands::ChangeSuperPassword>},
    {"RxPopupMenu3", "BackUp2", "&BackUp", {}, {}, 0, 0, &OnBases<&TBaseCommands::MakeBackUp>},
    {"RxPopupMenu3", "Close3", "&Close Base", {}, {}, 0, 0, &OnForm<&TMainForm::SpeedButton2Click>},
};
// clang-format on

void SetOffered(QObject& target, unsigned mode, unsigned enabled, unsigned visible) {
    // QAction and QWidget both have setEnabled and setVisible but share no base that declares
    // them, hence the two casts. Any other object is left as it is.
    if (auto* action = qobject_cast<QAction*>(&target)) {
        // A zero mask means no rule, not "in no mode". With enabled = kBaseOpen (2) and mode =
        // kCatalogue (1), 2 & 1 is 0 and the action is disabled; with enabled = 0 the state set
        // elsewhere stays.
        if (enabled) action->setEnabled((enabled & mode) != 0);
        if (visible) action->setVisible((visible & mode) != 0);
    } else if (auto* widget = qobject_cast<QWidget*>(&target)) {
        if (enabled) widget->setEnabled((enabled & mode) != 0);
        if (visible) widget->setVisible((visible & mode) != 0);
    }
}

// Compares by the view's length, since a string_view need not end in a null character.
bool NameIs(const QObject& object, std::string_view name) {
    return object.objectName() == QLatin1String(name.data(), static_cast<qsizetype>(name.size()));
}

// Changes one metric, the small icon size from which a QMenu sizes its items' pictures, and passes
// every other request to the base style.
class TMenuIconStyle : public QProxyStyle {
public:
    explicit TMenuIconStyle(int size) : size_(size) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return size_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int size_;
};

// Index means something different for each Kind, so it is cast or passed on only inside its own
// case. None gives a null icon, which leaves the item without a picture.
QIcon IconOf(TIcon icon) {
    switch (icon.Kind) {
        case TIcon::Glyph:
            return art::Glyph(static_cast<TGlyph>(icon.Index), 16);
        case TIcon::TreeImage:
            return QIcon(art::TreeImage(icon.Index));
        case TIcon::ViewMode:
            return QIcon(art::ViewModePicture(icon.Index));
        case TIcon::None:
            break;
    }
    return QIcon();
}

// A standard key wins over Combined and gives the platform's primary binding, which may be empty.
// A row with {} has UnknownKey and 0, so its sequence is empty too, and callers take that as no
// key.
QKeySequence KeyOf(TKey key) {
    return key.Standard != QKeySequence::UnknownKey ? QKeySequence(key.Standard) : QKeySequence(key.Combined);
}

// The caption's access letter in lower case, so that "&Save" and "&settings" would count as the
// same: "Create Pass&word" gives w. A caption without one gives a null QChar.
QChar Letter(const char* caption) {
    const QString text = QString::fromUtf8(caption);
    // "&&" is a literal ampersand, so the search resumes two characters on, past the pair. In "A
    // && &B" the first hit at 2 is skipped, the next search starts at 4, finds the one at 5 and
    // returns b.
    for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2))
        if (text[i + 1] != '&') return text[i + 1].toLower();
    return {};
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const TMenuRow> WindowMenuRows() {
    return kMenuRows;
}

// One pass in which the first row to use a letter or key keeps it and each later one is reported
// against that first. Three rows sharing a letter in one menu therefore give two lines.
QStringList MenuClashes(std::span<const TMenuRow> rows) {
    QStringList clashes;
    // Keyed by menu and letter together: the same letter in two different menus is no clash.
    std::map<std::pair<QString, QChar>, const char*> letters;
    std::map<QString, const char*> keys;
    for (const TMenuRow& row : rows) {
        // A separator has neither letter nor key.
        if (!row.Caption) continue;
        const QString menu = QString::fromUtf8(row.Menu);
        // The context menu's items are shown a few at a time, so only its keys count here.
        const QChar letter = Letter(row.Caption);
        // The null check matters: ViewMode1 has two captions without a letter, and they would
        // otherwise be reported as sharing one.
        if (!letter.isNull() && menu != "RxPopupMenu3") {
            const auto [at, fresh] = letters.emplace(std::pair{menu, letter}, row.Name);
            if (!fresh)
                clashes << menu + ": " + at->second + " and " + row.Name + " share the letter " + letter;
        }
        // A key shown beside several items of one command is one key; a key of its own is one command's.
        if (!row.Key.Shown) {
            // Keys are compared as text over all menus, so a standard key and a combination that
            // come to the same sequence are found.
            const QString key = KeyOf(row.Key).toString();
            // Without this, all rows that have no key would clash with each other.
            if (key.isEmpty()) continue;
            const auto [at, fresh] = keys.emplace(key, row.Name);
            if (!fresh) clashes << QString(at->second) + " and " + row.Name + " share the key " + key;
        }
    }
    return clashes;
}

// targets_ holds references, so the three command objects must outlive the menus' use of them.
TWindowActions::TWindowActions(TMainForm& form, const TCommandTargets& targets) : targets_(targets) {
    form.menuBar()->setObjectName("RxMainMenu1");
    RxPopupMenu2 = new QMenu(&form);
    RxPopupMenu2->setObjectName("RxPopupMenu2");
    RxPopupMenu3 = new QMenu(&form);
    RxPopupMenu3->setObjectName("RxPopupMenu3");
    // Filled in before the loop because AddRow finds a row's menu with at(), which throws for an
    // unknown name. The menu bar is no QMenu and is absent here; AddRow treats its name apart, and
    // only for submenu rows, so a plain item cannot be placed directly on the bar.
    menus_ = {{"RxPopupMenu2", RxPopupMenu2}, {"RxPopupMenu3", RxPopupMenu3}};
    std::map<QMenu*, QActionGroup*> groups;  // the checkable items of a menu exclude each other
    for (const TMenuRow& row : kMenuRows) {
        QAction* action = AddRow(form, row);
        if (row.Flags & TMenuRow::kCheckable) {
            QMenu* menu = menus_.at(row.Menu);
            // A reference to the map's slot, null at the menu's first checkable item, so the group
            // made below is stored for the items that follow. The view modes stand in two menus,
            // and with a group for each menu one item can be checked in both at once.
            QActionGroup*& group = groups[menu];
            if (!group) group = new QActionGroup(&form);
            action->setCheckable(true);
            group->addAction(action);
        }
        if (row.Flags & TMenuRow::kHiddenAtStart) action->setVisible(false);
        // The default item is drawn emphasised. It is a property of the menu, so a later row with
        // this flag in the same menu would replace it.
        if (row.Flags & TMenuRow::kDefault) menus_.at(row.Menu)->setDefaultAction(action);
    }
    // A clash is only logged; the menus are built all the same.
    for (const QString& clash : MenuClashes(kMenuRows)) qWarning("menu table: %s", qPrintable(clash));

    // The view-mode pictures are shown at their own size beside the items.
    auto* style = new TMenuIconStyle(48);
    // setStyle does not take ownership, so the menu is made the style's parent and deletes it.
    style->setParent(RxPopupMenu2);
    RxPopupMenu2->setStyle(style);
    // By default Qt hides leading, trailing and doubled separators. With that off, a separator
    // shows exactly when its own visible flag says so, which ApplyPopup sets by name.
    RxPopupMenu3->setSeparatorsCollapsible(false);
    // aboutToShow is emitted before the menu appears, so the form can still change which items it
    // offers.
    QObject::connect(RxPopupMenu3, &QMenu::aboutToShow, &form, &TMainForm::RxPopupMenu3Popup);
}

// Tells three kinds of row apart in this order: the kSubmenu flag, then a null caption for a
// separator, else a command. The flag decides, not a null Target, so a captioned row without the
// flag must have a Target, which is called unchecked on a click.
QAction* TWindowActions::AddRow(TMainForm& form, const TMenuRow& row) {
    QAction* action = nullptr;
    if (row.Flags & TMenuRow::kSubmenu) {
        const QString parent = QString::fromUtf8(row.Menu);
        QMenu* menu = parent == "RxMainMenu1" ? form.menuBar()->addMenu(row.Caption)
                                              : menus_.at(parent)->addMenu(row.Caption);
        menu->setObjectName(row.Name);
        // From here on, rows may name this menu as their own; a second row of the same name would
        // take its place.
        menus_[row.Name] = menu;
        action = menu->menuAction();
        // The name itself, such as File1, is on the QMenu, so its action is called File1Action to
        // keep the two apart in a search by object name. In items_ the action is still filed as
        // File1.
        action->setObjectName(QString(row.Name) + "Action");
    } else if (!row.Caption) {
        action = menus_.at(row.Menu)->addSeparator();
        action->setObjectName(row.Name);
    } else {
        action = menus_.at(row.Menu)->addAction(IconOf(row.Icon), row.Caption);
        action->setObjectName(row.Name);
        const QKeySequence key = KeyOf(row.Key);
        if (!key.isEmpty()) {
            // A key the tree takes is only shown here: the item's own shortcut never matches.
            if (row.Key.Shown) action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcut(key);
        }
        // target is copied because row is only a reference, and this is captured for targets_, so
        // the object must stay at its address while the actions can be triggered. With the form as
        // context the connection ends when the form does.
        QObject::connect(action, &QAction::triggered, &form,
                         [this, target = row.Target] { target(targets_); });
    }
    // Many separators have an empty name and would overwrite one another under a single key.
    if (row.Name[0]) items_[row.Name] = action;
    // Rows with both masks zero stay out, so Apply leaves them alone. That holds for every context
    // menu row, whose visibility would otherwise be set from two places.
    if (row.Enabled || row.Visible) governed_.push_back({action, row.Enabled, row.Visible});
    return action;
}

void TWindowActions::CheckViewMode(int mode) const {
    // Modes run from 1 to 3 and index the arrays below as mode - 1; any other value leaves the
    // checks unchanged. Mode 2 checks Semisecretmode1 and ShowPasswordonlyinEditBox1.
    if (mode < 1 || mode > 3) return;
    const char* dropDown[] = {"SecretMode1", "Semisecretmode1", "NonsecretMode1"};
    const char* mainMenu[] = {"HideAllPasswords1", "ShowPasswordonlyinEditBox1", "ShowAllPasswords1"};
    // setChecked emits toggled but not triggered, so the item's command is not run again, and the
    // exclusive group unchecks the previous item.
    items_.at(dropDown[mode - 1])->setChecked(true);
    items_.at(mainMenu[mode - 1])->setChecked(true);
}

// Takes effect at the next Apply. The target is held by a QPointer, so it may be destroyed first;
// Apply then skips it. Of two rules for one target the later one wins where both set the same
// property.
void TWindowActions::Govern(QObject& target, unsigned enabled, unsigned visible) {
    governed_.push_back({&target, enabled, visible});
}

void TWindowActions::Apply(const TWindowState& state) {
    // Any ProgMode other than 1 counts as the catalogue. With a base open mode is 2: Open2,
    // visible in kCatalogue (1), gives 1 & 2 = 0 and is hidden, while Save1, enabled in kBaseOpen
    // (2), is enabled.
    const unsigned mode = state.ProgMode == 1 ? kBaseOpen : kCatalogue;
    for (const TGoverned& governed : governed_)
        if (QObject* target = governed.Target) SetOffered(*target, mode, governed.Enabled, governed.Visible);
}

void TWindowActions::ApplyPopup(QMenu& popup, const TWindowState& state) {
    const auto items = RxPopupMenu3Items(state.Focused, state.FocusedExpanded, state.Editing, state.ProgMode);
    // No answer means the menu stays exactly as it was, its default item included.
    if (!items) return;
    const QList<QAction*> actions = popup.actions();
    // Everything is hidden first so that nothing remains from the node the menu last opened for.
    // This also covers actions put in the menu by other code, which must show theirs again
    // afterwards.
    for (QAction* action : actions) action->setVisible(false);
    // Matching is by object name, and a name with no action is passed over silently, so renaming a
    // row in the table means renaming it in the lists of RxPopupMenu3Items too.
    for (std::string_view name : items->Shown)
        for (QAction* action : actions)
            if (NameIs(*action, name)) action->setVisible(true);
    // An empty Default keeps the default item set earlier.
    if (!items->Default.empty())
        for (QAction* action : actions)
            if (NameIs(*action, items->Default)) popup.setDefaultAction(action);
}

}  // namespace tarnwick

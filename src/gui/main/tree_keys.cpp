/*
 * Gives the tree its keyboard commands and copies a record's user name or password to the
 * clipboard, counting down in the status bar until it is cleared. The constructor ties actions to
 * the tree, the edit menu and the context menu; they lead to the form's own commands or to Copy.
 * Copy stores the label and the deadline that CountDown then reads on every tick. The clipboard's
 * change signal also runs CountDown, so the message keeps up with a secret that was cleared or
 * replaced.
 */
#include "gui/main/tree_keys.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <algorithm>
#include <utility>

#include "core/model/pass_node.h"
#include "gui/main/main_form.h"
#include "gui/main/window_actions.h"
#include "gui/platform/announcement.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/text.h"
#include "gui/tree/tree_presentation.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

namespace {

// Each copy key is used three times: on the tree's own action, on the edit menu's item and on the
// context menu's item, so the keys shown match the keys that work.
const QKeySequence kCopyUserName(Qt::CTRL | Qt::Key_B);
const QKeySequence kCopyPassword(Qt::CTRL | Qt::Key_C);
const QKeySequence kNewFolder(Qt::CTRL | Qt::SHIFT | Qt::Key_N);

}  // namespace

TTreeKeys::TTreeKeys(TMainForm& form, TVirtualTree& tree, TWindowActions& actions)
    : QObject(&form), form_(form), tree_(tree), contextMenu_(actions.ContextMenu()) {
    QMenu& edit = actions.Menu("User1");
    edit.addSeparator()->setObjectName("CopySeparator1");
    QAction* userName = edit.addAction(tr("Copy User &Name"), this, &TTreeKeys::CopyUserName);
    userName->setObjectName("CopyUserName1");
    QAction* password = edit.addAction(tr("Copy Pa&ssword"), this, &TTreeKeys::CopyPassword);
    password->setObjectName("CopyPassword1");
    // The menu items carry the keys for show. In a wider context they would clash with the tree's
    // own actions for the same keys, and Qt runs neither of two ambiguous shortcuts.
    for (auto [action, key] : {std::pair{userName, kCopyUserName}, {password, kCopyPassword}}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcut(key);
        actions.Govern(*action, kBaseOpen, 0);
    }
    // The copy items join the context menu when it opens over a record, after the items it always has.
    contextSeparator_ = new QAction(this);
    contextSeparator_->setSeparator(true);
    contextSeparator_->setObjectName("CopySeparator2");
    // The context items belong to this object, not to the menu, so they outlive being taken out of
    // it and can be added again.
    contextUserName_ = new QAction(tr("Copy User &Name"), this);
    contextUserName_->setObjectName("CopyUserName2");
    contextPassword_ = new QAction(tr("Copy Pa&ssword"), this);
    contextPassword_->setObjectName("CopyPassword2");
    connect(contextUserName_, &QAction::triggered, this, &TTreeKeys::CopyUserName);
    connect(contextPassword_, &QAction::triggered, this, &TTreeKeys::CopyPassword);
    connect(&contextMenu_, &QMenu::aboutToShow, this, &TTreeKeys::OfferCopyItems);

    // Qt tells the main Return key from the keypad's Enter, so both are listed.
    AddKey("EnterKey", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, [this] { Enter(); });
    AddKey("DeleteKey", {QKeySequence(Qt::Key_Delete)}, [this] { Delete(); });
    AddKey("InsertKey", {QKeySequence(Qt::Key_Insert)}, [this] { form_.CreateNewPassword(); });
    AddKey("NewFolderKey", {kNewFolder}, [this] { form_.CreateNewFolder(); });
    AddKey("RenameKey", {QKeySequence(Qt::Key_F2)}, [this] { Rename(); });
    AddKey("MenuKey", {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)},
           [this] { PopupContextMenu(); });
    AddKey("CopyUserNameKey", {kCopyUserName}, [this] {
        // Only the key asks for a plain cell; the menu items call the copy directly, in whichever
        // column the focus is.
        if (OnPlainCell()) CopyUserName();
    });
    AddKey("CopyPasswordKey", {kCopyPassword}, [this] {
        if (OnPlainCell()) CopyPassword();
    });

    // The context menu's items show the keys the tree takes; their own shortcuts never match.
    for (auto [action, key] :
         {std::pair{contextUserName_, kCopyUserName}, {contextPassword_, kCopyPassword}}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcut(key);
    }

    tick_.setInterval(1000);
    // A coarse timer may be off by five percent, 50 ms in each second, and that drift could make
    // the rounded countdown skip or repeat a number.
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &TTreeKeys::CountDown);
    // The clearing itself shows at once, not at the next tick.
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this] {
        // Changes are ignored while no countdown runs or while the copied secret is still there.
        if (tick_.isActive() && CopiedSecretState() != TCopiedSecret::OnClipboard) CountDown();
    });
}

// The action belongs to the tree and must also be added to it, since a widget shortcut matches
// only on a widget that holds the action. The connection is tied to this object, so the command is
// not called after it is gone.
void TTreeKeys::AddKey(const char* name, const QList<QKeySequence>& keys, std::function<void()> command) {
    auto* action = new QAction(&tree_);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetShortcut);  // the tree itself focused, not its editor
    connect(action, &QAction::triggered, this, std::move(command));
    tree_.addAction(action);
}

bool TTreeKeys::OnPlainCell() const {
    const TNode* node = form_.FocusedNode();
    return node && !VST3Editing(*node, form_.FocusedColumn());
}

// In the catalogue any focused node opens its base. In an open base only a record on a plain cell
// reacts, so Enter does nothing on a folder.
void TTreeKeys::Enter() {
    const TNode* node = form_.FocusedNode();
    if (!node) return;
    if (form_.ProgramMode() == 0)
        form_.OpenBase();
    else if (node->Record.Kind == nkPassword && OnPlainCell())
        form_.DoEditPassword();
}

void TTreeKeys::Rename() {
    if (!form_.FocusedNode()) return;
    if (form_.ProgramMode() == 0)
        form_.EditBase();
    else
        form_.EditFolder();  // a folder only
}

void TTreeKeys::Delete() {
    if (!form_.FocusedNode()) return;
    if (form_.ProgramMode() == 0)
        form_.DeletePasswordBase();
    else
        form_.DeleteFolderPassword();
}

// Opens the menu under the focused cell. Scrolling comes first because the cell's rectangle is
// measured as the view stands. With no current cell the menu opens at the view's top left corner.
void TTreeKeys::PopupContextMenu() {
    const QModelIndex current = tree_.currentIndex();
    QPoint at(0, 0);
    if (current.isValid()) {
        tree_.scrollTo(current);
        at = tree_.visualRect(current).bottomLeft();
    }
    // visualRect counts from the viewport, not from the tree widget with its header, so the
    // viewport does the mapping.
    contextMenu_.popup(tree_.viewport()->mapToGlobal(at));
}

void TTreeKeys::OfferCopyItems() {
    const TNode* node = form_.FocusedNode();
    // These are the conditions Copy checks too, so the items are offered only where they would
    // act.
    const bool offered =
        form_.ProgramMode() == 1 && !form_.IsEditing() && node && node->Record.Kind == nkPassword;
    for (QAction* action : {contextSeparator_, contextUserName_, contextPassword_}) {
        // The menu's own rules, applied first, hide every item it holds, these too.
        contextMenu_.removeAction(action);
        // Set on every opening, since the same three actions are reused and may have been hidden
        // the last time.
        action->setVisible(offered);
        if (offered) contextMenu_.addAction(action);
    }
}

void TTreeKeys::CopyUserName() {
    Copy(TPart::UserName);
}

void TTreeKeys::CopyPassword() {
    Copy(TPart::Password);
}

// Copies one part of the focused record and starts its countdown. It checks mode, edit and record
// kind itself, because the keys and the edit menu reach it without passing OfferCopyItems.
void TTreeKeys::Copy(TPart part) {
    const TNode* node = form_.FocusedNode();
    if (form_.ProgramMode() != 1 || form_.IsEditing() || !node || node->Record.Kind != nkPassword) return;
    const std::string& value = part == TPart::UserName ? node->Record.UserName : node->Record.Password;
    // Set before the empty test, as both the refusal and the countdown message name the part.
    copied_ = part == TPart::UserName ? tr("User name") : tr("Password");
    if (value.empty()) {
        // Nothing reaches the clipboard, and the status bar does not pretend otherwise.
        tick_.stop();
        // The timer is stopped by now; a tick left from an earlier copy would write over this
        // message.
        form_.statusBar()->showMessage(
            tr("%1 of \"%2\" is empty: nothing copied").arg(copied_, ToQ(node->Record.Name)));
        Announce(form_, form_.statusBar()->currentMessage());
        return;
    }
    // A separate copy of the value, so wiping it below leaves the record untouched.
    QString text = ToQ(value);
    clearAt_ = CopySecretText(text);
    WipeText(text);
    tick_.start();
    // Shows the first message now; the timer alone would leave a second without one. It must also
    // come before the announcement, which reads the status bar.
    CountDown();
    Announce(form_, form_.statusBar()->currentMessage());  // once: the countdown is not read every second
}

// Runs on each tick, right after a copy and when the clipboard changes. Only a secret still on the
// clipboard keeps the timer going; the other two states stop it and return.
void TTreeKeys::CountDown() {
    switch (CopiedSecretState()) {
        case TCopiedSecret::OnClipboard:
            break;
        case TCopiedSecret::Cleared:
            tick_.stop();
            // The notice goes away by itself after 3000 ms.
            form_.statusBar()->showMessage(tr("Clipboard cleared"), 3000);
            Announce(form_, tr("Clipboard cleared"));
            return;
        case TCopiedSecret::Replaced:
            // Another copy took its place and stays there: there is nothing left to count down or clear.
            tick_.stop();
            form_.statusBar()->clearMessage();
            return;
    }
    // The ticks come about a whole second apart, so the nearest second counts down one by one.
    const qint64 left = std::max<qint64>(1, (clearAt_.remainingTime() + 500) / 1000);
    // With 9960 ms left the sum is 10460 and the message says 10; with 8970 ms it is 9470 and says
    // 9. Under 500 ms the division gives 0, which is raised to 1, so the message never promises 0
    // seconds.
    form_.statusBar()->showMessage(tr("%1 copied; the clipboard is cleared in %2 s").arg(copied_).arg(left));
}

}  // namespace tarnwick

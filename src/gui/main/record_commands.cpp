#include "gui/main/record_commands.h"

#include <QLineEdit>
#include <QMimeData>

#include "core/edit/folder_record_rules.h"
#include "core/edit/node_moves.h"
#include "core/edit/record_dialog_rules.h"
#include "core/model/node_tree.h"
#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "gui/main/record_host.h"
#include "gui/platform/prompts.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/text.h"
#include "gui/tree/tree_model.h"

namespace tarnwick {

TRecordCommands::TRecordCommands(TRecordHost& host, TPrompts& prompts, TNodeTree& tree)
    : host_(host), prompts_(prompts), tree_(tree) {}

void TRecordCommands::CreateNewFolder() {
    if (host_.ProgramMode() != 1) return;
    TNode* target = FocusForCreate(tree_, host_.FocusedNode());
    if (!target || !NewNodeParent(target)) return;  // no name asked for a folder that cannot be made
    // The input box takes the focus, which ends an open edit with its text kept.
    host_.EndOpenEdit();
    if (target != host_.FocusedNode()) host_.FocusNode(target, host_.FocusedColumn());
    QString name;
    if (!prompts_.InputBox(host_.DialogParent(), ToQ(kNewFolderTitle), ToQ(kFolderNamePrompt), name) ||
        name.isEmpty())
        return;
    if (TNode* folder = tarnwick::CreateNewFolder(tree_, target, FromQ(name))) {
        host_.FocusNode(folder, host_.FocusedColumn());
        host_.MarkModified();
    }
}

void TRecordCommands::CreateNewPassword() {
    if (host_.ProgramMode() != 1) return;
    // Adding a node cancels an open edit: what was typed there is dropped.
    host_.CancelOpenEdit();
    TNode* target = FocusForCreate(tree_, host_.FocusedNode());
    if (!target) return;
    const int column = host_.FocusedColumn();
    if (target != host_.FocusedNode()) host_.FocusNode(target, column);
    if (TNode* record = tarnwick::CreateNewPassword(tree_, target)) {
        // In the User Name or Password column the new record's editor opens at once.
        host_.FocusNode(record, column);
        host_.MarkModified();
        host_.RepaintTree();
    }
}

void TRecordCommands::EditFolder() {
    TNode* node = host_.FocusedNode();
    if (!node || node->Record.Kind != nkFolder) return;
    host_.EndOpenEdit();
    QString typed = ToQ(node->Record.Name);
    // Cancel keeps the name.
    prompts_.InputBox(host_.DialogParent(), ToQ(kEditFolderTitle), ToQ(kFolderNamePrompt), typed);
    // A name handed back unchanged keeps its bytes, even bytes that are not UTF-8.
    const std::string name = SameText(typed, node->Record.Name) ? node->Record.Name : FromQ(typed);
    if (tarnwick::EditFolder(node, name)) RecordChanged(*node);
}

void TRecordCommands::DeleteFolderPassword() {
    TNode* node = host_.FocusedNode();
    if (!node) return;
    if (node->Record.Kind == nkFolder || node->Record.Kind == nkPassword)
        host_.EndOpenEdit();  // the question
    const bool deleted = tarnwick::DeleteFolderPassword(tree_, node, [this](const std::string& question) {
        return prompts_.MessageBox(host_.DialogParent(), TMessageKind::Confirmation, ToQ(question),
                                   mbYes | mbNo) == mbYes;
    });
    if (deleted) {
        host_.MarkModified();
        host_.RepaintTree();
    }
}

void TRecordCommands::DoEditPassword() {
    const TEditCommand command = EditCommandFor(host_.FocusedNode(), host_.FocusedColumn());
    if (command.Action == TEditAction::EditPassword)
        EditPassword(command.StartPage);
    else if (command.Action == TEditAction::EditFolder)
        EditFolder();
}

void TRecordCommands::EditPassword(int StartPage) {
    TNode* node = host_.FocusedNode();
    if (!IsPasswordRecord(node)) return;
    host_.EndOpenEdit();
    if (host_.RecordDialog().EditPassword(node->Record, StartPage, prompts_)) host_.MarkModified();
    host_.TreeModel().NodeChanged(node);
    host_.RepaintTree();
}

void TRecordCommands::ViewHistory() {
    if (IsPasswordRecord(host_.FocusedNode())) EditPassword(kStartPageHistory);
}

void TRecordCommands::ChangePasswords() {
    TNode* node = host_.FocusedNode();
    if (!IsPasswordRecord(node)) return;
    host_.EndOpenEdit();
    // The dialog shows "No changes !" itself.
    if (host_.ChangeDialog().ChangePasswords(node->Record, prompts_)) RecordChanged(*node);
}

void TRecordCommands::RecordChanged(TNode& node) {
    host_.MarkModified();
    host_.TreeModel().NodeChanged(&node);
    host_.RepaintTree();
}

void TRecordCommands::Copy() {
    QLineEdit* box = host_.OpenEditBox();
    if (!box) return;
    if (host_.PasswordsHidden()) {
        // A masked line edit refuses to copy, so the whole text goes through the copy box. The box is
        // emptied again: it must not keep a password.
        QLineEdit& copy = host_.CopyBox();
        copy.setText(box->text());
        copy.selectAll();
        CopySecretText(copy.selectedText());
        copy.clear();
    } else {
        CopySecretText(box->selectedText());
    }
}

void TRecordCommands::Cut() {
    QLineEdit* box = host_.OpenEditBox();
    if (!box || !box->hasSelectedText()) return;
    // Also when masked: a masked line edit would delete the selection without copying it.
    CopySecretText(box->selectedText());
    box->del();
}

void TRecordCommands::Paste() {
    QLineEdit* box = host_.OpenEditBox();
    if (!box) return;
    const QString text = ClipboardLine();
    if (!text.isEmpty()) box->insert(text);
}

bool TRecordCommands::DragAllowed(const TNode* node) const {
    return host_.ProgramMode() == 1 && tarnwick::DragAllowed(node);
}

bool TRecordCommands::DragOver(const TNode* target) const {
    return DropAccepted(target);
}

Qt::DropAction TRecordCommands::DragDrop(const QObject* source, const QMimeData* mime, TNode* target) {
    // Only the tree's own nodes are taken, and a drop within it always moves.
    if (!mime || source != host_.DragSource() || !target || !host_.HasDragSelection())
        return Qt::IgnoreAction;
    TNode* dragged = host_.TreeModel().NodeOfMimeData(*mime);
    if (!tarnwick::DragAllowed(dragged)) return Qt::IgnoreAction;
    MoveByDrop(tree_, *dragged, *target);  // a drop on itself leaves the record where it is
    host_.MarkModified();
    return Qt::MoveAction;
}

}  // namespace tarnwick

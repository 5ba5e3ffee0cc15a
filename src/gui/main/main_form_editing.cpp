// Editing an open base: folders and records, the record and change dialogs, the in-place editor with the
// clipboard, and moving records by drag and drop. The rules live in the core; this file asks the user,
// calls them and shows the result.
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>

#include "core/edit/folder_record_rules.h"
#include "core/edit/node_moves.h"
#include "core/edit/record_dialog_rules.h"
#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "gui/main/main_form.h"
#include "gui/platform/prompts.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/text.h"
#include "gui/tree/edit_link.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

void TMainForm::EndOpenEdit() {
    if (IsEditing()) editLink_->EndEdit();
}

void TMainForm::CancelOpenEdit() {
    if (IsEditing()) editLink_->CancelEdit();
}

void TMainForm::NodeChanged(const TNode* node) {
    model_->NodeChanged(node);
}

void TMainForm::CreateNewFolder() {
    if (ProgMode != 1) return;
    TNode* target = FocusForCreate(tree_, FocusedNode());
    if (!target || !NewNodeParent(target)) return;  // no name asked for a folder that cannot be made
    // The input box takes the focus, which ends an open edit with its text kept.
    EndOpenEdit();
    if (target != FocusedNode()) FocusNode(target, FocusedColumn());
    QString name;
    if (!prompts_.InputBox(this, ToQ(kNewFolderTitle), ToQ(kFolderNamePrompt), name) || name.isEmpty())
        return;
    if (TNode* folder = tarnwick::CreateNewFolder(tree_, target, FromQ(name))) {
        FocusNode(folder, FocusedColumn());
        MarkModified();
    }
}

void TMainForm::CreateNewPassword() {
    if (ProgMode != 1) return;
    // Adding a node cancels an open edit: what was typed there is dropped.
    CancelOpenEdit();
    TNode* target = FocusForCreate(tree_, FocusedNode());
    if (!target) return;
    const int column = FocusedColumn();
    if (target != FocusedNode()) FocusNode(target, column);
    if (TNode* record = tarnwick::CreateNewPassword(tree_, target)) {
        // In the User Name or Password column the new record's editor opens at once.
        FocusNode(record, column);
        MarkModified();
        RepaintTree();
    }
}

void TMainForm::EditFolder() {
    TNode* node = FocusedNode();
    if (!node || node->Record.Kind != nkFolder) return;
    EndOpenEdit();
    QString typed = ToQ(node->Record.Name);
    prompts_.InputBox(this, ToQ(kEditFolderTitle), ToQ(kFolderNamePrompt), typed);  // Cancel keeps the name
    // A name handed back unchanged keeps its bytes, even bytes that are not UTF-8.
    const std::string name = SameText(typed, node->Record.Name) ? node->Record.Name : FromQ(typed);
    if (tarnwick::EditFolder(node, name)) {
        MarkModified();
        model_->NodeChanged(node);
        RepaintTree();
    }
}

void TMainForm::DeleteFolderPassword() {
    TNode* node = FocusedNode();
    if (!node) return;
    if (node->Record.Kind == nkFolder || node->Record.Kind == nkPassword) EndOpenEdit();  // the question
    const bool deleted = tarnwick::DeleteFolderPassword(tree_, node, [this](const std::string& question) {
        return prompts_.MessageBox(this, TMessageKind::Confirmation, ToQ(question), mbYes | mbNo) == mbYes;
    });
    if (deleted) {
        MarkModified();
        RepaintTree();
    }
}

void TMainForm::DoEditPassword() {
    const TEditCommand command = EditCommandFor(FocusedNode(), FocusedColumn());
    if (command.Action == TEditAction::EditPassword)
        EditPassword(command.StartPage);
    else if (command.Action == TEditAction::EditFolder)
        EditFolder();
}

void TMainForm::EditPassword(int StartPage) {
    TNode* node = FocusedNode();
    if (!IsPasswordRecord(node)) return;
    EndOpenEdit();
    if (Form1->EditPassword(node->Record, StartPage, prompts_)) MarkModified();
    model_->NodeChanged(node);
    RepaintTree();
}

void TMainForm::ViewHistory() {
    if (IsPasswordRecord(FocusedNode())) EditPassword(kStartPageHistory);
}

void TMainForm::ChangePasswords() {
    TNode* node = FocusedNode();
    if (!IsPasswordRecord(node)) return;
    EndOpenEdit();
    // The dialog shows "No changes !" itself.
    if (Form2->ChangePasswords(node->Record, prompts_)) {
        MarkModified();
        model_->NodeChanged(node);
        RepaintTree();
    }
}

void TMainForm::Copy1Click() {
    if (!IsEditing() || !EditBox) return;
    if (ViewMode == 1) {
        // A masked line edit refuses to copy, so the whole text goes through the copy box. The box is
        // emptied again: it must not keep a password.
        Edit2->setText(EditBox->text());
        Edit2->selectAll();
        CopySecretText(Edit2->selectedText());
        Edit2->clear();
    } else {
        CopySecretText(EditBox->selectedText());
    }
}

void TMainForm::Cut1Click() {
    if (!IsEditing() || !EditBox || !EditBox->hasSelectedText()) return;
    // Also when masked: a masked line edit would delete the selection without copying it.
    CopySecretText(EditBox->selectedText());
    EditBox->del();
}

void TMainForm::Paste1Click() {
    if (!IsEditing() || !EditBox) return;
    const QString text = ClipboardLine();
    if (!text.isEmpty()) EditBox->insert(text);
}

QWidget* TMainForm::VST3CreateEditor(QWidget* parent, const QModelIndex& index) {
    auto* link = new TPropertyEditLink(static_cast<TEditHost&>(*this), this);
    if (!link->PrepareEdit(VST3, VST3->NodeAt(index), index.column(), parent) || !link->BeginEdit()) {
        delete link;
        return nullptr;
    }
    editLink_ = link;
    EditBox = link->Editor();
    return link->Editor();
}

bool TMainForm::VST3DragAllowed(const TNode* node) const {
    return ProgMode == 1 && DragAllowed(node);
}

bool TMainForm::VST3DragOver(const TNode* target) const {
    return DropAccepted(target);
}

Qt::DropAction TMainForm::VST3DragDrop(QObject* source, const QMimeData* mime, TNode* target,
                                       Qt::DropAction) {
    // Only this tree's own nodes are taken; a drop within the tree always moves, so the proposed effect
    // (a copy while Ctrl is held) does not count.
    if (!mime || source != VST3 || !target || !VST3->selectionModel()->hasSelection())
        return Qt::IgnoreAction;
    TNode* dragged = model_->NodeOfMimeData(*mime);
    if (!DragAllowed(dragged)) return Qt::IgnoreAction;
    MoveByDrop(tree_, *dragged, *target);  // a drop on itself leaves the record where it is
    MarkModified();
    return Qt::MoveAction;
}

}  // namespace tarnwick

// The window's side of editing an open base: the in-place editor over a cell, and what the record
// commands use of the window.
#include <QItemSelectionModel>
#include <QLineEdit>

#include "gui/main/main_form.h"
#include "gui/main/record_commands.h"
#include "gui/tree/edit_link.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

// Does nothing while no edit is open, so the record commands call it without asking first.
void TMainForm::EndOpenEdit() {
    if (IsEditing()) editLink_->EndEdit();
}

void TMainForm::CancelOpenEdit() {
    if (IsEditing()) editLink_->CancelEdit();
}

void TMainForm::NodeChanged(const TNode* node) {
    model_->NodeChanged(node);
}

// The IsEditing test matters: EditBox may still point to the line edit of an edit that is already
// closed.
QLineEdit* TMainForm::OpenEditBox() const {
    return IsEditing() ? EditBox.data() : nullptr;
}

// DragDrop compares this address with the source of the drop and ignores a drop from any other
// object.
const QObject* TMainForm::DragSource() const {
    return VST3;
}

bool TMainForm::HasDragSelection() const {
    return VST3->selectionModel()->hasSelection();
}

// Builds the edit link for a cell and hands its line edit to the view. A null result means the
// cell gets no editor.
QWidget* TMainForm::VST3CreateEditor(QWidget* parent, const QModelIndex& index) {
    auto* link = new TPropertyEditLink(static_cast<TEditHost&>(*this), this);
    // BeginEdit runs only after PrepareEdit has accepted the cell. If either refuses, the new link
    // is deleted here, as its parent would otherwise keep it for the life of the window.
    if (!link->PrepareEdit(VST3, VST3->NodeAt(index), index.column(), parent) || !link->BeginEdit()) {
        delete link;
        return nullptr;
    }
    // The members are set only after both steps succeed. From here IsEditing, OpenEditBox and the
    // end and cancel calls work on this edit.
    editLink_ = link;
    EditBox = link->Editor();
    return link->Editor();
}

void TMainForm::CreateNewFolder() {
    records_->CreateNewFolder();
}
void TMainForm::CreateNewPassword() {
    records_->CreateNewPassword();
}
void TMainForm::EditFolder() {
    records_->EditFolder();
}
void TMainForm::DeleteFolderPassword() {
    records_->DeleteFolderPassword();
}
void TMainForm::DoEditPassword() {
    records_->DoEditPassword();
}
void TMainForm::EditPassword(int StartPage) {
    records_->EditPassword(StartPage);
}
void TMainForm::ViewHistory() {
    records_->ViewHistory();
}
void TMainForm::ChangePasswords() {
    records_->ChangePasswords();
}
void TMainForm::Copy1Click() {
    records_->Copy();
}
void TMainForm::Cut1Click() {
    records_->Cut();
}
void TMainForm::Paste1Click() {
    records_->Paste();
}

bool TMainForm::VST3DragAllowed(const TNode* node) const {
    return records_->DragAllowed(node);
}
bool TMainForm::VST3DragOver(const TNode* target) const {
    return records_->DragOver(target);
}
// The proposed action is left unnamed because it has no say: the result is a move or nothing.
Qt::DropAction TMainForm::VST3DragDrop(QObject* source, const QMimeData* mime, TNode* target,
                                       Qt::DropAction) {
    return records_->DragDrop(source, mime, target);
}

}  // namespace tarnwick

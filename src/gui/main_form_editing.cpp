// Editing an open base: folders and records, the record and change dialogs, the clipboard, the in-place
// editor and moving records. NOT BUILT YET: this arrives with the editing work. Until then every command
// here does nothing, and no in-place editor opens (VST3CreateEditor gives none). The buttons and menu
// items that reach these commands are wired already, so the editing work only fills them in.
#include "main_form.h"

namespace tarnwick {

void TMainForm::CreateNewFolder() {}
void TMainForm::CreateNewPassword() {}
void TMainForm::EditFolder() {}
void TMainForm::DeleteFolderPassword() {}
void TMainForm::DoEditPassword() {}
void TMainForm::EditPassword(int) {}
void TMainForm::ViewHistory() {}
void TMainForm::ChangePasswords() {}
void TMainForm::Copy1Click() {}
void TMainForm::Cut1Click() {}
void TMainForm::Paste1Click() {}
QWidget* TMainForm::VST3CreateEditor(QWidget*, const QModelIndex&) {
    return nullptr;
}

}  // namespace tarnwick

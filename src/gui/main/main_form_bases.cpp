// The window's base and catalogue commands: each one the controller's, over the one open base.
#include "gui/main/base_commands.h"
#include "gui/main/main_form.h"

#include <QEvent>
#include <QLabel>
#include <QStatusBar>

#include "core/format/strong_format.h"
#include "core/storage/base_bytes.h"
#include "core/storage/catalogue.h"

namespace tarnwick {

// Finds the format of the base in question, the open one in mode 1 or the focused catalogue entry
// in mode 0, and names it in the label. The strong format is told by address, so this relies on
// the open base and FormatFor handing out the very object StrongFormat() returns.
void TMainForm::ShowFormat() {
    if (!FormatLabel) return;
    const TBaseFormat* format = nullptr;
    if (ProgMode == 1 && Session().IsOpen()) {
        format = &Session().Format();
    } else if (ProgMode == 0 && VST3) {
        // Told by the file's header alone: no password needed.
        const TNode* entry = FocusedNode();
        // With an error code the file test reports failure as false and does not throw, so an
        // entry whose file is gone just leaves format null.
        std::error_code missing;
        // A catalogue entry keeps its base's file name in Record.Password. The bare name test
        // comes before the join, because joining an absolute path would drop programDir_
        // altogether.
        if (entry && entry->Record.Kind == nkBase && IsBareFileName(entry->Record.Password) &&
            std::filesystem::is_regular_file(programDir_ / entry->Record.Password, missing))
            format = &FormatFor(ReadBaseStart(programDir_ / entry->Record.Password, kStrongHeaderBytes));
    }
    // A null format empties the label, so the text of the entry focused before does not linger.
    FormatLabel->setText(!format                     ? QString()
                         : format == &StrongFormat() ? tr("Strong protection")
                                                     : tr("Classic protection"));
}

TOpenBase& TMainForm::Session() const {
    return commands_->Base();
}
bool TMainForm::IsModified() const {
    return commands_->Base().Modified();
}
void TMainForm::MarkModified() {
    commands_->MarkModified();
}
void TMainForm::ShowBases() {
    commands_->ShowBases();
}
void TMainForm::SpeedButton11Click() {
    if (ProgMode == 0) OpenBase();
}
void TMainForm::OpenBase() {
    commands_->OpenBase();
}
void TMainForm::SpeedButton1Click() {
    commands_->Save();
}
void TMainForm::SpeedButton2Click() {
    if (ProgMode == 1) CloseBase();
}
void TMainForm::CloseBase() {
    commands_->CloseBase();
}
void TMainForm::CreateNewBase() {
    commands_->CreateNewBase();
}
void TMainForm::EditBase() {
    commands_->EditBase();
}
void TMainForm::DeletePasswordBase() {
    commands_->DeletePasswordBase();
}
void TMainForm::ChangeSuperPassword() {
    commands_->ChangeSuperPassword();
}
void TMainForm::MakeBackUp() {
    commands_->MakeBackUp();
}
void TMainForm::LoadBackUp() {
    commands_->LoadBackUp();
}

// Given no timeout, the text stays until another message replaces it or it is cleared.
void TMainForm::ShowStatus(const QString& text) {
    statusBar()->showMessage(text);
}

}  // namespace tarnwick

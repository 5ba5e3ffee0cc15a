// The commands on bases: listing the catalogue, opening, saving and closing a base, creating, renaming and
// deleting bases, the master password, and backups.
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "core/edit/single_line_value.h"
#include "core/format/base_file.h"
#include "core/format/password_list.h"
#include "core/security/process_hardening.h"
#include "core/security/secure_string.h"
#include "core/storage/backup.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"
#include "gui/dialogs/form4.h"
#include "gui/dialogs/form5.h"
#include "gui/dialogs/shown_text.h"
#include "gui/main/main_form.h"
#include "gui/platform/prompts.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/text.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

namespace {

const QString kWrongPassword = QStringLiteral("Wrong Password !");
const QString kBaseBusy = QStringLiteral(
    "This password base is being changed by another program right now. Try again when it has finished.");
const QString kOpenedReadOnly = QStringLiteral(
    "This password base is open for reading only: its folder cannot be written, so no change can be "
    "saved.\n\n");
const QString kSaveRefusedReadOnly = QStringLiteral(
    "The password base could not be saved: it is open for reading only, because its folder cannot be "
    "written. Your changes are kept until you close it.\n\n");
const QString kBackupFilter = QStringLiteral("BackUp files (*.pbb)|*.pbb|All files (*.*)|*.*");
const QString kBackupExtension = QStringLiteral("pbb");

// users.dat holds one name a line: a pasted line break or zero byte would split the entry in two.
std::string DisplayName(const QString& typed) {
    return SingleLineValue(FromQ(typed));
}

std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

void TMainForm::ShowFailure(const QString& what, const std::exception& error) {
    prompts_.ShowError(this, what + "\n\n" + ToQ(error.what()));
}

void TMainForm::ShowBases() {
    try {
        TTreeModel::TReset reset(*model_);
        LoadBases(programDir_, tree_);
        catalogueUnread_.reset();
    } catch (const std::exception& error) {
        // The system's text for the file error; the catalogue stays empty and is not written over.
        catalogueUnread_ = ToQ(error.what());
        prompts_.ShowError(this, *catalogueUnread_);
    }
}

bool TMainForm::CatalogueWritable(const QString& action) {
    if (!catalogueUnread_) return true;
    prompts_.ShowError(this, "The catalogue users.dat could not be read, so it is not written: " + action +
                                 " would replace it with a catalogue that lacks every base it lists. Repair "
                                 "or restore users.dat, then start the program again.\n\n" +
                                 *catalogueUnread_);
    return false;
}

void TMainForm::SaveCatalogue() {
    if (catalogueUnread_) throw EFileError("users.dat could not be read, so it is not written");
    SaveBase(programDir_, tree_);
}

void TMainForm::SpeedButton11Click() {
    if (ProgMode == 0) OpenBase();
}

void TMainForm::OpenBase() {
    TNode* entry = FocusedNode();
    if (!entry) {
        SilentOpen = false;
        return;
    }
    Form4->MakeToOpen();
    WipeField(*Form4->Edit1);
    Form4->setWindowTitle(ToQ(entry->Record.Name));
    Form4->Edit1->setFocus();

    std::string password;
    if (SilentOpen) {
        Form4->Edit1->setText(ToQ(BasePassword));
        password = BasePassword;
    } else {
        const int result = prompts_.ExecDialog(*Form4);
        if (result != mrOk || Form4->Edit1->text().isEmpty()) {
            WipeField(*Form4->Edit1);
            SilentOpen = false;
            return;
        }
        password = SecretBytes(Form4->Edit1->text());
    }
    WipeField(*Form4->Edit1);  // the typed password is not left in the dialog
    SilentOpen = false;

    const int entryRow = entry->Row();
    const std::string entryName = entry->Record.Name;
    std::filesystem::path file;
    TReadResult read;
    TBaseText text;  // the decrypted base, read straight into the tree and wiped when done
    std::optional<TBaseLock> lock;
    try {
        file = BaseFilePath(programDir_, entry->Record.Password);
    } catch (const std::exception&) {
        read.Accepted = false;  // a file name that is not a bare name counts as a missing file
    }
    if (!file.empty()) {
        try {
            // Another program writing the base now (tarnwick-cli import) would be undone by our next save.
            lock = TBaseLock::TryAcquire(file);
        } catch (const std::exception& error) {
            // Not the password's fault: say what it is.
            WipeString(password);
            ShowFailure("The password base could not be opened: its lock file cannot be made.", error);
            return;
        }
        if (!lock) {
            WipeString(password);
            prompts_.ShowError(this, kBaseBusy);
            return;
        }
        try {
            read = ReadBaseText(file, password, text);
        } catch (const std::exception&) {
            read.Accepted = false;
        }
    }
    if (!read.Accepted) {
        WipeString(password);
        prompts_.ShowError(this, kWrongPassword);
        return;
    }

    const TLockedMemory lockedText(text.Text.data(), text.Text.capacity());  // kept out of swap while loaded
    ProgMode = 1;
    SetProgMode(1);
    BaseFileName = file;
    BaseName = entryName;
    try {
        TTreeModel::TReset reset(*model_);
        LoadPasswords(text.Text, BaseName, tree_, [this](int mode) { OnViewModeLine(mode); });
    } catch (const std::exception&) {
        prompts_.ShowError(this, kWrongPassword);
        ReturnToCatalogue(entryRow);
        return;
    }
    ApplyExpansion();
    Modified = false;
    WipeString(BasePassword);
    BasePassword = std::move(password);
    baseLock_ = std::move(lock);
    if (!baseLock_->Writable())
        prompts_.MessageBox(this, TMessageKind::Warning, kOpenedReadOnly + ToQ(baseLock_->WriteRefusal()),
                            mbOK);
}

void TMainForm::OnViewModeLine(int mode) {
    switch (mode) {
        case 1:
            SecretMode1Click();
            break;
        case 2:
            Semisecretmode1Click();
            break;
        case 3:
            NonsecretMode1Click();
            break;
        default:
            ViewMode = mode;  // only stored: no command runs
            model_->SetViewMode(mode);
            break;
    }
}

void TMainForm::ReturnToCatalogue(int entryRow) {
    // The text was accepted but its tree could not be built: nothing of it may stay where a save could
    // write it, so the window goes back to the catalogue as after closing.
    LeaveBase();
    ProgMode = 0;
    SetProgMode(0);
    ShowBases();
    if (entryRow >= 0 && entryRow < tree_.TopLevelCount()) FocusNode(tree_.TopLevel(entryRow));
}

void TMainForm::ApplyExpansion() {
    for (TNode* node = tree_.GetFirst(); node; node = tree_.GetNext(node))
        if (node->Expanded) VST3->setExpanded(VST3->IndexOfNode(node), true);
}

void TMainForm::SpeedButton1Click() {
    // The context menu may still offer Save after the base was closed.
    if (ProgMode != 1) return;
    EndOpenEdit();  // what is typed in an open cell is saved with the rest
    SaveOpenBase();
}

bool TMainForm::SaveOpenBase() {
    // Opened for reading only: nothing keeps another program from writing it meanwhile, and the folder
    // takes no file anyway.
    if (baseLock_ && !baseLock_->Writable()) {
        prompts_.ShowError(this, kSaveRefusedReadOnly + ToQ(baseLock_->WriteRefusal()));
        return false;
    }
    WipeStrings(PassList);
    PassList = SavePasswords(tree_, ViewMode);
    try {
        FinalSavePasswords(BaseFileName, PassList, BasePassword);
    } catch (const std::exception& error) {
        WipeStrings(PassList);
        ShowFailure("The password base could not be saved; your changes are kept.", error);
        return false;
    }
    WipeStrings(PassList);
    tree_.UnChangeAll();
    Modified = false;
    RepaintTree();
    return true;
}

void TMainForm::SpeedButton2Click() {
    if (ProgMode == 1) CloseBase();
}

void TMainForm::CloseBase() {
    EndOpenEdit();  // a text typed in an open cell counts as a change to offer for saving
    if (Modified) {
        const int answer = prompts_.MessageBox(this, TMessageKind::Confirmation, "Save Password Base ?",
                                               mbYes | mbNo | mbCancel);
        if (answer == mbYes) {
            if (!SaveOpenBase()) return;  // the base stays open with its changes
        } else if (answer != mbNo) {
            return;
        }
    }
    LeaveBase();
    ProgMode = 0;
    SetProgMode(0);
    ShowBases();
}

void TMainForm::LeaveBase() {
    ClearCopiedSecrets();  // a password copied from the base does not outlive it on the clipboard
    WipeStrings(PassList);
    WipeRecords(tree_);  // the tree is cleared when the catalogue is listed again
    WipeString(BasePassword);
    baseLock_.reset();
}

void TMainForm::CreateNewBase() {
    if (ProgMode != 0) return;
    if (!CatalogueWritable("creating a base")) return;
    Form5->Edit1->clear();
    WipeField(*Form5->Edit2);
    WipeField(*Form5->Edit3);
    Form5->Edit1->setFocus();
    const int result = prompts_.ExecDialog(*Form5);
    const QString name = Form5->Edit1->text();
    std::string password = SecretBytes(Form5->Edit2->text());
    WipeField(*Form5->Edit2);
    WipeField(*Form5->Edit3);
    if (result != mrOk) {
        WipeString(password);
        return;
    }

    TNode* entry = tree_.AddChild(nullptr);
    FocusNode(entry);
    entry->Record.Kind = nkBase;
    entry->Record.Name = DisplayName(name);
    WipeString(BasePassword);
    BasePassword = std::move(password);
    entry->Record.Password.clear();
    try {
        entry->Record.Password = GetBaseName(tree_, programDir_);
        WriteFileAtomic(BaseFilePath(programDir_, entry->Record.Password), "");
    } catch (const std::exception& error) {
        // Nothing was written: the entry goes again rather than point at a file that does not exist.
        tree_.DeleteNode(entry);
        ShowFailure("The new password base could not be created.", error);
        return;
    }
    try {
        SaveCatalogue();
    } catch (const std::exception& error) {
        tree_.DeleteNode(entry);
        ShowFailure("The catalogue could not be written, so the new password base was not added.", error);
        return;
    }
    SilentOpen = true;
    OpenBase();
    if (ProgMode == 1 && !SaveOpenBase()) Modified = true;  // closing will offer to save it again
}

void TMainForm::EditBase() {
    if (ProgMode != 0) return;  // the root of an open base is no catalogue entry
    TNode* entry = FocusedNode();
    if (!entry || entry->Record.Kind != nkBase) return;
    if (!CatalogueWritable("renaming a base")) return;
    const QString old = ToQ(entry->Record.Name);
    QString value = old;
    if (!prompts_.InputBox(this, "Rename Base ", "Name of The Base", value)) value = old;
    if (SameText(value, entry->Record.Name)) return;
    entry->Record.Name = DisplayName(value);
    model_->NodeChanged(entry);
    try {
        SaveCatalogue();
    } catch (const std::exception& error) {
        ShowFailure("The catalogue could not be written.", error);
    }
}

void TMainForm::DeletePasswordBase() {
    if (ProgMode != 0) return;
    TNode* entry = FocusedNode();
    if (!entry) return;
    if (!CatalogueWritable("deleting a base")) return;
    Form4->MakeToDelete();
    WipeField(*Form4->Edit1);
    Form4->Edit1->setFocus();
    const int result = prompts_.ExecDialog(*Form4);
    std::string password = SecretBytes(Form4->Edit1->text());
    WipeField(*Form4->Edit1);
    if (result != mrOk || password.empty()) {
        WipeString(password);
        return;
    }

    TReadResult read;
    TBaseText proof;  // only the password's proof is wanted
    try {
        read = ReadBaseText(BaseFilePath(programDir_, entry->Record.Password), password, proof);
    } catch (const std::exception&) {
        read.Accepted = false;
    }
    WipeString(password);
    if (!read.Accepted) {
        prompts_.ShowError(this, kWrongPassword);
        return;
    }
    const QString question = "Delete Password Base \"" + ToQ(entry->Record.Name) + "\"?";
    if (prompts_.MessageBox(this, TMessageKind::Confirmation, question, mbOK | mbCancel) != mbOK) return;
    tree_.DeleteNode(entry);
    try {
        SaveCatalogue();
    } catch (const std::exception& error) {
        ShowFailure("The catalogue could not be written.", error);
    }
    RepaintTree();
}

void TMainForm::ChangeSuperPassword() {
    if (ProgMode != 1) return;
    Form5->ArrangeForPasswordOnly();
    Form5->Edit2->setText(ToQ(BasePassword));
    Form5->Edit3->setText(ToQ(BasePassword));
    Form5->Edit2->setFocus();
    const int result = prompts_.ExecDialog(*Form5);
    if (result == mrOk) {
        std::string typed = SecretBytes(Form5->Edit2->text());
        if (typed != BasePassword) {
            WipeString(BasePassword);
            BasePassword = std::move(typed);
            Modified = true;
        }
        WipeString(typed);
        RepaintTree();
    }
    WipeField(*Form5->Edit2);
    WipeField(*Form5->Edit3);
    Form5->ArrangeForNewBase();
}

void TMainForm::MakeBackUp() {
    std::string name;
    std::filesystem::path source;
    if (ProgMode == 1) {
        name = BaseName;
        source = BaseFileName;
    } else if (ProgMode == 0) {
        TNode* entry = FocusedNode();
        if (!entry) return;
        name = entry->Record.Name;
        try {
            source = BaseFilePath(programDir_, entry->Record.Password);
        } catch (const std::exception& error) {
            ShowFailure("The backup could not be made.", error);
            return;
        }
    } else {
        return;
    }
    const QDate today = QDate::currentDate();
    TFileDialogRequest request;
    request.Title = "BackUp Password Base";
    request.Filter = kBackupFilter;
    request.DefaultExtension = kBackupExtension;
    request.ProposedPath = ToQ(BackupProposal(name, today.year(), today.month(), today.day()));
    const QString target = prompts_.SaveFileName(this, request);
    if (target.isEmpty()) return;
    if (QFileInfo::exists(target)) {
        const QString question = "File \"" + target + "\" exists. Save ?";
        if (prompts_.MessageBox(this, TMessageKind::Confirmation, question, mbOK | mbCancel) != mbOK) return;
    }
    try {
        tarnwick::MakeBackUp(source, PathOf(target));
    } catch (const std::exception& error) {
        ShowFailure("The backup could not be made.", error);
    }
}

void TMainForm::LoadBackUp() {
    if (ProgMode != 0) return;
    if (!CatalogueWritable("restoring a backup")) return;  // the core's restore writes users.dat itself
    TFileDialogRequest request;
    request.Title = "Load BackUp";
    request.Filter = kBackupFilter;
    request.DefaultExtension = kBackupExtension;
    const QString path = prompts_.OpenFileName(this, request);
    if (path.isEmpty()) return;
    try {
        TNode* entry = tarnwick::LoadBackUp(PathOf(path), programDir_, tree_);
        FocusNode(entry);
    } catch (const std::exception& error) {
        ShowFailure("The backup could not be restored.", error);
    }
    RepaintTree();
}

}  // namespace tarnwick

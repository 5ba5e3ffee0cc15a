#include "gui/main/base_commands.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <stdexcept>

#include "core/edit/single_line_value.h"
#include "core/security/process_hardening.h"
#include "core/storage/add_base.h"
#include "core/storage/backup.h"
#include "core/storage/catalogue.h"
#include "core/storage/conflict_copies.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"
#include "gui/dialogs/form4.h"
#include "gui/dialogs/form5.h"
#include "gui/dialogs/shown_text.h"
#include "gui/main/base_host.h"
#include "gui/platform/prompts.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/settings.h"
#include "gui/platform/text.h"
#include "gui/tree/tree_model.h"

namespace tarnwick {

namespace {

const QString kBaseBusy = QStringLiteral(
    "This password base is being changed by another program right now. Try again when it has finished.");
const QString kNewerVersion = QStringLiteral(
    "This password base was written by a newer version of Tarnwick, which this one cannot read. "
    "Open it with that version.");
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

TBaseCommands::TBaseCommands(TBaseHost& host, TPrompts& prompts, TNodeTree& tree,
                             std::filesystem::path programDir)
    : host_(host), prompts_(prompts), tree_(tree), programDir_(std::move(programDir)), base_(tree) {}

void TBaseCommands::ShowFailure(const QString& what, const std::exception& error) {
    ShowFailure(what, error.what());
}

void TBaseCommands::ShowFailure(const QString& what, const std::string& reason) {
    prompts_.ShowError(host_.DialogParent(), what + "\n\n" + ToQ(reason));
}

bool TBaseCommands::ConfirmReplace(const QString& target) {
    if (!QFileInfo::exists(target)) return true;
    const QString question = "File \"" + target + "\" exists. Save ?";
    return prompts_.MessageBox(host_.DialogParent(), TMessageKind::Confirmation, question, mbOK | mbCancel) ==
           mbOK;
}

void TBaseCommands::ShowBases() {
    try {
        TTreeModel::TReset reset(host_.TreeModel());
        LoadBases(programDir_, tree_);
        catalogueUnread_.reset();
        NoteCatalogueRead();
        ShowConflictCopies();
    } catch (const std::exception& error) {
        // The system's text for the file error; the catalogue stays empty and is not written over.
        catalogueUnread_ = ToQ(error.what());
        prompts_.ShowError(host_.DialogParent(), *catalogueUnread_);
    }
}

void TBaseCommands::ShowConflictCopies() {
    std::vector<std::string> files;
    for (int row = 0; row < tree_.TopLevelCount(); ++row)
        files.push_back(tree_.TopLevel(row)->Record.Password);
    const std::vector<TConflictCopy> copies = FindConflictCopies(programDir_, files);
    if (copies.empty()) return;
    QString text = "Conflict copies of a sync tool beside the bases: ";
    for (std::size_t i = 0; i < copies.size(); ++i) {
        QString of;
        for (int row = 0; row < tree_.TopLevelCount(); ++row)
            if (tree_.TopLevel(row)->Record.Password == copies[i].BaseFile)
                of = ToQ(tree_.TopLevel(row)->Record.Name);
        text += (i ? ", " : "") + ToQ(copies[i].File) + " (of \"" + of + "\")";
    }
    host_.ShowStatus(text + ". Load BackUp can take one in as a base.");
}

void TBaseCommands::NoteCatalogueRead() {
    try {
        catalogueIdentity_ = CurrentIdentity(programDir_ / kCatalogueFileName);
    } catch (const std::exception&) {
        catalogueIdentity_ = {};  // unreadable now: the next change reads it again first
    }
}

bool TBaseCommands::CatalogueChangedOnDisk() const {
    try {
        return CurrentIdentity(programDir_ / kCatalogueFileName) != catalogueIdentity_;
    } catch (const std::exception&) {
        return true;
    }
}

bool TBaseCommands::CatalogueWritable(const QString& action) {
    // Said before anything is asked: a name, a password or a file chosen for nothing would be lost.
    if (const std::string refusal = FolderWriteRefusal(programDir_); !refusal.empty()) {
        prompts_.ShowError(host_.DialogParent(), "Tarnwick cannot write in its folder, so " + action +
                                                     " is not possible there.\n\n" + ToQ(refusal));
        return false;
    }
    // A second machine or a sync tool may have changed users.dat since it was listed: a rewrite of the
    // old list would drop what they added. Read it again and let the user look before anything changes.
    if (!catalogueUnread_ && CatalogueChangedOnDisk()) {
        ShowBases();
        if (!catalogueUnread_) {
            prompts_.MessageBox(host_.DialogParent(), TMessageKind::Information,
                                "The catalogue users.dat was changed by another program, so it has been read "
                                "again. Check the list, then try " +
                                    action + " again.",
                                mbOK);
            return false;
        }
    }
    if (!catalogueUnread_) return true;
    prompts_.ShowError(host_.DialogParent(),
                       "The catalogue users.dat could not be read, so it is not written: " + action +
                           " would replace it with a catalogue that lacks every base it lists. "
                           "Repair or restore users.dat, then start the program again.\n\n" +
                           *catalogueUnread_);
    return false;
}

void TBaseCommands::SaveCatalogue() {
    if (catalogueUnread_) throw EFileError("users.dat could not be read, so it is not written");
    // Checked before the questions; another program may have changed it while they were open.
    if (CatalogueChangedOnDisk())
        throw EFileError("users.dat was changed by another program meanwhile, so it is not written over");
    SaveBase(programDir_, tree_);
    NoteCatalogueRead();
}

void TBaseCommands::OpenBase() {
    TNode* entry = host_.FocusedNode();
    if (!entry) return;
    TForm4& dialog = host_.PasswordPrompt();
    dialog.MakeToOpen();
    WipeField(*dialog.Edit1);
    dialog.setWindowTitle(ToQ(entry->Record.Name));
    dialog.Edit1->setFocus();
    const int result = prompts_.ExecDialog(dialog);
    if (result != mrOk || dialog.Edit1->text().isEmpty()) {
        WipeField(*dialog.Edit1);
        return;
    }
    TWipedString password(SecretBytes(dialog.Edit1->text()));
    WipeField(*dialog.Edit1);  // the typed password is not left in the dialog
    OpenEntry(entry, std::move(password));
}

bool TBaseCommands::OpenEntry(TNode* entry, TWipedString password) {
    const int entryRow = entry->Row();
    const std::string entryName = entry->Record.Name;
    std::filesystem::path file;
    try {
        file = BaseFilePath(programDir_, entry->Record.Password);
    } catch (const std::exception& error) {
        // One of the program's own files is named for what it is; any other name that is not a bare
        // name counts as a missing file.
        if (IsBareFileName(entry->Record.Password))
            ShowFailure("The password base could not be opened.", error);
        else
            prompts_.ShowError(host_.DialogParent(), kWrongPassword);
        return false;
    }
    TDecoded opened;
    {
        // The view resets only when the tree is rebuilt: a wrong password leaves the catalogue as shown.
        std::optional<TTreeModel::TReset> reset;
        opened = base_.Open(file, entryName, std::move(password), [&] { reset.emplace(host_.TreeModel()); });
    }
    if (!opened) {
        ShowOpenFailure(opened, file, entryRow);
        return false;
    }
    host_.SetProgMode(1);
    for (int mode : opened.ViewModes) base_.SetViewMode(mode);  // each line shown as it was read
    ApplyExpansion();
    // The keys act at once on the base's root; its caption cell opens no editor.
    if (tree_.TopLevelCount() > 0) host_.FocusNode(tree_.TopLevel(0));
    if (!base_.Writable())
        prompts_.MessageBox(host_.DialogParent(), TMessageKind::Warning,
                            kOpenedReadOnly + ToQ(base_.WriteRefusal()), mbOK);
    return true;
}

void TBaseCommands::ShowOpenFailure(const TDecoded& opened, const std::filesystem::path& file, int entryRow) {
    switch (opened.Error) {
        case TBaseError::None:
            return;
        case TBaseError::Damaged:
            // The text was accepted but its tree could not be built.
            prompts_.ShowError(host_.DialogParent(), kWrongPassword);
            ReturnToCatalogue(entryRow);
            return;
        case TBaseError::TooDeep:
            // The password was right: say why the base stays closed.
            ShowFailure("The password base cannot be opened: its folders nest deeper than Tarnwick shows.",
                        opened.Reason);
            ReturnToCatalogue(entryRow);
            return;
        case TBaseError::Busy:
            prompts_.ShowError(host_.DialogParent(), kBaseBusy);
            return;
        case TBaseError::UnsupportedVersion:
            prompts_.ShowError(host_.DialogParent(), kNewerVersion);
            return;
        case TBaseError::LockFailed:
            // Not the password's fault: say what it is.
            ShowFailure("The password base could not be opened: its lock file cannot be made.",
                        opened.Reason);
            return;
        case TBaseError::FileError: {
            // A missing file answers as a refused password does; any other file error says
            // what it is (not a regular file, permission denied, too large, a read error).
            std::error_code missing;
            if (std::filesystem::symlink_status(file, missing).type() !=
                std::filesystem::file_type::not_found) {
                ShowFailure("The password base could not be read.", opened.Reason);
                return;
            }
            prompts_.ShowError(host_.DialogParent(), kWrongPassword);
            return;
        }
        case TBaseError::WrongPassword:
            prompts_.ShowError(host_.DialogParent(), kWrongPassword);
            return;
    }
}

bool TBaseCommands::Reopen(const std::filesystem::path& file, TWipedString password) {
    if (host_.ProgramMode() != 0) return false;
    if (TNode* entry = EntryOfFile(file)) {
        host_.FocusNode(entry);
        return OpenEntry(entry, std::move(password));
    }
    prompts_.ShowError(host_.DialogParent(), "The password base is no longer in the catalogue.");
    return false;
}

TNode* TBaseCommands::EntryOfFile(const std::filesystem::path& file) const {
    for (int row = 0; row < tree_.TopLevelCount(); ++row) {
        TNode* entry = tree_.TopLevel(row);
        try {
            if (BaseFilePath(programDir_, entry->Record.Password) == file) return entry;
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}

void TBaseCommands::MarkModified() {
    base_.MarkModified();
}

void TBaseCommands::ReturnToCatalogue(int entryRow) {
    // Nothing of the partial tree may stay where a save could write it, so the window goes back to the
    // catalogue as after closing.
    LeaveBase();
    host_.SetProgMode(0);
    ShowBases();
    if (entryRow >= 0 && entryRow < tree_.TopLevelCount()) host_.FocusNode(tree_.TopLevel(entryRow));
}

void TBaseCommands::ApplyExpansion() {
    for (TNode* node = tree_.GetFirst(); node; node = tree_.GetNext(node))
        if (node->Expanded) host_.ExpandNode(node);
}

TSaveResult TBaseCommands::Save() {
    // The context menu may still offer Save after the base was closed.
    if (host_.ProgramMode() != 1) return {TSaveError::NotOpen, "no password base is open"};
    host_.EndOpenEdit();  // what is typed in an open cell is saved with the rest
    return SaveOpenBase();
}

TSaveResult TBaseCommands::SaveOpenBase() {
    TSaveResult saved = base_.Save();
    if (saved.Error == TSaveError::ChangedOnDisk) return SaveOverChangedFile(std::move(saved));
    return ShowSaveResult(std::move(saved));
}

TSaveResult TBaseCommands::ShowSaveResult(TSaveResult saved) {
    switch (saved.Error) {
        case TSaveError::None:
            host_.RepaintTree();
            break;
        case TSaveError::ReadOnly:
            prompts_.ShowError(host_.DialogParent(), kSaveRefusedReadOnly + ToQ(saved.Reason));
            break;
        case TSaveError::KeyRefused:
            ShowFailure(
                "The password base could not be saved: its format cannot use the master password. "
                "Set a new one; your changes are kept.",
                saved.Reason);
            break;
        case TSaveError::NotOpen:
        case TSaveError::ChangedOnDisk:
        case TSaveError::WriteFailed:
            ShowFailure("The password base could not be saved; your changes are kept.", saved.Reason);
            break;
    }
    return saved;
}

void TBaseCommands::CloseBase() {
    host_.EndOpenEdit();  // a text typed in an open cell counts as a change to offer for saving
    if (base_.Modified()) {
        const int answer = prompts_.MessageBox(host_.DialogParent(), TMessageKind::Confirmation,
                                               "Save Password Base ?", mbYes | mbNo | mbCancel);
        if (answer == mbYes) {
            if (!SaveOpenBase()) return;  // the base stays open with its changes
        } else if (answer != mbNo) {
            return;
        }
    }
    const std::filesystem::path closed = base_.File();
    LeaveBase();
    host_.SetProgMode(0);
    ShowBases();
    // The entry of the base just closed keeps the focus, so Enter opens it again.
    if (TNode* entry = EntryOfFile(closed)) host_.FocusNode(entry);
}

void TBaseCommands::LeaveBase() {
    ClearCopiedSecrets();  // a password copied from the base does not outlive it on the clipboard
    // The view hears the tree cleared now; a large base's records are wiped and freed meanwhile, so
    // closing one does not hold the window.
    if (base_.IsOpen()) disposal_.Dispose(tree_);
    base_.Close();
}

void TBaseCommands::CreateNewBase() {
    if (host_.ProgramMode() != 0) return;
    if (!CatalogueWritable("creating a base")) return;
    TForm5& dialog = host_.NewBaseDialog();
    dialog.Edit1->clear();
    WipeField(*dialog.Edit2);
    WipeField(*dialog.Edit3);
    TSettings settings;
    dialog.ChooseFormat(settings.Read(settings::StrongProtection) ? StrongFormat() : ClassicFormat());
    dialog.Edit1->setFocus();
    const int result = prompts_.ExecDialog(dialog);
    const QString name = dialog.Edit1->text();
    TWipedString password(SecretBytes(dialog.Edit2->text()));
    WipeField(*dialog.Edit2);
    WipeField(*dialog.Edit3);
    if (result != mrOk) return;

    const TBaseFormat& format = dialog.ChosenFormat();
    settings.Write(settings::StrongProtection, &format == &StrongFormat() ? 1 : 0);  // the next base's choice
    settings.Sync();
    TNode* entry = nullptr;
    try {
        std::string bytes;
        RunSlow(format.DerivesKey() ? slowRunner_ : TSlowRunner(),
                [&] { bytes = format.EmptyBase(*format.NewState(password.View())); });
        entry = AddBase(tree_, programDir_, DisplayName(name), bytes);
    } catch (const std::exception& error) {
        ShowFailure("The new password base could not be created.", error);
        return;
    }
    host_.FocusNode(entry);
    if (OpenEntry(entry, std::move(password)) && !SaveOpenBase())
        base_.MarkModified();  // closing will offer to save it again
}

void TBaseCommands::EditBase() {
    if (host_.ProgramMode() != 0) return;  // the root of an open base is no catalogue entry
    TNode* entry = host_.FocusedNode();
    if (!entry || entry->Record.Kind != nkBase) return;
    if (!CatalogueWritable("renaming a base")) return;
    const QString old = ToQ(entry->Record.Name);
    QString value = old;
    if (!prompts_.InputBox(host_.DialogParent(), "Rename Base ", "Name of The Base", value)) value = old;
    if (SameText(value, entry->Record.Name)) return;
    entry->Record.Name = DisplayName(value);
    host_.TreeModel().NodeChanged(entry);
    try {
        SaveCatalogue();
    } catch (const std::exception& error) {
        ShowFailure("The catalogue could not be written.", error);
    }
}

void TBaseCommands::DeletePasswordBase() {
    if (host_.ProgramMode() != 0) return;
    TNode* entry = host_.FocusedNode();
    if (!entry) return;
    if (!CatalogueWritable("deleting a base")) return;
    TForm4& dialog = host_.PasswordPrompt();
    dialog.MakeToDelete();
    WipeField(*dialog.Edit1);
    dialog.Edit1->setFocus();
    const int result = prompts_.ExecDialog(dialog);
    TWipedString password(SecretBytes(dialog.Edit1->text()));
    WipeField(*dialog.Edit1);
    if (result != mrOk || password.empty()) return;

    // Held until the entry is gone, so no other program opens the base meanwhile.
    std::optional<TBaseLock> lock;
    TDecoded proof;
    try {
        proof = TOpenBase::CheckPassword(BaseFilePath(programDir_, entry->Record.Password), password.View(),
                                         lock, slowRunner_);
    } catch (const std::exception&) {
        proof.Error = TBaseError::FileError;  // a file name that is not a bare name counts as missing
    }
    password.Wipe();
    if (proof.Error == TBaseError::Busy) {
        prompts_.ShowError(host_.DialogParent(), kBaseBusy);
        return;
    }
    if (!proof) {
        prompts_.ShowError(host_.DialogParent(), kWrongPassword);
        return;
    }
    const QString question = "Delete Password Base \"" + ToQ(entry->Record.Name) + "\"?";
    if (prompts_.MessageBox(host_.DialogParent(), TMessageKind::Confirmation, question, mbOK | mbCancel) !=
        mbOK)
        return;
    const int row = entry->Row();
    TPassNode record = std::move(entry->Record);
    tree_.DeleteNode(entry);
    try {
        SaveCatalogue();
    } catch (const std::exception& error) {
        // users.dat still lists the base: so does the window.
        TNode* back = tree_.InsertChild(nullptr, row);
        back->Record = std::move(record);
        host_.FocusNode(back);
        ShowFailure("The catalogue could not be written, so the password base was not deleted.", error);
    }
    host_.RepaintTree();
}

void TBaseCommands::ChangeSuperPassword() {
    if (host_.ProgramMode() != 1) return;
    TForm5& dialog = host_.NewBaseDialog();
    dialog.ArrangeForPasswordOnly();
    dialog.Edit2->setText(ToQ(base_.Password()));
    dialog.Edit3->setText(ToQ(base_.Password()));
    dialog.ChooseFormat(base_.Format());
    dialog.Edit2->setFocus();
    const int result = prompts_.ExecDialog(dialog);
    if (result == mrOk) {
        // A format changed with the box converts the base on its next save.
        try {
            base_.ChangePassword(TWipedString(SecretBytes(dialog.Edit2->text())), &dialog.ChosenFormat());
        } catch (const std::exception& error) {
            ShowFailure("The master password could not be changed.", error);
        }
        host_.RepaintTree();
    }
    WipeField(*dialog.Edit2);
    WipeField(*dialog.Edit3);
    dialog.ArrangeForNewBase();
}

void TBaseCommands::MakeBackUp() {
    std::string name;
    std::filesystem::path source;
    if (host_.ProgramMode() == 1) {
        name = base_.Name();
        source = base_.File();
    } else if (host_.ProgramMode() == 0) {
        TNode* entry = host_.FocusedNode();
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
    const QString target = prompts_.SaveFileName(host_.DialogParent(), request);
    if (target.isEmpty()) return;
    if (!ConfirmReplace(target)) return;
    try {
        RequireNotProgramData(PathOf(target), programDir_);
        tarnwick::MakeBackUp(source, PathOf(target));
    } catch (const std::exception& error) {
        ShowFailure("The backup could not be made.", error);
    }
}

void TBaseCommands::LoadBackUp() {
    if (host_.ProgramMode() != 0) return;
    if (!CatalogueWritable("restoring a backup")) return;  // the core's restore writes users.dat itself
    TFileDialogRequest request;
    request.Title = "Load BackUp";
    request.Filter = kBackupFilter;
    request.DefaultExtension = kBackupExtension;
    const QString path = prompts_.OpenFileName(host_.DialogParent(), request);
    if (path.isEmpty()) return;
    try {
        TNode* entry = tarnwick::LoadBackUp(PathOf(path), programDir_, tree_);
        NoteCatalogueRead();
        host_.FocusNode(entry);
    } catch (const std::exception& error) {
        ShowFailure("The backup could not be restored.", error);
    }
    host_.RepaintTree();
}

}  // namespace tarnwick

#pragma once
// TBaseCommands: the window's commands on bases and on the catalogue (opening, saving and closing a
// base, creating, renaming and deleting bases, the master password, backups), over the one open base
// and the prompts. The window only wires its actions to these.
#include <QString>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "core/model/node_tree.h"
#include "core/session/open_base.h"
#include "core/session/tree_disposal.h"

class TPrompts;

namespace tarnwick {

class TBaseHost;

// What the window answers a password that does not open the base.
inline const QString kWrongPassword = QStringLiteral("Wrong Password !");

class TBaseCommands {
public:
    // tree is the window's tree (catalogue or open base); it must outlive the commands.
    TBaseCommands(TBaseHost& host, TPrompts& prompts, TNodeTree& tree, std::filesystem::path programDir);

    // Where key derivations run, so the window does not freeze meanwhile.
    void SetSlowRunner(TSlowRunner slow) {
        slowRunner_ = slow;
        base_.SetSlowRunner(std::move(slow));
    }
    // Where a whole open runs, so a large base opens with the window painting.
    void SetOpenRunner(TSlowRunner open) { base_.SetOpenRunner(std::move(open)); }

    TOpenBase& Base() { return base_; }
    const TOpenBase& Base() const { return base_; }

    void ShowBases();    // LoadBases with its failure shown
    void OpenBase();     // the focused catalogue entry, under the password asked for
    TSaveResult Save();  // in mode 1, with an open edit's text; a failure is shown
    void CloseBase();    // offers to save changes first
    void CreateNewBase();
    void EditBase();
    void DeletePasswordBase();
    void ChangeSuperPassword();
    void MakeBackUp();
    void LoadBackUp();
    // In mode 1: records of a CSV or KeePass 2 XML file into the open base, unsaved; and the open base
    // into such a file after the warning that it holds every password in the clear.
    void ImportRecords();
    void ExportRecords();
    // When the open base has no unsaved changes and another program changed its file, asks once per
    // change whether to read it again, and does. The window calls it when it becomes active again.
    void OfferReload();
    // Lets go of the open base: records and master password wiped, lock released, copied secrets
    // cleared. For every way out of a base, the window's end included.
    void LeaveBase();
    // The open base has a change to save.
    void MarkModified();
    // In mode 0: opens the catalogue's entry for file again under password, as Open does. False with the
    // reason shown when it does not open or is no longer listed.
    bool Reopen(const std::filesystem::path& file, TWipedString password);
    // In mode 0: the catalogue entry whose base file is file, or nullptr.
    TNode* EntryOfFile(const std::filesystem::path& file) const;

private:
    // Opens entry under password; false with the reason shown when it does not open.
    bool OpenEntry(TNode* entry, TWipedString password);
    // Why the base of file, the catalogue's row entryRow, did not open; back to the catalogue where a
    // tree was begun.
    void ShowOpenFailure(const TDecoded& opened, const std::filesystem::path& file, int entryRow);
    // Writes the open base; a failure is shown by its kind and keeps Modified and the Changed marks.
    TSaveResult SaveOpenBase();
    // What a save did, shown: the tree repainted after a save, the reason of a failure.
    TSaveResult ShowSaveResult(TSaveResult saved);
    // The base file was changed by another program since it was opened or saved (refused says so):
    // Overwrite, Save as a new base (in the catalogue, the changed file left as it is) or Cancel.
    TSaveResult SaveOverChangedFile(TSaveResult refused);
    void SaveAsNewBase();
    TFileIdentity reloadDeclined_;  // the change on disk the user chose not to read
    bool askingReload_ = false;
    // Back to the catalogue after a failed load, so the partial tree can never be saved.
    void ReturnToCatalogue(int entryRow);
    void ApplyExpansion();
    void ShowFailure(const QString& what, const std::exception& error);
    void ShowFailure(const QString& what, const std::string& reason);
    // True when the file chosen to write does not exist, or the user agrees to replace it.
    bool ConfirmReplace(const QString& target);
    // users.dat is rewritten whole, so one that could not be read is never written: a rewrite would drop
    // every base it lists. CatalogueWritable shows why the command (action, "creating a base") cannot go
    // on; SaveCatalogue, the window's only writer of users.dat, refuses too.
    bool CatalogueWritable(const QString& action);
    // users.dat's identity when it was last read or written, and whether it is another file now.
    void NoteCatalogueRead();
    // Names the sync tools' conflict copies of the listed bases in the status bar.
    void ShowConflictCopies();
    bool CatalogueChangedOnDisk() const;
    void SaveCatalogue();

    TBaseHost& host_;
    TPrompts& prompts_;
    TNodeTree& tree_;
    std::filesystem::path programDir_;
    TOpenBase base_;
    TTreeDisposal disposal_;  // a closed base's records, wiped and freed off the window's thread
    std::optional<QString> catalogueUnread_;  // why users.dat could not be read when it was last listed
    TFileIdentity catalogueIdentity_;         // users.dat as it was when it was last listed
    TSlowRunner slowRunner_;
};

}  // namespace tarnwick

#pragma once
// TOpenBase: a password base while it is open, for the window and tarnwick-cli alike. It holds the
// base's lock, its master password and whether it has changes, and builds its records into a tree the
// caller gives (the window shows the catalogue and the base in one tree). Whatever it let go of, on
// close, on a failed open or when it goes, is wiped first.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/format/base_format.h"
#include "core/model/node_tree.h"
#include "core/security/wiped_string.h"
#include "core/storage/file_identity.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"

namespace tarnwick {

inline constexpr std::string_view kBaseChangedOnDisk =
    "The base file was changed by another program since it was opened.";

// Save found the file changed since it was opened or last saved; nothing was written. An EFileError, so
// a caller that knows no better reports it and keeps the changes.
class EBaseChanged : public EFileError {
public:
    EBaseChanged() : EFileError(std::string(kBaseChangedOnDisk)) {}
};

class TOpenBase {
public:
    // tree must outlive the open base; it is the tree Open builds into and Close wipes.
    explicit TOpenBase(TNodeTree& tree) : tree_(tree) {}
    TOpenBase(const TOpenBase&) = delete;
    TOpenBase& operator=(const TOpenBase&) = delete;
    ~TOpenBase() { Close(); }  // a base never leaves its records unwiped, however it ends

    // Takes the base's lock, reads the file and decodes it into the tree under password, named name.
    // On success the base is open and unmodified, and the result names the view modes the file sets.
    // On failure nothing is kept: the password wiped, the lock released, the tree's records wiped (the
    // caller clears it). A base already open is closed first. beforeBuild is called as the format
    // calls it: only when the password is right, just before the tree changes.
    TDecoded Open(const std::filesystem::path& file, const std::string& name, TWipedString password,
                  const std::function<void()>& beforeBuild = {});
    // Writes the tree with viewMode under the password, replacing the file atomically; then the base
    // is unmodified and its Changed marks are cleared. Throws EFileError (the reason), EKeyError, or
    // EFileError when the base is open for reading only, or EBaseChanged when the file is no longer the
    // one opened or last saved (unless overwrite); the file, Modified and the marks stay as they were.
    void Save(int viewMode, bool overwrite = false);
    // Whether the file is not the one opened or last saved any more (replaced, changed or removed).
    bool ChangedOnDisk() const;
    // Writes the tree under the password into newFile, which must not exist yet, and makes that the open
    // base, named name: its lock taken, the old file's released and the old file left as it is; then
    // unmodified. Throws EFileError (Busy, exists, cannot be written) with nothing changed.
    void SaveAs(const std::filesystem::path& newFile, const std::string& name, int viewMode);
    // Wipes every record and the password and releases the lock. The tree keeps its (wiped) nodes until
    // the caller clears it, so a view over it can be reset first.
    void Close();

    bool IsOpen() const { return lock_.has_value(); }
    const std::filesystem::path& File() const { return file_; }
    const std::string& Name() const { return name_; }
    TNodeTree& Tree() { return tree_; }
    // False when the base's folder cannot be written: it is open for reading, and Save refuses.
    bool Writable() const { return !lock_ || lock_->Writable(); }
    std::string WriteRefusal() const { return lock_ ? lock_->WriteRefusal() : std::string(); }

    std::string_view Password() const { return password_.View(); }
    // Takes typed as the new master password; true (and Modified) when it differs from the old one.
    bool ChangePassword(TWipedString typed);

    bool Modified() const { return modified_; }
    void MarkModified() { SetModified(true); }
    // Called with the new value whenever Modified changes.
    void OnModifiedChanged(std::function<void(bool)> handler) { onModified_ = std::move(handler); }

    // Whether password opens the file; nothing read is kept. For commands that need the password's
    // proof without opening the base: on success lock holds the base's lock, so the command finishes
    // before another program can open it. Busy when the base is open elsewhere.
    static TDecoded CheckPassword(const std::filesystem::path& file, std::string_view password,
                                  std::optional<TBaseLock>& lock);

private:
    void SetModified(bool modified);

    TNodeTree& tree_;
    std::optional<TBaseLock> lock_;
    const TBaseFormat* format_ = nullptr;  // the format the base was read in, and is saved in
    std::filesystem::path file_;
    TFileIdentity identity_;  // of the file as opened or last saved
    std::string name_;
    TWipedString password_;
    bool modified_ = false;
    std::function<void(bool)> onModified_;
};

}  // namespace tarnwick

#pragma once
// TOpenBase: a password base while it is open, for the window and tarnwick-cli alike. It holds the
// base's lock, its master password and whether it has changes, and builds its records into a tree the
// caller gives (the window shows the catalogue and the base in one tree). Whatever it let go of, on
// close, on a failed open or when it goes, is wiped first.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/format/base_format.h"
#include "core/model/node_tree.h"
#include "core/security/locked_text.h"
#include "core/security/wiped_string.h"
#include "core/storage/file_identity.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"

namespace tarnwick {

inline constexpr std::string_view kBaseChangedOnDisk =
    "The base file was changed by another program since it was opened.";

// What a save did. Whatever the error, the file, Modified and the Changed marks stay as they were.
enum class TSaveError {
    None,
    NotOpen,        // no base is open
    ReadOnly,       // the base was opened for reading: its folder cannot be written
    ChangedOnDisk,  // the file is not the one opened or last saved any more (kBaseChangedOnDisk)
    KeyRefused,     // the format cannot use the master password
    WriteFailed,    // the file could not be written (disk full, permissions, ...)
};
struct TSaveResult {
    TSaveError Error = TSaveError::None;
    std::string Reason;  // the system's or the format's words; empty on success
    explicit operator bool() const { return Error == TSaveError::None; }
};

// About 8,000 records: below it an open takes a few tens of milliseconds.
inline constexpr std::uintmax_t kLargeBaseBytes = std::uintmax_t{4} << 20;

class TOpenBase {
public:
    // tree must outlive the open base; it is the tree Open builds into and Close wipes.
    explicit TOpenBase(TNodeTree& tree) : tree_(tree) {}
    TOpenBase(const TOpenBase&) = delete;
    TOpenBase& operator=(const TOpenBase&) = delete;
    ~TOpenBase() { Close(); }  // a base never leaves its records unwiped, however it ends

    // Where key derivations run (a window runs them off its thread); here when none is set.
    void SetSlowRunner(TSlowRunner slow) { slow_ = std::move(slow); }
    // Where the whole open of a base file of kLargeBaseBytes or more runs (lock, read, key derivation,
    // decryption and the tree's build), so a window keeps painting through it; the slow runner is then
    // not used for it. The records are built into a tree of the open's own and handed to the tree only
    // afterwards, on the calling thread. A smaller base opens on the calling thread, in a blink.
    void SetOpenRunner(TSlowRunner open) { open_ = std::move(open); }

    // Takes the base's lock, reads the file and decodes it into the tree under password, named name.
    // On success the base is open and unmodified, the view mode is the file's last view-mode line (the
    // handler is not called: the tree is still being shown anew), and the result names every such line.
    // On failure nothing is kept: the password wiped, the lock released, the tree's records wiped (the
    // caller clears it). A base already open is closed first. beforeBuild is called on the calling
    // thread, only when the password is right, just before the tree changes.
    TDecoded Open(const std::filesystem::path& file, const std::string& name, TWipedString password,
                  const std::function<void()>& beforeBuild = {});
    // Writes the tree with the view mode in the base's format, under its state (no key derivation),
    // replacing the file atomically; then the base is unmodified and its Changed marks are cleared. A file
    // that is no longer the one opened or last saved is left alone unless overwrite.
    TSaveResult Save(bool overwrite = false);
    // Whether the file is not the one opened or last saved any more (replaced, changed or removed).
    bool ChangedOnDisk() const;
    // Writes the tree in the base's format and under its master password as a new base of catalogue (read
    // from programDir's users.dat by the caller), named name: the new file and its entry in users.dat
    // together, or neither. Then that is the open base: its lock taken, the old file's released and the
    // old file left as it is; unmodified. Returns the new entry. Throws EFileError (Busy, cannot be
    // written) with nothing changed, the catalogue tree included.
    TNode* SaveAs(TNodeTree& catalogue, const std::filesystem::path& programDir, const std::string& name);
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

    // The format the next save writes.
    const TBaseFormat& Format() const { return format_ ? *format_ : ClassicFormat(); }
    // The master password, for the dialog that changes it (it shows the current one).
    std::string_view Password() const { return password_.View(); }
    // Whether typed is the master password, checked by the format against its key.
    bool VerifyPassword(std::string_view typed) const;
    // Takes typed as the new master password, saved in format (the base's own when null); true (and
    // Modified) when the password or the format differs from the old one; false when the base closed while
    // the key was derived. Throws EKeyError for a password the format refuses; nothing changes then.
    bool ChangePassword(TWipedString typed, const TBaseFormat* format = nullptr);
    // The next save writes format, under the master password. Throws EKeyError as ChangePassword.
    void ConvertTo(const TBaseFormat& format);

    // The view mode saved with the base: 1 hides all passwords, 2 shows only the one being edited, 3 shows
    // all; another number a file holds is kept as it is. It stays when the base closes, so a base whose
    // file names none opens in the mode the one before had.
    int ViewMode() const { return viewMode_; }
    // Sets the mode and tells the handler, also when it is the same; marks nothing modified.
    void SetViewMode(int mode);
    void OnViewModeChanged(std::function<void(int)> handler) { onViewMode_ = std::move(handler); }

    bool Modified() const { return modified_; }
    void MarkModified() { SetModified(true); }
    // Called with the new value whenever Modified changes.
    void OnModifiedChanged(std::function<void(bool)> handler) { onModified_ = std::move(handler); }

    // Whether password opens the file; nothing read is kept. For commands that need the password's
    // proof without opening the base: on success lock holds the base's lock, so the command finishes
    // before another program can open it. Busy when the base is open elsewhere. A lock the caller
    // already holds is used as it is, and released when the password fails.
    static TDecoded CheckPassword(const std::filesystem::path& file, std::string_view password,
                                  std::optional<TBaseLock>& lock, const TSlowRunner& slow = {});

    // The base text of file as stored, under password, for tools that handle the text itself (export, and
    // import's proof of the password); the format and its state come with it. Takes no lock: the caller
    // holds it where it writes after. The text is kept out of swap from before it is decrypted.
    // identity, when given, is the file's as it was read.
    static TDecodedBase ReadText(const std::filesystem::path& file, std::string_view password,
                                 TLockedText& text, const TSlowRunner& slow = {},
                                 TFileIdentity* identity = nullptr);
    // The records of file under password, built into tree, for readers that take no lock (show and the
    // exports, also while the window has the base open): saves replace the file atomically, so a reader
    // sees the old file or the new one whole. Damaged and TooDeep leave a partial tree: wipe it.
    static TDecodedBase ReadTree(const std::filesystem::path& file, std::string_view password,
                                 const std::string& name, TNodeTree& tree, const TSlowRunner& slow = {});

private:
    void SetModified(bool modified);
    // After a write: the file as it now is, every record unchanged, nothing left to save.
    void MarkSaved();
    TSlowRunner SlowFor(const TBaseFormat& format) const;

    TNodeTree& tree_;
    std::optional<TBaseLock> lock_;
    const TBaseFormat* format_ = nullptr;  // the format the base was read in, and is saved in
    // format_'s key for the master password; shared with a derivation running while the base closes.
    std::shared_ptr<const TFormatState> state_;
    TSlowRunner slow_;
    TSlowRunner open_;
    std::filesystem::path file_;
    TFileIdentity identity_;  // of the file as opened or last saved
    std::string name_;
    TWipedString password_;
    bool modified_ = false;
    std::function<void(bool)> onModified_;
    int viewMode_ = 2;
    std::function<void(int)> onViewMode_;
};

}  // namespace tarnwick

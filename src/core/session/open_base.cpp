#include "core/session/open_base.h"

#include <exception>

#include "core/security/secure_string.h"
#include "core/storage/base_bytes.h"
#include "core/storage/file_io.h"

namespace tarnwick {

namespace {

// Lock, then bytes, then decode: the steps Open and CheckPassword share.
TDecoded LockAndDecode(const std::filesystem::path& file, std::string_view password, const std::string& name,
                       TNodeTree& tree, std::optional<TBaseLock>& lock, const TBaseFormat*& format,
                       const std::function<void()>& beforeBuild, TFileIdentity* identity = nullptr) {
    try {
        // Another program writing the base now (tarnwick-cli import) would be undone by our next save.
        lock = TBaseLock::TryAcquire(file);
    } catch (const std::exception& error) {
        return {TBaseError::LockFailed, error.what(), {}};
    }
    if (!lock) return {TBaseError::Busy, "the base is being changed by another program", {}};
    std::string bytes;
    try {
        bytes = ReadBaseBytes(file, identity);
    } catch (const std::exception& error) {
        lock.reset();
        return {TBaseError::FileError, error.what(), {}};
    }
    format = &FormatFor(bytes);
    TDecoded decoded = format->Decode(std::move(bytes), password, name, tree, beforeBuild);
    if (!decoded) lock.reset();
    return decoded;
}

}  // namespace

TDecoded TOpenBase::Open(const std::filesystem::path& file, const std::string& name, TWipedString password,
                         const std::function<void()>& beforeBuild) {
    Close();
    std::optional<TBaseLock> lock;
    const TBaseFormat* format = nullptr;
    TFileIdentity identity;
    TDecoded decoded =
        LockAndDecode(file, password.View(), name, tree_, lock, format, beforeBuild, &identity);
    if (!decoded) {
        // A tree half built from an accepted text holds real secrets; other failures never touch it.
        if (decoded.Error == TBaseError::Damaged) WipeRecords(tree_);
        return decoded;  // password is wiped as it goes
    }
    lock_ = std::move(lock);
    format_ = format;
    file_ = file;
    identity_ = identity;
    name_ = name;
    password_ = std::move(password);
    SetModified(false);
    return decoded;
}

void TOpenBase::Save(int viewMode, bool overwrite) {
    if (!IsOpen()) throw EFileError("no password base is open");
    // Nothing keeps another program from writing a base opened for reading, and its folder takes no file.
    if (!lock_->Writable()) throw EFileError(lock_->WriteRefusal());
    // Our lock keeps Tarnwick out, not a sync tool or another machine: their change is never lost unasked.
    if (!overwrite && ChangedOnDisk()) throw EBaseChanged();
    const std::string bytes = format_->Encode(tree_, viewMode, password_.View());
    WriteFileAtomic(file_, bytes);
    try {
        identity_ = CurrentIdentity(file_);
    } catch (const EFileError&) {
        identity_ = {};  // the next save asks before it writes
    }
    tree_.UnChangeAll();
    SetModified(false);
}

void TOpenBase::Close() {
    if (!IsOpen()) return;
    WipeRecords(tree_);
    password_.Wipe();
    lock_.reset();
    format_ = nullptr;
    file_.clear();
    identity_ = {};
    name_.clear();
    SetModified(false);
}

void TOpenBase::SaveAs(const std::filesystem::path& newFile, const std::string& name, int viewMode) {
    if (!IsOpen()) throw EFileError("no password base is open");
    std::optional<TBaseLock> lock = TBaseLock::TryAcquire(newFile);
    if (!lock) throw EFileError(newFile.string() + ": the base is being changed by another program");
    if (!lock->Writable()) throw EFileError(lock->WriteRefusal());
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(newFile, error)))
        throw EFileError(newFile.string() + ": the file exists already");
    const std::string bytes = format_->Encode(tree_, viewMode, password_.View());
    WriteFileAtomic(newFile, bytes);
    lock_ = std::move(lock);
    file_ = newFile;
    name_ = name;
    try {
        identity_ = CurrentIdentity(file_);
    } catch (const EFileError&) {
        identity_ = {};
    }
    tree_.UnChangeAll();
    SetModified(false);
}

bool TOpenBase::ChangedOnDisk() const {
    if (!IsOpen()) return false;
    try {
        return CurrentIdentity(file_) != identity_;
    } catch (const EFileError&) {
        return true;
    }
}

bool TOpenBase::ChangePassword(TWipedString typed) {
    if (typed.View() == password_.View()) return false;
    password_ = std::move(typed);
    MarkModified();
    return true;
}

void TOpenBase::SetModified(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    if (onModified_) onModified_(modified);
}

TDecoded TOpenBase::CheckPassword(const std::filesystem::path& file, std::string_view password,
                                  std::optional<TBaseLock>& lock) {
    TNodeTree proof;
    const TBaseFormat* format = nullptr;
    TDecoded decoded = LockAndDecode(file, password, "", proof, lock, format, {});
    WipeRecords(proof);
    return decoded;
}

}  // namespace tarnwick

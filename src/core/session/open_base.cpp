#include "core/session/open_base.h"

#include <exception>

#include "core/crypto/blowfish.h"
#include "core/security/secure_string.h"
#include "core/storage/add_base.h"
#include "core/storage/base_bytes.h"
#include "core/storage/file_io.h"

namespace tarnwick {

namespace {

// The bytes of file, read under its lock when lock is given (taken unless the caller holds it already):
// the steps every reader shares. On failure the error is set and the lock released.
std::optional<std::string> ReadBytes(const std::filesystem::path& file, std::optional<TBaseLock>* lock,
                                     TDecoded& error, TFileIdentity* identity) {
    if (lock && !*lock) {
        try {
            // Another program writing the base now (tarnwick-cli import) would be undone by our next save.
            *lock = TBaseLock::TryAcquire(file);
        } catch (const std::exception& failure) {
            error = {TBaseError::LockFailed, failure.what(), {}};
            return std::nullopt;
        }
        if (!*lock) {
            error = {TBaseError::Busy, "the base is being changed by another program", {}};
            return std::nullopt;
        }
    }
    try {
        return ReadBaseBytes(file, identity);
    } catch (const std::exception& failure) {
        if (lock) lock->reset();
        error = {TBaseError::FileError, failure.what(), {}};
        return std::nullopt;
    }
}

// ReadBytes, then the records built into tree; a lock taken is released when they do not open.
TDecodedBase ReadAndDecode(const std::filesystem::path& file, std::string_view password,
                           const std::string& name, TNodeTree& tree, std::optional<TBaseLock>* lock,
                           const TSlowRunner& slow, TFileIdentity* identity = nullptr) {
    TDecodedBase result;
    std::optional<std::string> bytes = ReadBytes(file, lock, result.Decoded, identity);
    if (!bytes) return result;
    result = DecodeBase(std::move(*bytes), password, name, tree, {}, slow);
    if (!result.Decoded && lock) lock->reset();
    return result;
}

}  // namespace

TDecoded TOpenBase::Open(const std::filesystem::path& file, const std::string& name, TWipedString password,
                         const std::function<void()>& beforeBuild) {
    Close();
    std::optional<TBaseLock> lock;
    TFileIdentity identity;
    TNodeTree built;  // touched by the open runner's thread only until it returns
    TDecodedBase opened;
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);  // a hint: read under the lock
    const bool large = open_ && !sizeError && size >= kLargeBaseBytes;
    RunSlow(large ? open_ : TSlowRunner(), [&] {
        opened = ReadAndDecode(file, password.View(), name, built, &lock, large ? TSlowRunner() : slow_,
                               &identity);
    });
    const bool builtAny = opened.Decoded || opened.Decoded.Error == TBaseError::Damaged ||
                          opened.Decoded.Error == TBaseError::TooDeep;
    if (builtAny) {
        // A tree half built from an accepted text holds real secrets; other failures never touch it.
        if (!opened.Decoded) WipeRecords(built);
        if (beforeBuild) beforeBuild();
        tree_.Swap(built);  // built now holds what the tree held: nothing secret, the base was closed
    }
    if (!opened.Decoded) return opened.Decoded;  // password is wiped as it goes
    lock_ = std::move(lock);
    format_ = opened.Format;
    state_ = std::move(opened.State);
    file_ = file;
    identity_ = identity;
    name_ = name;
    password_ = std::move(password);
    SetModified(false);
    // Not told to the handler: the caller's view of the tree is still being rebuilt.
    if (const std::optional<int> mode = opened.Decoded.ViewMode()) viewMode_ = *mode;
    return opened.Decoded;
}

TSaveResult TOpenBase::Save(bool overwrite) {
    if (!IsOpen()) return {TSaveError::NotOpen, "no password base is open"};
    // Nothing keeps another program from writing a base opened for reading, and its folder takes no file.
    if (!lock_->Writable()) return {TSaveError::ReadOnly, lock_->WriteRefusal()};
    // Our lock keeps Tarnwick out, not a sync tool or another machine: their change is never lost unasked.
    if (!overwrite && ChangedOnDisk()) return {TSaveError::ChangedOnDisk, std::string(kBaseChangedOnDisk)};
    try {
        WriteBaseFile(file_, *format_, tree_, viewMode_, *state_);
    } catch (const EKeyError& error) {
        return {TSaveError::KeyRefused, error.what()};
    } catch (const std::exception& error) {
        return {TSaveError::WriteFailed, error.what()};
    }
    MarkSaved();
    return {};
}

void TOpenBase::MarkSaved() {
    try {
        identity_ = CurrentIdentity(file_);
    } catch (const EFileError&) {
        identity_ = {};  // the next save asks before it writes
    }
    tree_.UnChangeAll();
    SetModified(false);
}

void TOpenBase::SetViewMode(int mode) {
    viewMode_ = mode;
    if (onViewMode_) onViewMode_(mode);
}

void TOpenBase::Close() {
    if (!IsOpen()) return;
    WipeRecords(tree_);
    password_.Wipe();
    state_.reset();
    lock_.reset();
    format_ = nullptr;
    file_.clear();
    identity_ = {};
    name_.clear();
    SetModified(false);
}

TNode* TOpenBase::SaveAs(TNodeTree& catalogue, const std::filesystem::path& programDir,
                         const std::string& name) {
    if (!IsOpen()) throw EFileError("no password base is open");
    // The base's own format and key: a strong base stays strong under the same master password.
    const std::string bytes = format_->Encode(tree_, viewMode_, *state_);
    std::optional<TBaseLock> lock;
    std::filesystem::path file;
    TNode* entry = AddBase(catalogue, programDir, name, bytes, [&](const std::filesystem::path& newFile) {
        // Ours before it exists, so no other program opens it between its listing and our next save.
        lock = TBaseLock::TryAcquire(newFile);
        if (!lock) throw EFileError(newFile.string() + ": the base is being changed by another program");
        if (!lock->Writable()) throw EFileError(lock->WriteRefusal());
        file = newFile;
    });
    lock_ = std::move(lock);
    file_ = file;
    name_ = name;
    MarkSaved();
    return entry;
}

bool TOpenBase::ChangedOnDisk() const {
    if (!IsOpen()) return false;
    try {
        return CurrentIdentity(file_) != identity_;
    } catch (const EFileError&) {
        return true;
    }
}

bool TOpenBase::VerifyPassword(std::string_view typed) const {
    if (!IsOpen()) return false;
    bool same = false;
    const std::shared_ptr<const TFormatState> state = state_;  // kept should the base close meanwhile
    const TBaseFormat* format = format_;
    RunSlow(SlowFor(*format), [&] { same = format->VerifyPassword(*state, typed); });
    return same && IsOpen();
}

bool TOpenBase::ChangePassword(TWipedString typed, const TBaseFormat* format) {
    if (!IsOpen()) return false;
    const TBaseFormat& target = format ? *format : *format_;
    if (&target == format_ && SameSecret(typed.View(), password_.View())) return false;
    std::unique_ptr<TFormatState> state;
    RunSlow(SlowFor(target),
            [&] { state = target.NewState(typed.View()); });  // a new salt for a new password
    if (!IsOpen()) return false;  // closed while the key was derived: typed is wiped here
    format_ = &target;
    state_ = std::move(state);
    password_ = std::move(typed);
    MarkModified();
    return true;
}

void TOpenBase::ConvertTo(const TBaseFormat& format) {
    if (!IsOpen() || &format == format_) return;
    std::unique_ptr<TFormatState> state;
    const TWipedString password(std::string(password_.View()));  // kept should the base close meanwhile
    RunSlow(SlowFor(format), [&] { state = format.NewState(password.View()); });
    if (!IsOpen()) return;
    format_ = &format;
    state_ = std::move(state);
    MarkModified();
}

TSlowRunner TOpenBase::SlowFor(const TBaseFormat& format) const {
    return format.DerivesKey() ? slow_ : TSlowRunner();
}

void TOpenBase::SetModified(bool modified) {
    if (modified_ == modified) return;
    modified_ = modified;
    if (onModified_) onModified_(modified);
}

TDecodedBase TOpenBase::ReadText(const std::filesystem::path& file, std::string_view password,
                                 TLockedText& text, const TSlowRunner& slow, TFileIdentity* identity) {
    TDecodedBase result;
    std::optional<std::string> bytes = ReadBytes(file, nullptr, result.Decoded, identity);
    if (!bytes) return result;
    return DecodeBaseText(std::move(*bytes), password, text, slow);
}

TDecodedBase TOpenBase::ReadTree(const std::filesystem::path& file, std::string_view password,
                                 const std::string& name, TNodeTree& tree, const TSlowRunner& slow) {
    return ReadAndDecode(file, password, name, tree, nullptr, slow);
}

TDecoded TOpenBase::CheckPassword(const std::filesystem::path& file, std::string_view password,
                                  std::optional<TBaseLock>& lock, const TSlowRunner& slow) {
    TNodeTree proof;
    TDecodedBase decoded = ReadAndDecode(file, password, "", proof, &lock, slow);
    WipeRecords(proof);
    return decoded.Decoded;
}

}  // namespace tarnwick

#pragma once
// Keeps an open base out of places other than this process's own memory: core dumps, same-user
// debuggers and swap.
#include <cstddef>
#include <functional>
#include <string>

namespace tarnwick {

// Makes the process not dumpable (no core file, no ptrace attach or /proc/<pid>/mem read by the same
// user) and sets its core file limit to 0. Run first thing in main, before any secret is read. Returns
// what could not be done, empty when all was done; the program goes on either way.
std::string HardenProcess() noexcept;

// Locks the pages under [data, data + size) into RAM so they are never written to swap, with one call
// for the whole range. Regions that share a page keep it locked until the last of them is unlocked.
// False when the system refuses (RLIMIT_MEMLOCK, no permission): the memory then stays as it was,
// which is no error. A region the locked-memory limit cannot take is refused without asking the system.
bool LockSecretMemory(const void* data, std::size_t size) noexcept;
// Gives up one lock taken by LockSecretMemory on the same region.
void UnlockSecretMemory(const void* data, std::size_t size) noexcept;
// Gives the whole pages inside [data, data + size), wiped by the caller, back to the system: they stop
// counting as resident and read as zeros from then on. The region they belong to stays held; a page
// another locked region spans too is kept as it is.
void ReleaseWipedPages(void* data, std::size_t size) noexcept;
std::size_t MemoryPageSize() noexcept;

// Told, the first time in the process that a lock is refused, why the secrets may reach swap and what
// to do about it; a front end shows it once (status bar, stderr). Set before any base is opened.
using TLockRefusedHandler = std::function<void(const std::string& why)>;
void SetLockRefusedHandler(TLockRefusedHandler handler);

// One region locked for the object's lifetime, where the system allows.
class TLockedMemory {
public:
    TLockedMemory(const void* data, std::size_t size) noexcept
        : data_(data), size_(size), locked_(LockSecretMemory(data, size)) {}
    TLockedMemory(const TLockedMemory&) = delete;
    TLockedMemory& operator=(const TLockedMemory&) = delete;
    ~TLockedMemory() {
        if (locked_) UnlockSecretMemory(data_, size_);
    }
    bool Locked() const { return locked_; }

private:
    const void* data_;
    std::size_t size_;
    bool locked_;
};

}  // namespace tarnwick

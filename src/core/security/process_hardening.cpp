/*
 * Locks memory regions into RAM, unlocks them page by page, and turns off the process's dumps.
 * Since the system locks whole pages without counting, a list of the page spans held, guarded by
 * lockMutex, decides which pages an unlock may really let go. LockSecretMemory checks the user's
 * limit against that list, locks, then records the span; UnlockSecretMemory takes the span out and
 * unlocks what no other covers. ReleaseWipedPages hands pages back but leaves the list as it is.
 * The first refusal goes to the handler, which has a mutex of its own.
 */
#include "core/security/process_hardening.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <linux/capability.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace tarnwick {
namespace {

std::uintptr_t PageSize() {
    static const std::uintptr_t size = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<std::uintptr_t>(page) : std::uintptr_t{4096};
    }();
    return size;
}

// The pages [first, last) that hold the region.
struct TPages {
    std::uintptr_t first;
    std::uintptr_t last;
};

TPages PagesOf(const void* data, std::size_t size) {
    const std::uintptr_t page = PageSize();
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounds outward: with 4096-byte pages, 200 bytes at address 4000 touch two pages and give [0,
    // 8192).
    return {begin / page * page, (begin + size + page - 1) / page * page};
}

// munlock does not count: one call unlocks a page however often it was locked, so the regions held are
// ours to keep, each as the pages it spans.
std::mutex lockMutex;
// Used only with lockMutex held. A region locked twice has two entries, which stand in for the
// count munlock lacks.
std::vector<TPages>& HeldRegions() {
    static std::vector<TPages> regions;
    return regions;
}

// The bytes of the pages held, extra included, each page counted once.
std::uintptr_t CoveredBytes(std::vector<TPages> regions, TPages extra) {
    regions.push_back(extra);
    std::sort(regions.begin(), regions.end(), [](TPages a, TPages b) { return a.first < b.first; });
    std::uintptr_t covered = 0;
    std::uintptr_t end = 0;
    for (const TPages& r : regions) {
        // Starting at the end reached so far skips the overlap: [0, 8192) and [4096, 12288) add
        // 8192 and then 4096.
        const std::uintptr_t from = std::max(r.first, end);
        if (r.last > from) covered += r.last - from;
        end = std::max(end, r.last);
    }
    return covered;
}

// Unlocks what of pages no held region spans.
void UnlockUncovered(TPages pages, std::vector<TPages> held) {
    // The order matters: from only moves forward, and each gap before the next region is unlocked
    // as it is passed.
    std::sort(held.begin(), held.end(), [](TPages a, TPages b) { return a.first < b.first; });
    std::uintptr_t from = pages.first;
    auto unlock = [](std::uintptr_t first, std::uintptr_t last) {
        if (last > first) ::munlock(reinterpret_cast<const void*>(first), last - first);
    };
    for (const TPages& r : held) {
        if (r.last <= from || r.first >= pages.last) continue;
        unlock(from, std::min(r.first, pages.last));
        from = std::max(from, r.last);
    }
    unlock(from, pages.last);
}

// Whether the limit binds this process: CAP_IPC_LOCK lifts it (root has it). Unknown counts as lifted,
// so the system decides.
bool BoundByLockLimit() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_IPC_LOCK / 32].effective & (1u << (CAP_IPC_LOCK % 32))) == 0;
}

std::string KiB(std::uintptr_t bytes) {
    return std::to_string((bytes + 1023) / 1024) + " KiB";
}

std::mutex handlerMutex;
TLockRefusedHandler& RefusedHandler() {
    static TLockRefusedHandler handler;
    return handler;
}
std::atomic<bool> refusalTold{false};

void TellRefusal(const std::string& why) noexcept {
    // Set even when no handler is there yet, so a handler set after the first refusal is not told.
    if (refusalTold.exchange(true)) return;
    try {
        // The handler runs with handlerMutex held, so it must not call SetLockRefusedHandler.
        std::lock_guard<std::mutex> guard(handlerMutex);
        if (RefusedHandler()) RefusedHandler()(why);
    } catch (...) {
    }
}

}  // namespace

std::string HardenProcess() noexcept {
    std::string failed;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        failed += std::string("cannot make the process undumpable: ") + std::strerror(errno) + "\n";
    // The hard limit goes to 0 as well, so an unprivileged process cannot raise it again.
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        failed += std::string("cannot turn core files off: ") + std::strerror(errno) + "\n";
    return failed;
}

bool LockSecretMemory(const void* data, std::size_t size) noexcept {
    if (!data || size == 0) return false;
    const TPages pages = PagesOf(data, size);
    std::string refused;
    try {
        std::lock_guard<std::mutex> guard(lockMutex);
        auto& held = HeldRegions();
        rlimit limit{};
        if (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            BoundByLockLimit()) {
            // Pages already held count once, so a region sharing them needs only its new pages.
            const std::uintptr_t needed = CoveredBytes(held, pages);
            if (needed > limit.rlim_cur)
                refused =
                    "the open base (" + KiB(needed) + " in memory) is not kept out of swap: it is more " +
                    "than this user may lock (" + KiB(limit.rlim_cur) +
                    "); raise the limit (ulimit -l, memlock in /etc/security/limits.conf) to keep it in RAM";
        }
        if (refused.empty()) {
            if (::mlock(reinterpret_cast<const void*>(pages.first), pages.last - pages.first) == 0) {
                held.push_back(pages);
                return true;
            }
            const int error = errno;
            UnlockUncovered(pages, held);  // a lock that failed part way keeps nothing
            refused = std::string("The open base is not kept out of swap: locking it in memory failed (") +
                      std::strerror(error) + ")";
        }
    } catch (...) {
        return false;
    }
    // Told after lockMutex is released, so the handler may lock or unlock memory itself.
    TellRefusal(refused);
    return false;
}

void UnlockSecretMemory(const void* data, std::size_t size) noexcept {
    if (!data || size == 0) return;
    const TPages pages = PagesOf(data, size);
    std::lock_guard<std::mutex> guard(lockMutex);
    auto& held = HeldRegions();
    // Matched by page span, not address: regions with the same span have equal entries, and it
    // does not matter which one goes.
    const auto mine = std::find_if(held.begin(), held.end(),
                                   [&](TPages r) { return r.first == pages.first && r.last == pages.last; });
    if (mine == held.end()) return;
    // Out of the list first, or its own entry would keep the pages locked.
    held.erase(mine);
    UnlockUncovered(pages, held);
}

void ReleaseWipedPages(void* data, std::size_t size) noexcept {
    const std::uintptr_t page = PageSize();
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inward, unlike PagesOf, since the edge pages may hold a neighbour's bytes: 9000 bytes
    // at 4000 give [4096, 12288).
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + size) / page * page;
    if (!data || last <= first) return;
    std::lock_guard<std::mutex> guard(lockMutex);
    int holders = 0;
    for (const TPages& r : HeldRegions())
        if (r.first < last && r.last > first) ++holders;
    // One holder is taken to be the caller's own region. The count is for the whole range, so one
    // page shared with another region keeps all of it.
    if (holders > 1) return;
    // Locked pages cannot be dropped; these hold nothing any more.
    ::munlock(reinterpret_cast<const void*>(first), last - first);
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

std::size_t MemoryPageSize() noexcept {
    return PageSize();
}

void SetLockRefusedHandler(TLockRefusedHandler handler) {
    std::lock_guard<std::mutex> guard(handlerMutex);
    RefusedHandler() = std::move(handler);
}

}  // namespace tarnwick

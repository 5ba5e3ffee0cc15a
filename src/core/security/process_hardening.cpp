#include "core/security/process_hardening.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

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
    return {begin / page * page, (begin + size + page - 1) / page * page};
}

// munlock does not count: one call unlocks a page however often it was locked, so the counting is ours.
std::mutex lockMutex;
std::map<std::uintptr_t, std::size_t>& LockCounts() {
    static std::map<std::uintptr_t, std::size_t> counts;
    return counts;
}

}  // namespace

std::string HardenProcess() noexcept {
    std::string failed;
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        failed += std::string("cannot make the process undumpable: ") + std::strerror(errno) + "\n";
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        failed += std::string("cannot turn core files off: ") + std::strerror(errno) + "\n";
    return failed;
}

bool LockSecretMemory(const void* data, std::size_t size) noexcept {
    if (!data || size == 0) return false;
    const TPages pages = PagesOf(data, size);
    const std::uintptr_t page = PageSize();
    try {
        std::lock_guard<std::mutex> guard(lockMutex);
        auto& counts = LockCounts();
        // Lock the pages nobody holds yet; when the system refuses one, the ones locked here go again.
        for (std::uintptr_t p = pages.first; p < pages.last; p += page) {
            if (counts.count(p)) continue;
            if (::mlock(reinterpret_cast<const void*>(p), page) != 0) {
                for (std::uintptr_t q = pages.first; q < p; q += page)
                    if (counts.count(q) == 0) ::munlock(reinterpret_cast<const void*>(q), page);
                return false;
            }
        }
        for (std::uintptr_t p = pages.first; p < pages.last; p += page) ++counts[p];
    } catch (...) {
        return false;
    }
    return true;
}

void UnlockSecretMemory(const void* data, std::size_t size) noexcept {
    if (!data || size == 0) return;
    const TPages pages = PagesOf(data, size);
    const std::uintptr_t page = PageSize();
    std::lock_guard<std::mutex> guard(lockMutex);
    auto& counts = LockCounts();
    for (std::uintptr_t p = pages.first; p < pages.last; p += page) {
        const auto held = counts.find(p);
        if (held == counts.end()) continue;
        if (--held->second == 0) {
            counts.erase(held);
            ::munlock(reinterpret_cast<const void*>(p), page);
        }
    }
}

}  // namespace tarnwick

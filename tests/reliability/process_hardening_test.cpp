// A process that holds an open base gives no core file and no same-user debugger access, and keeps the
// secrets it locks out of swap where the system lets it, without failing where it does not.
#include "core/security/process_hardening.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/security/locked_text.h"

namespace tarnwick {
namespace {

// Runs body in a child process; its exit status, or -1 when it did not exit normally.
int InChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// VmLck of this process, in kB.
long LockedKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// AddressSanitizer replaces mlock and munlock by calls that lock nothing and always succeed.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLockingIsReal = false;
#else
constexpr bool kLockingIsReal = true;
#endif

struct TFreePages {
    void operator()(char* p) const { std::free(p); }
};

TEST(ProcessHardening, NoDumpNoCoreFile) {
    // In a child: the test program itself stays as it was.
    EXPECT_EQ(InChild([] {
                  rlimit core{};
                  if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 1) return 10;  // the starting point
                  if (!HardenProcess().empty()) return 11;
                  if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) return 12;
                  if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0)
                      return 13;
                  return 0;
              }),
              0);
}

TEST(ProcessHardening, LocksCountPerPage) {
    if (!kLockingIsReal) GTEST_SKIP() << "memory locking is a no-op under AddressSanitizer";
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::unique_ptr<char, TFreePages> memory(static_cast<char*>(std::aligned_alloc(page, 3 * page)));
    ASSERT_TRUE(memory);
    const long before = LockedKilobytes();
    const long pageKb = page / 1024;
    // Pages 0-1, then pages 1-2: they share page 1.
    const char* first = memory.get() + 10;
    const std::size_t firstSize = static_cast<std::size_t>(page);
    const char* second = memory.get() + page + 20;
    const std::size_t secondSize = static_cast<std::size_t>(page);
    if (!LockSecretMemory(first, firstSize)) GTEST_SKIP() << "this system lets nothing be locked";
    EXPECT_EQ(LockedKilobytes(), before + 2 * pageKb);
    ASSERT_TRUE(LockSecretMemory(second, secondSize));
    EXPECT_EQ(LockedKilobytes(), before + 3 * pageKb);
    UnlockSecretMemory(first, firstSize);
    EXPECT_EQ(LockedKilobytes(), before + 2 * pageKb) << "the shared page stays locked for the second region";
    UnlockSecretMemory(second, secondSize);
    EXPECT_EQ(LockedKilobytes(), before);
    {
        const TLockedMemory locked(first, firstSize);
        EXPECT_TRUE(locked.Locked());
        EXPECT_EQ(LockedKilobytes(), before + 2 * pageKb);
    }
    EXPECT_EQ(LockedKilobytes(), before);
}

TEST(ProcessHardening, RefusedLockIsNoFailure) {
    if (!kLockingIsReal) GTEST_SKIP() << "memory locking is a no-op under AddressSanitizer";
    // No memory may be locked: as an ordinary user with RLIMIT_MEMLOCK 0 (root is not bound by it).
    EXPECT_EQ(InChild([] {
                  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
                  rlimit allowed{};
                  if (::getrlimit(RLIMIT_MEMLOCK, &allowed) != 0) return 11;
                  const rlimit none{0, allowed.rlim_max};  // soft only: it may be raised again
                  if (::setrlimit(RLIMIT_MEMLOCK, &none) != 0) return 11;
                  std::string secret(100000, 's');
                  {
                      const TLockedMemory locked(secret.data(), secret.size());
                      if (locked.Locked()) return 12;
                      secret.assign(100000, 't');  // the memory is usable as before
                  }
                  if (LockedKilobytes() != 0) return 13;
                  // Room for one page of a region that spans many: all or nothing.
                  const rlimit onePage{static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)), allowed.rlim_max};
                  if (::setrlimit(RLIMIT_MEMLOCK, &onePage) != 0) return 17;
                  if (LockSecretMemory(secret.data(), secret.size())) return 18;
                  if (LockedKilobytes() != 0) return 19;
                  // Nothing of the refused lock was kept: a later lock where the system allows it works.
                  if (allowed.rlim_max < 2 * secret.capacity()) return 0;  // no room for the second part
                  if (::setrlimit(RLIMIT_MEMLOCK, &allowed) != 0) return 14;
                  if (!LockSecretMemory(secret.data(), secret.size())) return 15;
                  UnlockSecretMemory(secret.data(), secret.size());
                  return LockedKilobytes() == 0 ? 0 : 16;
              }),
              0);
}

TEST(ProcessHardening, ARegionOverTheLimitIsRefusedAndToldOnce) {
    if (!kLockingIsReal) GTEST_SKIP() << "memory locking is a no-op under AddressSanitizer";
    static std::vector<std::string> told;  // in the child only
    EXPECT_EQ(InChild([] {
                  if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
                  rlimit allowed{};
                  if (::getrlimit(RLIMIT_MEMLOCK, &allowed) != 0 || allowed.rlim_max < 256 * 1024) return 0;
                  const rlimit limit{256 * 1024, allowed.rlim_max};
                  if (::setrlimit(RLIMIT_MEMLOCK, &limit) != 0) return 11;
                  SetLockRefusedHandler([](const std::string& why) { told.push_back(why); });
                  std::string large(1 << 20, 'l');
                  if (LockSecretMemory(large.data(), large.size())) return 12;
                  if (LockSecretMemory(large.data(), large.size())) return 13;
                  if (LockedKilobytes() != 0) return 14;
                  if (told.size() != 1) return 15;
                  if (told[0].find("256 KiB") == std::string::npos ||
                      told[0].find("ulimit -l") == std::string::npos)
                      return 16;
                  // What fits is locked whole, in one piece.
                  std::string small(128 * 1024, 's');
                  const TLockedMemory locked(small.data(), small.size());
                  if (!locked.Locked()) return 17;
                  if (LockedKilobytes() < 128) return 18;
                  return told.size() == 1 ? 0 : 19;
              }),
              0);
}

// The pages [data, data + size) spans, and how many of them are resident.
struct TPageCount {
    std::size_t spanned = 0;
    std::size_t resident = 0;
};
TPageCount PagesOf(const char* data, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + size + page - 1) / page * page;
    TPageCount count{(last - first) / page, 0};
    std::vector<unsigned char> resident(count.spanned);
    if (::mincore(reinterpret_cast<void*>(first), last - first, resident.data()) != 0) return count;
    for (const unsigned char r : resident) count.resident += r & 1;
    return count;
}

TEST(ProcessHardening, ReleasedTextIsWipedAndItsWholePagesGoBack) {
    const std::size_t page = MemoryPageSize();
    const std::size_t size = 40 * page + 123;
    TLockedText text;
    text.Take(std::string(size, 'x'));
    const char* data = text.View().data();
    ASSERT_EQ(PagesOf(data, size).resident, PagesOf(data, size).spanned);
    const long lockedBefore = LockedKilobytes();
    // In steps that end mid-page, as a reader's lines do: a page goes once a step has passed its end.
    for (const std::size_t offset : {page / 2, 7 * page + 5, 7 * page + 9, 30 * page + 1})
        text.Release(offset);
    const std::size_t released = 30 * page + 1;
    // Looked at before the bytes are read back, which maps them again. Only the pages at either end, which
    // hold bytes not released, may stay.
    EXPECT_LE(PagesOf(data, released).resident, 2U);
    const TPageCount rest = PagesOf(data + released, size - released);
    EXPECT_EQ(rest.resident, rest.spanned);
    if (kLockingIsReal && lockedBefore > 0) {
        EXPECT_LT(LockedKilobytes(), lockedBefore) << "given back unlocked";
    }
    EXPECT_EQ(text.View().substr(0, released).find_first_not_of('\0'), std::string_view::npos)
        << "what was released is wiped";
    EXPECT_EQ(text.View().substr(released), std::string(size - released, 'x')) << "the rest is untouched";
}

}  // namespace
}  // namespace tarnwick

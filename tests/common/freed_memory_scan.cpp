#include "common/freed_memory_scan.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Blocks may be freed on other threads (a closed base's records are).
std::atomic<bool> scanning = false;
std::atomic<int> leaks = 0;

// Its first 16 bytes are enough: a string that grows frees blocks holding only the start of a secret.
bool Holds(const void* block, std::size_t size, const char* secret) {
    return ::memmem(block, size, secret, std::min<std::size_t>(std::strlen(secret), 16)) != nullptr;
}

void ScanAndFree(void* block) noexcept {
    using namespace tarnwick::testing;
    if (block && scanning) {
        const std::size_t size = ::malloc_usable_size(block);
        if (Holds(block, size, kShortSecret) || Holds(block, size, kLongSecret) ||
            Holds(block, size, kScanMaster))
            ++leaks;
    }
    std::free(block);
}

void* Allocate(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) {
        // Asked for in full, so the fortified memset knows the whole block is ours (glibc keeps it in
        // place: the size fits the chunk it already has).
        const std::size_t usable = ::malloc_usable_size(block);
        void* whole = std::realloc(block, usable);
        if (!whole) {
            std::free(block);
            throw std::bad_alloc();
        }
        std::memset(whole, 0, usable);
        return whole;
    }
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void operator delete(void* block) noexcept {
    ScanAndFree(block);
}
void operator delete[](void* block) noexcept {
    ScanAndFree(block);
}
void operator delete(void* block, std::size_t) noexcept {
    ScanAndFree(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    ScanAndFree(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    ScanAndFree(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    ScanAndFree(block);
}

namespace tarnwick::testing {

void StartFreedMemoryScan() {
    leaks = 0;
    scanning = true;
}
void StopFreedMemoryScan() {
    scanning = false;
}
int FreedSecretBlocks() {
    return leaks;
}

TStringList SecretBaseLines() {
    TStringList lines = {"/optionviewmode 1", "/Folder 1 0 1", "Name Mail", "/End", ""};
    for (int i = 0; i < 40; ++i) {
        const std::string id = std::to_string(2 + i);
        lines.insert(lines.end(), {"/Item " + id + " 1", "Name r" + id, "UserName u",
                                   std::string("Password ") + (i % 2 ? kShortSecret : kLongSecret),
                                   "ChangeDateTime 7 3 2004 9 5 0", "/BeginDescription",
                                   std::string("note ") + kLongSecret,
                                   // lines of a description that read like a block's numbers
                                   std::string("/Item ") + kLongSecret + " 0",
                                   std::string("ChangeDateTime ") + kLongSecret,
                                   std::string("/HistoryItem ") + kLongSecret, "/End", "", "/HistoryItem " + id,
                                   "UserName u", std::string("Password ") + kShortSecret,
                                   "ChangeDateTime 1 2 2004 18 30 0", "/End", ""});
    }
    return lines;
}

}  // namespace tarnwick::testing

// Opening, saving and closing a base must leave no copy of a password or of the decrypted text in
// memory given back to the heap. This test program replaces operator new and delete, and while a scan
// runs every block being freed is searched for the secrets before it goes.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/files.h"
#include "core/format/base_file.h"
#include "core/format/password_list.h"
#include "core/security/secure_string.h"

namespace {

// The secrets live in static arrays, so no heap block of the test itself holds them.
constexpr char kShortSecret[] = "Zq7#kX";  // "Password Zq7#kX" fits a string's own small buffer
constexpr char kLongSecret[] = "a-long-password-that-no-small-buffer-holds-9f3e";
constexpr char kMaster[] = "scan master";

bool scanning = false;
int leaks = 0;

bool Holds(const void* block, std::size_t size, const char* secret) {
    return ::memmem(block, size, secret, std::strlen(secret)) != nullptr;
}

void ScanAndFree(void* block) noexcept {
    if (block && scanning) {
        const std::size_t size = ::malloc_usable_size(block);
        if (Holds(block, size, kShortSecret) || Holds(block, size, kLongSecret) ||
            Holds(block, size, kMaster))
            ++leaks;
    }
    std::free(block);
}

void* Allocate(std::size_t size) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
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

namespace tarnwick {
namespace {

// A base with both secrets as passwords, in a history entry and in a description line.
TStringList SecretBase() {
    TStringList lines = {"/optionviewmode 1", "/Folder 1 0 1", "Name Mail", "/End", ""};
    for (int i = 0; i < 40; ++i) {  // enough lines that the line list has to grow while it is read
        const std::string id = std::to_string(2 + i);
        lines.insert(lines.end(), {"/Item " + id + " 1", "Name r" + id, "UserName u",
                                   std::string("Password ") + (i % 2 ? kShortSecret : kLongSecret),
                                   "ChangeDateTime 7 3 2004 9 5 0", "/BeginDescription",
                                   std::string("note ") + kLongSecret, "/End", "", "/HistoryItem " + id,
                                   "UserName u", std::string("Password ") + kShortSecret,
                                   "ChangeDateTime 1 2 2004 18 30 0", "/End", ""});
    }
    return lines;
}

TEST(Secrets, OpenSaveAndCloseLeaveNoSecretInFreedMemory) {
    testing::TTempDir dir;
    const std::filesystem::path file = dir / "tarnb0.dat";
    {
        TStringList text = SecretBase();
        FinalSavePasswords(file, text, kMaster);
        WipeStrings(text);
    }

    scanning = true;
    leaks = 0;
    {
        // What the window does: open, save, close.
        TStringList passList;
        TNodeTree tree;
        ASSERT_TRUE(ReadBaseFile(file, kMaster, passList).Accepted);
        LoadPasswords(passList, "Secret", tree, nullptr);
        WipeStrings(passList);
        EXPECT_EQ(tree.TotalCount(), 42);

        passList = SavePasswords(tree, 1);
        FinalSavePasswords(file, passList, kMaster);
        WipeStrings(passList);

        WipeRecords(tree);
        tree.Clear();
    }
    scanning = false;
    EXPECT_EQ(leaks, 0) << "heap blocks freed with a secret in them";
}

}  // namespace
}  // namespace tarnwick

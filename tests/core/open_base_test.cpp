/*
 * Runs TOpenBase against real files in temporary folders, from opening through password changes
 * and saving to closing, along with opens and saves that fail. The checks look at three things
 * that must agree: the base's own state, the node tree it fills by reference, and the lock on the
 * file, which is probed by trying to take it again. Tests on the OpenBaseIn fixture run once for
 * each file format. The last two tests look at memory instead: that text read for tools is locked,
 * and that wiping a string clears its whole buffer.
 */
#include "core/session/open_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "common/base_files.h"
#include "common/files.h"
#include "core/security/process_hardening.h"
#include "core/security/wiped_string.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// The record has parent 0, so once opened it sits directly below the root node that Open adds. The
// tests rely on this shape: TopLevel(0) is the root, named after the base in quotes, and its
// Child(0) is "Mail".
const TStringList kBase = {"/optionviewmode 3", "/Item 1 0",         "Name Mail",
                           "UserName bob",      "Password secret-1", "/End"};
// Accepted as a password list, then fails on a header without a number, after a record was built.
const TStringList kDamaged = {"/optionviewmode 2", "/Item 1 0", "Name Mail",
                              "Password secret-1", "/End",      "/Item x 1"};

TWipedString Pw(const char* text) {
    return TWipedString(std::string(text));
}

// Every text of every record is empty: what was read has been wiped.
bool RecordsWiped(const TNodeTree& tree) {
    // The walk includes the root, so its name must be empty too. A tree without nodes also passes;
    // where that matters, check the node count first.
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (!n->Record.Name.empty() || !n->Record.UserName.empty() || !n->Record.Password.empty())
            return false;
    return true;
}

// The acquired lock is a temporary that is released when the return statement ends, so probing
// does not block a later Open of the same file.
bool LockFree(const std::filesystem::path& file) {
    return TBaseLock::TryAcquire(file).has_value();
}

// The open base over each format: it reads, saves and keeps the format the file is in.
class OpenBaseIn : public ::testing::TestWithParam<const TBaseFormat*> {
protected:
    const TBaseFormat& Format() const { return *GetParam(); }
};

// GoogleTest puts this into the test's name, so each format's Name() must be unique and consist of
// letters, digits and underscores.
std::string FormatName(const ::testing::TestParamInfo<const TBaseFormat*>& format) {
    return std::string(format.param->Name());
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, OpenBaseIn, ::testing::ValuesIn(testing::EveryFormat()), FormatName);

TEST_P(OpenBaseIn, OpensSavesAndClosesWithEverythingWiped) {
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    testing::WriteBase(file, kBase, "pw", Format());
    TNodeTree tree;
    TOpenBase base(tree);
    int notified = 0;
    base.OnModifiedChanged([&notified](bool) { ++notified; });
    int viewModeTold = 0;  // a window rebuilding its view meanwhile must not be called into
    base.OnViewModeChanged([&viewModeTold](int) { ++viewModeTold; });

    // The file's view mode comes back in the result and in ViewMode(); the callback stays silent
    // during Open.
    const TDecoded opened = base.Open(file, "Home", Pw("pw"));
    ASSERT_TRUE(opened) << opened.Reason;
    EXPECT_EQ(opened.ViewMode(), 3);
    EXPECT_EQ(base.ViewMode(), 3);  // the open base takes the file's mode
    EXPECT_EQ(viewModeTold, 0);
    EXPECT_TRUE(base.IsOpen());
    EXPECT_EQ(base.Name(), "Home");
    EXPECT_EQ(base.Password(), "pw");
    EXPECT_EQ(base.Format().Name(), Format().Name());
    EXPECT_FALSE(base.Modified());
    EXPECT_FALSE(LockFree(file));  // no other program writes it while it is open
    ASSERT_EQ(tree.TopLevelCount(), 1);
    EXPECT_EQ(tree.TopLevel(0)->Record.Name, "\"Home\"");
    EXPECT_EQ(tree.TopLevel(0)->Child(0)->Record.Password, "secret-1");

    EXPECT_FALSE(base.ChangePassword(Pw("pw")));  // the same password is no change
    EXPECT_FALSE(base.Modified());
    EXPECT_TRUE(base.ChangePassword(Pw("new")));
    EXPECT_TRUE(base.Modified());
    EXPECT_EQ(notified, 1);
    // Marks the record by hand as an edit would. A successful Save has to take the mark back to 0,
    // while a failed one leaves it at 1.
    tree.TopLevel(0)->Child(0)->Record.Changed = 1;
    base.SetViewMode(1);
    EXPECT_TRUE(base.Save());
    EXPECT_FALSE(base.Modified());
    // The callback follows the flag, not the single changes: the new password set it (1),
    // SetViewMode added no call, and Save cleared it (2).
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(int(tree.TopLevel(0)->Child(0)->Record.Changed), 0);
    TStringList saved;
    // Reads the file independently of the open base, and with the new password, so it shows what
    // really reached the disk.
    const TDecodedBase read = testing::ReadBase(file, "new", saved);
    ASSERT_TRUE(read.Decoded) << read.Decoded.Reason;
    EXPECT_EQ(read.Format->Name(), Format().Name());  // saved in the format it was read in
    EXPECT_EQ(saved.front(), "/optionviewmode 1");
    EXPECT_FALSE(testing::Opens(file, "pw"));

    base.Close();
    EXPECT_FALSE(base.IsOpen());
    EXPECT_TRUE(base.Password().empty());
    EXPECT_TRUE(RecordsWiped(tree));
    EXPECT_TRUE(LockFree(file));
}

// Each case opens one file with a fresh tree that already holds an entry. That entry tells a tree
// left untouched from one that was filled or wiped.
TEST(OpenBase, AFailedOpenKeepsNothing) {
    TTempDir dir;
    testing::WriteBase(dir / "good.dat", kBase, "pw");
    testing::WriteBase(dir / "damaged.dat", kDamaged, "pw");
    testing::WriteBase(dir / "strong.dat", kBase, "pw", testing::CheapStrongFormat());
    testing::WriteBase(dir / "strong-damaged.dat", kDamaged, "pw", testing::CheapStrongFormat());
    WriteBytes(dir / "junk.dat", std::string(64, 'j'));
    WriteBytes(dir / "empty.dat", "");
    // Held until the test ends, so the "held.dat" case meets a lock that is already taken.
    std::optional<TBaseLock> held = TBaseLock::TryAcquire(dir / "held.dat");
    testing::WriteBase(dir / "held.dat", kBase, "pw");
    // Must outlive the table below, which stores only its c_str() pointer.
    const std::string tooLong(57, 'k');  // a key the cipher refuses
    struct TCase {
        const char* file;
        const char* password;
        TBaseError error;
        const char* reason;  // part of the reason, or ""
    };
    // "PW" against "pw" shows that case counts in a password. The Damaged cases look for "x", the
    // token in the header "/Item x 1" that is not a number.
    const TCase cases[] = {
        {"good.dat", "PW", TBaseError::WrongPassword, ""},
        {"good.dat", tooLong.c_str(), TBaseError::WrongPassword, ""},
        // An empty file opens under any password the cipher takes, and under no other.
        {"empty.dat", tooLong.c_str(), TBaseError::WrongPassword, ""},
        {"empty.dat", "", TBaseError::WrongPassword, ""},
        {"junk.dat", "pw", TBaseError::WrongPassword, "not a password list"},
        {"missing.dat", "pw", TBaseError::FileError, std::strerror(ENOENT)},
        {"held.dat", "pw", TBaseError::Busy, ""},
        {"damaged.dat", "pw", TBaseError::Damaged, "x"},
        {"strong.dat", "PW", TBaseError::WrongPassword, ""},
        {"strong-damaged.dat", "pw", TBaseError::Damaged, "x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        TNodeTree tree;
        tree.AddChild(nullptr)->Record.Name = "catalogue entry";
        TOpenBase base(tree);
        const TDecoded opened = base.Open(dir / c.file, "Base", Pw(c.password));
        EXPECT_EQ(opened.Error, c.error);
        // An empty c.reason is found at position 0, so such a case checks the error alone.
        EXPECT_NE(opened.Reason.find(c.reason), std::string::npos) << opened.Reason;
        EXPECT_FALSE(base.IsOpen());
        EXPECT_TRUE(base.Password().empty());
        // Damage shows up only while records are being built, when the tree has already been
        // changed. The other errors are found before the tree is touched.
        if (c.error == TBaseError::Damaged) {
            EXPECT_TRUE(RecordsWiped(tree));  // the record built before the bad line held a password
        } else {
            ASSERT_EQ(tree.TopLevelCount(), 1);  // what the tree showed is left as it was
            EXPECT_EQ(tree.TopLevel(0)->Record.Name, "catalogue entry");
        }
        // In the Busy case this test itself holds the lock, so the probe would fail.
        if (c.error != TBaseError::Busy) {
            EXPECT_TRUE(LockFree(dir / c.file));
        }
    }
}

TEST_P(OpenBaseIn, GoingAwayWipesTheRecordsOfTheTreeItLeaves) {
    TTempDir dir;
    testing::WriteBase(dir / "tarnb0.dat", kBase, "pw", Format());
    TNodeTree tree;  // outlives the base, as the window's tree does
    {
        // The inner block ends the base without a call to Close, so the destructor alone must wipe
        // the records and release the lock.
        TOpenBase base(tree);
        ASSERT_TRUE(base.Open(dir / "tarnb0.dat", "Home", Pw("pw")));
    }
    // The root and "Mail" are still there as nodes, so the next check does not pass merely on an
    // empty tree.
    EXPECT_GT(tree.TotalCount(), 1);
    EXPECT_TRUE(RecordsWiped(tree));
    EXPECT_TRUE(LockFree(dir / "tarnb0.dat"));
}

TEST_P(OpenBaseIn, AFailedSaveKeepsTheFileAndTheChanges) {
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    testing::WriteBase(file, kBase, "pw", Format());
    const std::string before = ReadBytes(file);
    TNodeTree tree;
    TOpenBase base(tree);
    ASSERT_TRUE(base.Open(file, "Home", Pw("pw")));
    base.MarkModified();
    tree.TopLevel(0)->Child(0)->Record.Changed = 1;
    // The hook returns the error number to fail a step with, or 0 to let it proceed. Here only
    // "write" fails, as on a full disk. It is removed right after Save so that no later write is
    // hit.
    SetWriteFaultHook([](std::string_view step) { return step == "write" ? ENOSPC : 0; });
    const TSaveResult saved = base.Save();
    SetWriteFaultHook({});
    EXPECT_EQ(saved.Error, TSaveError::WriteFailed);
    EXPECT_NE(saved.Reason.find(std::strerror(ENOSPC)), std::string::npos) << saved.Reason;
    // The flag and the record's mark survive the failure, so the changes still count as unsaved.
    EXPECT_TRUE(base.Modified());
    EXPECT_EQ(int(tree.TopLevel(0)->Child(0)->Record.Changed), 1);
    EXPECT_EQ(ReadBytes(file), before);

    base.Close();
    EXPECT_EQ(base.Save().Error, TSaveError::NotOpen);
    EXPECT_EQ(ReadBytes(file), before);
}

TEST(OpenBase, ReadOnlyFolderSaveIsRefusedAsReadOnly) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root writes into a read-only folder";
    namespace fs = std::filesystem;
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    testing::WriteBase(file, kBase, "pw");
    const std::string before = ReadBytes(file);
    // Without write permission on the folder no file can be created or replaced in it, yet reading
    // still works, so Open succeeds and only Save is refused.
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    TNodeTree tree;
    TOpenBase base(tree);
    ASSERT_TRUE(base.Open(file, "Home", Pw("pw")));
    base.MarkModified();
    const TSaveResult saved = base.Save();
    // Restored straight after the save, because files in a folder without write permission cannot
    // be removed.
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(saved.Error, TSaveError::ReadOnly);
    EXPECT_EQ(saved.Reason, base.WriteRefusal());
    EXPECT_TRUE(base.Modified());
    EXPECT_EQ(ReadBytes(file), before);
}

TEST_P(OpenBaseIn, CheckingAPasswordHoldsTheLockOnlyOnSuccess) {
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    testing::WriteBase(file, kBase, "pw", Format());
    std::optional<TBaseLock> lock;
    EXPECT_EQ(TOpenBase::CheckPassword(file, "wrong", lock).Error, TBaseError::WrongPassword);
    EXPECT_FALSE(lock);
    EXPECT_TRUE(TOpenBase::CheckPassword(file, "pw", lock));
    ASSERT_TRUE(lock);
    // The right password is refused while the first lock is held, even within the same process.
    std::optional<TBaseLock> other;
    EXPECT_EQ(TOpenBase::CheckPassword(file, "pw", other).Error, TBaseError::Busy);
}

// Locked pages of this process, in KiB.
long LockedKiB() {
    // The line holds the key, blanks, a number and a unit. substr(6) drops "VmLck:", and stol
    // skips the blanks and stops at the unit. The result is -1 when there is no such line, which
    // makes the test below skip.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmLck:")) return std::stol(line.substr(6));
    return -1;
}

TEST_P(OpenBaseIn, TheTextReadForToolsStaysOutOfSwapWhileItIsHeld) {
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    TStringList lines = {"/optionviewmode 2"};
    // A record such as "/Item 12345 0" takes 49 characters over four lines. With line ends, 20000
    // of them pass the 1 MiB asserted below, so a lower count may fall short.
    for (int i = 0; i < 20000; ++i) {
        lines.push_back("/Item " + std::to_string(i + 1) + " 0");
        lines.insert(lines.end(), {"Name record " + std::to_string(i), "Password secret", "/End"});
    }
    testing::WriteBase(file, lines, "pw", Format());
    const long before = LockedKiB();
    {
        // Locks 1 MiB as a trial and expects the count to rise by at least 1024 KiB. The block
        // ends before the text is read, so the trial's pages are not counted as the text's.
        const std::string probe(1 << 20, 'p');
        const TLockedMemory locked(probe.data(), probe.size());
        // Refused by the system, or taken as a no-op (as AddressSanitizer does).
        if (!locked.Locked() || before < 0 || LockedKiB() - before < 1024)
            GTEST_SKIP() << "this system locks no memory for us";
    }
    TLockedText text;
    ASSERT_TRUE(TOpenBase::ReadText(file, "pw", text).Decoded);
    ASSERT_GT(text.View().size(), std::size_t(1) << 20);
    // Memory is locked in whole pages, so the rise may exceed the text's size but must not fall
    // below it.
    EXPECT_GE(LockedKiB() - before, static_cast<long>(text.View().size() / 1024));
}

TEST(WipedString, WipingZeroesTheWholeBufferAlsoPastTheText) {
    // A longer value leaves its bytes past the size of a shorter one in the same buffer.
    TWipedString text(std::string("a secret that is longer than any small-string buffer"));
    // Shrinking keeps the buffer and leaves the old characters after the new end. A wipe of only
    // size() bytes, here 4, would miss them, which is why the loop runs to the capacity.
    text.Str().resize(4);
    const char* buffer = text.Str().data();
    const std::size_t capacity = text.Str().capacity();
    text.Wipe();
    ASSERT_EQ(text.Str().data(), buffer);  // still its buffer, so the bytes can be looked at
    for (std::size_t i = 0; i < capacity; ++i) ASSERT_EQ(buffer[i], '\0') << i;

    TWipedString from(std::string("moved secret, long enough for the heap"));
    TWipedString to = std::move(from);
    EXPECT_TRUE(from.empty());
    EXPECT_EQ(to.View(), "moved secret, long enough for the heap");
    to.Append(std::string(200, 'x'));  // grows: the old buffer is wiped before it goes
    // The moved text has 38 characters, and Append adds 200.
    EXPECT_EQ(to.size(), 38u + 200u);
}

}  // namespace
}  // namespace tarnwick

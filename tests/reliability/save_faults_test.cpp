// Writes that fail (a full disk, a read-only folder, a target that is a folder, an injected fault in the
// file layer) leave the old file exactly as it was, report the reason and leave no temporary file. Writes
// that succeed flush each file before it replaces the old one, and give it the old file's mode or, new,
// the owner's alone.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "common/base_files.h"
#include "common/files.h"
#include "core/storage/backup.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"
#include "versions.h"

// What the file layer asks of the system, in order, while a test records it: the steps it announces to
// its fault seam and the flushes and renames it really makes, each with the file (device and inode) it
// concerns. fsync and rename below take the place of the C library's and pass every call on to it, so a
// flush that is announced to the seam but never made shows.
namespace {

struct TFileEvent {
    std::string What;  // "step <name>", "fsync", "rename"
    dev_t Device = 0;
    ino_t Inode = 0;
};

std::vector<TFileEvent>* recordedEvents = nullptr;

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    struct stat info {};
    if (recordedEvents && ::fstat(fd, &info) == 0)
        recordedEvents->push_back({"fsync", info.st_dev, info.st_ino});
    return next(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    struct stat info {};
    if (recordedEvents && ::lstat(from, &info) == 0)
        recordedEvents->push_back({"rename", info.st_dev, info.st_ino});
    return next(from, to);
}

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// Each writer of the program, aimed at the folder under test: `Old` puts the current file there (and
// any source into `other`), `Write` tries to replace it with something much larger, `Target` is the
// file that must survive.
struct TWriter {
    const char* Name;
    const char* Target;
    std::function<void(const std::filesystem::path& dir, const std::filesystem::path& other)> Old;
    std::function<void(const std::filesystem::path& dir, const std::filesystem::path& other)> Write;
};

void Catalogue(int k, const std::filesystem::path& dir) {
    TNodeTree tree;
    testing::CatalogueVersion(k, tree);
    SaveBase(dir, tree);
}

const TStringList& BigBase() {
    static const TStringList big = [] {
        TStringList lines = testing::BaseVersion(199);
        for (int i = 0; i < 3000; ++i)
            lines.push_back("filler line " + std::to_string(i) + std::string(60, '.'));
        return lines;
    }();
    return big;
}

std::vector<TWriter> Writers() {
    return {
        {"WriteBase", "tarnb0.dat",
         [](auto& dir, auto&) { testing::WriteBase(dir / "tarnb0.dat", testing::BaseVersion(1), "pw"); },
         [](auto& dir, auto&) { testing::WriteBase(dir / "tarnb0.dat", BigBase(), "pw"); }},
        {"SaveBase", "users.dat", [](auto& dir, auto&) { Catalogue(1, dir); },
         [](auto& dir, auto&) {
             TNodeTree tree;
             for (int i = 0; i < 3000; ++i) {
                 TNode* n = tree.AddChild(nullptr);
                 n->Record.Kind = nkBase;
                 n->Record.Name = "a long display name for entry " + std::to_string(i);
                 n->Record.Password = "tarnb" + std::to_string(i) + ".dat";
             }
             SaveBase(dir, tree);
         }},
        {"MakeBackUp", "home.pbb",
         [](auto& dir, auto& other) {
             WriteBytes(dir / "home.pbb", "an older backup");
             testing::WriteBase(other / "big.dat", BigBase(), "pw");
         },
         [](auto& dir, auto& other) { MakeBackUp(other / "big.dat", dir / "home.pbb"); }},
        {"LoadBackUp", "users.dat",
         [](auto& dir, auto& other) {
             Catalogue(1, dir);
             testing::WriteBase(other / "big.pbb", BigBase(), "pw");
         },
         [](auto& dir, auto& other) {
             TNodeTree catalogue;
             LoadBases(dir, catalogue);
             const int entries = catalogue.TotalCount();
             try {
                 LoadBackUp(other / "big.pbb", dir, catalogue);
             } catch (...) {
                 EXPECT_EQ(catalogue.TotalCount(), entries) << "a failed restore adds no entry";
                 throw;
             }
         }},
    };
}

std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs every writer against a fresh folder that `breakFolder` has made faulty after the old file was
// written; `reason` is the system's text the error must carry.
void ExpectEveryWriterFailsSafely(const std::function<std::filesystem::path()>& makeFolder,
                                  const std::function<void(const std::filesystem::path&)>& breakFolder,
                                  const std::function<void(const std::filesystem::path&)>& repairFolder,
                                  const std::string& reason) {
    for (const TWriter& writer : Writers()) {
        const std::filesystem::path dir = makeFolder();
        TTempDir other;
        writer.Old(dir, other.Path());
        const std::string before = ReadBytes(dir / writer.Target);
        const std::vector<std::string> listing = Listing(dir);
        breakFolder(dir);
        try {
            writer.Write(dir, other.Path());
            ADD_FAILURE() << writer.Name << " reported success";
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find(reason), std::string::npos)
                << writer.Name << ": " << error.what();
        }
        repairFolder(dir);
        EXPECT_EQ(ReadBytes(dir / writer.Target), before) << writer.Name;
        EXPECT_EQ(Listing(dir), listing) << writer.Name << " left a file behind";
    }
}

// A 64 KiB tmpfs, unmounted again when the test ends. Mounting needs root with CAP_SYS_ADMIN.
class TSmallDisk {
public:
    TSmallDisk() {
        mounted_ = ::mount("tarnwick-test", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=64k,mode=0700") == 0;
    }
    ~TSmallDisk() {
        if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return dir_.Path(); }
    void Empty() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            std::filesystem::remove_all(entry);
    }

private:
    TTempDir dir_;
    bool mounted_ = false;
};

TEST(SaveFaults, FullDiskKeepsTheOldFileAndFreesTheSpace) {
    TSmallDisk disk;
    if (!disk.Mounted()) {
        // No tmpfs here: the same failure injected in the file layer, first and later blocks alike.
        TTempDir dir;
        ExpectEveryWriterFailsSafely(
            [&] {
                std::filesystem::remove_all(dir.Path());
                std::filesystem::create_directory(dir.Path());
                return dir.Path();
            },
            [](auto&) {
                SetWriteFaultHook([](std::string_view step) { return step == "write" ? ENOSPC : 0; });
            },
            [](auto&) { SetWriteFaultHook(nullptr); }, "No space left on device");
        return;
    }
    struct statvfs empty {};
    ASSERT_EQ(::statvfs(disk.Path().c_str(), &empty), 0);
    ExpectEveryWriterFailsSafely(
        [&] {
            disk.Empty();
            return disk.Path();
        },
        [](auto&) {}, [](auto&) {}, "No space left on device");
    // The failed temporaries are gone, so the space is there again for the next save.
    disk.Empty();
    struct statvfs after {};
    ASSERT_EQ(::statvfs(disk.Path().c_str(), &after), 0);
    EXPECT_EQ(after.f_bfree, empty.f_bfree);
    testing::WriteBase(disk.Path() / "tarnb0.dat", testing::BaseVersion(1), "pw");
    TStringList lines;
    EXPECT_TRUE(testing::ReadBase(disk.Path() / "tarnb0.dat", "pw", lines).Decoded);
}

TEST(SaveFaults, ReadOnlyFolderKeepsTheOldFile) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root writes into a read-only folder";
    TTempDir dir;
    namespace fs = std::filesystem;
    ExpectEveryWriterFailsSafely(
        [&] {
            fs::permissions(dir.Path(), fs::perms::owner_all);
            fs::remove_all(dir.Path());
            fs::create_directory(dir.Path());
            return dir.Path();
        },
        [](auto& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
        [](auto& d) { fs::permissions(d, fs::perms::owner_all); }, "Permission denied");
}

TEST(SaveFaults, ReadOnlyTargetIsRefusedAndKept) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only file";
    namespace fs = std::filesystem;
    for (const TWriter& writer : Writers()) {
        TTempDir dir, other;
        writer.Old(dir.Path(), other.Path());
        const std::string before = ReadBytes(dir / writer.Target);
        fs::permissions(dir / writer.Target, fs::perms::owner_read);
        try {
            if (std::string(writer.Name) == "LoadBackUp") {
                // The copy is made before users.dat is rewritten; its entry stays in the tree as after
                // any failed SaveBase, so only users.dat is checked here.
                TNodeTree catalogue;
                LoadBackUp(other / "big.pbb", dir.Path(), catalogue);
            } else {
                writer.Write(dir.Path(), other.Path());
            }
            ADD_FAILURE() << writer.Name << " replaced a read-only file";
        } catch (const EFileError& error) {
            EXPECT_NE(std::string(error.what()).find(writer.Target + std::string(": Permission denied")),
                      std::string::npos)
                << writer.Name << ": " << error.what();
        }
        EXPECT_EQ(ReadBytes(dir / writer.Target), before) << writer.Name;
        EXPECT_EQ(fs::status(dir / writer.Target).permissions(), fs::perms::owner_read) << writer.Name;
    }
}

TEST(SaveFaults, TargetThatIsAFolderIsNotReplaced) {
    // The file the writer must replace is a folder (with a file in it): rename cannot put a file there.
    for (const TWriter& writer : Writers()) {
        if (std::string(writer.Name) == "LoadBackUp") continue;  // it never writes over an existing name
        TTempDir dir, other, scratch;
        writer.Old(scratch.Path(), other.Path());  // the sources it copies from
        std::filesystem::create_directory(dir / writer.Target);
        WriteBytes(dir / writer.Target / "inside", "kept");
        EXPECT_THROW(writer.Write(dir.Path(), other.Path()), EFileError) << writer.Name;
        EXPECT_EQ(ReadBytes(dir / writer.Target / "inside"), "kept") << writer.Name;
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{writer.Target}) << writer.Name;
    }
}

TEST(SaveFaults, InjectedFaultsAtEveryStepKeepTheOldFile) {
    const struct {
        const char* step;
        int error;
        const char* reason;
    } faults[] = {{"open", EMFILE, "Too many open files"},
                  {"write", EIO, "Input/output error"},
                  {"sync", EIO, "Input/output error"},
                  {"sync", ENOSPC, "No space left on device"},
                  {"rename", EXDEV, "Invalid cross-device link"}};
    TTempDir dir;
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.step);
        ExpectEveryWriterFailsSafely(
            [&] {
                std::filesystem::remove_all(dir.Path());
                std::filesystem::create_directory(dir.Path());
                return dir.Path();
            },
            [&](auto&) {
                SetWriteFaultHook([&](std::string_view s) { return s == fault.step ? fault.error : 0; });
            },
            [](auto&) { SetWriteFaultHook(nullptr); }, fault.reason);
    }
}

// Sets the process's umask for one test.
class TUmask {
public:
    explicit TUmask(mode_t mask) : old_(::umask(mask)) {}
    ~TUmask() { ::umask(old_); }

private:
    mode_t old_;
};

mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

TEST(SaveModes, NewFilesAreTheOwnersAloneAndReplacedFilesKeepTheirModeButNoOthersWrite) {
    const TUmask usual(022);
    for (const TWriter& writer : Writers()) {
        SCOPED_TRACE(writer.Name);
        {
            TTempDir dir, other, scratch;
            writer.Old(scratch.Path(), other.Path());  // the sources it copies from
            writer.Write(dir.Path(), other.Path());
            for (const std::string& name : Listing(dir.Path()))  // a restored backup's base and users.dat
                EXPECT_EQ(ModeOf(dir / name), 0600u) << name;
        }
        // Write bits for group or others, which someone may have planted to replace the file later, go.
        for (const auto& [mode, kept] : {std::pair<mode_t, mode_t>{0640, 0640},
                                         {0604, 0604},
                                         {0660, 0640},
                                         {0666, 0644},
                                         {0602, 0600}}) {
            TTempDir dir, other;
            writer.Old(dir.Path(), other.Path());
            std::filesystem::permissions(dir / writer.Target, static_cast<std::filesystem::perms>(mode));
            writer.Write(dir.Path(), other.Path());
            EXPECT_EQ(ModeOf(dir / writer.Target), kept) << std::oct << mode;
        }
    }
}

TEST(SaveOrder, EveryFileIsFlushedBeforeItIsRenamedAndTheFolderAfter) {
    for (const TWriter& writer : Writers()) {
        SCOPED_TRACE(writer.Name);
        for (const bool replacing : {false, true}) {
            TTempDir dir, other, scratch;
            writer.Old(replacing ? dir.Path() : scratch.Path(), other.Path());
            struct stat folder {};
            ASSERT_EQ(::stat(dir.Path().c_str(), &folder), 0);
            std::vector<TFileEvent> events;
            SetWriteFaultHook([&](std::string_view step) {
                events.push_back({"step " + std::string(step)});
                return 0;
            });
            recordedEvents = &events;
            writer.Write(dir.Path(), other.Path());
            recordedEvents = nullptr;
            SetWriteFaultHook(nullptr);

            auto same = [](const TFileEvent& e, dev_t device, ino_t inode) {
                return e.Device == device && e.Inode == inode;
            };
            int renames = 0;
            for (std::size_t r = 0; r < events.size(); ++r) {
                if (events[r].What != "rename") continue;
                ++renames;
                // Back to the last step that wrote data: the renamed file must be flushed after it.
                std::size_t written = r;
                while (written > 0 && events[written - 1].What != "step write" &&
                       events[written - 1].What != "step open")
                    --written;
                const auto flushed = std::find_if(events.begin() + written, events.begin() + r, [&](auto& e) {
                    return e.What == "fsync" && same(e, events[r].Device, events[r].Inode);
                });
                EXPECT_NE(flushed, events.begin() + r)
                    << "rename " << renames << " without a flush before it";
                const auto folderFlushed = std::find_if(events.begin() + r + 1, events.end(), [&](auto& e) {
                    return e.What == "fsync" && same(e, folder.st_dev, folder.st_ino);
                });
                EXPECT_NE(folderFlushed, events.end())
                    << "rename " << renames << " without the folder flushed";
            }
            EXPECT_GE(renames, 1) << (replacing ? "replacing" : "new");
        }
    }
}

}  // namespace
}  // namespace tarnwick

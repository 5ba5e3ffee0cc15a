/*
 * Makes reproducible password bases and writes them encrypted into a temporary folder that lasts
 * as long as the program. BuildBenchTree fills a tree from a seeded generator; BenchBase turns it
 * into text, a file and cipher bytes, and keeps the latest size in memory. The two file functions
 * write their variants at the first request and afterwards only return the remembered path. A
 * reference from BenchBase holds until a request for another size replaces the base.
 */
#include "base_fixture.h"

#include <unistd.h>

#include <array>
#include <map>
#include <memory>
#include <random>

#include "core/format/base_text.h"
#include "core/format/classic/classic_file.h"
#include "core/format/password_list.h"
#include "core/model/date_time.h"
#include "core/storage/file_io.h"

namespace tarnwick::bench {
namespace {

class TFolderGuard {
public:
    // The process ID in the name keeps the folders of runs going on at the same time apart.
    TFolderGuard() {
        path_ = std::filesystem::temp_directory_path() / ("tarnwick-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~TFolderGuard() {
        // The error_code overload reports failure without throwing; an exception leaving a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path path_;
};

std::string RandomPassword(std::mt19937& random) {
    // Letters and digits that are easily confused (l, I, O, 0, 1) are left out.
    static const char kLetters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789!#%+-=?@";
    std::string password(16, ' ');
    // sizeof counts the terminating NUL, so one is taken off to keep it out of the passwords.
    for (char& c : password) c = kLetters[random() % (sizeof kLetters - 1)];
    return password;
}

}  // namespace

const std::filesystem::path& BenchFolder() {
    static TFolderGuard folder;
    return folder.path_;
}

void BuildBenchTree(TNodeTree& tree, std::size_t records, int historyEntries) {
    // Seeded by the record count, so the same count and historyEntries give the same tree in each
    // run.
    std::mt19937 random(static_cast<unsigned>(records));
    tree.Clear();
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    root->Record.Name = "\"Bench\"";
    root->Expanded = true;
    TNode* folder = nullptr;
    for (std::size_t i = 0; i < records; ++i) {
        // True at i = 0, so folder is set before the first record needs it. 250 records give
        // folders 0, 1 and 2, the last with 50 records.
        if (i % 100 == 0) {
            folder = tree.AddChild(root);
            folder->Record.Kind = nkFolder;
            folder->Record.Name = "Folder " + std::to_string(i / 100);
            folder->Expanded = (i / 100) % 2 == 0;
        }
        TNode* node = tree.AddChild(folder);
        TPassNode& r = node->Record;
        const std::string n = std::to_string(i);
        r.Kind = nkPassword;
        r.Name = "Account " + n;
        r.UserName = "user" + n + "@example.com";
        r.Password = RandomPassword(random);
        r.Description =
            TStringList{"Recovery code " + std::to_string(random() % 1000000) + " kept in the safe"};
        // The day stays within 1 to 28 and so exists in every month, February included. Record 25
        // gets year 2006, month 2, day 26.
        r.ChangeDate = EncodeDate(2001 + static_cast<int>(i % 20), 1 + static_cast<int>(i % 12),
                                  1 + static_cast<int>(i % 28));
        r.ChangeTime =
            EncodeTime(static_cast<int>(i % 24), static_cast<int>(i % 60), static_cast<int>(i % 59), 0);
        r.ModifyDate = r.ChangeDate + 30;
        r.ModifyTime = r.ChangeTime;
        // With the default two entries the dates fall at ChangeDate + 10 and + 20, both before
        // ModifyDate at + 30. Zero entries draw no passwords here, so later records get other
        // random values than in a base with history.
        for (int h = 0; h < historyEntries; ++h) {
            THistoryPass entry;
            entry.UserName = "old" + std::to_string(h) + "." + r.UserName;
            entry.Password = RandomPassword(random);
            entry.Reason = {"Rotated after " + std::to_string(30 * (h + 1)) + " days"};
            entry.ChangeDate = r.ChangeDate + 10 * (h + 1);
            entry.ChangeTime = r.ChangeTime;
            r.History.push_back(std::move(entry));
        }
    }
    tree.OrderID();
}

TBenchBase& BenchBase(std::size_t records) {
    static std::unique_ptr<TBenchBase> base;
    if (base && base->Records == records) return *base;
    // Frees the old base before the new one is built, so two large trees are not held at once.
    base.reset();
    base = std::make_unique<TBenchBase>();
    base->Records = records;
    base->File = BenchFolder() / ("tarnb" + std::to_string(records) + ".dat");
    BuildBenchTree(base->Tree, records);
    const TStringList lines = SavePasswords(base->Tree, 2);
    base->Text = JoinLines(lines);
    FinalSavePasswords(base->File, lines, kBenchPassword);
    base->Cipher = EncryptText(base->Text, kBenchPassword);
    return *base;
}

const std::filesystem::path& BenchBaseFileWithoutHistory(std::size_t records) {
    static std::map<std::size_t, std::filesystem::path> files;
    // try_emplace leaves an empty path for a new size, filled in below. Map nodes do not move, so
    // references returned earlier stay valid as sizes are added.
    auto [at, made] = files.try_emplace(records);
    if (!made) return at->second;
    at->second = BenchFolder() / ("tarnb" + std::to_string(records) + "-no-history.dat");
    TNodeTree tree;
    BuildBenchTree(tree, records, 0);
    FinalSavePasswords(at->second, SavePasswords(tree, 2), kBenchPassword);
    return at->second;
}

const std::filesystem::path& BenchBaseFile(std::size_t records, TLineEnds ends) {
    // Runs even when the variant's file already exists, so this size is the one in memory on
    // return.
    TBenchBase& base = BenchBase(records);
    if (ends == TLineEnds::CrLf) return base.File;
    static std::map<std::pair<std::size_t, TLineEnds>, std::filesystem::path> files;
    auto [at, made] = files.try_emplace({records, ends});
    if (!made) return at->second;
    // Indexed by the enum's value, so the order must follow TLineEnds.
    static const char* const kNames[] = {"crlf", "cr", "lf", "mixed"};
    at->second =
        BenchFolder() / ("tarnb" + std::to_string(records) + "-" + kNames[static_cast<int>(ends)] + ".dat");
    std::string text;
    text.reserve(base.Text.size());
    std::size_t index = 0;
    for (const std::string& line : SplitLines(base.Text)) {
        text += line;
        TLineEnds end = ends;
        // index moves on only at lines with text: a, b, an empty line, c, d end in LF, CR LF, CR
        // LF, CR, LF.
        if (ends == TLineEnds::Mixed)
            end = line.empty() ? TLineEnds::CrLf
                               : std::array{TLineEnds::Lf, TLineEnds::CrLf, TLineEnds::Cr}[index++ % 3];
        text += end == TLineEnds::Cr ? "\r" : end == TLineEnds::Lf ? "\n" : "\r\n";
    }
    WriteFileAtomic(at->second, EncryptText(text, kBenchPassword));
    return at->second;
}

}  // namespace tarnwick::bench

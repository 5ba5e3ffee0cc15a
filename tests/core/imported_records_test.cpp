/*
 * Checks how a batch of imported items becomes nodes in a tree, with batches made by hand and with
 * text that was exported and read back. AddImported places the items below a given root, empties
 * the batch and returns a summary. The tests turn the resulting trees into names with IDs or into
 * lines of text, and compare those with a tree made by the editing commands or with the exported
 * one. TBase is the common start; it clears the change marks once it is built, so marks seen later
 * come from the import.
 */
#include <gtest/gtest.h>

#include "core/edit/folder_record_rules.h"
#include "core/format/password_list.h"
#include "core/interchange/csv_records.h"
#include "core/interchange/imported_records.h"
#include "core/interchange/keepass_xml.h"
#include "core/security/secure_string.h"
#include "interchange_test_support.h"

namespace tarnwick {
namespace {

// A fixed moment makes the stamps of new nodes predictable; date and time of day sit in one value.
const TClock kClock = [] { return EncodeDate(2025, 1, 2) + EncodeTime(3, 4, 5, 0); };

// A base as the window has it: the root, folder "Mail" with one record, and a record below the root.
struct TBase {
    TNodeTree Tree;
    // Points into Tree, which owns the node.
    TNode* Root;
    // The order of creation matters to the tests: Mail is child 0 of the root and Loose child 1,
    // so a folder added by an import becomes child 2.
    TBase() {
        Root = Tree.AddChild(nullptr);
        Root->Record.Kind = nkBase;
        Root->Record.Name = "\"B\"";
        TNode* mail = CreateNewFolder(Tree, Root, "Mail", kClock);
        CreateNewPassword(Tree, mail, kClock)->Record.Name = "Webmail";
        CreateNewPassword(Tree, Root, kClock)->Record.Name = "Loose";
        // Without this the nodes made above could still count as changed, and the import test
        // could not tell them from new ones.
        Tree.UnChangeAll();
    }
    // Tree order, so back() is the last record in the tree, not necessarily the one added last.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (const TNode* n = Tree.GetFirst(); n; n = Tree.GetNext(n))
            if (n->Record.Kind == nkPassword) lines.push_back(testing::RecordLine(n, Root));
        return lines;
    }
};

// Fields beyond path and title keep their defaults; an empty path puts the record directly below
// the root.
TImportedItem Record(std::vector<std::string> path, std::string title) {
    TImportedItem item;
    item.Path = std::move(path);
    item.Title = std::move(title);
    return item;
}

TEST(ImportedRecords, ReusesFoldersAndNumbersNodesAsTheWindowDoes) {
    TBase imported, typed;
    TImportBatch batch;
    // Mail exists already and is reused while Old is created, which makes one new folder for the
    // three records.
    batch.Items.push_back(Record({"Mail", "Old"}, "a"));
    batch.Items.push_back(Record({}, "b"));
    batch.Items.push_back(Record({"Mail"}, "c"));
    const TImportSummary summary = AddImported(imported.Tree, imported.Root, batch, kClock);

    // The same nodes made one by one with the window's commands.
    TNode* mail = typed.Root->Child(0);
    // Made in the same order as the batch, because both position and ID are compared below.
    CreateNewPassword(typed.Tree, CreateNewFolder(typed.Tree, mail, "Old", kClock), kClock)->Record.Name =
        "a";
    CreateNewPassword(typed.Tree, typed.Root, kClock)->Record.Name = "b";
    CreateNewPassword(typed.Tree, mail, kClock)->Record.Name = "c";

    std::vector<std::pair<std::string, std::int32_t>> got, want;
    for (const TNode* n = imported.Tree.GetFirst(); n; n = imported.Tree.GetNext(n))
        got.emplace_back(n->Record.Name, n->Record.ID);
    for (const TNode* n = typed.Tree.GetFirst(); n; n = typed.Tree.GetNext(n))
        want.emplace_back(n->Record.Name, n->Record.ID);
    EXPECT_EQ(got, want);
    EXPECT_EQ(summary.Records, 3);
    EXPECT_EQ(summary.NewFolders, 1);
    EXPECT_TRUE(batch.Items.empty());  // wiped
    for (const TNode* n = imported.Tree.GetFirst(); n; n = imported.Tree.GetNext(n)) {
        const bool isNew = n->Record.Name == "a" || n->Record.Name == "b" || n->Record.Name == "c" ||
                           n->Record.Name == "Old";
        // Mail gains children but keeps the mark 0: adding below a folder does not count as
        // changing it.
        EXPECT_EQ(n->Record.Changed, isNew ? 1 : 0) << n->Record.Name;
        if (isNew) {
            EXPECT_EQ(n->Record.ChangeDate, kClock());
        }
    }
}

TEST(ImportedRecords, ValuesFollowTheRulesOfTypedText) {
    TBase base;
    TImportBatch batch;
    // The line break in the folder name becomes one blank, and CR and LF in the title become one
    // blank each, hence "two  lines" with two.
    TImportedItem item = Record({"A\nB"}, "two\r\nlines");
    // The length is given because a string built from the literal alone would end at the zero
    // byte; 4 + 1 + 4 characters make 9.
    item.Password = std::string("zero\0byte", 9);
    // The first two lines would read as the list format's own keywords, whatever their case or
    // leading blanks, and get an apostrophe in front; "fine" stays as it is.
    item.Description = {"/END of notes", "  /optionviewmode 3", "fine"};
    THistoryPass old;
    old.Reason = {"/end"};
    item.History.push_back(old);
    batch.Items.push_back(std::move(item));
    const TImportSummary summary = AddImported(base.Tree, base.Root, batch, kClock);
    EXPECT_EQ(base.Lines().back(), "A B/|two  lines||zero byte|'/END of notes;'  /optionviewmode 3;fine;");
    EXPECT_EQ(base.Root->Child(2)->Child(0)->Record.History.at(0).Reason, TStringList{"'/end"});
    // Two description lines and one line of the history's reason.
    EXPECT_EQ(summary.ChangedLines, 3);
    EXPECT_NE(summary.Text().find("3 lines starting with /end or /optionviewmode"), std::string::npos);
}

// Every record of a tree, with its stamps and history, as text to compare.
std::vector<std::string> FullLines(const TNodeTree& tree, const TNode* root) {
    std::vector<std::string> lines;
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TPassNode& r = n->Record;
        // The "folder " prefix lets the CSV case drop these lines again; the base node itself
        // gives no line.
        if (r.Kind == nkFolder) lines.push_back("folder " + testing::RecordLine(n, root));
        if (r.Kind != nkPassword) continue;
        std::string line = testing::RecordLine(n, root) + FormatDateTimeWords(r.ChangeDate, r.ChangeTime) +
                           " " + FormatDateTimeWords(r.ModifyDate, r.ModifyTime);
        for (const THistoryPass& h : r.History) {
            line +=
                " [" + h.UserName + "/" + h.Password + "@" + FormatDateTimeWords(h.ChangeDate, h.ChangeTime);
            for (const std::string& reason : h.Reason) line += ";" + reason;
            line += "]";
        }
        lines.push_back(line);
    }
    return lines;
}

// The parameter is true for XML and false for CSV.
class ImportRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(ImportRoundTrip, ExportThenImportIntoAnEmptyBaseGivesTheSameRecords) {
    const bool xml = GetParam();
    TBase base;
    TNode* mail = base.Root->Child(0);
    // Inner holds no record of its own, so it has to come back from the path of the record in
    // Deep.
    TNode* deep =
        CreateNewFolder(base.Tree, CreateNewFolder(base.Tree, mail, "Inner", kClock), "Deep", kClock);
    TNode* r = CreateNewPassword(base.Tree, deep, kClock);
    // Commas, quotes, a tab, markup characters, an empty line and indentation all have a meaning
    // in at least one of the formats or are easily lost.
    r->Record.Name = "with, \"quotes\"";
    r->Record.UserName = "ü ser";
    r->Record.Password = "p,\"w\"\t<&>";
    r->Record.Description = TStringList{"first", "", "  indented", "last, with comma"};
    r->Record.ModifyDate = r->Record.ModifyTime = EncodeDate(2020, 2, 29) + EncodeTime(13, 14, 15, 0);
    r->Record.ChangeDate = r->Record.ChangeTime = EncodeDate(2019, 1, 1) + EncodeTime(1, 2, 3, 0);
    // The history is set for XML alone, since the CSV round trip is not expected to bring it back.
    if (xml) {
        THistoryPass h1{"old", "olduser", {"was leaked", "second line"}, 0, 0};
        h1.ChangeDate = h1.ChangeTime = EncodeDate(2019, 6, 1) + EncodeTime(10, 0, 0, 0);
        THistoryPass h2{"older", "", {}, 0, 0};
        h2.ChangeDate = h2.ChangeTime = EncodeDate(2019, 7, 1) + EncodeTime(11, 0, 0, 0);
        r->Record.History = {h1, h2};
    }
    CreateNewFolder(base.Tree, base.Root, "Empty", kClock);  // only XML keeps an empty folder
    // A record beside the root belongs to the base as well; it comes back below the root, last.
    TNode* beside = base.Tree.AddChild(nullptr);
    beside->Record.Kind = nkPassword;
    beside->Record.Name = "beside";
    beside->Record.Description.emplace();
    TNode* outside = base.Tree.AddChild(nullptr);
    outside->Record.Kind = nkFolder;
    outside->Record.Name = "Outside";
    CreateNewPassword(base.Tree, outside, kClock)->Record.Name = "inner";

    std::string text;
    if (xml)
        WriteKeePassXml(base.Tree, base.Root, "B", text);
    else
        WriteCsvRecords(base.Tree, base.Root, text);
    TImportBatch batch = xml ? ReadKeePassXml(text) : ReadCsvRecords(text);
    // The text holds passwords in the clear, and the batch has its own strings by now, so it can
    // go before the import.
    WipeString(text);

    TNodeTree empty;
    TNode* root = empty.AddChild(nullptr);
    root->Record.Kind = nkBase;
    AddImported(empty, root, batch, kClock);
    // RecordLine stops at the root or where there is no parent, so a record beside the root gives
    // the same line as one directly below it. That is why the two trees can be compared as they
    // are.
    std::vector<std::string> want = FullLines(base.Tree, base.Root);
    // CSV has rows for records only, so Empty is lost; folder lines are dropped on both sides, and
    // the remaining folders are still checked through the record paths.
    if (!xml) std::erase_if(want, [](const std::string& l) { return l.rfind("folder ", 0) == 0; });
    std::vector<std::string> got = FullLines(empty, root);
    if (!xml) std::erase_if(got, [](const std::string& l) { return l.rfind("folder ", 0) == 0; });
    EXPECT_EQ(got, want);
}

// Names the two runs Csv and Xml in the test output instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Formats, ImportRoundTrip, ::testing::Values(false, true),
                         [](const auto& row) { return row.param ? "Xml" : "Csv"; });

}  // namespace
}  // namespace tarnwick

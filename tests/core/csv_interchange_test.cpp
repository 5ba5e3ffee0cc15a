/*
 * Checks the path of imported CSV text: ReadCsv splits it into rows, CsvColumnFor sorts the header
 * names into kinds, and ReadCsvRecords turns the rows into a batch of items, which AddImported
 * hangs into a tree. The batch also lists what was kept or dropped, so a user can be told.
 * Malformed input ends in an EImportError that names the line. The last tests cover the time texts
 * that such files carry, read by ParseInterchangeTime and written by FormatInterchangeTime.
 */
#include <gtest/gtest.h>

#include "core/format/password_list.h"
#include "core/interchange/csv_records.h"
#include "core/interchange/csv_table.h"
#include "core/interchange/imported_records.h"
#include "core/interchange/interchange_time.h"
#include "interchange_test_support.h"

namespace tarnwick {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Gathers the rows that ReadCsv hands over one at a time; pass lines to get the starting line of
// each row as well.
Rows ReadAll(std::string_view text, std::vector<std::size_t>* lines = nullptr) {
    Rows rows;
    ReadCsv(text, [&](TCsvRow& row) {
        rows.push_back(row.Fields);
        if (lines) lines->push_back(row.Line);
    });
    return rows;
}

struct TCsvCase {
    const char* Name;
    std::string Text;
    Rows Expected;
};

TEST(CsvTable, ReadsQuotingAndRowEnds) {
    const TCsvCase cases[] = {
        {"plain", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"no final break, LF and CR ends", "a\nb\rc", {{"a"}, {"b"}, {"c"}}},
        {"quoted comma, quote, breaks",
         "\"x,y\",\"say \"\"hi\"\"\",\"1\r\n2\n3\"\n",
         {{"x,y", "say \"hi\"", "1\r\n2\n3"}}},
        {"empty fields and trailing comma", ",,\n\"\",x,", {{"", "", ""}, {"", "x", ""}}},
        {"blank lines skipped", "\n\na\r\n\r\n", {{"a"}}},
        {"byte-order mark", "\xEF\xBB\xBFname\n", {{"name"}}},
        {"quote inside an unquoted field", "5\"2,x\n", {{"5\"2", "x"}}},
    };
    for (const TCsvCase& c : cases) EXPECT_EQ(ReadAll(c.Text), c.Expected) << c.Name;
}

TEST(CsvTable, RowsKnowTheLineTheyStartOn) {
    std::vector<std::size_t> lines;
    ReadAll("h\n\"two\nlines\"\nnext\n", &lines);
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4}));
}

TEST(CsvTable, RefusesBrokenQuotingNamingTheLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\nb,\"open\nstill open", "line 2: a quoted field is not closed"},
        {"a\n\"closed\"x,b\n", "line 2: text after the closing quote"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ReadAll(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EImportError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(CsvTable, WrittenRowsReadBackAsTheyWere) {
    const std::vector<std::string> fields = {"plain",    "a,b", "\"quoted\"", "two\nlines",
                                             " padded ", "",    "cr\r\nlf"};
    std::string text;
    AppendCsvRow(text, {fields.begin(), fields.end()});
    AppendCsvRow(text, {"x"});
    EXPECT_EQ(ReadAll(text), (Rows{fields, {"x"}}));
    // A first field that starts like a byte-order mark is no byte-order mark when read back.
    text.clear();
    // The literal is split because a hex escape takes every hex digit that follows, and the f
    // would become part of \xBF.
    AppendCsvRow(text, {"\xEF\xBB\xBF"
                        "f"});
    EXPECT_EQ(ReadAll(text), Rows{{"\xEF\xBB\xBF"
                                   "f"}});
}

TEST(CsvColumns, RecognisesTheNamesOfTheCommonManagers) {
    const std::pair<const char*, TCsvColumn> cases[] = {
        {"Group", TCsvColumn::Path},
        {"folder", TCsvColumn::Path},
        {"Title", TCsvColumn::Title},
        {"name", TCsvColumn::Title},
        {"login_username", TCsvColumn::UserName},
        {"User Name", TCsvColumn::UserName},
        {"LOGIN_PASSWORD", TCsvColumn::Password},
        {"login_uri", TCsvColumn::Url},
        {"Web Site", TCsvColumn::Url},
        {"note", TCsvColumn::Notes},
        {"Last Modified", TCsvColumn::Modified},
        {"timeCreated", TCsvColumn::Created},
        {"TOTP", TCsvColumn::Other},
        {"favorite", TCsvColumn::Ignored},
    };
    // Spellings differ in letter case, spaces and underscores. Other and Ignored are distinct
    // kinds: a TOTP column still reaches the record's description.
    for (const auto& [name, column] : cases) EXPECT_EQ(CsvColumnFor(name), column) << name;
}

std::vector<std::string> ItemLines(const TImportBatch& batch) {
    std::vector<std::string> lines;
    for (const TImportedItem& item : batch.Items) {
        std::string line;
        for (const std::string& p : item.Path) line += p + "/";
        line += "|" + item.Title + "|" + item.UserName + "|" + item.Password + "|";
        for (const std::string& d : item.Description) line += d + ";";
        lines.push_back(line);
    }
    return lines;
}

TEST(CsvRecords, ReadsTheExportsOfOtherManagers) {
    struct TCase {
        const char* File;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"keepassxc.csv",
         {"Root/Internet/|Forum, old|ann|p,w\"1|https://forum.example;first line;second, with comma;/end;",
          "Root/|Bank|ann.b|s3cr\"et|TOTP: otpauth://totp/x;",
          "Root/Internet/Mail/|Webmail|ann@example.org|m|"}},
        // Columns in another order, a BOM, LF line ends, a multi-line quoted note, no folder.
        {"bitwarden.csv", {"Social/|Chat|bob|pw1|https://chat.example;said \"hi\";bye;", "|Shop|bob2|pw2|"}},
        // No folder, notes or times; a missing title falls back to the URL.
        {"chrome.csv",
         {"|example.com|carol|hunter2|https://example.com/login;",
          "|https://nameless.example|dave|x|https://nameless.example;"}},
    };
    for (const TCase& c : cases) {
        // In the description the URL comes first, then the notes split into lines, then other
        // columns under their header name. A URL used as the title stays in the description too.
        const TImportBatch batch = ReadCsvRecords(testing::InterchangeFixture(c.File));
        EXPECT_EQ(ItemLines(batch), c.Expected) << c.File;
    }
    // Without title and URL a record gets the caption of a new record, not a line of its notes.
    EXPECT_EQ(ItemLines(ReadCsvRecords("username,notes\nfrank,first note\n")),
              std::vector<std::string>{"|Caption|frank||first note;"});
}

TEST(CsvRecords, TakesTimesWhereTheyCanBeRead) {
    const TImportBatch batch = ReadCsvRecords(testing::InterchangeFixture("keepassxc.csv"));
    ASSERT_EQ(batch.Items.size(), 3u);
    // Both sides go through the same parser, so the comparison holds in whatever time zone the
    // test runs.
    EXPECT_EQ(batch.Items[0].Modified, ParseInterchangeTime("2024-03-01T10:20:30Z"));
    EXPECT_EQ(batch.Items[0].Created, ParseInterchangeTime("2023-01-02T03:04:05Z"));
    EXPECT_FALSE(batch.Items[1].Modified);
    EXPECT_FALSE(batch.Items[2].Modified);  // "not a time"
    // Two items lack a modified time but one is reported: a time that cannot be read is counted,
    // and a record with no time is not.
    EXPECT_EQ(batch.Dropped, (std::vector<std::string>{"the column Icon", "1 time that could not be read"}));
    EXPECT_EQ(batch.Kept, std::vector<std::string>{"the column TOTP"});
}

// A group path of depth folders: "f/f/.../f".
std::string Nested(int depth) {
    std::string path = "f";
    for (int i = 1; i < depth; ++i) path += "/f";
    return path;
}

// The deepest group a base can hold comes in and the base it makes loads again.
TEST(CsvRecords, TakesGroupsAsDeepAsABaseHolds) {
    // With kMaxNodeLevel at 1000 this makes 999 folders, the most the importer takes; the refusal
    // test below uses 1000.
    TImportBatch batch = ReadCsvRecords("group,title\n" + Nested(kMaxNodeLevel - 1) + ",deep\n");
    TNodeTree tree;
    LoadPasswords(TStringList{}, "Home", tree, nullptr);
    AddImported(tree, tree.GetFirst(), batch);
    TNodeTree again;
    // Saving and loading again shows that the importer's limit agrees with that of the base
    // format; otherwise an import could produce a base that no longer opens.
    EXPECT_NO_THROW(LoadPasswords(SavePasswords(tree, 2), "Home", again, nullptr));
    EXPECT_EQ(again.TotalCount(), tree.TotalCount());
}

TEST(CsvRecords, RefusesFilesThatAreNotARecordTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "line 1: the file is empty"},
        {"colour,size\nred,1\n", "line 1: the first line names no title, user name or password column"},
        {"title,password\na,b\nc,d,e\n", "line 3: 3 fields where the first line names 2"},
        {"title,password\n\"a,b\n", "line 2: a quoted field is not closed"},
        {"group,title\nx,a\n" + Nested(kMaxNodeLevel) + ",b\n",
         "line 3: the group nests 1000 folders deep; a base takes 999 at most"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ReadCsvRecords(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EImportError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(InterchangeTime, ReadsTheCommonFormsAndRefusesTheRest) {
    // A TDateTime counts days, with the time of day as a fraction, so date and time are simply
    // added. A text without a zone is taken as local time.
    const auto local = [](int y, int m, int d, int h, int n, int s) {
        return EncodeDate(y, m, d) + EncodeTime(h, n, s, 0);
    };
    EXPECT_EQ(ParseInterchangeTime("2024-03-01 12:34:56"), local(2024, 3, 1, 12, 34, 56));
    EXPECT_EQ(ParseInterchangeTime("2024-03-01T12:34"), local(2024, 3, 1, 12, 34, 0));
    EXPECT_EQ(ParseInterchangeTime("2024-03-01"), EncodeDate(2024, 3, 1));
    // The same moment in three zones, and as seconds and milliseconds since 1970.
    const auto utc = ParseInterchangeTime("2024-03-01T10:00:00Z");
    ASSERT_TRUE(utc);
    // 12:00 at +02:00 and 05:00 at -0500 are both 10:00 UTC. The quarter second must be dropped,
    // or the values would differ.
    EXPECT_EQ(ParseInterchangeTime("2024-03-01T12:00:00.250+02:00"), utc);
    EXPECT_EQ(ParseInterchangeTime("2024-03-01T05:00:00-0500"), utc);
    EXPECT_EQ(ParseInterchangeTime("1709287200"), utc);
    EXPECT_EQ(ParseInterchangeTime("1709287200000"), utc);
    // KeePass's newer form: seconds since year 1 as 8 little-endian bytes in base64.
    EXPECT_EQ(ParseKeePassTime("IJ5z3Q4AAAA="), utc);
    // Besides impossible dates and hours and an unknown zone letter, a short bare number is
    // refused rather than taken as seconds since 1970.
    for (const char* bad : {"", "yesterday", "2024-13-01", "2024-02-30T00:00:00", "2024-03-01T25:00:00",
                            "2024-03-01T10:00:00Q", "12345"})
        EXPECT_FALSE(ParseInterchangeTime(bad)) << bad;
}

TEST(InterchangeTime, WrittenTimesReadBackToTheSecond) {
    // Two seconds before midnight, the UTC text carries the next day's date in zones west of UTC,
    // so reading back must restore the date as well as the hour.
    const TDateTime date = EncodeDate(2021, 7, 15), time = EncodeTime(23, 59, 58, 0);
    const std::string text = FormatInterchangeTime(date, time);
    EXPECT_EQ(text.back(), 'Z');
    EXPECT_EQ(ParseInterchangeTime(text), date + time);
}

}  // namespace
}  // namespace tarnwick

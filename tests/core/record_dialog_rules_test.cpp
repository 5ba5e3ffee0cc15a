/*
 * Checks how a focused node and column become an edit command, how a stored moment is split into a
 * day and a time of day, and how a record's values travel to the dialog fields and back. In the
 * record tests RecordDialogFields derives the fields from a record and a given moment, the test
 * may alter them, and WriteBackRecord stores what differs and reports whether the base counts as
 * modified. A fixed moment stands in for the clock, so the fallback to today is predictable.
 * Comparing whole records also reveals side effects on values the edit did not concern.
 */
#include "core/edit/record_dialog_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace tarnwick {
namespace {

const TDateTime kToday = EncodeDate(2024, 5, 17);
// A TDateTime counts days and keeps the time of day as the fraction, so this sum is 17 May 2024,
// 13:45:30.
const TDateTime kNow = kToday + EncodeTime(13, 45, 30, 0);

// A record as the base loader builds it: the date from whole days, the time of day in whole seconds.
TPassNode LoadedRecord() {
    TPassNode r;
    r.Kind = nkPassword;
    r.Name = "Webmail";
    r.UserName = "alice";
    r.Password = "s3cret";
    // The empty and the indented line make any trimming or dropping of lines on the way to the
    // fields and back show up as a change.
    r.Description = TStringList{"work account", "", "  indented"};
    r.ChangeDate = EncodeDate(2003, 10, 18);
    r.ChangeTime = EncodeTime(14, 5, 9, 0);
    // The modification stamp, the ID and the history are filled so that a whole-record comparison
    // notices if the write-back touches them.
    r.ModifyDate = EncodeDate(2004, 1, 2);
    r.ModifyTime = EncodeTime(3, 4, 5, 0);
    r.ID = 7;
    r.History.push_back(THistoryPass{"old", "bob", {"why"}, 1, 2});
    return r;
}

TEST(RecordDialog, EditCommandByKindAndFocusedColumn) {
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    TNode* folder = tree.AddChild(root);
    folder->Record.Kind = nkFolder;
    TNode* record = tree.AddChild(folder);
    record->Record.Kind = nkPassword;
    struct Case {
        TNode* node;
        int column;
        TEditAction action;
        int page;
    };
    // For a password record the column picks the start page: 0 gives the caption page, 1 and 2 the
    // credentials page, while -1 and 3 lie outside and give no action. The root and a null node
    // give none even in column 0.
    for (const Case& c : {Case{record, 0, TEditAction::EditPassword, kStartPageCaption},
                          Case{record, 1, TEditAction::EditPassword, kStartPageCredentials},
                          Case{record, 2, TEditAction::EditPassword, kStartPageCredentials},
                          Case{record, -1, TEditAction::None, 0}, Case{record, 3, TEditAction::None, 0},
                          Case{folder, 2, TEditAction::EditFolder, 0}, Case{root, 0, TEditAction::None, 0},
                          Case{nullptr, 0, TEditAction::None, 0}}) {
        const TEditCommand command = EditCommandFor(c.node, c.column);
        EXPECT_EQ(command.Action, c.action) << c.column;
        // The page is compared for EditPassword alone; the 0 in the other cases is a filler.
        if (c.action == TEditAction::EditPassword) {
            EXPECT_EQ(command.StartPage, c.page);
        }
    }
    EXPECT_TRUE(IsPasswordRecord(record));
    EXPECT_FALSE(IsPasswordRecord(folder));
    EXPECT_FALSE(IsPasswordRecord(root));
    EXPECT_FALSE(IsPasswordRecord(nullptr));
}

TEST(RecordDialog, DateEditShowsTheDatePartOrToday) {
    struct Case {
        const char* name;
        TDateTime stored;
        TDateTime shown;
    };
    // A value without a usable date shows the day of kNow. 0.5 is a time on day zero, so its date
    // part is zero too, and NaN compares false with every number, which a range check must allow
    // for. Dates before 1899 are negative day numbers yet still valid, as 1850 shows.
    for (const Case& c : {Case{"whole day", EncodeDate(2003, 10, 18), EncodeDate(2003, 10, 18)},
                          Case{"full date-time", EncodeDate(2003, 10, 18) + 0.75, EncodeDate(2003, 10, 18)},
                          Case{"zero", 0, kToday}, Case{"zero date with a time", 0.5, kToday},
                          Case{"beyond year 9999", 3e6, kToday}, Case{"not a number", std::nan(""), kToday},
                          Case{"before year 100", EncodeDate(50, 1, 1), kToday},
                          Case{"before 1899", EncodeDate(1850, 3, 1), EncodeDate(1850, 3, 1)}}) {
        EXPECT_EQ(DateEditDay(c.stored, kNow), c.shown) << c.name;
    }
    EXPECT_EQ(TimeEditTime(EncodeTime(14, 5, 9, 0)), EncodeTime(14, 5, 9, 0));
    // The date part and the 600 milliseconds are cut off, not rounded: 14:05:09.600 gives
    // 14:05:09, where rounding would give 14:05:10.
    EXPECT_EQ(TimeEditTime(kToday + EncodeTime(14, 5, 9, 600)), EncodeTime(14, 5, 9, 0));
}

TEST(RecordDialog, OkWithoutChangesOnALoadedRecordChangesNothing) {
    TPassNode record = LoadedRecord();
    const TPassNode before = record;
    // The loaded date is a whole day and the time whole seconds, so both fields come out equal to
    // what is stored and no difference is found.
    EXPECT_FALSE(WriteBackRecord(record, RecordDialogFields(record, kNow)));
    EXPECT_EQ(record, before);
}

TEST(RecordDialog, ARecordAlreadyChangedMarksTheBaseModifiedAllTheSame) {
    TPassNode record = LoadedRecord();
    record.Changed = 1;
    const TPassNode before = record;
    // The result follows the record's Changed mark, not just this write-back: nothing differs
    // here, yet a mark of 1 set earlier still gives true.
    EXPECT_TRUE(WriteBackRecord(record, RecordDialogFields(record, kNow)));
    EXPECT_EQ(record, before);
}

TEST(RecordDialog, FirstOkOnANewRecordStoresTheDayAndTheTimeOfDay) {
    TPassNode record;
    record.Kind = nkPassword;
    record.Description.emplace();
    record.ChangeDate = kNow;  // a new record holds the full moment in both fields
    record.ChangeTime = kNow;
    // The dialog's moment is a day later than the record's, so a date wrongly taken from the clock
    // would show as 18 May instead of 17 May.
    EXPECT_TRUE(WriteBackRecord(record, RecordDialogFields(record, kNow + 1)));
    EXPECT_EQ(record.ChangeDate, kToday);
    // The comparison is exact. Subtracting the day from kNow could leave a fraction off in its
    // last bits, so the time has to be rebuilt from whole units.
    EXPECT_EQ(record.ChangeTime, EncodeTime(13, 45, 30, 0));
    EXPECT_EQ(record.Changed, 1);
    // From then on the dialog finds nothing to store.
    record.Changed = 0;
    EXPECT_FALSE(WriteBackRecord(record, RecordDialogFields(record, kNow + 1)));
}

TEST(RecordDialog, AZeroDateIsStoredAsToday) {
    TPassNode record = LoadedRecord();
    record.ChangeDate = 0;
    // Nobody edits the field here: the zero date is shown as today, which differs from the stored
    // 0, and that alone makes the write-back store it.
    EXPECT_TRUE(WriteBackRecord(record, RecordDialogFields(record, kNow)));
    EXPECT_EQ(record.ChangeDate, kToday);
}

TEST(RecordDialog, EachFieldIsComparedExactlyAndStoredAlone) {
    struct Case {
        const char* name;
        std::function<void(TRecordFields&)> edit;
        std::function<void(TPassNode&)> expect;
    };
    // Each case pairs an edit of the fields with the effect expected on the record. Comparison is
    // by exact bytes, so letter case and a trailing blank count, while a changed text is stored
    // with a space for each line break, stray CR or zero byte. The explicit length 4 keeps the
    // string from ending at its zero byte.
    const std::vector<Case> cases = {
        {"caption letter case", [](TRecordFields& f) { f.Name = "webmail"; },
         [](TPassNode& r) { r.Name = "webmail"; }},
        {"user name", [](TRecordFields& f) { f.UserName = "alice "; },
         [](TPassNode& r) { r.UserName = "alice "; }},
        {"empty password", [](TRecordFields& f) { f.Password.clear(); },
         [](TPassNode& r) { r.Password.clear(); }},
        {"date", [](TRecordFields& f) { f.ChangeDate += 1; }, [](TPassNode& r) { r.ChangeDate += 1; }},
        {"time", [](TRecordFields& f) { f.ChangeTime = EncodeTime(14, 5, 10, 0); },
         [](TPassNode& r) { r.ChangeTime = EncodeTime(14, 5, 10, 0); }},
        {"one character of one line", [](TRecordFields& f) { f.Description[2] = "  indenteD"; },
         [](TPassNode& r) { r.Description->at(2) = "  indenteD"; }},
        {"one line more", [](TRecordFields& f) { f.Description.push_back(""); },
         [](TPassNode& r) { r.Description->push_back(""); }},
        {"no lines", [](TRecordFields& f) { f.Description.clear(); },
         [](TPassNode& r) { r.Description->clear(); }},
        {"pasted line breaks", [](TRecordFields& f) { f.Name = "two\nlines"; },
         [](TPassNode& r) { r.Name = "two lines"; }},
        {"zero byte in a line", [](TRecordFields& f) { f.Description[0] = std::string("a\0b\r", 4); },
         [](TPassNode& r) { r.Description->at(0) = "a b "; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPassNode record = LoadedRecord();
        TPassNode expected = record;
        // The expected record starts as a copy of the loaded one, so it differs by this one effect
        // and the Changed mark.
        c.expect(expected);
        expected.Changed = 1;
        TRecordFields fields = RecordDialogFields(record, kNow);
        c.edit(fields);
        EXPECT_TRUE(WriteBackRecord(record, fields));
        EXPECT_EQ(record, expected);  // history, ID and the modification stamp included
    }
}

TEST(RecordDialog, AnUnchangedFieldKeepsItsBytes) {
    TPassNode record = LoadedRecord();
    // Cleaning applies to changed values only. Were this password cleaned as well, its zero byte
    // would become a space and a plain OK would alter the record.
    record.Password = std::string("odd\0bytes\xe9", 10);  // as read from an old file
    TRecordFields fields = RecordDialogFields(record, kNow);
    EXPECT_FALSE(WriteBackRecord(record, fields));
    EXPECT_EQ(record.Password, std::string("odd\0bytes\xe9", 10));
}

TEST(RecordDialog, ARecordWithoutADescriptionListGetsOneOnlyWhenLinesAreTyped) {
    TPassNode record = LoadedRecord();
    record.Description.reset();
    TRecordFields fields = RecordDialogFields(record, kNow);
    EXPECT_TRUE(fields.Description.empty());
    // A missing list and an empty one both show as no lines, so writing no lines back must leave
    // the list missing rather than create an empty one.
    EXPECT_FALSE(WriteBackRecord(record, fields));
    EXPECT_FALSE(record.Description.has_value());
    fields.Description = {"x"};
    EXPECT_TRUE(WriteBackRecord(record, fields));
    EXPECT_EQ(record.Description, TStringList{"x"});
}

}  // namespace
}  // namespace tarnwick

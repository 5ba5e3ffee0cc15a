/*
 * Checks changing the user name and password of a record. ChangePasswords compares the typed pair
 * with the stored one, and if either differs it appends the old pair with the reason to the
 * history, stores the new values and marks the record changed. The result tells a change from an
 * unchanged pair and from a node that is no password record; in the latter two cases the record
 * must stay as it was.
 */
#include "core/edit/password_change.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnwick {
namespace {

TPassNode Record() {
    TPassNode r;
    r.Kind = nkPassword;
    r.Name = "Webmail";
    r.UserName = "alice";
    r.Password = "s3cret";
    r.Description = TStringList{"line"};
    r.ChangeDate = EncodeDate(2003, 10, 18);
    r.ChangeTime = EncodeTime(14, 5, 9, 0);
    r.ModifyDate = 3;
    r.ModifyTime = 0.5;
    r.ID = 4;
    return r;
}

struct SteppingClock {
    double next = 1000.125;
    TDateTime operator()() {
        const double value = next;
        next += 1;
        return value;
    }
};

TEST(PasswordChange, BothValuesAsTheyWereStoreNothingEvenWithAReason) {
    TPassNode record = Record();
    const TPassNode before = record;
    // The typed reason does not count as a change by itself and is dropped.
    EXPECT_EQ(ChangePasswords(record, {"alice", "s3cret", {"typed anyway"}}), TChangeResult::NoChanges);
    EXPECT_EQ(record, before);
}

TEST(PasswordChange, TheOldPairGoesIntoTheHistoryWhateverChanged) {
    struct Case {
        const char* name;
        TPasswordChange change;
        const char* userName;
        const char* password;
    };
    // One differing value is enough, by exact comparison, and empty values are accepted. The
    // pasted CR LF becomes two spaces, one for each character.
    for (const Case& c : {Case{"password letter case", {"alice", "S3cret", {}}, "alice", "S3cret"},
                          Case{"user name only", {"bob", "s3cret", {}}, "bob", "s3cret"},
                          Case{"both emptied", {"", "", {}}, "", ""},
                          Case{"pasted line break", {"alice", "new\r\npw", {}}, "alice", "new  pw"}}) {
        SCOPED_TRACE(c.name);
        TPassNode record = Record();
        SteppingClock clock;
        ASSERT_EQ(ChangePasswords(record, c.change, std::ref(clock)), TChangeResult::Changed);
        TPassNode expected = Record();
        expected.UserName = c.userName;
        expected.Password = c.password;
        expected.Changed = 1;
        // Name, description and both stamps stay; the moment is read twice, once for each field.
        expected.History.push_back(THistoryPass{"s3cret", "alice", {}, 1000.125, 1001.125});
        EXPECT_EQ(record, expected);
    }
}

TEST(PasswordChange, ChangesAreKeptInTheOrderTheyWereMade) {
    TPassNode record = Record();
    // Passing this clock by std::ref lets its steps run on from call to call, so the three changes
    // take the readings 1000.125 to 1005.125 in pairs.
    SteppingClock clock;
    ASSERT_EQ(ChangePasswords(record, {"alice", "two", {"first", "", "reason"}}, std::ref(clock)),
              TChangeResult::Changed);
    ASSERT_EQ(ChangePasswords(record, {"alice", "three", {}}, std::ref(clock)), TChangeResult::Changed);
    // The reason is cleaned like other typed text: the zero byte in this three-byte line becomes a
    // space.
    ASSERT_EQ(ChangePasswords(record, {"carol", "three", {std::string("x\0y", 3)}}, std::ref(clock)),
              TChangeResult::Changed);
    ASSERT_EQ(record.History.size(), 3u);
    EXPECT_EQ(record.History[0],
              (THistoryPass{"s3cret", "alice", {"first", "", "reason"}, 1000.125, 1001.125}));
    // The second change stored "three", so its entry shows "two", the password it replaced.
    EXPECT_EQ(record.History[1], (THistoryPass{"two", "alice", {}, 1002.125, 1003.125}));
    EXPECT_EQ(record.History[2], (THistoryPass{"three", "alice", {"x y"}, 1004.125, 1005.125}));
    EXPECT_EQ(record.UserName, "carol");
    EXPECT_EQ(record.Password, "three");
}

TEST(PasswordChange, OnlyPasswordRecordsChange) {
    for (TNodeKind kind : {nkFolder, nkBase, nkNone}) {
        TPassNode node = Record();
        // Only the kind differs from a valid record, so the refusal can rest on nothing else.
        node.Kind = kind;
        const TPassNode before = node;
        EXPECT_EQ(ChangePasswords(node, {"x", "y", {}}), TChangeResult::NoRecord);
        EXPECT_EQ(node, before);
    }
}

}  // namespace
}  // namespace tarnwick

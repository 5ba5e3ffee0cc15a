/*
 * Checks reading KeePass XML into an import batch, refusing files that do not fit, and writing a
 * tree as such XML. Reading is tried on a fixture file for the content and on short inline texts
 * for the refusals, which have to arrive as EImportError. The last test writes a tree and reads it
 * back, so it depends on both directions working together.
 */
#include <gtest/gtest.h>

#include "core/interchange/interchange_time.h"
#include "core/interchange/keepass_xml.h"
#include "interchange_test_support.h"

namespace tarnwick {
namespace {

TEST(KeePassXml, ReadsGroupsEntriesAndHistoryWithoutTheRecycleBin) {
    TImportBatch batch = ReadKeePassXml(testing::InterchangeFixture("keepass.xml"));
    std::vector<std::string> items;
    // Flattens an item into one line so that the order of the batch is checked too: a folder comes
    // before what it holds, and its path includes its own name.
    for (const TImportedItem& item : batch.Items) {
        std::string line = item.IsFolder ? "folder " : "entry ";
        for (const std::string& p : item.Path) line += p + "/";
        if (!item.IsFolder) {
            line += "|" + item.Title + "|" + item.UserName + "|" + item.Password + "|";
            for (const std::string& d : item.Description) line += d + ";";
        }
        items.push_back(line);
    }
    // Entries of the top group have an empty path, as that group stands for the base itself. The
    // line /optionviewmode 3 is still bare here; the apostrophe is put on later, by AddImported.
    EXPECT_EQ(items,
              (std::vector<std::string>{
                  "entry |Top & first|erin|<pw>|https://top.example;note one;/optionviewmode 3;PIN: 1234;",
                  "folder Work/",
                  "folder Work/VPN/",
                  "entry Work/VPN/|Gateway|frank|gw|",
                  "folder Work/Empty/",
              }));
    const TImportedItem& top = batch.Items[0];
    EXPECT_EQ(top.Modified, ParseInterchangeTime("2024-01-02T03:04:05Z"));
    EXPECT_EQ(top.Created, ParseInterchangeTime("2022-05-06T07:08:09Z"));
    ASSERT_EQ(top.History.size(), 2u);
    EXPECT_EQ(top.History[0].UserName, "erin.old");
    EXPECT_EQ(top.History[0].Password, "old1");
    // Dereferenced because a history stamp is a plain date, while Modified and Created are
    // compared with the parser's result as it is.
    EXPECT_EQ(top.History[0].ChangeDate, *ParseInterchangeTime("2023-02-03T04:05:06Z"));
    EXPECT_EQ(top.History[1].Password, "old2");
    // What the import leaves out is reported in words instead of being lost silently.
    EXPECT_EQ(batch.Dropped,
              (std::vector<std::string>{"1 entry or group in the recycle bin", "1 attachment",
                                        "icons, colours, expiry times and auto-type settings"}));
}

TEST(KeePassXml, RefusesBrokenOrForeignFilesNamingWhereItFailed) {
    const std::pair<std::string, std::string> cases[] = {
        {"<KeePassFile><Root><Group><Name>a</Name>\n<Entry></Group></Root></KeePassFile>", "line 2: "},
        {"<?xml version=\"1.0\"?>\n<html><body/></html>", "line 2: <html> where a KeePass file starts"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE k [<!ENTITY a \"aaaa\">]>\n<KeePassFile/>",
         "a document type declaration is not allowed"},
        {"<KeePassFile><Meta/></KeePassFile>", "no <Root> in the file"},
        {"<KeePassFile><Root><Group><Entry>\n<String><Key>Password</Key><Value "
         "Protected=\"True\">AAEC</Value>"
         "</String></Entry></Group></Root></KeePassFile>",
         "line 2, <Value>: the value of \"Password\" is encrypted"},
        {"<KeePassFile><Root><Group/><Group/></Root></KeePassFile>", "a second top <Group>"},
        {"", "line 1: "},
    };
    for (const auto& [text, message] : cases) {
        try {
            ReadKeePassXml(text);
            // Without this, a text that is accepted by mistake would pass the test unnoticed.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const EImportError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

// Following 5000 levels by recursion would cost stack for each one; too deep a file must end in
// the same error type as a broken one.
TEST(KeePassXml, DeepNestingIsRefusedNotFollowed) {
    std::string text = "<KeePassFile><Root><Group>";
    for (int i = 0; i < 5000; ++i) text += "<Group><Name>g</Name>";
    EXPECT_THROW(ReadKeePassXml(text), EImportError);
}

TEST(KeePassXml, WritesTextXmlCannotHoldAsReplacementCharacters) {
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    TNode* record = tree.AddChild(root);
    record->Record.Kind = nkPassword;
    // XML 1.0 does not allow the control character 7, and a lone byte FF is not valid UTF-8, so
    // both come back as U+FFFD, the bytes EF BF BD. The blank after a hex escape ends it; a letter
    // from a to f there would be read as part of the number.
    record->Record.Name = "bell\x07 and \xFF latin";
    // These have an escaped form in XML, so they return unchanged and are not replaced.
    record->Record.Password = "<&\"'>";
    std::string out;
    EXPECT_EQ(WriteKeePassXml(tree, root, "B", out), 2u);
    TImportBatch batch = ReadKeePassXml(out);
    ASSERT_EQ(batch.Items.size(), 1u);
    EXPECT_EQ(batch.Items[0].Title, "bell\xEF\xBF\xBD and \xEF\xBF\xBD latin");
    EXPECT_EQ(batch.Items[0].Password, "<&\"'>");
}

}  // namespace
}  // namespace tarnwick

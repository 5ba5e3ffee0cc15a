/*
 * Checks base files at three levels. The BaseFileIn tests run once for each format of EveryFormat
 * and go through the helpers WriteBase and ReadBase. The BaseFile tests call the classic format's
 * functions and the line splitting directly. The OpenSslInterop tests swap files with the openssl
 * command, so that a mistake made alike in our encryption and decryption still shows.
 */
#include "core/format/base_text.h"
#include "core/format/classic/classic_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/base_files.h"
#include "common/files.h"
#include "core/crypto/blowfish.h"
#include "core/format/password_list.h"
#include "core/format/text_lines.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// The empty last line is part of the round trip: joined, the text ends in two CR LF pairs, and
// splitting must give the empty line back.
const TStringList kSampleText = {"/optionviewmode 2",
                                 "/Item 1 0",
                                 "Name Mail",
                                 "UserName bob",
                                 "Password pw",
                                 "ChangeDateTime 7 3 2004 9 5 0",
                                 "/End",
                                 ""};

// What every format does with a base file, written and read as the programs do.
class BaseFileIn : public ::testing::TestWithParam<const TBaseFormat*> {
protected:
    const TBaseFormat& Format() const { return *GetParam(); }
};

// gtest appends this to the test's name, so a format's Name() must be unique, not empty, and made
// of ASCII letters, digits or underscores.
std::string FormatName(const ::testing::TestParamInfo<const TBaseFormat*>& format) {
    return std::string(format.param->Name());
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, BaseFileIn, ::testing::ValuesIn(testing::EveryFormat()), FormatName);

TEST_P(BaseFileIn, SavedBaseOpensWithItsPasswordOnly) {
    TTempDir dir;
    testing::WriteBase(dir / "tarnb0.dat", kSampleText, "Secret", Format());
    TStringList lines;
    const TDecodedBase read = testing::ReadBase(dir / "tarnb0.dat", "Secret", lines);
    ASSERT_TRUE(read.Decoded) << read.Decoded.Reason;
    EXPECT_EQ(read.Format->Name(), Format().Name());
    EXPECT_EQ(lines, kSampleText);
    // Near misses in case and length, to show that the password is not folded or trimmed before
    // use. The same list is reused because ReadBase empties it on refusal.
    for (const char* wrong : {"secret", "SECRET", "Secret ", "x"}) {
        const TDecodedBase result = testing::ReadBase(dir / "tarnb0.dat", wrong, lines);
        EXPECT_EQ(result.Decoded.Error, TBaseError::WrongPassword) << wrong;
        EXPECT_FALSE(result.Decoded.Reason.empty());
    }
}

TEST(BaseFile, TheTextIsReadAsTheLinesAre) {
    TTempDir dir;
    FinalSavePasswords(dir / "b.dat", kSampleText, "pw");
    WriteBytes(dir / "e.dat", "");
    WriteBytes(dir / "junk.dat", std::string(64, 'j'));
    // The two readers must give the same verdict for all twelve pairs. The junk is 64 bytes, eight
    // whole cipher blocks, so its length alone does not rule it out.
    for (const char* file : {"b.dat", "e.dat", "junk.dat", "missing.dat"}) {
        for (const char* password : {"pw", "wrong", ""}) {
            TStringList lines;
            TWipedString text;
            const bool byLines = ReadBaseFile(dir / file, password, lines).Accepted;
            EXPECT_EQ(ReadBaseText(dir / file, password, text).Accepted, byLines) << file << " " << password;
            if (byLines) {
                EXPECT_EQ(SplitLines(text.Str()), lines);
            }
        }
    }
    // Splitting hides which line ends a text had, so the raw text is compared as well.
    TWipedString text;
    ASSERT_TRUE(ReadBaseText(dir / "b.dat", "pw", text).Accepted);
    EXPECT_EQ(text.Str(), JoinLines(kSampleText));
}

TEST(BaseFile, FileIsPaddedCiphertextAndDeterministic) {
    TTempDir dir;
    FinalSavePasswords(dir / "a.dat", kSampleText, "pw");
    FinalSavePasswords(dir / "b.dat", kSampleText, "pw");
    const std::string a = ReadBytes(dir / "a.dat");
    const std::size_t plain = JoinLines(kSampleText).size();
    // Padding adds 1 to 8 bytes, and a full block when the text already fills its last one. The
    // sample joins to 107 bytes, so the file has 112.
    EXPECT_EQ(a.size() % 8, 0u);
    EXPECT_GE(a.size(), plain + 1);
    EXPECT_LE(a.size(), plain + 8);
    EXPECT_EQ(a, ReadBytes(dir / "b.dat"));  // same IV, same key
}

TEST(BaseFile, EmptyFileOpensWithAnyUsablePassword) {
    TTempDir dir;
    WriteBytes(dir / "e.dat", "");
    // The stale line shows that opening an empty file clears the list and does not just leave it
    // alone.
    TStringList lines = {"stale"};
    EXPECT_TRUE(ReadBaseFile(dir / "e.dat", "anything", lines).Accepted);
    EXPECT_TRUE(lines.empty());
    // Blowfish keys end at 56 bytes. The password is checked even though there is nothing to
    // decrypt, so 57 bytes and the empty password are refused.
    EXPECT_TRUE(ReadBaseFile(dir / "e.dat", std::string(56, 'k'), lines).Accepted);
    EXPECT_FALSE(ReadBaseFile(dir / "e.dat", std::string(57, 'k'), lines).Accepted);
    EXPECT_FALSE(ReadBaseFile(dir / "e.dat", "", lines).Accepted);
}

TEST_P(BaseFileIn, BadFilesAreRefusedWithAReason) {
    TTempDir dir;
    testing::WriteBase(dir / "good.dat", kSampleText, "pw", Format());
    const std::string good = ReadBytes(dir / "good.dat");
    std::string random(4096, '\0');
    // Computed from the index, so the file is the same on every run.
    for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
    // In the classic format the first case keeps one whole block and the second leaves a remainder
    // of 5 bytes, so one gets past a check of the length and the other does not.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated to whole blocks", good.substr(0, 8)},
        {"not a multiple of 8", good.substr(0, good.size() - 3)},
        {"one byte", "x"},
        {"random bytes", random},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "bad.dat", c.bytes);
        TStringList lines;
        const TDecodedBase result = testing::ReadBase(dir / "bad.dat", "pw", lines);
        // A damaged file is reported as a wrong password; FileError is kept for a path that cannot
        // be read as a file, as below.
        EXPECT_EQ(result.Decoded.Error, TBaseError::WrongPassword) << c.name;
        EXPECT_FALSE(result.Decoded.Reason.empty()) << c.name;
    }
    TLockedText text;
    EXPECT_EQ(TOpenBase::ReadText(dir / "missing.dat", "pw", text).Decoded.Error, TBaseError::FileError);
    EXPECT_EQ(TOpenBase::ReadText(dir.Path(), "pw", text).Decoded.Error, TBaseError::FileError);  // a folder
}

TEST_P(BaseFileIn, ReadOnlyBaseIsRefused) {
    if (testing::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only file";
    TTempDir dir;
    testing::WriteBase(dir / "ro.dat", kSampleText, "pw", Format());
    // Taken away only after the base is written. TTempDir can still remove the file, since that
    // needs write permission on the folder and not on the file.
    std::filesystem::permissions(dir / "ro.dat", std::filesystem::perms::owner_read);
    EXPECT_FALSE(testing::Opens(dir / "ro.dat", "pw"));
}

TEST_P(BaseFileIn, RefusedKeyOrFailedWriteLeavesTheOldFile) {
    TTempDir dir;
    testing::WriteBase(dir / "b.dat", kSampleText, "pw", Format());
    const std::string before = ReadBytes(dir / "b.dat");
    // Formats are told apart by address, which works because EveryFormat passes on the object
    // ClassicFormat() returns.
    EXPECT_EQ(Format().MaxPasswordBytes(), &Format() == &ClassicFormat() ? 56u : 1023u);
    EXPECT_EQ(Format().RefusePassword(std::string(Format().MaxPasswordBytes(), 'x')), "");
    const std::string tooLong(Format().MaxPasswordBytes() + 1, 'x');
    // The two ends of the allowed range: no password at all, and one byte more than the format
    // takes.
    for (const std::string& refused : {std::string(), tooLong}) {
        EXPECT_FALSE(Format().RefusePassword(refused).empty()) << refused.size();
        EXPECT_THROW(testing::WriteBase(dir / "b.dat", {"/optionviewmode 1"}, refused, Format()), EKeyError);
    }
    for (const char* step : {"open", "write", "sync", "rename"}) {
        // The hook is asked at each step of a write; an error number makes that step fail and 0
        // lets it go on. Each round therefore breaks the write at a different point, the last one
        // at the rename.
        SetWriteFaultHook([step](std::string_view s) { return s == step ? 5 /* EIO */ : 0; });
        EXPECT_THROW(testing::WriteBase(dir / "b.dat", {"/optionviewmode 1"}, "pw", Format()), EFileError)
            << step;
        // The hook stays set until it is replaced, and would make later writes fail too. The check
        // above is an EXPECT, not an ASSERT, so this line is reached even when it fails.
        SetWriteFaultHook(nullptr);
        EXPECT_EQ(ReadBytes(dir / "b.dat"), before) << step;
    }
    // A plain file in the place of the parent folder, so nothing can be created below it. It is
    // also the second of the two entries counted at the end, next to b.dat.
    WriteBytes(dir / "notafolder", "");
    EXPECT_THROW(testing::WriteBase(dir / "notafolder" / "b.dat", kSampleText, "pw", Format()), EFileError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);  // no temporaries left
}

TEST(BaseFile, PlausibilityTest) {
    // One good line is enough, whatever stands around it. Its tag must match as a whole word, in
    // either case and after leading white space, and carry the right count of numbers: one for
    // /optionviewmode, two for /Item, two or three for /Folder.
    const struct {
        TStringList lines;
        bool correct;
    } cases[] = {
        {{}, false},
        {{"/optionviewmode 1"}, true},
        {{"/optionviewmode"}, false},
        {{"/optionviewmode 1 2"}, false},
        {{"/item 5 0"}, true},
        {{"/item 5"}, false},
        {{"/ITEM 5 0 1"}, false},
        {{"/Folder 3 0 1"}, true},
        {{"/Folder 3 0"}, true},
        {{"/Folder 3"}, false},
        {{"garbage", "\t/Item 1 2"}, true},
        {{"/itemx 1 2"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PassListCorrect(c.lines), c.correct) << ::testing::PrintToString(c.lines);
        // The same rule applied to the joined text; both forms must agree on every case.
        EXPECT_EQ(TextLooksLikePassList(JoinLines(c.lines)), c.correct) << ::testing::PrintToString(c.lines);
    }
    // Far into a long text, and only before its first zero byte.
    const std::string junk = JoinLines(TStringList(20000, "some words of no list"));
    EXPECT_TRUE(TextLooksLikePassList(junk + "/Item 1 0\r\n"));
    EXPECT_TRUE(TextLooksLikePassList(junk + "/Item 1 0\r\n" + std::string(1, '\0')));
    EXPECT_FALSE(TextLooksLikePassList(junk + std::string(1, '\0') + "/Item 1 0\r\n"));
    EXPECT_FALSE(TextLooksLikePassList(junk));
}

TEST(BaseFile, LinesSplitAtEveryBreakAndStopAtZero) {
    EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (TStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n"), TStringList{"a"});
    EXPECT_EQ(SplitLines("a\n\r\nb"), (TStringList{"a", "", "b"}));
    EXPECT_EQ(SplitLines("\r\n\r\n"), (TStringList{"", ""}));
    // The zero byte ends the text in the middle of a line; what came before it, "b", still counts
    // as a line.
    EXPECT_EQ(SplitLines(std::string("a\r\nb\0c\r\nd", 9)), (TStringList{"a", "b"}));
    EXPECT_EQ(SplitLines(""), TStringList{});
    EXPECT_EQ(SplitLines("a\rb\r"), (TStringList{"a", "b"}));
    EXPECT_EQ(SplitLines("\r\r\n\n"), (TStringList{"", "", ""}));
    // CR LF is one break, but LF CR is two. Here the breaks are LF, CR, CR, CR LF, which leaves an
    // empty line after "a" and another after "b".
    EXPECT_EQ(SplitLines("a\n\rb\r\r\nc"), (TStringList{"a", "", "b", "", "c"}));
    EXPECT_EQ(JoinLines({"a", ""}), "a\r\n\r\n");
    for (const std::string text :
         {"a\r\nb\rc\nd", "a\n\r\nb", "\r\r\n\n", "a\rb\r", "", "x", "a\r\n\r\n", "a\r\nb", "\r\n\n\r"}) {
        // CrLfLines must equal splitting and joining, and EndsEveryLineWithCrLf must be true
        // exactly when that changes nothing. "a\r\nb" fails it, because its last line would gain a
        // CR LF.
        EXPECT_EQ(CrLfLines(text), JoinLines(SplitLines(text))) << ::testing::PrintToString(text);
        EXPECT_EQ(EndsEveryLineWithCrLf(text), CrLfLines(text) == text) << ::testing::PrintToString(text);
    }
    EXPECT_EQ(CrLfLines(std::string("a\r\nb\0c\r\nd", 9)), "a\r\nb\r\n");
    // The line end is right, but the text would be cut at the zero byte, from 4 bytes to 3, so it
    // does not count as unchanged.
    EXPECT_FALSE(EndsEveryLineWithCrLf(std::string("a\r\n\0", 4)));
}

// Splitting looks at each byte a bounded number of times whatever ends the lines: a lone CR must not
// send a search for LF through the rest of the text on every line.
TEST(BaseFile, SplittingStaysLinearForEveryLineEnd) {
    const TStringList lines(3000, "Name some record");
    for (const char* const ends : {"\r", "\n", "\r\n", "mixed"}) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            static const char* const kMixed[] = {"\r", "\n", "\r\n"};
            text += lines[i];
            text += std::string(ends) == "mixed" ? kMixed[i % 3] : ends;
        }
        std::size_t examined = 0;
        std::size_t count = 0;
        // Only lines that come out whole are counted, so a wrong split shows as a low count. The
        // last argument receives the number of bytes looked at.
        ForEachLine(
            text, [&](std::string_view line) { count += line == lines[0]; }, &examined);
        EXPECT_EQ(count, lines.size()) << ::testing::PrintToString(ends);
        // With a lone CR the text has 3000 times 17, or 51,000 bytes, and the bound is 102,000.
        // Searching to the end of the text on each line would take some 76 million.
        EXPECT_LE(examined, 2 * text.size()) << ::testing::PrintToString(ends);
    }
}

// A second, independent Blowfish-CBC implementation must read our files and write files we read.
class OpenSslInterop : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing openssl fails the test instead of skipping it, and a fatal failure here keeps
        // the test body from running.
        if (std::system("openssl version >/dev/null 2>&1") != 0)
            FAIL() << "openssl is needed (the test command installs it)";
    }
    static std::string Hex(std::string_view bytes) {
        static const char* digits = "0123456789ABCDEF";
        std::string hex;
        // Unsigned, because a byte above 127 in a signed char would give a negative index.
        for (unsigned char c : bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }
    static std::string IvHex() {
        TBlowfish cipher;
        // Read back from the cipher, so openssl gets the very vector our files use and no copy of
        // it has to be kept here.
        cipher.SetIV(CipherIV);
        return Hex(std::string_view(reinterpret_cast<const char*>(cipher.IV()), 8));
    }
    static int OpenSsl(const std::string& direction, const std::string& key, const std::filesystem::path& in,
                       const std::filesystem::path& out) {
        // OpenSSL 3 keeps Blowfish in its legacy provider. Naming one provider stops the default
        // one from loading by itself, so both are named.
        const std::string command =
            "openssl enc " + direction + " -bf-cbc -provider legacy -provider default -K " + Hex(key) +
            " -iv " + IvHex() + " -in '" + in.string() + "' -out '" + out.string() + "' 2>/dev/null";
        return std::system(command.c_str());
    }
    TTempDir dir_;
    const std::string key_ = "Sixteen byte key";  // openssl's -K is always 16 bytes for bf-cbc
};

TEST_F(OpenSslInterop, OurFileDecryptsToTheBaseText) {
    ASSERT_EQ(key_.size(), 16u);
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    TNode* r = tree.AddChild(root);
    r->Record.Kind = nkPassword;
    r->Record.ID = 1;
    r->Record.Name = "Bank";
    r->Record.Description = TStringList{"line one"};
    const TStringList text = SavePasswords(tree, 3);
    FinalSavePasswords(dir_ / "tarnb0.dat", text, key_);
    ASSERT_EQ(OpenSsl("-d", key_, dir_ / "tarnb0.dat", dir_ / "plain.txt"), 0);
    EXPECT_EQ(ReadBytes(dir_ / "plain.txt"), JoinLines(text));
}

TEST_F(OpenSslInterop, TheirFileOpensWithTheCore) {
    // Lengths on both sides of the 8-byte block and of 4096, and the empty text.
    for (std::size_t length : {0u, 1u, 7u, 8u, 4095u, 4096u, 4097u, 12288u}) {
        std::string plain = "/optionviewmode 1\r\n";
        while (plain.size() < length) plain += "x";
        // Cuts the texts shorter than the first line: length 7 leaves "/option". DecryptText must
        // return such a piece too, though it would not pass as a base text.
        plain.resize(std::max<std::size_t>(length, 0));
        WriteBytes(dir_ / "plain.txt", plain);
        ASSERT_EQ(OpenSsl("-e", key_, dir_ / "plain.txt", dir_ / "theirs.dat"), 0);
        const std::string theirs = ReadBytes(dir_ / "theirs.dat");
        // PKCS padding fills up to the next multiple of 8 and adds a whole block when there is
        // nothing to fill: 7 gives 8, 8 gives 16, 4097 gives 4104.
        EXPECT_EQ(theirs.size(), length + 8 - length % 8);
        EXPECT_EQ(DecryptText(theirs, key_), plain) << length;
        // An empty text is the one difference: the stream layer writes nothing, not a padding block.
        if (length > 0) {
            EXPECT_EQ(EncryptText(plain, key_), theirs) << length;
        }
    }
    // Unlike the pieces above, this is a full base text, so it can go through ReadBaseFile and its
    // plausibility check and then into a tree, where the record must appear under its id 4.
    WriteBytes(dir_ / "plain.txt", "/optionviewmode 2\r\n/Item 4 0\r\nName From openssl\r\n/End\r\n");
    ASSERT_EQ(OpenSsl("-e", key_, dir_ / "plain.txt", dir_ / "tarnb1.dat"), 0);
    TStringList lines;
    ASSERT_TRUE(ReadBaseFile(dir_ / "tarnb1.dat", key_, lines).Accepted);
    TNodeTree tree;
    LoadPasswords(lines, "b", tree, nullptr);
    ASSERT_NE(tree.FindNode(4), nullptr);
    EXPECT_EQ(tree.FindNode(4)->Record.Name, "From openssl");
}

}  // namespace
}  // namespace tarnwick

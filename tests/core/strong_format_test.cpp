/*
 * Pins the strong base format from the outside: its key derivation, the byte layout of its header,
 * the refusal of altered or out-of-range files, its password limits and the choice between strong
 * and classic readers. Strong files are written by a format object with a low test cost and read
 * back through the ordinary lookup, which works because cost and salt travel in the header. The
 * later tests drive TOpenBase over files on disk: open, save, change the password, convert to the
 * other format and back, and close in the middle of a derivation.
 */
#include "core/format/strong_format.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "common/files.h"
#include "core/crypto/blowfish.h"
#include "core/format/base_text.h"
#include "core/format/classic/classic_file.h"
#include "core/format/password_list.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteBytes;

// Cheap enough for thousands of derivations; every strong reader reads any cost in range.
const TStrongCost kTestCost{1, 8};
// One option line and one record in plain text. Tests look for s3cret after decoding and check
// that it does not show in the encrypted bytes.
const std::string kText =
    "/optionviewmode 3\r\n/Item 1 0\r\nName Mail\r\nUserName bob\r\nPassword s3cret\r\n/End\r\n";

// Built on first use and kept to the end of the run, since the test parameters hold its address.
// It is a different object from StrongFormat(), so a file written here is reported as
// StrongFormat() once read.
const TBaseFormat& CheapStrong() {
    static const std::unique_ptr<TBaseFormat> format = MakeStrongFormat(kTestCost);
    return *format;
}

// Makes a new state per call and with it a new salt. A test that needs two files under one salt
// has to keep a state and call EncodeText itself.
std::string StrongFile(std::string_view text, std::string_view password) {
    return CheapStrong().EncodeText(text, *CheapStrong().NewState(password));
}

TEST(StrongFormat, Argon2idGivesThePublishedAnswers) {
    // The reference implementation's known answers (password, salt "somesalt" or "diffsalt", one lane).
    struct TVector {
        const char* Password;
        // Carries memory, passes, lanes and salt along with the hash, so verification needs
        // nothing else but the password.
        const char* Encoded;
    };
    // Each later row alters one input of the first: memory 65536 to 256 KiB, passes 2 to 1, then
    // the password, then the salt. An input that was ignored would show up as a mismatch.
    const TVector vectors[] = {
        {"password",
         "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc"},
        {"password", "$argon2id$v=19$m=256,t=2,p=1$c29tZXNhbHQ$nf65EOgLrQMR/uIPnA4rEsF5h7TKyQwu9U1bMCHGi/4"},
        {"password",
         "$argon2id$v=19$m=65536,t=1,p=1$c29tZXNhbHQ$9qWtwbpyPd3vm1rB1GThgPzZ3/ydHL92zKL+15XZypg"},
        {"differentpassword",
         "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$C4TWUs9rDEvq7w3+J4umqA32aWKB1+DSiRuBfYxFj94"},
        {"password",
         "$argon2id$v=19$m=65536,t=2,p=1$ZGlmZnNhbHQ$vfMrBczELrFdWP0ZsfhWsRPaHppYdP3MVEMIVlqoFBw"},
    };
    // Returns 1 if the library was initialised before and -1 on failure, so 0 is not the sole good
    // answer.
    ASSERT_GE(sodium_init(), 0);
    for (const TVector& v : vectors) {
        const std::string password = v.Password;
        EXPECT_EQ(crypto_pwhash_str_verify(v.Encoded, password.data(), password.size()), 0) << v.Encoded;
        const std::string wrong = password + "x";
        // The call returns 0 for a match. Trying a wrong password as well catches a verifier that
        // accepts anything.
        EXPECT_NE(crypto_pwhash_str_verify(v.Encoded, wrong.data(), wrong.size()), 0) << v.Encoded;
    }
    // Our derivation is that Argon2id: same password, salt and cost, same key.
    unsigned char salt[kStrongSaltBytes] = {1, 2, 3}, ours[32], theirs[32];
    // The cost is passes, then memory in KiB, while crypto_pwhash takes bytes: {2, 64} has to
    // equal its limits of 2 and 64 * 1024. Salt bytes not listed are zero for both calls.
    ASSERT_TRUE(DeriveStrongKey("pw", salt, sizeof salt, {2, 64}, ours, sizeof ours));
    ASSERT_EQ(crypto_pwhash(theirs, sizeof theirs, "pw", 2, salt, 2, 64 * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(std::string(ours, ours + 32), std::string(theirs, theirs + 32));
}

TEST(StrongFormat, TextRoundTripsWithANewNonceEverySaveAndANewSaltEveryPassword) {
    const auto state = CheapStrong().NewState("pässword");
    const std::string first = CheapStrong().EncodeText(kText, *state);
    const std::string second = CheapStrong().EncodeText(kText, *state);
    EXPECT_TRUE(CheapStrong().Probe(first));
    // Cipher text is as long as the plain text, without padding, so the file size follows from the
    // text size alone.
    EXPECT_EQ(first.size(), kStrongHeaderBytes + kText.size() + kStrongTagBytes);
    EXPECT_EQ(first.find("s3cret"), std::string::npos);
    EXPECT_EQ(first.substr(0, kStrongHeaderBytes - kStrongNonceBytes),
              second.substr(0, kStrongHeaderBytes - kStrongNonceBytes));  // same salt and cost
    // Both saves run under one derived key, and an authenticated cipher needs a new nonce for each
    // message under the same key.
    EXPECT_NE(first.substr(kStrongHeaderBytes - kStrongNonceBytes, kStrongNonceBytes),
              second.substr(kStrongHeaderBytes - kStrongNonceBytes, kStrongNonceBytes));
    const std::string other = StrongFile(kText, "pässword");
    // The salt starts at 17: bytes 0 to 8 identify the format and its version, 9 to 12 hold the
    // passes and 13 to 16 the memory.
    EXPECT_NE(first.substr(17, kStrongSaltBytes), other.substr(17, kStrongSaltBytes));

    for (const std::string& file : {first, second, other}) {
        TLockedText text;
        const TDecodedBase read = DecodeBaseText(file, "pässword", text);
        ASSERT_TRUE(read.Decoded) << read.Decoded.Reason;
        EXPECT_EQ(read.Format, &StrongFormat());
        EXPECT_EQ(text.View(), kText);
        // The state kept from reading can check a password later without the file at hand.
        EXPECT_TRUE(StrongFormat().VerifyPassword(*read.State, "pässword"));
        EXPECT_FALSE(StrongFormat().VerifyPassword(*read.State, "password"));
    }
    TLockedText text;
    EXPECT_EQ(DecodeBaseText(first, "password", text).Decoded.Error, TBaseError::WrongPassword);
    EXPECT_TRUE(text.empty());
}

// Flips the lowest and the highest bit of each byte, cuts the file at each length from 1 up, and
// appends one byte. A flip inside the magic makes the file no longer look strong, so there it is
// the classic reader that must refuse it.
TEST(StrongFormat, EveryChangedAddedOrRemovedByteIsRefusedWithNothingBuilt) {
    const std::string file = StrongFile(kText, "pw");
    std::vector<std::string> damaged;
    for (std::size_t i = 0; i < file.size(); ++i) {
        std::string changed = file;
        // XOR is used because it surely changes the byte, whereas a fixed value might equal the
        // one already there.
        changed[i] = static_cast<char>(changed[i] ^ 0x01);
        damaged.push_back(changed);
        changed = file;
        changed[i] = static_cast<char>(changed[i] ^ 0x80);
        damaged.push_back(changed);
        // Cut to nothing it is an empty file, which is a classic base with no records yet.
        if (i > 0) damaged.push_back(file.substr(0, i));
    }
    damaged.push_back(file + '\0');
    // The index names the damage in a failure. Position 0 gives two entries and later ones three,
    // so from 2 on the position is (at - 2) / 3 + 1 and the remainder tells the kind. For example,
    // 10 gives position 3, remainder 2: the file cut to 3 bytes.
    for (std::size_t at = 0; at < damaged.size(); ++at) {
        TNodeTree tree;
        bool built = false;
        const TDecoded decoded = DecodeBase(damaged[at], "pw", "Home", tree, [&] { built = true; }).Decoded;
        EXPECT_FALSE(decoded) << at;
        EXPECT_FALSE(built) << at;
        // Even a base without records has a root, so 0 means the tree was not started.
        EXPECT_EQ(tree.TotalCount(), 0) << at;
    }
}

TEST(StrongFormat, HostileHeadersAreRefusedBeforeAnyDerivation) {
    const std::string file = StrongFile(kText, "pw");
    // Copies the valid file and overwrites four bytes, low byte first: 1000000 is 0x000F4240 and
    // is stored as 40 42 0F 00. Offset 9 is the passes, 13 the memory in KiB.
    auto withU32 = [&](std::size_t at, std::uint32_t value) {
        std::string changed = file;
        for (int i = 0; i < 4; ++i)
            changed[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        return changed;
    };
    struct TCase {
        const char* Name;
        std::string Bytes;
        TBaseError Error;
    };
    std::string newer = file;
    // Byte 8 is the version. It has its own error, so a user with the right password is not told
    // that it is wrong.
    newer[8] = 2;
    // Cost fields are pushed past both ends of their range. The first case is the smallest memory
    // over the limit, and 1 KiB lies below the 8 that kTestCost uses successfully.
    const TCase cases[] = {
        {"memory over 1 GiB", withU32(13, kStrongMaxMemoryKiB + 1), TBaseError::WrongPassword},
        {"all the memory there is", withU32(13, 0xFFFFFFFF), TBaseError::WrongPassword},
        {"too little memory", withU32(13, 1), TBaseError::WrongPassword},
        {"no pass", withU32(9, 0), TBaseError::WrongPassword},
        {"absurd passes", withU32(9, 1000000), TBaseError::WrongPassword},
        {"newer version", newer, TBaseError::UnsupportedVersion},
        {"header cut", file.substr(0, kStrongHeaderBytes - 1), TBaseError::WrongPassword},
    };
    for (const TCase& c : cases) {
        // Starts as None so that a refusal which forgets to set the error fails the comparison
        // below.
        TBaseError error = TBaseError::None;
        std::string reason;
        EXPECT_FALSE(ReadStrongHeader(c.Bytes, error, reason)) << c.Name;
        EXPECT_EQ(error, c.Error) << c.Name;
        // The format refuses in its header check, so no key is derived at all.
        const TKeyResult key = StrongFormat().ReadState(c.Bytes, "pw");
        EXPECT_EQ(key.Error, c.Error) << c.Name;
        EXPECT_EQ(key.State, nullptr) << c.Name;
        // Opened, the first format's reason is what is told, after the classic try fails too.
        TNodeTree tree;
        const TDecoded opened = DecodeBase(c.Bytes, "pw", "Home", tree).Decoded;
        EXPECT_EQ(opened.Error, c.Error) << c.Name;
        EXPECT_EQ(opened.Reason, reason) << c.Name;
    }
}

TEST(StrongFormat, PasswordsOfOneTo1023BytesAreTaken) {
    // RefusePassword returns the reason for refusing, so an empty string means the password is
    // accepted.
    EXPECT_NE(StrongFormat().RefusePassword(""), "");
    EXPECT_EQ(StrongFormat().RefusePassword(std::string(57, 'a')), "");
    EXPECT_EQ(StrongFormat().RefusePassword(std::string(1023, 'a')), "");
    EXPECT_NE(StrongFormat().RefusePassword(std::string(1024, 'a')), "");
    // NewState enforces the same limit by throwing, for a caller that did not ask RefusePassword
    // first.
    EXPECT_THROW(CheapStrong().NewState(std::string(1024, 'a')), EKeyError);
    const std::string longPassword(1023, 'z');
    TLockedText text;
    EXPECT_TRUE(DecodeBaseText(StrongFile(kText, longPassword), longPassword, text).Decoded);
    // 57 bytes is one more than the largest Blowfish key of 56, so the classic format refuses a
    // password the strong one takes.
    EXPECT_NE(ClassicFormat().RefusePassword(std::string(57, 'a')), "");
}

TEST(StrongFormat, HeaderTellsTheFormatAndClassicIsAlwaysTriedLast) {
    const std::string strong = StrongFile(kText, "pw");
    // The list is in the order of trying. A strong header puts the strong format first but does
    // not rule out classic, whose cipher text can begin with any bytes.
    EXPECT_EQ(FormatsFor(strong), (std::vector<const TBaseFormat*>{&StrongFormat(), &ClassicFormat()}));
    EXPECT_EQ(&FormatFor(strong), &StrongFormat());
    const std::string classic = ClassicFormat().EncodeText(kText, *ClassicFormat().NewState("pw"));
    EXPECT_EQ(FormatsFor(classic), std::vector<const TBaseFormat*>{&ClassicFormat()});
    EXPECT_EQ(FormatsFor(""), std::vector<const TBaseFormat*>{&ClassicFormat()});
    EXPECT_EQ(FormatNamed("strong"), &StrongFormat());
    EXPECT_EQ(FormatNamed("classic"), &ClassicFormat());
    // An unknown name gives null and not some default format, so a caller has to check the result.
    EXPECT_EQ(FormatNamed("blowfish"), nullptr);
}

// Takes the first password record in tree order, passing over the root and folders. The fallback
// text differs from the passwords compared, so a missing record fails visibly.
std::string RecordPassword(const TNodeTree& tree) {
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (n->Record.Kind == nkPassword) return n->Record.Password;
    return "(no record)";
}

TEST(StrongFormat, AClassicFileThatStartsWithTheMagicStillOpensAsClassic) {
    // The classic text whose cipher text starts with the strong magic: its first block is chosen so that
    // CBC encrypts it to the magic (found with the classic cipher itself); the lines after it make it a
    // base.
    const std::string rest = "\r\n/Item 1 0\r\nName Mail\r\nPassword s3cret\r\n/End\r\n";
    // The block depends on the password, so several are tried. About 9 in 100 random blocks of
    // eight bytes contain CR, LF or NUL, which makes six misses in a row very unlikely.
    for (std::string password : {"pw", "pw1", "pw2", "pw3", "pw4", "pw5"}) {
        // The first CBC block depends on the password and the start value, not on what follows.
        // Decrypting the magic therefore gives the eight bytes that encrypt back to it, even with
        // other text behind them.
        const std::string first =
            // A first chunk of 4096 bytes comes out whole: only the last one loses its padding.
            DecryptText(std::string(kStrongMagic) + std::string(4096, 'x'), password).substr(0, 8);
        // The length 3 is given because a C string would end at the NUL and leave it out of the
        // set.
        if (first.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            continue;  // would end the line
        const std::string file =
            ClassicFormat().EncodeText(first + rest, *ClassicFormat().NewState(password));
        // Guards the premise: without the magic in front, classic would be the sole candidate and
        // the test would prove nothing.
        ASSERT_EQ(file.substr(0, kStrongMagic.size()), kStrongMagic);
        TNodeTree tree;
        const TDecodedBase opened = DecodeBase(file, password, "Home", tree);
        ASSERT_TRUE(opened.Decoded) << opened.Decoded.Reason;
        EXPECT_EQ(opened.Format, &ClassicFormat());
        return;
    }
    FAIL() << "no password gave a first block without a line break";
}

// Open, save and convert, the same for every format.
class EveryFormat : public ::testing::TestWithParam<const TBaseFormat*> {};

TEST_P(EveryFormat, OpenSaveChangePasswordAndConvert) {
    const TBaseFormat& format = *GetParam();
    // Pairs each format with the other kind, so conversion runs in both directions.
    const TBaseFormat& other = &format == &ClassicFormat() ? CheapStrong() : ClassicFormat();
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    WriteBytes(file, format.EncodeText(kText, *format.NewState("old")));
    {
        // This tree and base are gone before the file is opened again, so the second half sees
        // what Save wrote and no leftover state.
        TNodeTree tree;
        TOpenBase base(tree);
        ASSERT_TRUE(base.Open(file, "Home", TWipedString(std::string("old"))));
        // Compares names, not addresses: a file written by CheapStrong() opens as StrongFormat().
        EXPECT_EQ(base.Format().Name(), format.Name());
        EXPECT_TRUE(base.VerifyPassword("old"));
        EXPECT_FALSE(base.VerifyPassword("ol"));
        EXPECT_EQ(RecordPassword(tree), "s3cret");
        ASSERT_TRUE(base.Save());
        EXPECT_EQ(FormatFor(ReadBytes(file)).Name(), format.Name());  // a base keeps its format
        // Counts as an unsaved modification. The Save below writes the file under the new password
        // and in the other format.
        EXPECT_TRUE(base.ChangePassword(TWipedString(std::string("new")), &other));
        EXPECT_TRUE(base.Modified());
        EXPECT_TRUE(base.VerifyPassword("new"));
        ASSERT_TRUE(base.Save());
    }
    TNodeTree tree;
    TOpenBase base(tree);
    // The same object is opened again right after, so a failed Open must leave it usable.
    EXPECT_EQ(base.Open(file, "Home", TWipedString(std::string("old"))).Error, TBaseError::WrongPassword);
    ASSERT_TRUE(base.Open(file, "Home", TWipedString(std::string("new"))));
    EXPECT_EQ(base.Format().Name(), other.Name());
    EXPECT_EQ(RecordPassword(tree), "s3cret");
    // And back, under the same password.
    base.ConvertTo(format);
    EXPECT_TRUE(base.Modified());
    ASSERT_TRUE(base.Save());
    base.Close();
    ASSERT_TRUE(base.Open(file, "Home", TWipedString(std::string("new"))));
    EXPECT_EQ(base.Format().Name(), format.Name());
    EXPECT_EQ(RecordPassword(tree), "s3cret");
}

TEST_P(EveryFormat, AnEmptyBaseOpensWithNoRecordsOnlyUnderItsPassword) {
    const TBaseFormat& format = *GetParam();
    TTempDir dir;
    WriteBytes(dir / "b.dat", format.EmptyBase(*format.NewState("pw")));
    TNodeTree tree;
    TOpenBase base(tree);
    ASSERT_TRUE(base.Open(dir / "b.dat", "Home", TWipedString(std::string("pw"))));
    EXPECT_EQ(tree.TotalCount(), 1);  // the root alone
    // An empty classic file has no bytes that could contradict a password, so the wrong one is
    // tried just where a key is derived.
    if (format.DerivesKey()) {
        base.Close();
        EXPECT_FALSE(base.Open(dir / "b.dat", "Home", TWipedString(std::string("other"))));
    }
}

// The window waits for a key derivation in an event loop, where the base can be closed (locked away,
// read again): a new password or format that comes back then belongs to no open base and is dropped.
TEST(StrongFormat, APasswordOrFormatDerivedWhileTheBaseClosesIsDropped) {
    TTempDir dir;
    const auto file = dir / "tarnb0.dat";
    WriteBytes(file, ClassicFormat().EncodeText(kText, *ClassicFormat().NewState("old")));
    const std::vector<std::pair<const char*, std::function<void(TOpenBase&)>>> changes = {
        {"password",
         [](TOpenBase& b) { b.ChangePassword(TWipedString(std::string("new")), &CheapStrong()); }},
        {"format", [](TOpenBase& b) { b.ConvertTo(CheapStrong()); }},
    };
    for (const auto& [what, change] : changes) {
        TNodeTree tree;
        TOpenBase base(tree);
        ASSERT_TRUE(base.Open(file, "Home", TWipedString(std::string("old"))));
        // Receives the derivation as work. Running it and then closing the base puts the close
        // between the finished key and the code that would install it. The runner is set after
        // Open, so opening itself is unaffected.
        base.SetSlowRunner([&base](const std::function<void()>& work) {
            work();
            base.Close();
        });
        change(base);
        EXPECT_FALSE(base.IsOpen()) << what;
        EXPECT_FALSE(base.Modified()) << what;
        EXPECT_TRUE(base.Password().empty()) << what << ": the typed password outlives the base";
        EXPECT_EQ(&base.Format(), &ClassicFormat()) << what;
    }
}

// GoogleTest puts the format's name into the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::Values(&ClassicFormat(), &CheapStrong()),
                         [](const auto& p) { return std::string(p.param->Name()); });

}  // namespace
}  // namespace tarnwick

/*
 * Checks TBlowfish against published vectors, then its rules on keys, IVs, modes, buffer counts
 * and the wiping of its memory. Most tests work through the instance's own Buffer: bytes are
 * copied in, EncryptBuffer or DecryptBuffer changes them in place, and the result is read from the
 * same spot. The order of calls matters throughout, as a key is needed before any work, the
 * chaining modes need an IV as well, and each operation in those modes moves the register, so the
 * IV is set again before decrypting.
 */
#include "core/crypto/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "blowfish_test_support.h"
#include "core/crypto/blowfish_fast.h"

namespace tarnwick {
namespace {

using testing::BlockByBlock;
using testing::FromHex;

// The fields are hex text with two digits per byte, turned into bytes by FromHex. The key may have
// any valid length, so "F0E1D2" is a 3-byte key, while plain and cipher are one 8-byte block of 16
// digits.
struct TEcbVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Schneier's published set: the fixed 8-byte keys, then one key cut to 1 to 24 bytes.
const TEcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
    {"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
    {"F0E1", "FEDCBA9876543210", "E91D21C1D961A6D6"},
    {"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
    {"F0E1D2C3", "FEDCBA9876543210", "BE1E639408640F05"},
    {"F0E1D2C3B4", "FEDCBA9876543210", "B39E44481BDB1E6E"},
    {"F0E1D2C3B4A5", "FEDCBA9876543210", "9457AA83B1928C0D"},
    {"F0E1D2C3B4A596", "FEDCBA9876543210", "8BB77032F960629D"},
    {"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
    {"F0E1D2C3B4A5968778", "FEDCBA9876543210", "15750E7A4F4EC577"},
    {"F0E1D2C3B4A596877869", "FEDCBA9876543210", "122BA70B3AB64AE0"},
    {"F0E1D2C3B4A5968778695A", "FEDCBA9876543210", "3A833C9AFFC537F6"},
    {"F0E1D2C3B4A5968778695A4B", "FEDCBA9876543210", "9409DA87A90F6BF2"},
    {"F0E1D2C3B4A5968778695A4B3C", "FEDCBA9876543210", "884F80625060B8B4"},
    {"F0E1D2C3B4A5968778695A4B3C2D", "FEDCBA9876543210", "1F85031C19E11968"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E", "FEDCBA9876543210", "79D9373A714CA34F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F", "FEDCBA9876543210", "93142887EE3BE15C"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00", "FEDCBA9876543210", "03429E838CE2D14B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011", "FEDCBA9876543210", "A4299E27469FF67B"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122", "FEDCBA9876543210", "AFD5AED1C1BC96A8"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233", "FEDCBA9876543210", "10851C0E3858DA9F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344", "FEDCBA9876543210", "E6F51ED79B9DB21F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F001122334455", "FEDCBA9876543210", "64A6E14AFD36B46F"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F00112233445566", "FEDCBA9876543210", "80C7D7D45A5479AD"},
    {"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677", "FEDCBA9876543210", "05044B62FA52D080"},
};

// Every vector runs with the fast paths on and off (they differ in the key schedule and in CBC).
class BlowfishVectors : public ::testing::TestWithParam<bool> {
protected:
    // The switch must be set before a test calls SetKey, since it also selects the form of the key
    // schedule.
    void SetUp() override { cipher.SetFastPaths(GetParam()); }
    // gtest builds a new fixture for each test and parameter, so tables, mode and register do not
    // leak from one run to another.
    TBlowfish cipher;
};

TEST_P(BlowfishVectors, EcbMatchesPublishedVectorsBothWays) {
    for (const TEcbVector& v : kEcbVectors) {
        SCOPED_TRACE(v.key);
        // One instance takes all the keys in turn, so this also relies on SetKey replacing the
        // previous tables completely. No IV is needed, as a new instance is in ECB mode.
        cipher.SetKey(FromHex(v.key));
        std::memcpy(cipher.Buffer(), FromHex(v.plain).data(), 8);
        cipher.EncryptBuffer(8);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(cipher.Buffer()), 8), FromHex(v.cipher));
        // The buffer still holds the cipher block from the call above, so decrypting it right away
        // must bring the plain block back.
        cipher.DecryptBuffer(8);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(cipher.Buffer()), 8), FromHex(v.plain));
    }
}

const std::string kVectorKey = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
// At exactly 8 bytes nothing is folded, and SetIV puts these bytes into the register as they are.
const std::string kVectorIV = FromHex("FEDCBA9876543210");
// "7654321 Now is the time for " and its zero fill to whole blocks.
const std::string kVectorPlain = FromHex("37363534333231204E6F77206973207468652074696D6520666F722000000000");

TEST_P(BlowfishVectors, CbcCfbOfbMatchPublishedVectors) {
    struct TModeVector {
        TCipherMode mode;
        const char* cipher;  // CFB and OFB vectors cover 29 bytes: the last block's first 5 bytes
    };
    // The CFB and OFB rows share their first 8 bytes, since both begin by enciphering the same
    // register. They part at the second block, where CFB feeds back the cipher text and OFB the
    // key stream.
    const TModeVector vectors[] = {
        {CBC, "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
        {CFB, "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3"},
        {OFB, "E73214A2822139CA62B343CC5B65587310DD908D0C241B2263C2CF80DA"},
    };
    // One key schedule serves all three modes; changing the mode or the IV does not disturb the
    // tables.
    cipher.SetKey(kVectorKey);
    for (const TModeVector& v : vectors) {
        SCOPED_TRACE(v.mode);
        const std::string expected = FromHex(v.cipher);
        cipher.SetCipherMode(v.mode);
        cipher.SetIV(kVectorIV);
        std::memcpy(cipher.Buffer(), kVectorPlain.data(), 32);
        cipher.EncryptBuffer(32);
        // The comparison is as long as the vector, so CFB and OFB are checked over 29 of the 32
        // bytes. The round trip below covers the remaining 3.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(cipher.Buffer()), expected.size()), expected);
        if (v.mode == CBC) {
            EXPECT_EQ(0, std::memcmp(cipher.IV(), expected.data() + 24, 8));  // last block
        }
        // Encryption has moved the register on, so decryption must be given the starting value
        // again. Without this the first CBC block would come out wrong.
        cipher.SetIV(kVectorIV);
        cipher.DecryptBuffer(32);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(cipher.Buffer()), 32), kVectorPlain);
    }
}

// Bool() supplies false and true, and the lambda turns them into the suffixes Plain and Fast, so a
// failing run shows which path was in use.
INSTANTIATE_TEST_SUITE_P(FastAndPlain, BlowfishVectors, ::testing::Bool(),
                         [](const auto& instance) { return instance.param ? "Fast" : "Plain"; });

// Every build of the fast paths: key schedule, and CBC in the wide step and the narrower tail steps
// (the vector's four blocks as 4, 3, 1 + 3 and 2 + 2).
TEST(BlowfishFastPaths, EveryKernelBuildMatchesTheVectors) {
    const std::string expected = FromHex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC");
    const auto* plain = reinterpret_cast<const std::uint8_t*>(kVectorPlain.data());
    const auto* encrypted = reinterpret_cast<const std::uint8_t*>(expected.data());
    for (const TBlowfishKernels* kernels : AvailableBlowfishKernels()) {
        SCOPED_TRACE(kernels->Name);
        TBlowCore core;
        for (const TEcbVector& v : kEcbVectors) {
            const std::string key = FromHex(v.key);
            kernels->ExpandKey(core, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
            std::uint8_t iv[8] = {};  // CBC from a zero register is ECB for one block
            std::uint8_t block[8];
            std::memcpy(block, FromHex(v.plain).data(), 8);
            // With a zero register the XOR changes nothing, so one CBC block equals plain ECB and
            // the same vectors can be used. Input and output are the same block.
            kernels->CbcEncrypt(core, block, block, 1, iv);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 8), FromHex(v.cipher)) << v.key;
        }
        // The same core is filled again, so the schedule has to overwrite whatever the last ECB
        // key left in it.
        kernels->ExpandKey(core, reinterpret_cast<const std::uint8_t*>(kVectorKey.data()), kVectorKey.size());
        // All splits must give the same bytes, because iv carries the last cipher block from one
        // call to the next. For 1 + 3 the second call starts at byte 8 with cipher block 0 in iv.
        for (const std::vector<std::size_t>& split : {std::vector<std::size_t>{4}, {3}, {1, 3}, {2, 2}}) {
            std::uint8_t out[32] = {};
            std::uint8_t iv[8];
            std::memcpy(iv, kVectorIV.data(), 8);
            // Counts blocks rather than bytes, hence the factor 8 in the offsets. The split {3}
            // ends at 3, so 24 bytes are compared and the last block of out is left out.
            std::size_t done = 0;
            for (std::size_t blocks : split) {
                kernels->CbcDecrypt(core, encrypted + 8 * done, out + 8 * done, blocks, iv);
                done += blocks;
            }
            EXPECT_EQ(0, std::memcmp(out, plain, 8 * done)) << split.size();
            // The last cipher block read starts at 8 * done - 8, which is byte 24 after four
            // blocks and byte 16 after three.
            EXPECT_EQ(0, std::memcmp(iv, encrypted + 8 * done - 8, 8));
            std::memcpy(iv, kVectorIV.data(), 8);
            std::memcpy(out, plain, 32);
            // done is still the total from the split, so encryption runs over the same number of
            // blocks in a single call, starting from the IV restored above.
            kernels->CbcEncrypt(core, out, out, done, iv);  // in place
            EXPECT_EQ(0, std::memcmp(out, encrypted, 8 * done));
        }
    }
}

// Later tests build on these defaults: they set a key and encrypt without choosing a mode or an
// IV, which works because the mode starts as ECB.
TEST(Blowfish, NewInstanceHasNoKeyNoIVAndEcb) {
    TBlowfish cipher;
    EXPECT_FALSE(cipher.KeySet());
    EXPECT_FALSE(cipher.IVSet());
    EXPECT_EQ(cipher.GetCipherMode(), ECB);
    EXPECT_EQ(cipher.GetStringMode(), smEncode);
}

TEST(Blowfish, KeyLengthOutsideOneTo56IsRefusedAndChangesNothing) {
    TBlowfish cipher;
    cipher.SetKey("first key");
    // A full copy of the tables, taken so that a refused key can be shown to leave the earlier
    // schedule in use.
    const TBlowCore before = cipher.Core();
    // The lengths lie just below and above the range, and far outside it. 300 would pass as 44 if
    // the length were cut to one byte.
    for (const std::string& bad : {std::string(), std::string(57, 'k'), std::string(300, 'k')}) {
        try {
            cipher.SetKey(bad);
            // Reached only if SetKey did not throw, since the handler below takes over otherwise.
            ADD_FAILURE() << "accepted a key of " << bad.size() << " bytes";
        } catch (const EKeyError& error) {
            EXPECT_STREQ(error.what(), "Blowfish: Key must be between 1 and 56 bytes");
        }
        EXPECT_EQ(0, std::memcmp(&before, &cipher.Core(), sizeof before));
        EXPECT_TRUE(cipher.KeySet());
    }
    // On an instance that had no key, a refused one must not mark the key as set. The longest
    // valid length, 56, is then accepted by the same instance.
    TBlowfish fresh;
    EXPECT_THROW(fresh.SetKey(""), EKeyError);
    EXPECT_FALSE(fresh.KeySet());
    fresh.SetKey(std::string(56, 'k'));
    EXPECT_TRUE(fresh.KeySet());
}

TEST(Blowfish, KeyBytesAreUsedExactlyAsGiven) {
    // No trimming, folding or terminator: each variant is a different key.
    const std::string keys[] = {"key", "Key", "key ", " key", std::string("key\0", 4), "\xE4k"};
    std::vector<std::string> outputs;
    for (const std::string& key : keys) {
        TBlowfish cipher;
        cipher.SetKey(key);
        // The same zero block goes in for each key, so differing outputs can come only from the
        // tables.
        std::memset(cipher.Buffer(), 0, 8);
        cipher.EncryptBuffer(8);
        outputs.emplace_back(reinterpret_cast<char*>(cipher.Buffer()), 8);
    }
    // The six outputs are compared in pairs, 15 in all, so two keys that were treated alike would
    // show up with their indexes.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            EXPECT_NE(outputs[i], outputs[j]) << i << " " << j;
}

TEST(Blowfish, SetKeyAgainStartsFromTheInitialTablesAndKeepsIV) {
    TBlowfish reused;
    reused.SetIV("iv text");
    // The schedule mixes the key into the tables, so a second SetKey that went on from the current
    // ones would combine both keys. Comparing with a fresh instance rules that out.
    reused.SetKey("an earlier key");
    reused.SetKey("k2");
    TBlowfish fresh;
    fresh.SetKey("k2");
    EXPECT_EQ(0, std::memcmp(&reused.Core(), &fresh.Core(), sizeof(TBlowCore)));
    EXPECT_TRUE(reused.IVSet());
    // The IV was set before both keys and must survive them. Its text has 7 bytes, so those are
    // the ones compared.
    EXPECT_EQ(0, std::memcmp(reused.IV(), "iv text", 7));
}

TEST(Blowfish, IVFoldsTheTextOntoEightBytes) {
    TBlowfish cipher;
    const std::string text = "Morvalent47Quire";
    cipher.SetIV(text);
    // Bytes 8 apart are combined by XOR. For k = 0 that is M with t, 0x4D ^ 0x74 = 0x39.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(cipher.IV()[k], text[k] ^ text[k + 8]) << k;
    // A text shorter than 8 bytes fills the rest with zeros. Following the 16-byte text, this also
    // shows that the old register is cleared and not mixed in.
    cipher.SetIV("abc");
    EXPECT_EQ(0, std::memcmp(cipher.IV(), "abc\0\0\0\0\0", 8));
    cipher.SetIV("");
    EXPECT_TRUE(cipher.IVSet());
    EXPECT_EQ(0, std::memcmp(cipher.IV(), "\0\0\0\0\0\0\0\0", 8));
    cipher.SetIV("abc");
    cipher.SetCipherMode(OFB);  // the mode does not touch the register
    EXPECT_EQ(0, std::memcmp(cipher.IV(), "abc", 3));
}

TEST(Blowfish, MissingKeyOrIVIsReportedPerMode) {
    // One combination of key, IV and mode, with the exact error text expected for it. ECB works
    // without an IV; the other three modes do not.
    struct TCase {
        bool key;
        bool iv;
        TCipherMode mode;
        const char* message;  // nullptr: allowed
    };
    const TCase cases[] = {
        {false, false, ECB, "Blowfish: Key not set"},
        {false, true, CBC, "Blowfish: Key not set"},
        {true, false, ECB, nullptr},
        {true, false, CBC, "Blowfish: IV not set"},
        {true, false, CFB, "Blowfish: IV not set"},
        {true, false, OFB, "Blowfish: IV not set"},
        {true, true, OFB, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << c.iv << int{c.mode});
        // Each operation gets a new instance and new streams, so an earlier call cannot supply a
        // key, a register or output for the next.
        for (int operation = 0; operation < 3; ++operation) {
            TBlowfish cipher;
            cipher.SetCipherMode(c.mode);
            if (c.key) cipher.SetKey("key");
            if (c.iv) cipher.SetIV("iv");
            // Exactly one block, so that DecryptStream cannot refuse it because of its length and
            // hide the missing key or IV.
            TMemoryStream source("12345678");
            TMemoryStream dest("untouched");
            try {
                if (operation == 0) cipher.EncryptStream(source, dest);
                if (operation == 1) cipher.DecryptStream(source, dest);
                if (operation == 2) cipher.EncryptBuffer(8);
                // In the allowed cases the operation returns, this must pass as well, and the
                // message has to be null. If anything above throws, the handler compares the text
                // instead.
                cipher.CheckKeys();
                EXPECT_EQ(c.message, nullptr);
            } catch (const EKeyError& error) {
                // The null check comes first and ends the test, because an error in an allowed
                // case has no text to compare with.
                ASSERT_NE(c.message, nullptr) << error.what();
                EXPECT_STREQ(error.what(), c.message);
                // The check for key and IV must come before the first write, so the destination
                // still holds its old bytes.
                EXPECT_EQ(dest.View(), "untouched");
            }
        }
    }
}

TEST(Blowfish, BufferCountMustBeWholeBlocksUpToOneChunk) {
    TBlowfish cipher;
    cipher.SetKey("key");
    // 0 is refused along with the counts that do not divide by 8. 4104 is 513 whole blocks, but
    // one more than the 4096-byte chunk holds. The key is set and ECB needs no IV, so the count is
    // the sole reason to throw.
    for (std::size_t bad : {0u, 1u, 7u, 12u, 4095u, 4104u}) {
        EXPECT_THROW(cipher.EncryptBuffer(bad), EKeyError) << bad;
        EXPECT_THROW(cipher.DecryptBuffer(bad), EKeyError) << bad;
    }
    std::memset(cipher.Buffer(), 'a', 4096);
    cipher.EncryptBuffer(4096);
    cipher.DecryptBuffer(4096);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cipher.Buffer()), 4096), std::string(4096, 'a'));
}

TEST(Blowfish, ChainingRegisterFollowsEachMode) {
    TBlowfish cipher;
    cipher.SetKey("key");
    const std::string block = "ABCDEFGH";
    for (TCipherMode mode : {ECB, CBC, CFB, OFB}) {
        SCOPED_TRACE(int{mode});
        cipher.SetCipherMode(mode);
        // The register is reset for each mode, so all four start from the same 8 bytes and can be
        // compared with the one key stream block.
        cipher.SetIV("12345678");
        const std::string encrypted = BlockByBlock(cipher, block, true);
        const std::string iv(reinterpret_cast<const char*>(cipher.IV()), 8);
        TBlowfish ecb;  // E of the old register, for the feedback modes
        ecb.SetKey("key");
        // Enciphering the starting register in ECB gives the block that CFB and OFB XOR onto the
        // first plain block, worked out here without either mode.
        const std::string keystream = BlockByBlock(ecb, "12345678", true);
        if (mode == ECB) {
            EXPECT_EQ(iv, "12345678");
        }
        if (mode == CBC || mode == CFB) {
            EXPECT_EQ(iv, encrypted);
        }
        if (mode == OFB) {
            // OFB feeds back its key stream, so the register does not depend on the text at all,
            // unlike in CBC and CFB.
            EXPECT_EQ(iv, keystream);
        }
        if (mode == CFB || mode == OFB) {
            for (int k = 0; k < 8; ++k) EXPECT_EQ(encrypted[k], block[k] ^ keystream[k]);
        }
        // Started from the same register, decryption must give the block back and also leave the
        // register where encryption left it. Otherwise the two sides would drift apart on the next
        // call.
        cipher.SetIV("12345678");
        EXPECT_EQ(BlockByBlock(cipher, encrypted, false), block);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cipher.IV()), 8), iv);
    }
}

TEST(Blowfish, DestructionWipesTheBuffersHeldInTheInstance) {
    // The object is built in a local byte array so that its memory can still be searched after the
    // destructor has run. The alignment must be that of TBlowfish for placement new to be valid.
    alignas(TBlowfish) unsigned char storage[sizeof(TBlowfish)];
    auto* cipher = new (storage) TBlowfish;
    cipher->SetKey("key");
    cipher->SetCipherMode(CBC);
    cipher->SetIV("ivivivIV");
    // 5000 bytes make one chunk of 4096 and a final one with 904 characters and 8 bytes of
    // padding, so the run looked for below is in the buffer after decryption.
    TMemoryStream source(std::string(5000, 'S'));
    TMemoryStream dest;
    cipher->EncryptStream(source, dest);
    TMemoryStream back;
    // Decrypting last puts plain text back into the buffer, which held cipher text after the
    // encryption. dest is passed on without rewinding, although its position is at its end, so
    // DecryptStream has to read from the start.
    cipher->DecryptStream(dest, back);
    // Shows that the search does find the plain text while the object lives. Without this the same
    // search after the destructor could pass for the wrong reason.
    ASSERT_NE(std::string_view(reinterpret_cast<char*>(storage), sizeof storage).find("SSSSSSSS"),
              std::string_view::npos);  // the last plain chunk is in the buffer
    // Called by hand because placement new has no matching delete here. The array itself stays
    // valid, but cipher must not be used as an object from this point on.
    cipher->~TBlowfish();
    const std::string_view left(reinterpret_cast<char*>(storage), sizeof storage);
    EXPECT_EQ(left.find("SSSSSSSS"), std::string_view::npos);
    // The length 8 is given because cipher bytes may contain zeros, at which a search for a C
    // string would stop. The block is read from dest, which has its own memory.
    EXPECT_EQ(left.find(reinterpret_cast<const char*>(dest.Data()) + dest.Size() - 8, 0, 8),
              std::string_view::npos);  // the register held the last cipher block
}

}  // namespace
}  // namespace tarnwick

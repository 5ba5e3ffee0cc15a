/*
 * Holds the quicker ways of running Blowfish to the bytes of the slower ones. Two TBlowfish
 * instances, one with fast paths and one without, go through the same streams. The raw kernels are
 * then called directly with the key tables of a plain instance, CBC decryption split into parts is
 * compared with one serial run, and DecryptInPlace is compared with the stream layer. Since CBC
 * carries a register from block to block, the tests compare the register left at the end as well
 * as the data.
 */
#include "core/crypto/blowfish_fast.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blowfish_test_support.h"
#include "core/crypto/blowfish.h"
#include "core/crypto/cbc_parts.h"

namespace tarnwick {
namespace {

using testing::DecryptWith;
using testing::EncryptWith;

// Each call to random() yields 32 bits and the cast keeps the low 8, so one number is used up per
// byte.
std::string RandomBytes(std::mt19937& random, std::size_t length) {
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// The fast switch is set before the key because the key schedule has a fast and a plain form too;
// set later, the tables would come from the other one. Calling this again also puts the register
// back to the start of the chain.
void Prepare(TBlowfish& cipher, bool fast, TCipherMode mode, const std::string& key, const std::string& iv) {
    cipher.SetFastPaths(fast);
    cipher.SetCipherMode(mode);
    cipher.SetIV(iv);
    cipher.SetKey(key);
}

// Every key length, lengths around blocks and chunks plus random ones, two streams per instance so the
// register carried between calls is compared too.
TEST(BlowfishFastPaths, AgreeWithTheBlockByBlockPath) {
    // The seed differs from run to run, and the trace prints it on failure so that the same data
    // can be produced again by putting that number here.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const std::vector<std::size_t> fixed = {0,  1,  7,    8,    9,    24,   31,   32,
                                            33, 40, 4088, 4095, 4096, 4097, 8192, 12300};
    for (std::size_t keyLength = 1; keyLength <= TBlowfish::kMaxKeyBytes; ++keyLength) {
        const std::string key = RandomBytes(random, keyLength);
        const std::string iv = RandomBytes(random, random() % 20);
        SCOPED_TRACE(::testing::Message() << "key length " << keyLength);
        TBlowfish fast;
        TBlowfish plain;
        Prepare(fast, true, CBC, key, iv);
        Prepare(plain, false, CBC, key, iv);
        // The key tables must agree before data is compared, otherwise a fault in the schedule
        // would look like a fault in the block code.
        ASSERT_EQ(0, std::memcmp(&fast.Core(), &plain.Core(), sizeof(TBlowCore)));

        // The remainder walks through the values 0 to 3, so a key length meets one mode here:
        // length 5 gives 1, length 8 gives 0.
        const TCipherMode mode = static_cast<TCipherMode>(keyLength % 4);
        std::vector<std::size_t> lengths = {fixed[keyLength % fixed.size()], random() % 13000,
                                            random() % 100};
        // Apart from the key schedule, CBC is where the fast and plain paths differ, so it gets
        // the whole list of edge lengths on top of the three picked above.
        if (mode == CBC) lengths.insert(lengths.end(), fixed.begin(), fixed.end());
        for (std::size_t length : lengths) {
            SCOPED_TRACE(::testing::Message() << "mode " << int{mode} << " length " << length);
            const std::string first = RandomBytes(random, length);
            const std::string second = RandomBytes(random, random() % 50);
            Prepare(fast, true, mode, key, iv);
            Prepare(plain, false, mode, key, iv);
            const std::string encrypted = EncryptWith(fast, first);
            ASSERT_EQ(encrypted, EncryptWith(plain, first));
            // No Prepare in between: the second text starts from the register the first one left,
            // so a wrong register shows up here even if the first output agreed.
            const std::string encryptedNext = EncryptWith(fast, second);
            ASSERT_EQ(encryptedNext, EncryptWith(plain, second));

            // Encryption has moved both registers, so they are reset. The two streams must then be
            // decrypted in the order they were encrypted, as the second depends on the end of the
            // first.
            Prepare(fast, true, mode, key, iv);
            Prepare(plain, false, mode, key, iv);
            EXPECT_EQ(DecryptWith(fast, encrypted), first);
            EXPECT_EQ(DecryptWith(plain, encrypted), first);
            EXPECT_EQ(DecryptWith(fast, encryptedNext), second);
            EXPECT_EQ(DecryptWith(plain, encryptedNext), second);
            // A wrong key gives the same garbage either way, cut by the same final byte.
            const std::string wrong = key + "x";
            // For a 56-byte key the extra character makes 57, which SetKey refuses, so that length
            // has no wrong-key check.
            if (wrong.size() <= TBlowfish::kMaxKeyBytes) {
                Prepare(fast, true, mode, wrong, iv);
                Prepare(plain, false, mode, wrong, iv);
                EXPECT_EQ(DecryptWith(fast, encrypted), DecryptWith(plain, encrypted));
            }
        }
    }
}

// Each build of the raw paths, out of place at unaligned addresses, for every count around the
// interleaving widths, and its key schedule for every key length.
TEST(BlowfishFastPaths, EveryKernelBuildMatchesThePlainPath) {
    std::mt19937 random(12345);
    for (const TBlowfishKernels* kernels : AvailableBlowfishKernels()) {
        SCOPED_TRACE(kernels->Name);
        for (std::size_t keyLength = 1; keyLength <= TBlowfish::kMaxKeyBytes; ++keyLength) {
            const std::string key = RandomBytes(random, keyLength);
            TBlowfish plain;
            Prepare(plain, false, CBC, key, "12345678");
            TBlowCore core;
            // ExpandKey fills a bare TBlowCore without a TBlowfish around it, so its P and S
            // tables can be compared directly with those of the plain instance.
            kernels->ExpandKey(core, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
            ASSERT_EQ(0, std::memcmp(core.P, plain.Core().P, sizeof core.P)) << keyLength;
            ASSERT_EQ(0, std::memcmp(core.S, plain.Core().S, sizeof core.S)) << keyLength;
        }
        TBlowfish plain;
        Prepare(plain, false, CBC, "raw path key", "12345678");
        for (std::size_t blocks = 0; blocks <= 41; ++blocks) {
            SCOPED_TRACE(blocks);
            const std::string text = RandomBytes(random, 8 * blocks);
            // BlockByBlock moves the register of plain, so it is set again for each block count.
            // An IV text of exactly 8 bytes becomes the register unchanged.
            plain.SetIV("12345678");
            const std::string expected = testing::BlockByBlock(plain, text, true);
            // The register must end as the last cipher block: with 3 blocks that is the 8 bytes at
            // offset 16 of 24. With no blocks it must stay at the starting value.
            const char* lastBlock = blocks ? expected.data() + expected.size() - 8 : "12345678";

            // The 3 spare bytes leave room for the shifted starts used below: data is read at
            // offset 1, encrypted to offset 3 and decrypted back to offset 2.
            std::vector<std::uint8_t> in(8 * blocks + 3), out(8 * blocks + 3);
            std::memcpy(in.data() + 1, text.data(), text.size());
            std::uint8_t iv[8];
            std::memcpy(iv, "12345678", 8);
            kernels->CbcEncrypt(plain.Core(), in.data() + 1, out.data() + 3, blocks, iv);
            ASSERT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 3, text.size()), expected);
            EXPECT_EQ(0, std::memcmp(iv, lastBlock, 8));

            std::memcpy(iv, "12345678", 8);
            // Decryption also leaves the last cipher block in iv, so the same lastBlock serves for
            // both directions.
            kernels->CbcDecrypt(plain.Core(), out.data() + 3, in.data() + 2, blocks, iv);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(in.data()) + 2, text.size()), text);
            EXPECT_EQ(0, std::memcmp(iv, lastBlock, 8));

            std::memcpy(iv, "12345678", 8);  // in place, as the chunk buffer is decrypted
            // A plain block is the deciphered block XORed with the cipher block before it. Here
            // writing the output destroys that earlier block, so the kernel has to keep it first.
            kernels->CbcDecrypt(plain.Core(), out.data() + 3, out.data() + 3, blocks, iv);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 3, text.size()), text);
        }
    }
}

// Parts split the blocks anywhere: fewer blocks than parts, one block per part, uneven remainders.
TEST(BlowfishParts, EverySplitGivesTheSerialBytesAndChainingBlock) {
    std::mt19937 random(21);
    TBlowfish cipher;
    // The calls below use just the key tables of this instance; the registers are passed in as
    // separate arrays, so the IV given here has no effect on them.
    Prepare(cipher, true, CBC, RandomBytes(random, 16), "iv-bytes");
    const std::string iv = RandomBytes(random, 8);
    for (const std::size_t parts : {2u, 3u, 4u, 7u, 16u}) {
        std::vector<std::size_t> sizes = {1000, 1001, 4096 * 3 + 1};
        // With 7 parts this adds 1 to 31 blocks: below 7 there are fewer blocks than parts, 7, 14,
        // 21 and 28 divide evenly, and the others leave a remainder.
        for (std::size_t blocks = 1; blocks <= 4 * parts + 3; ++blocks) sizes.push_back(blocks);
        for (const std::size_t blocks : sizes) {
            SCOPED_TRACE(::testing::Message() << parts << " parts, " << blocks << " blocks");
            const std::string data = RandomBytes(random, 8 * blocks);
            std::string serial = data;
            std::string parted = data;
            std::uint8_t serialIV[8];
            std::uint8_t partedIV[8];
            std::memcpy(serialIV, iv.data(), 8);
            std::memcpy(partedIV, iv.data(), 8);
            auto* s = reinterpret_cast<std::uint8_t*>(serial.data());
            auto* p = reinterpret_cast<std::uint8_t*>(parted.data());
            CbcDecryptBlocks(cipher.Core(), s, s, blocks, serialIV);
            // A part needs the last cipher block of the part before it, which is overwritten in
            // place, so the split depends on those blocks being saved before the work begins.
            CbcDecryptInParts(cipher.Core(), p, blocks, partedIV, parts);
            ASSERT_EQ(parted, serial);
            ASSERT_EQ(0, std::memcmp(partedIV, serialIV, 8));
        }
    }
}

// In place, as a base is opened, against the stream layer: lengths on and beside each chunk edge, the
// sizes where the work starts to be split, and a length that is not whole blocks.
TEST(BlowfishParts, DecryptingInPlaceGivesTheStreamsText) {
    std::mt19937 random(22);
    const std::string key = RandomBytes(random, 20);
    std::vector<std::size_t> lengths = {0, 8, 16, 4089};
    // Each chunk count gives one block less, the exact edge and one block more: 2 chunks give
    // 8184, 8192 and 8200.
    for (const std::size_t chunks : {1u, 2u, 64u, 127u, 128u, 129u, 1024u, 1025u})
        for (const std::size_t edge : {chunks * 4096 - 8, chunks * 4096, chunks * 4096 + 8})
            lengths.push_back(edge);
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(::testing::Message() << "length " << length);
        // These bytes are taken as cipher text, so the final decrypted byte can have any value,
        // and both ways have to cut the text by the same rule.
        std::string bytes = RandomBytes(random, length);
        if (length > 0)
            bytes.back() = static_cast<char>(random() % 2 ? random() % 9 : random());  // any padding
        TBlowfish stream;
        TBlowfish inPlace;
        Prepare(stream, true, CBC, key, "Morvalent47Quire");
        Prepare(inPlace, true, CBC, key, "Morvalent47Quire");
        if (length % 8 != 0) {
            EXPECT_THROW(DecryptWith(stream, bytes), EKeyError);
            EXPECT_THROW(inPlace.DecryptInPlace(reinterpret_cast<std::uint8_t*>(bytes.data()), length),
                         EKeyError);
            continue;
        }
        // The stream has to run first, because DecryptInPlace overwrites bytes.
        const std::string expected = DecryptWith(stream, bytes);
        const std::size_t textLength =
            inPlace.DecryptInPlace(reinterpret_cast<std::uint8_t*>(bytes.data()), length);
        // The return value is the length without padding. The string keeps its full size, so just
        // its front is compared.
        ASSERT_EQ(textLength, expected.size());
        ASSERT_EQ(bytes.substr(0, textLength), expected);
        EXPECT_EQ(0, std::memcmp(inPlace.IV(), stream.IV(), 8));
    }
}

}  // namespace
}  // namespace tarnwick

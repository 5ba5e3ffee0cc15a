/*
 * Fixes the behaviour of EncryptStream and DecryptStream: how a text is padded, where output is
 * placed, what is refused and how the chaining register passes from one stream to the next.
 * Expected bytes come from BlockByBlock, which runs the mode over text padded by the test itself.
 * The last two tests cover TMemoryStream on its own, as the source and destination used here,
 * including the difference between owned and borrowed bytes. Tests that need the chain to start
 * over use a fresh instance or set the IV again.
 */
#include <gtest/gtest.h>

#include <string>

#include "blowfish_test_support.h"
#include "core/crypto/blowfish.h"
#include "core/crypto/memory_stream.h"

namespace tarnwick {
namespace {

using testing::BlockByBlock;
using testing::DecryptWith;
using testing::EncryptWith;

// i * 7 alone repeats after 256 bytes; the slow i / 251 term breaks that. Byte 0 is 0, while byte
// 256 is 1792 + 1 = 1793, whose low byte is 1, so a swapped or repeated chunk is noticed.
std::string Text(std::size_t length) {
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 7 + i / 251);
    return text;
}

// The fast-path switch is left alone, so a test that wants a certain path sets it before calling
// this.
void Prepare(TBlowfish& cipher, TCipherMode mode) {
    cipher.SetCipherMode(mode);
    cipher.SetIV("Morvalent47Quire");
    cipher.SetKey("master password");
}

TEST(BlowfishStream, OutputIsOnePassOfTheModeOverThePaddedText) {
    const std::size_t lengths[] = {1,    7,    8,    9,    15,   16,   4088, 4095,
                                   4096, 4097, 4103, 4104, 8191, 8192, 8193, 12288};
    for (TCipherMode mode : {ECB, CBC, CFB, OFB}) {
        for (std::size_t length : lengths) {
            SCOPED_TRACE(::testing::Message() << "mode " << int{mode} << " length " << length);
            const std::string plain = Text(length);
            TBlowfish cipher;
            Prepare(cipher, mode);
            const std::string encrypted = EncryptWith(cipher, plain);
            // The padding is 1 to 8 bytes and never 0: length 7 gets 1, length 9 gets 7, and
            // length 8 gets a whole extra block. The feedback modes are padded in the same way.
            const std::size_t padding = 8 - length % 8;
            ASSERT_EQ(encrypted.size(), length + padding);

            TBlowfish reference;
            Prepare(reference, mode);
            // Each padding byte holds the padding length. One unbroken pass must match the stream
            // output, so the chain may not restart at the 4096-byte chunk edges.
            EXPECT_EQ(BlockByBlock(reference, plain + std::string(padding, static_cast<char>(padding)), true),
                      encrypted);

            // cipher has already moved its register to the end of the chain, so decryption starts
            // from a new instance.
            TBlowfish decrypting;
            Prepare(decrypting, mode);
            EXPECT_EQ(DecryptWith(decrypting, encrypted), plain);
        }
    }
}

TEST(BlowfishStream, EmptySourceWritesNothing) {
    TBlowfish cipher;
    Prepare(cipher, CBC);
    TMemoryStream empty;
    TMemoryStream dest("kept");
    // An empty source does not even get a padding block, unlike a text of whole blocks.
    cipher.EncryptStream(empty, dest);
    EXPECT_EQ(dest.View(), "kept");
    cipher.DecryptStream(empty, dest);
    EXPECT_EQ(dest.View(), "kept");
    EXPECT_EQ(dest.Position(), 0u);
}

TEST(BlowfishStream, DestinationIsWrittenOverFromItsStartNotTruncated) {
    TBlowfish cipher;
    Prepare(cipher, CBC);
    TMemoryStream source("eight b.");
    TMemoryStream dest(std::string(40, 'x'));
    // This position is meant to have no effect: the output starts at 0, and 8 bytes of text plus 8
    // of padding leave the position at 16.
    dest.SetPosition(30);
    cipher.EncryptStream(source, dest);
    EXPECT_EQ(dest.Size(), 40u);
    EXPECT_EQ(dest.Position(), 16u);
    EXPECT_EQ(source.Position(), 8u);
    EXPECT_EQ(dest.View().substr(16), std::string(24, 'x'));

    TBlowfish decrypting;
    Prepare(decrypting, CBC);
    TMemoryStream encrypted(dest.View().substr(0, 16));
    decrypting.DecryptStream(encrypted, dest);
    // The position marks the end of the text, 8 bytes once the padding is dropped, while the size
    // stays at 40. A caller has to take the text length from the position.
    EXPECT_EQ(dest.Position(), 8u);
    EXPECT_EQ(dest.View().substr(0, 8), "eight b.");
    EXPECT_EQ(dest.Size(), 40u);
}

TEST(BlowfishStream, ChainContinuesIntoTheNextStreamOfTheSameInstance) {
    // ECB is left out because its blocks do not depend on a register.
    for (TCipherMode mode : {CBC, CFB, OFB}) {
        SCOPED_TRACE(int{mode});
        TBlowfish cipher;
        Prepare(cipher, mode);
        const std::string first = EncryptWith(cipher, Text(5000));
        // A copy is needed, since the next encryption changes the register.
        const std::string register_(reinterpret_cast<const char*>(cipher.IV()), 8);
        const std::string second = EncryptWith(cipher, "second text");
        // CBC and CFB keep the last cipher block as the register. OFB keeps its key stream block
        // instead, which does not appear in the output.
        if (mode != OFB) {
            EXPECT_EQ(register_, first.substr(first.size() - 8));
        }

        TBlowfish restarted;  // an 8-byte IV text is the register itself
        Prepare(restarted, mode);
        restarted.SetIV(register_);
        EXPECT_EQ(EncryptWith(restarted, "second text"), second);

        TBlowfish decrypting;
        Prepare(decrypting, mode);
        EXPECT_EQ(DecryptWith(decrypting, first), Text(5000));
        EXPECT_EQ(DecryptWith(decrypting, second), "second text");
    }
}

TEST(BlowfishStream, DecryptsInPlaceWhenTheDestinationOwnsTheSourceBytes) {
    for (const bool fast : {true, false}) {
        for (std::size_t length : {1u, 8u, 4095u, 4096u, 4097u, 8191u, 12300u}) {
            SCOPED_TRACE(::testing::Message() << "fast " << fast << " length " << length);
            TBlowfish encrypting;
            Prepare(encrypting, CBC);
            const std::string encrypted = EncryptWith(encrypting, Text(length));
            TBlowfish decrypting;
            decrypting.SetFastPaths(fast);
            Prepare(decrypting, CBC);
            // text owns the cipher bytes and source views the same memory, so a chunk must be read
            // before its place is written. The plain text is shorter than the cipher text, so text
            // has no need to grow and move the bytes source points to.
            TMemoryStream text(TMemoryStream::kAdopt, std::string(encrypted));
            TMemoryStream source(TMemoryStream::kBorrow, text.View());
            decrypting.DecryptStream(source, text);
            EXPECT_EQ(text.Position(), length);
            EXPECT_EQ(text.Size(), encrypted.size());  // not truncated: the padding block's bytes stay
            EXPECT_EQ(text.View().substr(0, length), Text(length));
        }
    }
}

TEST(BlowfishStream, SourceOfPartialBlocksIsRefusedBeforeWriting) {
    TBlowfish cipher;
    Prepare(cipher, CBC);
    // 4097 has a whole chunk ahead of its odd byte, so the length must be checked before that
    // first chunk is written.
    for (std::size_t length : {1u, 7u, 9u, 4097u}) {
        TMemoryStream source(Text(length));
        TMemoryStream dest("kept");
        EXPECT_THROW(cipher.DecryptStream(source, dest), EKeyError) << length;
        EXPECT_EQ(dest.View(), "kept");
    }
}

// With a wrong key the final byte is an arbitrary "padding" length; n >= m writes nothing of the final
// chunk, a smaller n writes the chunk without its last n bytes.
TEST(BlowfishStream, WrongKeyYieldsGarbageWithoutError) {
    // 4116 bytes of text take 4 bytes of padding and give 4120, which is one full chunk of 4096
    // and a final one of 24.
    TBlowfish right;
    Prepare(right, CBC);
    const std::string encrypted = EncryptWith(right, Text(4096 + 20));  // final chunk: 24 bytes
    bool sawDropped = false;
    bool sawCut = false;
    // The wrong keys are the same on each run, so the outcome does not vary. The loop ends early
    // once both kinds of final byte have turned up.
    for (int attempt = 0; attempt < 200 && !(sawDropped && sawCut); ++attempt) {
        TBlowfish wrong;
        wrong.SetCipherMode(CBC);
        wrong.SetIV("Morvalent47Quire");
        wrong.SetKey("wrong " + std::to_string(attempt));
        TMemoryStream source(encrypted);
        TMemoryStream dest;
        ASSERT_NO_THROW(wrong.DecryptStream(source, dest));
        // After the call the buffer still holds the decrypted final chunk, and index 23 is the
        // last of its 24 bytes.
        const std::uint8_t last = wrong.Buffer()[23];
        if (last >= 24) {
            EXPECT_EQ(dest.Size(), 4096u);
            sawDropped = true;
        } else {
            // A final byte of 5 leaves 4096 + 24 - 5 = 4115 bytes, and 0 keeps all 4120.
            EXPECT_EQ(dest.Size(), 4096u + 24 - last);
            sawCut = true;
        }
        EXPECT_NE(dest.View().substr(0, 4096), Text(4096));
    }
    EXPECT_TRUE(sawDropped);
    EXPECT_TRUE(sawCut);
}

TEST(MemoryStream, WritesOverFromThePositionAndReadsWhatIsThere) {
    TMemoryStream stream("abcdef");
    stream.SetPosition(4);
    stream.Write("XYZ", 3);
    EXPECT_EQ(stream.View(), "abcdXYZ");
    // Position 9 is past the size of 7. The next write fills bytes 7 and 8 with zeros and puts its
    // byte at 9, which makes the size 10.
    stream.SetPosition(9);
    stream.Write("!", 1);
    EXPECT_EQ(stream.View(), std::string("abcdXYZ\0\0!", 10));
    char target[8] = {};
    stream.SetPosition(8);
    // From position 8 two bytes are left, so a read of 8 returns 2, and the next one returns 0 at
    // the end rather than failing.
    EXPECT_EQ(stream.Read(target, sizeof target), 2u);
    EXPECT_EQ(stream.Position(), 10u);
    EXPECT_EQ(stream.Read(target, sizeof target), 0u);
    stream.Reserve(1 << 20);
    EXPECT_EQ(stream.View(), std::string("abcdXYZ\0\0!", 10));
    stream.Wipe();
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.Position(), 0u);
}

TEST(MemoryStream, BorrowedBytesAreReadInPlaceAndCopiedOnFirstWrite) {
    const std::string owner = "abcdef";
    {
        TMemoryStream stream(TMemoryStream::kBorrow, owner);
        EXPECT_EQ(stream.Data(), reinterpret_cast<const std::uint8_t*>(owner.data()));
        char target[3];
        EXPECT_EQ(stream.Read(target, 3), 3u);
        // The read moved the position to 3, so this replaces the d. The stream must take its own
        // copy first, which the changed address below confirms.
        stream.Write("X", 1);
        EXPECT_EQ(stream.View(), "abcXef");
        EXPECT_NE(stream.Data(), reinterpret_cast<const std::uint8_t*>(owner.data()));
    }
    { TMemoryStream untouched(TMemoryStream::kBorrow, owner); }  // wiping leaves the owner's bytes alone
    EXPECT_EQ(owner, "abcdef");

    TMemoryStream owned("secret");
    EXPECT_EQ(owned.TakeBytes(), "secret");
    EXPECT_EQ(owned.Size(), 0u);
    TMemoryStream borrowed(TMemoryStream::kBorrow, owner);
    EXPECT_EQ(borrowed.TakeBytes(), owner);  // a copy: the owner keeps its bytes
    EXPECT_EQ(owner, "abcdef");
}

}  // namespace
}  // namespace tarnwick

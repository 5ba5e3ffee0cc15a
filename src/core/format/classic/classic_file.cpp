/*
 * Turns a base's lines into Blowfish-CBC cipher text and back, for whole files and for strings in
 * memory. Saving joins the lines, encrypts them and only then replaces the file. Reading goes
 * through ReadBaseText, which decrypts the file in its own buffer and judges the result by its
 * first lines, as the cipher text carries no header to check a password against.
 */
#include "core/format/classic/classic_file.h"

#include "core/crypto/blowfish.h"
#include "core/format/base_text.h"
#include "core/security/secure_string.h"
#include "core/storage/base_bytes.h"
#include "core/storage/file_io.h"

namespace tarnwick {
namespace {

void PrepareCipher(TBlowfish& cipher, std::string_view password, std::string_view iv) {
    cipher.SetCipherMode(CBC);
    cipher.SetIV(iv);
    cipher.SetKey(password);
}

}  // namespace

std::string DecryptBaseBytes(std::string cipherText, std::string_view password, std::string_view iv) {
    TBlowfish cipher;
    PrepareCipher(cipher, password, iv);
    auto* bytes = reinterpret_cast<std::uint8_t*>(cipherText.data());
    // DecryptInPlace returns the plain text's length, never more than the cipher text's, so resize
    // only shrinks the string and keeps its buffer.
    cipherText.resize(cipher.DecryptInPlace(bytes, cipherText.size()));  // the padding stays in the buffer
    return cipherText;
}

std::string EncryptText(std::string_view plain, std::string_view password, std::string_view iv) {
    TBlowfish cipher;
    PrepareCipher(cipher, password, iv);
    TMemoryStream source(TMemoryStream::kBorrow, plain);  // read once: no copy of the whole text
    TMemoryStream dest;
    // Padding adds at most one 8-byte block.
    dest.Reserve(plain.size() + 8);
    cipher.EncryptStream(source, dest);
    return dest.TakeBytes();  // no second copy of a whole base
}

std::string DecryptText(std::string_view cipherText, std::string_view password, std::string_view iv) {
    TBlowfish cipher;
    PrepareCipher(cipher, password, iv);
    TMemoryStream source(TMemoryStream::kBorrow, cipherText);
    TMemoryStream dest;
    dest.Reserve(cipherText.size());
    cipher.DecryptStream(source, dest);
    return dest.TakeBytes();  // no second copy of a whole base
}

void FinalSavePasswords(const std::filesystem::path& file, const TStringList& passList,
                        std::string_view password, std::string_view iv) {
    const TWipedString plain(JoinLines(passList));
    const std::string encrypted =
        EncryptText(plain.View(), password, iv);  // refuses a bad key before any write
    WriteFileAtomic(file, encrypted);
}

TReadResult ReadBaseText(const std::filesystem::path& file, std::string_view password, TWipedString& text,
                         std::string_view iv) {
    // Emptied first, so a failure below leaves no text of an earlier read.
    text.Wipe();
    try {
        TBlowfish probe;
        probe.SetKey(password);  // a key the cipher refuses is refused even for an empty file
        std::string encrypted = ReadBaseBytes(file);
        // Accepted here because the check at the end would refuse a text without lines.
        if (encrypted.empty()) return {true, {}};
        text = TWipedString(DecryptBaseBytes(std::move(encrypted), password, iv));
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
    // A wrong password can decrypt without an error; the text then stays with the caller, though
    // refused.
    if (TextLooksLikePassList(text.View())) return {true, {}};
    return {false, "the decrypted text is not a password list"};
}

TReadResult ReadBaseFile(const std::filesystem::path& file, std::string_view password, TStringList& passList,
                         std::string_view iv) {
    TWipedString text;
    const TReadResult result = ReadBaseText(file, password, text, iv);
    // After an exception text is empty, and so is passList.
    passList = SplitLines(text.View());
    return result;
}

}  // namespace tarnwick

// Blowfish streams: for any key, IV text, mode and length, decrypt(encrypt(x)) = x, the padding adds 1 to
// 8 bytes, a bad key is refused without a change, and any ciphertext decrypts without a crash. Where
// OpenSSL is at hand the ciphertext is also checked against its Blowfish in the same mode.
#include <cstring>

#include "core/crypto/blowfish.h"
#include "fuzz_support.h"

#ifdef TARNWICK_FUZZ_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#endif

using namespace tarnwick;
using tarnwick::fuzz::Check;

namespace {

std::string Run(bool encrypt, TCipherMode mode, const std::string& key, const std::string& iv,
                std::string_view input) {
    TBlowfish cipher;
    cipher.SetCipherMode(mode);
    cipher.SetIV(iv);
    cipher.SetKey(key);
    TMemoryStream source(input);
    TMemoryStream dest;
    if (encrypt)
        cipher.EncryptStream(source, dest);
    else
        cipher.DecryptStream(source, dest);
    return std::string(dest.View());
}

#ifdef TARNWICK_FUZZ_OPENSSL
// The same padded text through OpenSSL's Blowfish: CFB and OFB with full 64-bit feedback.
std::string Reference(TCipherMode mode, const std::string& key, const std::string& ivText,
                      std::string_view plain) {
    if (plain.empty()) return {};
    std::string padded(plain);
    const std::size_t pad = 8 - plain.size() % 8;
    padded.append(pad, static_cast<char>(pad));
    unsigned char iv[8] = {};
    for (std::size_t i = 0; i < ivText.size(); ++i) iv[i % 8] ^= static_cast<unsigned char>(ivText[i]);
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.data()));
    std::string out(padded.size(), '\0');
    auto* in = reinterpret_cast<const unsigned char*>(padded.data());
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    const auto length = static_cast<long>(padded.size());
    int num = 0;
    switch (mode) {
        case ECB:
            for (long i = 0; i < length; i += 8) BF_ecb_encrypt(in + i, to + i, &schedule, BF_ENCRYPT);
            break;
        case CBC:
            BF_cbc_encrypt(in, to, length, &schedule, iv, BF_ENCRYPT);
            break;
        case CFB:
            BF_cfb64_encrypt(in, to, length, &schedule, iv, &num, BF_ENCRYPT);
            break;
        case OFB:
            BF_ofb64_encrypt(in, to, length, &schedule, iv, &num);
            break;
    }
    return out;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TByteReader reader(data, size);
    const auto mode = static_cast<TCipherMode>(reader.Byte() % 4);
    const std::size_t keyLength = reader.Byte() % 64;  // 0 and 57 to 63 are refused
    const std::string key = reader.Bytes(keyLength);
    const std::string iv = reader.Bytes(reader.Byte() % 24);
    const std::string_view plain = reader.Rest();

    if (key.empty() || key.size() > TBlowfish::kMaxKeyBytes) {
        TBlowfish cipher;
        bool refused = false;
        try {
            cipher.SetKey(key);
        } catch (const EKeyError&) {
            refused = true;
        }
        Check(refused && !cipher.KeySet(), "a key of 0 or more than 56 bytes is refused");
        return 0;
    }

    const std::string encrypted = Run(true, mode, key, iv, plain);
    Check(encrypted.size() == (plain.empty() ? 0 : plain.size() + 8 - plain.size() % 8),
          "padding adds 1 to 8 bytes");
    Check(Run(false, mode, key, iv, encrypted) == plain, "decrypt(encrypt(x)) = x");
#ifdef TARNWICK_FUZZ_OPENSSL
    Check(encrypted == Reference(mode, key, iv, plain), "the ciphertext is OpenSSL's");
#endif

    // Any bytes as ciphertext: whole blocks decrypt to at most as many bytes, anything else is refused.
    try {
        const std::string garbage = Run(false, mode, key, iv, plain);
        Check(plain.size() % 8 == 0 && garbage.size() <= plain.size(), "only whole blocks decrypt");
        // In place, as a base is opened: the same text, and its length as the stream layer counts it.
        std::string bytes(plain);
        TBlowfish cipher;
        cipher.SetCipherMode(mode);
        cipher.SetIV(iv);
        cipher.SetKey(key);
        const std::size_t length =
            cipher.DecryptInPlace(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
        Check(bytes.substr(0, length) == garbage, "decrypting in place gives the stream's text");
    } catch (const EKeyError&) {
        Check(plain.size() % 8 != 0, "whole blocks decrypt without an error");
    }
    return 0;
}

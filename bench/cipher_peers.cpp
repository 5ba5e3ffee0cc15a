// Deprecated in OpenSSL 3 but still the library's fastest Blowfish entry: it is what we compare with.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "cipher_peers.h"

#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <crypto++/blowfish.h>
#include <crypto++/modes.h>

#include <cstring>
#include <stdexcept>

namespace tarnwick::bench {
namespace {

// One iv_ serves both directions: BF_cbc_encrypt writes the last ciphertext block back into it, so
// calls in one direction continue the same chain. Call Start before switching between Encrypt and
// Decrypt, or the other direction goes on from where the last one stopped.
class TOpenSslLowLevel : public TCbcPeer {
public:
    std::string Name() const override { return "openssl_bf_cbc"; }
    void SetKey(const std::uint8_t* key, std::size_t length) override {
        BF_set_key(&key_, static_cast<int>(length), key);
    }
    void Start(const std::uint8_t* iv) override { std::memcpy(iv_, iv, 8); }
    void Encrypt(std::uint8_t* data, std::size_t length) override {
        BF_cbc_encrypt(data, data, static_cast<long>(length), &key_, iv_, BF_ENCRYPT);
    }
    void Decrypt(std::uint8_t* data, std::size_t length) override {
        BF_cbc_encrypt(data, data, static_cast<long>(length), &key_, iv_, BF_DECRYPT);
    }

private:
    BF_KEY key_{};
    unsigned char iv_[8] = {};
};

// Each direction has its own context and so its own chain. SetKey only stores the key and Start
// expands it, so Start must come after SetKey, and a new key takes effect at the next Start.
class TOpenSslEvp : public TCbcPeer {
public:
    TOpenSslEvp() {
        // Blowfish is in OpenSSL 3's legacy provider, which must be asked for. An explicit load
        // also turns off the automatic loading of the default provider, so that one is loaded by
        // hand too.
        legacy_ = OSSL_PROVIDER_load(nullptr, "legacy");
        default_ = OSSL_PROVIDER_load(nullptr, "default");
        cipher_ = EVP_CIPHER_fetch(nullptr, "BF-CBC", nullptr);
        if (legacy_ == nullptr || cipher_ == nullptr) throw std::runtime_error("OpenSSL: no BF-CBC");
        encrypt_ = EVP_CIPHER_CTX_new();
        decrypt_ = EVP_CIPHER_CTX_new();
    }
    ~TOpenSslEvp() override {
        // The providers go last, because the cipher's code belongs to the legacy one.
        EVP_CIPHER_CTX_free(encrypt_);
        EVP_CIPHER_CTX_free(decrypt_);
        EVP_CIPHER_free(cipher_);
        OSSL_PROVIDER_unload(default_);
        OSSL_PROVIDER_unload(legacy_);
    }
    std::string Name() const override { return "openssl_evp"; }
    void SetKey(const std::uint8_t* key, std::size_t length) override {
        // Start passes no key length, so the cipher reads its default of 16 bytes from key_.
        if (length != 16) throw std::runtime_error("EVP BF-CBC: 16-byte keys only");
        std::memcpy(key_, key, 16);
    }
    void Start(const std::uint8_t* iv) override {
        EVP_EncryptInit_ex2(encrypt_, cipher_, key_, iv, nullptr);
        EVP_DecryptInit_ex2(decrypt_, cipher_, key_, iv, nullptr);
        // Run makes no final call, so with padding on, decryption would hold back its last block:
        // 16 bytes in would give 8 out and fail the size check in Run.
        EVP_CIPHER_CTX_set_padding(encrypt_, 0);
        EVP_CIPHER_CTX_set_padding(decrypt_, 0);
    }
    void Encrypt(std::uint8_t* data, std::size_t length) override { Run(encrypt_, data, length, true); }
    void Decrypt(std::uint8_t* data, std::size_t length) override { Run(decrypt_, data, length, false); }

private:
    // The context carries the chain across pieces and calls, so the split does not change the
    // result. 2^30 fits an int and is a multiple of the 8-byte block: 2.5 GiB goes as 1, 1 and 0.5
    // GiB.
    static void Run(EVP_CIPHER_CTX* context, std::uint8_t* data, std::size_t length, bool encrypt) {
        // EVP counts in int: feed large buffers in pieces.
        constexpr std::size_t kPiece = std::size_t{1} << 30;
        for (std::size_t done = 0; done < length; done += kPiece) {
            const int piece = static_cast<int>(std::min(kPiece, length - done));
            int written = 0;
            const int ok = encrypt ? EVP_EncryptUpdate(context, data + done, &written, data + done, piece)
                                   : EVP_DecryptUpdate(context, data + done, &written, data + done, piece);
            if (ok != 1 || written != piece) throw std::runtime_error("EVP BF-CBC failed");
        }
    }
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
    EVP_CIPHER* cipher_ = nullptr;
    EVP_CIPHER_CTX* encrypt_ = nullptr;
    EVP_CIPHER_CTX* decrypt_ = nullptr;
    unsigned char key_[16] = {};
};

// Both modes get the key and the IV together, but their chains then run separately. No call
// finishes the message, so each process call continues it until the next Start.
class TBotan : public TCbcPeer {
public:
    TBotan()
        : encrypt_(Botan::Cipher_Mode::create_or_throw("Blowfish/CBC/NoPadding", Botan::ENCRYPTION)),
          decrypt_(Botan::Cipher_Mode::create_or_throw("Blowfish/CBC/NoPadding", Botan::DECRYPTION)) {}
    std::string Name() const override { return "botan2"; }
    void SetKey(const std::uint8_t* key, std::size_t length) override {
        encrypt_->set_key(key, length);
        decrypt_->set_key(key, length);
    }
    void Start(const std::uint8_t* iv) override {
        encrypt_->start(iv, 8);
        decrypt_->start(iv, 8);
    }
    void Encrypt(std::uint8_t* data, std::size_t length) override { encrypt_->process(data, length); }
    void Decrypt(std::uint8_t* data, std::size_t length) override { decrypt_->process(data, length); }

private:
    std::unique_ptr<Botan::Cipher_Mode> encrypt_;
    std::unique_ptr<Botan::Cipher_Mode> decrypt_;
};

class TCryptoPP : public TCbcPeer {
public:
    std::string Name() const override { return "cryptopp"; }
    void SetKey(const std::uint8_t* key, std::size_t length) override {
        // CBC in Crypto++ wants an IV along with the key, so SetKey passes whatever iv_ holds at
        // that moment; Start then sets the real one without expanding the key again.
        encrypt_.SetKeyWithIV(key, length, iv_);
        decrypt_.SetKeyWithIV(key, length, iv_);
    }
    void Start(const std::uint8_t* iv) override {
        std::memcpy(iv_, iv, 8);
        encrypt_.Resynchronize(iv_);
        decrypt_.Resynchronize(iv_);
    }
    void Encrypt(std::uint8_t* data, std::size_t length) override {
        encrypt_.ProcessData(data, data, length);
    }
    void Decrypt(std::uint8_t* data, std::size_t length) override {
        decrypt_.ProcessData(data, data, length);
    }

private:
    std::uint8_t iv_[8] = {};
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Encryption encrypt_;
    CryptoPP::CBC_Mode<CryptoPP::Blowfish>::Decryption decrypt_;
};

class TOpenSslKeySchedule : public TKeySchedulePeer {
public:
    std::string Name() const override { return "openssl_bf_set_key"; }
    void SetKey(const std::uint8_t* key, std::size_t length) override {
        BF_set_key(&key_, static_cast<int>(length), key);
    }

private:
    // Kept as a member so that each SetKey overwrites the same tables and allocates nothing.
    BF_KEY key_{};
};

class TBotanKeySchedule : public TKeySchedulePeer {
public:
    std::string Name() const override { return "botan2"; }
    void SetKey(const std::uint8_t* key, std::size_t length) override { cipher_->set_key(key, length); }

private:
    // The lookup by name happens once, at construction, so SetKey pays for the key expansion and
    // not for finding the cipher.
    std::unique_ptr<Botan::BlockCipher> cipher_ = Botan::BlockCipher::create_or_throw("Blowfish");
};

class TCryptoPPKeySchedule : public TKeySchedulePeer {
public:
    std::string Name() const override { return "cryptopp"; }
    void SetKey(const std::uint8_t* key, std::size_t length) override { cipher_.SetKey(key, length); }

private:
    CryptoPP::BlowfishEncryption cipher_;
};

}  // namespace

std::vector<std::unique_ptr<TKeySchedulePeer>> MakeKeySchedulePeers() {
    std::vector<std::unique_ptr<TKeySchedulePeer>> peers;
    peers.push_back(std::make_unique<TOpenSslKeySchedule>());
    peers.push_back(std::make_unique<TBotanKeySchedule>());
    peers.push_back(std::make_unique<TCryptoPPKeySchedule>());
    return peers;
}

// The peers come without a key: call SetKey, then Start, before any data. A library that lacks the
// cipher makes its peer's constructor throw, so the caller gets an exception and not a shorter
// list.
std::vector<std::unique_ptr<TCbcPeer>> MakePeers() {
    std::vector<std::unique_ptr<TCbcPeer>> peers;
    peers.push_back(std::make_unique<TOpenSslLowLevel>());
    peers.push_back(std::make_unique<TOpenSslEvp>());
    peers.push_back(std::make_unique<TBotan>());
    peers.push_back(std::make_unique<TCryptoPP>());
    return peers;
}

}  // namespace tarnwick::bench

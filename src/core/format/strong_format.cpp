/*
 * Seals a base's text under a password: Argon2id turns the password and a random salt into a key,
 * and XChaCha20-Poly1305 encrypts the text behind a clear header. A state holds cost, salt and
 * key, so it must come from NewState or ReadState before text is encoded or decoded with it. Saves
 * with one state reuse its salt and key, while the nonce is drawn afresh. The header carries what
 * is needed to derive the key again, and the tag covers it together with the text.
 */
#include "core/format/strong_format.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

#include "core/crypto/blowfish.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

void StartSodium() {
    // The static is set once, on the first call, and its result kept: after a failure every later
    // call throws as well. sodium_init returns 1 when the library was already started, hence the
    // test for not negative.
    static const bool started = sodium_init() >= 0;
    if (!started) throw std::runtime_error("libsodium could not be started");
}

// Lowest byte first, whatever the machine's own order: 65536 is appended as the bytes 0, 0, 1, 0.
void PutU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The inverse of PutU32, taking the highest byte first: 0, 0, 1, 0 gives 0, 1, 256, then 65536.
// Nothing is checked here, so the caller must know that four bytes exist from at on.
std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The key lives in locked memory that libsodium zeroes when it is unlocked.
class TStrongState final : public TFormatState {
public:
    // salt must point at kStrongSaltBytes bytes. The key is still all zero afterwards; DeriveState
    // fills it.
    TStrongState(TStrongCost cost, const unsigned char* salt) : cost_(cost) {
        std::memcpy(salt_.data(), salt, salt_.size());
        sodium_mlock(key_.data(), key_.size());
    }
    ~TStrongState() override { sodium_munlock(key_.data(), key_.size()); }
    // A copy would put the key into a second place, so a state is handed round by pointer or
    // reference only.
    TStrongState(const TStrongState&) = delete;
    TStrongState& operator=(const TStrongState&) = delete;

    TStrongCost cost_;
    std::array<unsigned char, kStrongSaltBytes> salt_{};
    std::array<unsigned char, kStrongKeyBytes> key_{};
};

// An unchecked cast: the state must have been made by this format, as any other type would be
// undefined behaviour.
const TStrongState& StateOf(const TFormatState& state) {
    return static_cast<const TStrongState&>(state);
}

std::unique_ptr<TStrongState> DeriveState(std::string_view password, TStrongCost cost,
                                          const unsigned char* salt) {
    // The state exists before its key does, so the key is written straight into the locked array
    // and no temporary has to be wiped. If the derivation fails, the throw destroys the state and
    // unlocks it.
    auto state = std::make_unique<TStrongState>(cost, salt);
    if (!DeriveStrongKey(password, state->salt_.data(), state->salt_.size(), cost, state->key_.data(),
                         state->key_.size()))
        throw std::runtime_error("the key could not be derived (out of memory)");
    return state;
}

class TStrongFormat final : public TBaseFormat {
public:
    explicit TStrongFormat(TStrongCost cost) : cost_(cost) { StartSodium(); }

    std::string_view Name() const override { return "strong"; }
    bool DerivesKey() const override { return true; }

    bool Probe(std::string_view bytes) const override {
        // substr from 0 cuts short instead of throwing, so a file shorter than the magic, even an
        // empty one, simply compares unequal.
        return bytes.substr(0, kStrongMagic.size()) == kStrongMagic;
    }

    std::size_t MaxPasswordBytes() const override { return kStrongMaxPasswordBytes; }

    std::string RefusePassword(std::string_view password) const override {
        if (password.empty()) return "The password is empty !";
        if (password.size() > kStrongMaxPasswordBytes)
            return "The password is too long: at most " + std::to_string(kStrongMaxPasswordBytes) +
                   " bytes (a letter outside plain ASCII takes two or more) !";
        return {};
    }

    std::unique_ptr<TFormatState> NewState(std::string_view password) const override {
        // Thrown here, while ReadState answers the same refusal with an error result.
        if (const std::string refused = RefusePassword(password); !refused.empty()) throw EKeyError(refused);
        std::array<unsigned char, kStrongSaltBytes> salt;
        randombytes_buf(salt.data(), salt.size());
        return DeriveState(password, cost_, salt.data());
    }

    TKeyResult ReadState(std::string_view bytes, std::string_view password) const override {
        TKeyResult result;
        const std::optional<TStrongHeader> header = ReadStrongHeader(bytes, result.Error, result.Reason);
        if (!header) return result;
        // NewState accepts no such password, so it is answered as a wrong one without the cost of
        // a derivation.
        if (!RefusePassword(password).empty()) {
            result.Error = TBaseError::WrongPassword;
            result.Reason = "wrong password or damaged file";
            return result;
        }
        try {
            // Cost and salt come from the file, not from cost_: a base written at another cost
            // still opens, and keeps that cost when saved with this state.
            result.State = DeriveState(password, header->Cost, header->Salt.data());
        } catch (const std::exception& error) {
            result.Error = TBaseError::FileError;
            result.Reason = error.what();
        }
        return result;
    }

    bool VerifyPassword(const TFormatState& state, std::string_view password) const override {
        const TStrongState& known = StateOf(state);
        if (!RefusePassword(password).empty()) return false;
        // The state keeps no password, so the typed one goes through a full derivation with the
        // state's own cost and salt. That is as slow as opening the base, and throws if memory
        // runs out. The keys are compared in constant time.
        const auto typed = DeriveState(password, known.cost_, known.salt_.data());
        return sodium_memcmp(typed->key_.data(), known.key_.data(), known.key_.size()) == 0;
    }

    TDecoded DecodeText(std::string bytes, const TFormatState& state, TWipedString& text) const override {
        // Wiped before any check, so a refusal leaves the caller with an empty text and not the
        // previous one.
        text.Wipe();
        TDecoded refused{TBaseError::WrongPassword, "wrong password or damaged file", {}};
        // A file of exactly this size passes: it is an empty text with only its tag, as EmptyBase
        // makes.
        if (bytes.size() < kStrongHeaderBytes + kStrongTagBytes) return refused;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        const unsigned char* nonce = data + kStrongHeaderBytes - kStrongNonceBytes;
        const std::size_t sealed = bytes.size() - kStrongHeaderBytes;
        // The text is opened where the sealed bytes were: libsodium checks the tag before it writes.
        unsigned char* at = reinterpret_cast<unsigned char*>(bytes.data()) + kStrongHeaderBytes;
        unsigned long long length = 0;
        // The header goes in as additional data, so a changed version, cost, salt or nonce fails
        // the tag just as changed text does. EncodeText must pass the same bytes.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(at, &length, nullptr, at, sealed, data,
                                                       kStrongHeaderBytes, nonce,
                                                       StateOf(state).key_.data()) != 0)
            return refused;
        bytes.erase(0, kStrongHeaderBytes);
        bytes.resize(static_cast<std::size_t>(length));  // the tag's bytes stay in the buffer: wiped with it
        text = TWipedString(std::move(bytes));
        return {};
    }

    std::string EncodeText(std::string_view text, const TFormatState& state) const override {
        const TStrongState& key = StateOf(state);
        std::string out;
        // The full size is reserved at once, so neither the appends nor the resize below moves the
        // buffer.
        out.reserve(kStrongHeaderBytes + text.size() + kStrongTagBytes);
        out += kStrongMagic;
        out += static_cast<char>(kStrongVersion);
        PutU32(out, key.cost_.Passes);
        PutU32(out, key.cost_.MemoryKiB);
        out.append(reinterpret_cast<const char*>(key.salt_.data()), key.salt_.size());
        std::array<unsigned char, kStrongNonceBytes> nonce;
        randombytes_buf(nonce.data(), nonce.size());  // a new nonce for every save
        out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
        // The resize comes before data is taken, since the cipher writes through that pointer. The
        // tag follows the text, so 100 bytes of text take 100 + kStrongTagBytes after the header.
        out.resize(kStrongHeaderBytes + text.size() + kStrongTagBytes);
        auto* data = reinterpret_cast<unsigned char*>(out.data());
        unsigned long long length = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            data + kStrongHeaderBytes, &length, reinterpret_cast<const unsigned char*>(text.data()),
            text.size(), data, kStrongHeaderBytes, nullptr, nonce.data(), key.key_.data());
        return out;
    }

    std::string EmptyBase(const TFormatState& state) const override { return EncodeText({}, state); }

private:
    TStrongCost cost_;
};

}  // namespace

std::optional<TStrongHeader> ReadStrongHeader(std::string_view bytes, TBaseError& error,
                                              std::string& reason) {
    // Not Damaged, which says records were built: nothing is, and the file reads as no base of ours.
    error = TBaseError::WrongPassword;
    if (bytes.size() < kStrongHeaderBytes || bytes.substr(0, kStrongMagic.size()) != kStrongMagic) {
        reason = "the file is too short for its header";
        return std::nullopt;
    }
    TStrongHeader header;
    // The fields follow the magic in the order EncodeText appends them: version at 8, passes at 9
    // to 12, memory at 13 to 16, salt from 17, then the nonce. The version is checked first
    // because it decides whether the rest can be read this way.
    header.Version = static_cast<std::uint8_t>(bytes[8]);
    if (header.Version != kStrongVersion) {
        error = TBaseError::UnsupportedVersion;
        reason = "the base was written by a newer version of Tarnwick (format version " +
                 std::to_string(header.Version) + ")";
        return std::nullopt;
    }
    header.Cost = {GetU32(bytes, 9), GetU32(bytes, 13)};
    // Checked before anything is derived, since these numbers set how much time and memory the
    // derivation takes. Both ends of each range are allowed.
    if (header.Cost.Passes < 1 || header.Cost.Passes > kStrongMaxPasses ||
        header.Cost.MemoryKiB < kStrongMinMemoryKiB || header.Cost.MemoryKiB > kStrongMaxMemoryKiB) {
        reason = "the header's key-derivation parameters are out of range";
        return std::nullopt;
    }
    std::memcpy(header.Salt.data(), bytes.data() + 17, kStrongSaltBytes);
    std::memcpy(header.Nonce.data(), bytes.data() + 17 + kStrongSaltBytes, kStrongNonceBytes);
    error = TBaseError::None;
    reason.clear();
    return header;
}

bool DeriveStrongKey(std::string_view password, const unsigned char* salt, std::size_t saltSize,
                     TStrongCost cost, unsigned char* key, std::size_t keySize) {
    StartSodium();
    if (saltSize != crypto_pwhash_SALTBYTES) return false;
    // Widened before multiplying: 4194304 KiB times 1024 is 2^32, which would wrap to 0 in 32
    // bits. A nonzero result usually means the memory could not be had.
    return crypto_pwhash(key, keySize, password.data(), password.size(), salt, cost.Passes,
                         static_cast<std::size_t>(cost.MemoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

std::unique_ptr<TBaseFormat> MakeStrongFormat(TStrongCost cost) {
    return std::make_unique<TStrongFormat>(cost);
}

const TBaseFormat& StrongFormat() {
    // Built on the first call and shared from then on; the constructor starts libsodium, so that
    // first call can throw.
    static const TStrongFormat format(kStrongCost);
    return format;
}

}  // namespace tarnwick

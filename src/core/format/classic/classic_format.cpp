// The classic base file: the Blowfish-CBC cipher text of the tagged text, lines ended by CR LF.
#include <exception>

#include "core/crypto/blowfish.h"
#include "core/format/base_format.h"
#include "core/format/base_text.h"
#include "core/format/classic/classic_file.h"
#include "core/format/classic/encrypted_text.h"
#include "core/format/password_list.h"
#include "core/security/process_hardening.h"
#include "core/security/secure_string.h"
#include "core/security/wiped_string.h"

namespace tarnwick {
namespace {

// The classic key is the password's own bytes.
class TClassicState final : public TFormatState {
public:
    explicit TClassicState(std::string_view password)
        : key_(std::string(password)), locked_(key_.Str().data(), key_.Str().capacity()) {}
    std::string_view Key() const { return key_.View(); }

private:
    TWipedString key_;
    TLockedMemory locked_;
};

const TClassicState& StateOf(const TFormatState& state) {
    return static_cast<const TClassicState&>(state);
}

class TClassicFormat final : public TBaseFormat {
public:
    std::string_view Name() const override { return "classic"; }

    bool DerivesKey() const override { return false; }

    bool Probe(std::string_view) const override { return true; }  // no header to tell it by

    std::size_t MaxPasswordBytes() const override { return TBlowfish::kMaxKeyBytes; }

    std::string RefusePassword(std::string_view password) const override {
        if (password.empty()) return "The password is empty !";
        if (password.size() > TBlowfish::kMaxKeyBytes)
            // The cipher takes at most 56 bytes of key; a longer password could never save the base.
            return "The password is too long: at most " + std::to_string(TBlowfish::kMaxKeyBytes) +
                   " bytes (a letter outside plain ASCII takes two or more) !";
        return {};
    }

    std::unique_ptr<TFormatState> NewState(std::string_view password) const override {
        TBlowfish probe;
        probe.SetKey(password);  // throws EKeyError for a key the cipher refuses
        return std::make_unique<TClassicState>(password);
    }

    TKeyResult ReadState(std::string_view, std::string_view password) const override {
        try {
            return {TBaseError::None, {}, NewState(password)};
        } catch (const std::exception& error) {
            // A key the cipher refuses is refused even for an empty file.
            return {TBaseError::WrongPassword, error.what(), nullptr};
        }
    }

    bool VerifyPassword(const TFormatState& state, std::string_view password) const override {
        return SameSecret(StateOf(state).Key(), password);
    }

    TDecoded DecodeText(std::string bytes, const TFormatState& state, TWipedString& text) const override {
        text.Wipe();
        if (bytes.empty()) return {};  // a new base: no records yet
        try {
            // Where the bytes lie, so a buffer the caller locked holds the plain text.
            text = TWipedString(DecryptBaseBytes(std::move(bytes), StateOf(state).Key()));
        } catch (const std::exception& error) {
            return {TBaseError::WrongPassword, error.what(), {}};
        }
        // No check but the text itself tells a wrong password.
        if (!TextLooksLikePassList(text.View())) {
            text.Wipe();
            return {TBaseError::WrongPassword, "the decrypted text is not a password list", {}};
        }
        return {};
    }

    std::string EncodeText(std::string_view text, const TFormatState& state) const override {
        return EncryptText(text, StateOf(state).Key());
    }

    // Straight from the tree, encrypted on a second thread as it is written.
    std::string Encode(const TNodeTree& tree, int viewMode, const TFormatState& state) const override {
        return EncryptBaseText(tree, viewMode, StateOf(state).Key());
    }
    void EncodeTo(const TNodeTree& tree, int viewMode, const TFormatState& state,
                  const TBytesSink& sink) const override {
        EncryptBaseText(tree, viewMode, StateOf(state).Key(), sink);
    }

    // A classic base without records is an empty file.
    std::string EmptyBase(const TFormatState&) const override { return {}; }
};

}  // namespace

const TBaseFormat& ClassicFormat() {
    static const TClassicFormat format;
    return format;
}

}  // namespace tarnwick

// The classic base file: the Blowfish-CBC cipher text of the tagged text, lines ended by CR LF.
#include <exception>

#include "core/crypto/blowfish.h"
#include "core/format/base_file.h"
#include "core/format/base_format.h"
#include "core/format/encrypted_text.h"
#include "core/format/password_list.h"
#include "core/security/process_hardening.h"
#include "core/security/wiped_string.h"

namespace tarnwick {
namespace {

class TClassicFormat final : public TBaseFormat {
public:
    std::string_view Name() const override { return "classic"; }

    bool Probe(std::string_view) const override { return true; }  // no header to tell it by

    TDecoded Decode(std::string bytes, std::string_view password, const std::string& baseName,
                    TNodeTree& tree, const std::function<void()>& beforeBuild) const override {
        const bool emptyFile = bytes.empty();  // a new base: no records yet
        // Decrypted where the bytes lie, so the buffer is out of swap before it holds any plain text.
        TWipedString text;
        text.Str().swap(bytes);
        const TLockedMemory locked(text.Str().data(), text.Str().capacity());
        try {
            TBlowfish probe;
            probe.SetKey(password);  // a key the cipher refuses is refused even for an empty file
            if (!emptyFile) text.Str() = DecryptBaseBytes(std::move(text.Str()), password);
        } catch (const std::exception& error) {
            return {TBaseError::WrongPassword, error.what(), {}};
        }
        if (!emptyFile && !TextLooksLikePassList(text.View()))
            return {TBaseError::WrongPassword, "the decrypted text is not a password list", {}};
        TDecoded decoded;
        if (beforeBuild) beforeBuild();
        try {
            LoadPasswords(text.View(), baseName, tree,
                          [&decoded](int mode) { decoded.ViewModes.push_back(mode); });
        } catch (const std::exception& error) {
            return {TBaseError::Damaged, error.what(), {}};
        }
        return decoded;
    }

    std::string Encode(const TNodeTree& tree, int viewMode, std::string_view password) const override {
        return EncryptBaseText(tree, viewMode, password);  // throws EKeyError before anything is written
    }
};

}  // namespace

const TBaseFormat& ClassicFormat() {
    static const TClassicFormat format;
    return format;
}

const TBaseFormat& FormatFor(std::string_view bytes) {
    (void)bytes;  // the only format: it takes any bytes
    return ClassicFormat();
}

}  // namespace tarnwick

#include "core/format/classic/encrypted_text.h"

#include "core/crypto/cbc_pipe.h"
#include "core/format/password_list.h"
#include "core/security/process_hardening.h"
#include "core/security/secure_string.h"

namespace tarnwick {

std::string EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password,
                            std::string_view iv) {
    // Encrypted where it is written: in the end the buffer holds the cipher text and no plain text.
    // Reserved, not filled: its pages are first touched while the cipher runs behind the writer.
    std::string text;
    text.reserve(PasswordTextBound(tree, viewMode) + 8);
    const TLockedMemory locked(text.data(), text.capacity());
    try {
        TCbcEncryptPipe pipe(password, iv, text.data());
        WritePasswordText(tree, viewMode, text, [&pipe](std::size_t written) { pipe.Written(written); });
        const std::size_t length = text.size();
        text.resize(length == 0 ? 0 : length / 8 * 8 + 8);  // room for the padding, within the reserve
        pipe.Finish(length);
    } catch (...) {
        SecureWipe(text.data(),
                   text.capacity());  // failed part way, the pipe stopped: plain text may be left
        throw;
    }
    return text;
}

}  // namespace tarnwick

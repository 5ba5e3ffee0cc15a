#include "core/format/encrypted_text.h"

#include "core/crypto/cbc_pipe.h"
#include "core/format/password_list.h"
#include "core/security/process_hardening.h"
#include "core/security/secure_string.h"

namespace tarnwick {

std::string EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password,
                            std::string_view iv) {
    // Encrypted where it is written: in the end the buffer holds the cipher text and no plain text.
    std::string text(PasswordTextBound(tree, viewMode) + 8, '\0');
    const TLockedMemory locked(text.data(), text.capacity());
    try {
        TCbcEncryptPipe pipe(password, iv, text.data());
        const std::size_t length = WritePasswordText(tree, viewMode, text.data(),
                                                     [&pipe](std::size_t written) { pipe.Written(written); });
        text.resize(pipe.Finish(length));
    } catch (...) {
        SecureWipe(text.data(), text.size());  // failed part way, the pipe stopped: plain text may be left
        throw;
    }
    return text;
}

}  // namespace tarnwick

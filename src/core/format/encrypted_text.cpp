#include "core/format/encrypted_text.h"

#include "core/crypto/cbc_pipe.h"
#include "core/format/password_list.h"
#include "core/security/process_hardening.h"
#include "core/security/wiped_string.h"

namespace tarnwick {

std::string EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password,
                            std::string_view iv) {
    TWipedString text;
    text.Str().resize(PasswordTextSize(tree, viewMode));
    const TLockedMemory locked(text.Str().data(), text.Str().capacity());
    TCbcEncryptPipe pipe(password, iv, text.Str().data(), text.size());  // declared after the text it reads
    WritePasswordText(tree, viewMode, text.Str().data(),
                      [&pipe](std::size_t written) { pipe.Written(written); });
    return pipe.Finish();
}

}  // namespace tarnwick

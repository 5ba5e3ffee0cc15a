#include "gui/dialogs/password_warning.h"

#include "core/security/secure_string.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"

namespace tarnwick {

bool ConfirmNewPassword(QWidget& dialog, TPrompts& prompts, const TPasswordWarning& warning,
                        const std::string& typed, const TPassNode& record) {
    if (!warning || typed == record.Password) return true;
    const std::string text = warning(typed, record);
    if (text.empty()) return true;
    return prompts.MessageBox(&dialog, TMessageKind::Warning, ToQ(text) + "\n\nUse this password anyway?",
                              mbYes | mbNo) == mbYes;
}

}  // namespace tarnwick

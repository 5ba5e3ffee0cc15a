/*
 * Puts a non-empty warning to the user as a Yes/No question; every other path returns true without
 * a prompt.
 */
#include "gui/dialogs/password_warning.h"

#include "core/security/wiped_string.h"
#include "gui/dialogs/shown_text.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"

namespace tarnwick {

bool ConfirmNewPassword(QWidget& dialog, TPrompts& prompts, const TPasswordWarning& warning,
                        const TShownLine& shown, const QLineEdit& edit, const TPassNode& record) {
    if (!warning) return true;
    const TWipedString typed(shown.Typed(edit));
    // An untouched field gives back its stored bytes, so an unchanged password never reaches the
    // hook.
    if (typed.View() == record.Password) return true;
    const std::string text = warning(typed.View(), record);
    if (text.empty()) return true;
    return prompts.MessageBox(&dialog, TMessageKind::Warning, ToQ(text) + "\n\nUse this password anyway?",
                              mbYes | mbNo) == mbYes;
}

}  // namespace tarnwick

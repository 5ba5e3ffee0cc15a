#pragma once
// The warning before OK takes a new password (weak, or used before by some record). The dialogs ask
// it through this hook; the main window fills it in over the open base.
#include <functional>
#include <string>
#include <string_view>

#include "core/model/pass_node.h"

class QLineEdit;
class QWidget;
class TPrompts;

namespace tarnwick {

class TShownLine;

// The warning for giving `record` this password, or "" when there is none.
using TPasswordWarning = std::function<std::string(std::string_view password, const TPassNode& record)>;

// Asks the hook about the password typed into the edit (shown: what it showed of the stored one), when it
// differs from the record's own, and shows what it says with the choice to take the password anyway. True
// to go on with OK.
bool ConfirmNewPassword(QWidget& dialog, TPrompts& prompts, const TPasswordWarning& warning,
                        const TShownLine& shown, const QLineEdit& edit, const TPassNode& record);

}  // namespace tarnwick

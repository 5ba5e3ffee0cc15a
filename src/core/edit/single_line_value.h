#pragma once
// Values reach the base text unescaped; these keep a value from breaking it.
#include <string>
#include <string_view>

namespace tarnwick {

// CR, LF and zero bytes replaced by spaces.
std::string SingleLineValue(std::string_view value);
// A description or reason line whose first word, in any case, ends the block ("/end") or sets the
// view mode ("/optionviewmode"): saved as it is, it would load wrong or not at all.
bool IsReservedBlockLine(std::string_view line);

}  // namespace tarnwick

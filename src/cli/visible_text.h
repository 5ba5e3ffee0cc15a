#pragma once
// Names from a base or the catalogue go to a terminal: control bytes in them must not act on it.
#include <iosfwd>
#include <string>
#include <string_view>

namespace tarnwick::cli {

// Writes text with control characters (C0, DEL, C1), bytes that are not valid UTF-8 and backslashes
// written as "\xNN" (a backslash as "\\"), so what is printed can be read back unambiguously.
// Writes straight to out, so a password printed this way leaves no copy on the heap.
void WriteVisible(std::ostream& out, std::string_view text);
std::string Visible(std::string_view text);

}  // namespace tarnwick::cli

#pragma once
// Names from a base or the catalogue go to a terminal: control bytes in them must not act on it.
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tarnwick::cli {

// Writes text with control characters (C0, DEL, C1), bytes that are not valid UTF-8 and backslashes
// written as "\xNN" (a backslash as "\\"), so what is printed can be read back unambiguously.
// Writes straight to out, so a password printed this way leaves no copy on the heap. A separator the
// output puts between values is escaped as "\xNN" too, so a value holding it cannot pass for two.
// A path of captions has escapes of its own: it keeps its backslashes (escapeBackslash false).
void WriteVisible(std::ostream& out, std::string_view text, char separator = 0, bool escapeBackslash = true);
std::string Visible(std::string_view text);
// Length of the valid UTF-8 sequence of two or more bytes at text[i], else 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

}  // namespace tarnwick::cli

#pragma once
// JSON output of the command line tool: strings escaped as JSON needs them, written straight to the
// stream so a password leaves no copy on the heap.
#include <iosfwd>
#include <string_view>

namespace tarnwick::cli {

// text as a JSON string, quotes included: '"', '\\' and control characters escaped, valid UTF-8 as it
// is, every byte that is not valid UTF-8 as U+FFFD (JSON holds text, not bytes).
void WriteJsonString(std::ostream& out, std::string_view text);

}  // namespace tarnwick::cli

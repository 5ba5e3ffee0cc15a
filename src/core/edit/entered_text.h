#pragma once
// Text the user typed into a record's fields, made safe for the base text before it is stored.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/pass_node.h"

namespace tarnwick {

// The stored bytes when the typed text equals them; otherwise the typed text with line breaks and zero
// bytes replaced, so a pasted value cannot split its line in the saved base.
std::string EnteredValue(std::string_view typed, const std::string& stored);

// Lines typed into a multi-line field, each made a single line (a stray CR or zero byte replaced).
TStringList EnteredLines(const TStringList& typed);

// The first description or reason line that, as EnteredLines stores it, would end its block or set the
// view mode when the base is read back, if there is one.
std::optional<std::size_t> FindReservedBlockLine(const TStringList& lines);

// The refusal shown for lines[index]; what names the field: "description" or "reason".
std::string ReservedLineMessage(std::string_view what, const TStringList& lines, std::size_t index);

}  // namespace tarnwick

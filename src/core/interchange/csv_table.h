#pragma once
// Comma-separated text as RFC 4180 has it: fields in double quotes may hold commas, line breaks and
// doubled quotes. Rows end at CR LF, LF or CR; a byte-order mark at the start is skipped.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct TCsvRow {
    std::size_t Line = 0;  // the line the row starts on, from 1
    std::vector<std::string> Fields;
};

// Calls onRow for each row that is not empty, in order; the row's fields are wiped after the call.
// Throws EImportError naming the line of a quoted field that is never closed or of text after a
// closing quote. A quote inside a field that does not start with one is taken as it stands.
void ReadCsv(std::string_view text, const std::function<void(TCsvRow&)>& onRow);

// Appends one row ending in CR LF; a field is quoted when it holds a comma, a quote, a line break or
// leading or trailing spaces, or starts with a byte-order mark.
void AppendCsvRow(std::string& out, const std::vector<std::string_view>& fields);

}  // namespace tarnwick

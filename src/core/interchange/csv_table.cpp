/*
 * Reads and writes comma-separated text. ReadCsv goes through the text once with a single index,
 * collecting characters into field, fields into row, and handing each finished row to the
 * callback; the small lambdas share that state and keep the line number in step. AppendCsvRow
 * writes the quoting that ReadCsv undoes. Both append through AppendWiped, since the fields may be
 * passwords.
 */
#include "core/interchange/csv_table.h"

#include "core/interchange/imported_records.h"
#include "core/security/secure_string.h"

namespace tarnwick {

void ReadCsv(std::string_view text, const std::function<void(TCsvRow&)>& onRow) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    TCsvRow row;
    std::string field;
    std::size_t line = 1;
    row.Line = 1;
    std::size_t i = 0;
    // Fields hold passwords: a buffer that grows is wiped before it is freed.
    const auto put = [&field](char c) { AppendWiped(field, std::string_view(&c, 1)); };
    const auto endRow = [&] {
        row.Fields.push_back(std::move(field));
        // A string that was moved from has no guaranteed content, so it is cleared before the next
        // field.
        field.clear();
        // A blank line yields one empty field and is skipped; a line holding just "," has two and
        // is passed on.
        const bool empty = row.Fields.size() == 1 && row.Fields[0].empty();
        if (!empty) onRow(row);
        for (std::string& f : row.Fields) WipeString(f);
        row.Fields.clear();
    };
    // Past a line break at i: CR LF counts as one.
    const auto skipBreak = [&] {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    while (i < text.size()) {
        if (text[i] == '"') {
            // Kept because line moves on with each break inside the quotes, while the error should
            // name where the field opened.
            const std::size_t startLine = line;
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw EImportError("line " + std::to_string(startLine) +
                                       ": a quoted field is not closed");
                const char c = text[i];
                if (c == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        // A doubled quote stands for one: "a""b" in the text is read as a"b.
                        put('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (c == '\r' || c == '\n') {
                    // Line breaks inside a field stay as they are written.
                    put(c);
                    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') put(text[++i]);
                    ++i;
                    ++line;
                    continue;
                }
                put(c);
                ++i;
            }
            if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                throw EImportError("line " + std::to_string(line) +
                                   ": text after the closing quote of a field");
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') put(text[i++]);
        }
        if (i >= text.size()) break;
        if (text[i] == ',') {
            row.Fields.push_back(std::move(field));
            field.clear();
            ++i;
            // A comma at the very end still starts one more, empty field.
            if (i == text.size()) break;
            continue;
        }
        skipBreak();
        endRow();
        // Taken after the break was counted, so a row following a field that spans several lines
        // still gets its true line.
        row.Line = line;
    }
    // Delivers a last row that has no line break. After a closing break both are empty, so no
    // extra row appears.
    if (!row.Fields.empty() || !field.empty()) endRow();
    WipeString(field);
}

void AppendCsvRow(std::string& out, const std::vector<std::string_view>& fields) {
    bool first = true;
    for (const std::string_view f : fields) {
        if (!first) AppendWiped(out, ",");
        first = false;
        const bool quote = f.find_first_of(",\"\r\n") != std::string_view::npos ||
                           (!f.empty() && (f.front() == ' ' || f.back() == ' ')) ||
                           f.substr(0, 3) == "\xEF\xBB\xBF";  // read back as a byte-order mark otherwise
        if (!quote) {
            AppendWiped(out, f);
            continue;
        }
        AppendWiped(out, "\"");
        std::size_t start = 0;
        for (std::size_t q = f.find('"'); q != std::string_view::npos; q = f.find('"', start)) {
            // Copies up to and including the quote, then adds its double: a"b goes out as a"" and
            // then b.
            AppendWiped(out, f.substr(start, q + 1 - start));
            AppendWiped(out, "\"");
            start = q + 1;
        }
        AppendWiped(out, f.substr(start));
        AppendWiped(out, "\"");
    }
    AppendWiped(out, "\r\n");
}

}  // namespace tarnwick

#pragma once
// Password records as the common managers export them to CSV (KeePassXC, Bitwarden, 1Password, the
// browsers), and the open base written the same way.
#include <string>
#include <string_view>

#include "core/interchange/imported_records.h"
#include "core/model/node_tree.h"

namespace tarnwick {

// The columns the first row may name, in any order and letter case (spaces, '_' and '-' ignored).
enum class TCsvColumn { Other, Ignored, Path, Title, UserName, Password, Url, Notes, Modified, Created };
TCsvColumn CsvColumnFor(std::string_view header);

// The records of a CSV text with a header row. A path "A/B" names nested folders; the URL and each
// notes line become description lines, as does every other column with a value ("TOTP: ..."), except
// those that only say how another program shows the record (icon, favourite, type). Throws
// EImportError naming the line that failed, or when the header names no title, user name or password.
TImportBatch ReadCsvRecords(std::string_view text);

// Every record of the tree, one row each (one beside root as one below it), under the header
// "Group,Title,Username,Password,Notes,Modified,Created": the folder path from root, the description
// joined by line breaks, the stamps in UTC (no modification time when the record has none). The text
// holds every password in the clear; the caller wipes it.
void WriteCsvRecords(const TNodeTree& tree, const TNode* root, std::string& out);

}  // namespace tarnwick

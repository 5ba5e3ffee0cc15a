// CSV reader: any bytes are rows or a refusal naming a line. Rows written back read as the same rows,
// and records that came in go out and in again unchanged.
#include "core/interchange/csv_records.h"
#include "core/interchange/csv_table.h"
#include "fuzz_support.h"

using namespace tarnwick;
using tarnwick::fuzz::Check;

namespace {

std::vector<std::string> RecordTexts(const TNodeTree& tree) {
    std::vector<std::string> texts;
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        if (n->Record.Kind != nkPassword) continue;
        std::string text = n->Record.Name + '\x01' + n->Record.UserName + '\x01' + n->Record.Password;
        for (const std::string& line : *n->Record.Description) text += '\x02' + line;
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> ImportedTexts(std::string_view text) {
    TImportBatch batch = ReadCsvRecords(text);
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    AddImported(tree, root, batch, [] { return 0.0; });
    std::string out;
    WriteCsvRecords(tree, root, out);
    TImportBatch again = ReadCsvRecords(out);
    TNodeTree second;
    TNode* secondRoot = second.AddChild(nullptr);
    secondRoot->Record.Kind = nkBase;
    AddImported(second, secondRoot, again, [] { return 0.0; });
    Check(RecordTexts(second) == RecordTexts(tree), "exported records import unchanged");
    return RecordTexts(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::vector<std::string>> rows;
    try {
        ReadCsv(text, [&](TCsvRow& row) { rows.push_back(row.Fields); });
    } catch (const EImportError& error) {
        Check(std::string_view(error.what()).substr(0, 5) == "line ", "a refusal names its line");
        return 0;
    }
    std::string written;
    for (const auto& row : rows) AppendCsvRow(written, {row.begin(), row.end()});
    std::vector<std::vector<std::string>> again;
    ReadCsv(written, [&](TCsvRow& row) { again.push_back(row.Fields); });
    // A row of one empty field is no row when read back; all others come back as they were.
    std::erase_if(rows, [](const auto& row) { return row.size() == 1 && row[0].empty(); });
    Check(again == rows, "written rows read back unchanged");
    try {
        ImportedTexts(text);
    } catch (const EImportError& error) {
        Check(std::string_view(error.what()).substr(0, 5) == "line ", "a refusal names its line");
    }
    return 0;
}

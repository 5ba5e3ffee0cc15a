#pragma once
// What a reader of another program's file found, before it goes into the open base: folders and
// records in the file's order. A reader fills it whole or throws, so a file that does not parse
// adds nothing.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/clock.h"
#include "core/model/node_tree.h"

namespace tarnwick {

// The file cannot be read; the message names the line or element that failed.
class EImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TImportedItem {
    bool IsFolder = false;
    std::vector<std::string> Path;  // folders from the place of the import down; a folder's own name last
    std::string Title, UserName, Password;
    TStringList Description;
    std::optional<TDateTime> Modified;
    std::optional<TDateTime> Created;
    std::vector<THistoryPass> History;  // first change first
};

class TImportBatch {
public:
    TImportBatch() = default;
    TImportBatch(TImportBatch&&) = default;
    TImportBatch& operator=(TImportBatch&&) = default;
    ~TImportBatch() { Wipe(); }  // it holds every imported password

    std::vector<TImportedItem> Items;
    // What of the file has no place in a base, in words, for the summary ("3 attachments").
    std::vector<std::string> Dropped;
    // Notes of the file kept as description lines, in words.
    std::vector<std::string> Kept;

    void Wipe();
};

struct TImportSummary {
    int Records = 0;
    int NewFolders = 0;
    int HistoryEntries = 0;
    int ChangedLines = 0;  // lines that would end a block or set the view mode, kept with a mark
    std::vector<std::string> Dropped;
    std::vector<std::string> Kept;

    // "Imported 3 records, 1 new folder and 2 history entries." and a line for each note.
    std::string Text() const;
};

// The mark put before a description or reason line that would otherwise end its block or set the
// view mode when the base is read back.
inline constexpr char kReservedLineMark = '\'';

// "1 attachment", "2 attachments".
std::string Counted(std::size_t count, const char* one, const char* many);

// Splits a multi-line value at CR LF, LF or CR.
TStringList SplitValueLines(std::string_view value);

// Adds the items below parent (the base's root), reusing folders of the same name, as new nodes
// numbered as the window numbers a node it creates, marked changed. Values go through the rules of
// typed text. The batch is wiped.
TImportSummary AddImported(TNodeTree& tree, TNode* parent, TImportBatch& batch, const TClock& clock = Now);

}  // namespace tarnwick

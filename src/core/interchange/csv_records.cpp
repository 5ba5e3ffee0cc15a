/*
 * Converts between CSV text and password records. ReadCsvRecords has ReadCsv call it back row by
 * row: the first row that is not empty settles what each column means, through CsvColumnFor, and
 * each later row becomes one item of the batch. Values without a field of their own become
 * description lines or are left out, and the batch reports which columns that touched.
 * WriteCsvRecords goes the other way, walking the tree and handing one row for each password
 * record to AppendCsvRow, under headings that CsvColumnFor also knows.
 */
#include "core/interchange/csv_records.h"

#include <cctype>

#include "core/format/password_list.h"
#include "core/interchange/csv_table.h"
#include "core/interchange/interchange_time.h"
#include "core/interchange/record_paths.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

struct TColumnName {
    const char* Name;
    TCsvColumn Column;
};

// Names as KeePassXC, Bitwarden, 1Password, LastPass, Chrome and Firefox write them, folded.
constexpr TColumnName kColumnNames[] = {
    {"group", TCsvColumn::Path},
    {"folder", TCsvColumn::Path},
    {"path", TCsvColumn::Path},
    {"grouping", TCsvColumn::Path},
    {"title", TCsvColumn::Title},
    {"name", TCsvColumn::Title},
    {"caption", TCsvColumn::Title},
    {"username", TCsvColumn::UserName},
    {"login", TCsvColumn::UserName},
    {"loginusername", TCsvColumn::UserName},
    {"user", TCsvColumn::UserName},
    {"password", TCsvColumn::Password},
    {"loginpassword", TCsvColumn::Password},
    {"url", TCsvColumn::Url},
    {"loginuri", TCsvColumn::Url},
    {"uri", TCsvColumn::Url},
    {"website", TCsvColumn::Url},
    {"notes", TCsvColumn::Notes},
    {"note", TCsvColumn::Notes},
    {"comments", TCsvColumn::Notes},
    {"extra", TCsvColumn::Notes},
    {"modified", TCsvColumn::Modified},
    {"lastmodified", TCsvColumn::Modified},
    {"modificationtime", TCsvColumn::Modified},
    {"timelastchanged", TCsvColumn::Modified},
    {"timepasswordchanged", TCsvColumn::Modified},
    {"created", TCsvColumn::Created},
    {"creationtime", TCsvColumn::Created},
    {"timecreated", TCsvColumn::Created},
    // How the other program shows or files the record; nothing of the record itself.
    {"icon", TCsvColumn::Ignored},
    {"favorite", TCsvColumn::Ignored},
    {"favourite", TCsvColumn::Ignored},
    {"reprompt", TCsvColumn::Ignored},
    {"type", TCsvColumn::Ignored},
    {"archived", TCsvColumn::Ignored},
    {"guid", TCsvColumn::Ignored},
    {"timelastused", TCsvColumn::Ignored},
    {"httprealm", TCsvColumn::Ignored},
    {"formactionorigin", TCsvColumn::Ignored},
};

// Lets one table entry match several spellings: "Login_URI", "login uri" and "login-uri" all
// become "loginuri". The names in kColumnNames must be written in this folded form, or they would
// never match.
std::string Folded(std::string_view header) {
    std::string folded;
    for (const char c : header)
        if (c != ' ' && c != '_' && c != '-' && c != '"')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// The prefix goes on the first line only: "a\nb" with the prefix "PIN: " gives "PIN: a" and "b".
// An empty value splits into no lines, so nothing is added, not even the prefix.
void AppendLines(TStringList& to, std::string_view value, std::string_view prefix = {}) {
    TStringList lines = SplitValueLines(value);
    for (std::size_t i = 0; i < lines.size(); ++i)
        to.push_back(i == 0 && !prefix.empty() ? std::string(prefix) + lines[i] : std::move(lines[i]));
    // Moving a short string can leave its characters behind in the source, so the lines are wiped
    // even after they were moved.
    WipeStrings(lines);
}

}  // namespace

TCsvColumn CsvColumnFor(std::string_view header) {
    const std::string folded = Folded(header);
    for (const TColumnName& name : kColumnNames)
        if (folded == name.Name) return name.Column;
    return TCsvColumn::Other;
}

TImportBatch ReadCsvRecords(std::string_view text) {
    TImportBatch batch;
    // These outlive the single rows: columns, names and otherUsed run in parallel, one entry for
    // each header field. While columns is empty, the header is still to come.
    std::vector<TCsvColumn> columns;
    std::vector<std::string> names;
    std::size_t unreadTimes = 0;
    std::vector<bool> otherUsed;
    ReadCsv(text, [&](TCsvRow& row) {
        if (columns.empty()) {
            bool found = false;
            // Sized by the last enumerator; a column kind added after Created would index past the
            // end unless this changes with it.
            std::vector<bool> taken(static_cast<std::size_t>(TCsvColumn::Created) + 1);
            for (const std::string& f : row.Fields) {
                TCsvColumn column = CsvColumnFor(f);
                // A second column of the same kind is kept as description lines.
                if (column > TCsvColumn::Ignored && taken[static_cast<std::size_t>(column)])
                    column = TCsvColumn::Other;
                taken[static_cast<std::size_t>(column)] = true;
                found = found || column == TCsvColumn::Title || column == TCsvColumn::UserName ||
                        column == TCsvColumn::Password;
                columns.push_back(column);
                names.push_back(f);
            }
            if (!found)
                throw EImportError("line " + std::to_string(row.Line) +
                                   ": the first line names no title, user name or password column");
            otherUsed.assign(columns.size(), false);
            return;
        }
        // Values are matched to columns by position alone, so a row with a field too few or too
        // many is refused rather than read with its values shifted.
        if (row.Fields.size() != columns.size())
            throw EImportError("line " + std::to_string(row.Line) + ": " + std::to_string(row.Fields.size()) +
                               " fields where the first line names " + std::to_string(columns.size()));
        TImportedItem item;
        bool hasUrl = false;
        TStringList notes;
        TStringList others;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            std::string& value = row.Fields[i];
            switch (columns[i]) {
                case TCsvColumn::Path:
                    item.Path = SplitFolderPath(value);
                    // A base holding a record deeper than kMaxNodeLevel would be refused when opened again.
                    if (item.Path.size() >= static_cast<std::size_t>(kMaxNodeLevel))
                        throw EImportError("line " + std::to_string(row.Line) + ": the group nests " +
                                           std::to_string(item.Path.size()) + " folders deep; a base takes " +
                                           std::to_string(kMaxNodeLevel - 1) + " at most");
                    break;
                case TCsvColumn::Title:
                    item.Title = value;
                    break;
                case TCsvColumn::UserName:
                    item.UserName = value;
                    break;
                case TCsvColumn::Password:
                    item.Password = value;
                    break;
                case TCsvColumn::Url:
                    if (value.empty()) break;
                    // Put in front so that the URL is Description[0], which the caption fallback
                    // below reads. Nothing else enters the description until the loop ends, and a
                    // second URL column has become Other.
                    item.Description.insert(item.Description.begin(), value);
                    hasUrl = true;
                    break;
                case TCsvColumn::Notes:
                    AppendLines(notes, value);
                    break;
                case TCsvColumn::Modified:
                case TCsvColumn::Created: {
                    if (value.empty()) break;
                    const auto time = ParseInterchangeTime(value);
                    // An unreadable stamp does not stop the import: the item's time stays unset,
                    // and the count is reported after the last row.
                    if (!time) ++unreadTimes;
                    (columns[i] == TCsvColumn::Modified ? item.Modified : item.Created) = time;
                    break;
                }
                case TCsvColumn::Ignored:
                    // An ignored column is marked only once it holds a value, so a column that is
                    // blank throughout is not reported as left out.
                    if (!value.empty()) otherUsed[i] = true;
                    break;
                case TCsvColumn::Other:
                    if (value.empty()) break;
                    AppendLines(others, value, names[i] + ": ");
                    otherUsed[i] = true;
                    break;
            }
        }
        // Gathered apart and added here, so the description runs URL, notes, other columns,
        // whatever order the file has them in.
        for (std::string& line : notes) item.Description.push_back(std::move(line));
        for (std::string& line : others) item.Description.push_back(std::move(line));
        // A record needs a caption to be found in the tree: the URL, else the caption a new record gets.
        if (item.Title.empty()) item.Title = hasUrl ? item.Description[0] : std::string("Caption");
        batch.Items.push_back(std::move(item));
    });
    // ReadCsv passes on no empty rows, so a text of nothing but line breaks ends up here as well.
    if (columns.empty()) throw EImportError("line 1: the file is empty");
    std::string kept, ignored;
    std::size_t keptCount = 0, ignoredCount = 0;
    // Sorts the marked columns into two lists by their header names as written. If "PIN" and
    // "Code" held values and "icon" did too, Kept gets "the columns PIN, Code" and Dropped gets
    // "the column icon".
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!otherUsed[i]) continue;
        const bool isIgnored = columns[i] == TCsvColumn::Ignored;
        std::string& list = isIgnored ? ignored : kept;
        list += (list.empty() ? "" : ", ") + names[i];
        ++(isIgnored ? ignoredCount : keptCount);
    }
    if (keptCount) batch.Kept.push_back((keptCount == 1 ? "the column " : "the columns ") + kept);
    if (ignoredCount) batch.Dropped.push_back((ignoredCount == 1 ? "the column " : "the columns ") + ignored);
    if (unreadTimes)
        batch.Dropped.push_back(Counted(unreadTimes, "time", "times") + " that could not be read");
    return batch;
}

void WriteCsvRecords(const TNodeTree& tree, const TNode* root, std::string& out) {
    // CsvColumnFor recognises each of these names, so ReadCsvRecords can read the result back.
    // There is no URL column: a URL is one of the description lines and goes out within Notes.
    AppendCsvRow(out, {"Group", "Title", "Username", "Password", "Notes", "Modified", "Created"});
    std::string notes;
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TPassNode& r = n->Record;
        if (r.Kind != nkPassword) continue;  // a record beside the root too: it belongs to the base
        // One buffer serves all records; it has to be emptied here, or a record would carry the
        // notes of the one before.
        WipeString(notes);
        if (r.Description)
            for (std::size_t i = 0; i < r.Description->size(); ++i) {
                // The break goes between lines only, so "a" and "b" become "a\nb"; AppendCsvRow
                // then quotes the field because of it.
                if (i) AppendWiped(notes, "\n");
                AppendWiped(notes, (*r.Description)[i]);
            }
        const std::string path = FolderPathOf(n, root);
        const std::string modified =
            HasModifyStamp(r) ? FormatInterchangeTime(r.ModifyDate, r.ModifyTime) : "";
        const std::string created = FormatInterchangeTime(r.ChangeDate, r.ChangeTime);
        // The row is passed as views, so path, modified and created are named variables that live
        // until the call is over.
        AppendCsvRow(out, {path, r.Name, r.UserName, r.Password, notes, modified, created});
    }
    WipeString(notes);
}

}  // namespace tarnwick

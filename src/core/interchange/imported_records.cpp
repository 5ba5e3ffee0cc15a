#include "core/interchange/imported_records.h"

#include <map>
#include <string_view>
#include <vector>

#include "core/edit/single_line_value.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

// value as typed text is stored. Taken over when it needs no change, so the batch and the tree never
// both hold an imported text; the place it leaves is wiped.
std::string SafeValue(std::string& value) {
    if (value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos) {
        std::string safe = std::move(value);
        WipeString(value);  // a short value leaves its bytes in the string it was moved from
        return safe;
    }
    std::string safe = SingleLineValue(value);
    WipeString(value);
    return safe;
}

// A description or reason line as typed text is stored; a reserved one keeps its words behind a mark.
std::string SafeLine(std::string& line, int& changed) {
    std::string safe = SafeValue(line);
    if (IsReservedBlockLine(safe)) {
        safe.insert(safe.begin(), kReservedLineMark);
        ++changed;
    }
    return safe;
}

TStringList SafeLines(TStringList& lines, int& changed) {
    TStringList safe;
    safe.reserve(lines.size());
    for (std::string& line : lines) safe.push_back(SafeLine(line, changed));
    WipeStrings(lines);
    return safe;
}

void StampDate(TDateTime value, TDateTime& date, TDateTime& time) {
    date = value;
    time = value;
}

// Folders found by name below a parent, indexed on first use so a large import stays linear.
class TFolderIndex {
public:
    TNode* Find(TNode* parent, const std::string& name) {
        auto& names = Names(parent);
        const auto it = names.find(name);
        return it == names.end() ? nullptr : it->second;
    }
    void Add(TNode* parent, TNode* folder) { Names(parent).emplace(folder->Record.Name, folder); }

private:
    std::map<std::string, TNode*>& Names(TNode* parent) {
        auto [it, added] = index_.try_emplace(parent);
        if (added)
            for (int row = 0; row < parent->ChildCount(); ++row) {
                TNode* child = parent->Child(row);
                if (child->Record.Kind == nkFolder) it->second.emplace(child->Record.Name, child);
            }
        return it->second;
    }
    std::map<TNode*, std::map<std::string, TNode*>> index_;
};

}  // namespace

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

void TImportBatch::Wipe() {
    for (TImportedItem& item : Items) {
        WipeStrings(item.Path);
        WipeString(item.Title);
        WipeString(item.UserName);
        WipeString(item.Password);
        WipeStrings(item.Description);
        for (THistoryPass& h : item.History) {
            WipeString(h.Password);
            WipeString(h.UserName);
            WipeStrings(h.Reason);
        }
    }
    Items.clear();
}

std::string TImportSummary::Text() const {
    std::string text = "Imported " + Counted(static_cast<std::size_t>(Records), "record", "records") + ", " +
                       Counted(static_cast<std::size_t>(NewFolders), "new folder", "new folders") + " and " +
                       Counted(static_cast<std::size_t>(HistoryEntries), "history entry", "history entries") +
                       ".";
    if (ChangedLines)
        text += "\n" + Counted(static_cast<std::size_t>(ChangedLines), "line", "lines") +
                " starting with /end or /optionviewmode kept with a ' in front.";
    for (const std::string& kept : Kept) text += "\nKept as description lines: " + kept + ".";
    for (const std::string& dropped : Dropped) text += "\nLeft out: " + dropped + ".";
    return text;
}

TStringList SplitValueLines(std::string_view value) {
    TStringList lines;
    if (value.empty()) return lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\r' && value[i] != '\n') continue;
        lines.emplace_back(value.substr(start, i - start));
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.emplace_back(value.substr(start));
    return lines;
}

TImportSummary AddImported(TNodeTree& tree, TNode* parent, TImportBatch& batch, const TClock& clock) {
    TImportSummary summary;
    summary.Dropped = batch.Dropped;
    summary.Kept = batch.Kept;
    const TDateTime now = clock();
    TFolderIndex folders;
    // The window numbers the tree before each new node and gives the new one the total count; over a
    // whole import that is the tree numbered before the last node, and the last one the total.
    TNode* last = nullptr;
    const auto add = [&](TNode* under) {
        last = tree.AddChild(under);
        return last;
    };
    const auto folderFor = [&](std::vector<std::string>& path, std::size_t depth) {
        TNode* at = parent;
        for (std::size_t i = 0; i < depth; ++i) {
            std::string name = SafeValue(path[i]);
            if (name.empty()) continue;
            TNode* found = folders.Find(at, name);
            if (!found) {
                found = add(at);
                found->Record.Kind = nkFolder;
                found->Record.Name = std::move(name);
                StampDate(now, found->Record.ChangeDate, found->Record.ChangeTime);
                found->Record.Changed = 1;
                folders.Add(at, found);
                ++summary.NewFolders;
            } else {
                WipeString(name);
            }
            at = found;
        }
        return at;
    };
    for (TImportedItem& item : batch.Items) {
        if (item.IsFolder) {
            folderFor(item.Path, item.Path.size());
            WipeStrings(item.Path);
            continue;
        }
        TNode* node = add(folderFor(item.Path, item.Path.size()));
        TPassNode& r = node->Record;
        r.Kind = nkPassword;
        r.Name = SafeValue(item.Title);
        r.UserName = SafeValue(item.UserName);
        r.Password = SafeValue(item.Password);
        r.Description = SafeLines(item.Description, summary.ChangedLines);
        if (item.Modified) StampDate(*item.Modified, r.ModifyDate, r.ModifyTime);
        StampDate(item.Created.value_or(now), r.ChangeDate, r.ChangeTime);
        for (THistoryPass& h : item.History) {
            THistoryPass entry;
            entry.Password = SafeValue(h.Password);
            entry.UserName = SafeValue(h.UserName);
            entry.Reason = SafeLines(h.Reason, summary.ChangedLines);
            entry.ChangeDate = h.ChangeDate;
            entry.ChangeTime = h.ChangeTime;
            r.History.push_back(std::move(entry));
            ++summary.HistoryEntries;
        }
        // What the item still holds goes now (its texts are wiped already), not with the whole batch.
        std::vector<THistoryPass>().swap(item.History);
        WipeStrings(item.Path);
        r.Changed = 1;
        ++summary.Records;
    }
    if (last) {
        // Numbered as if last were added after the others were renumbered.
        TNode* before = tree.GetFirst();
        std::int32_t id = 0;
        for (; before; before = tree.GetNext(before))
            if (before != last) before->Record.ID = id++;
        last->Record.ID = tree.TotalCount();
    }
    batch.Wipe();
    return summary;
}

}  // namespace tarnwick

#pragma once
// Base texts for tests, written as the program writes them: a view-mode line, then each folder and record
// as its block followed by a blank line.
#include <string>

#include "core/model/pass_node.h"

namespace tarnwick::testing {

// A record's fields; Changed is the ChangeDateTime line's value ("7 3 2004 9 5 0"), none when empty.
struct TRecordLines {
    std::string Name{}, UserName{}, Password{}, Changed{};
    TStringList Description{};
};

class TBaseText {
public:
    explicit TBaseText(int viewMode = 2) : lines_{"/optionviewmode " + std::to_string(viewMode)} {}

    TBaseText& Folder(int id, int parent, const std::string& name, bool expanded = true) {
        Add({"/Folder " + std::to_string(id) + " " + std::to_string(parent) + (expanded ? " 1" : " 0"),
             "Name " + name});
        return End();
    }
    TBaseText& Item(int id, int parent, const TRecordLines& record) {
        Add({"/Item " + std::to_string(id) + " " + std::to_string(parent), "Name " + record.Name,
             "UserName " + record.UserName, "Password " + record.Password});
        Fields(record.Changed, record.Description, "/BeginDescription");
        return End();
    }
    // An earlier user name and password of record id; Changed is when it was replaced, Description the
    // reason lines.
    TBaseText& History(int id, const TRecordLines& old) {
        Add({"/HistoryItem " + std::to_string(id), "UserName " + old.UserName, "Password " + old.Password});
        Fields(old.Changed, old.Description, "/ChangeReason");
        return End();
    }

    const TStringList& Lines() const { return lines_; }
    operator TStringList() const { return lines_; }

private:
    void Add(const TStringList& lines) { lines_.insert(lines_.end(), lines.begin(), lines.end()); }
    void Fields(const std::string& changed, const TStringList& block, const char* blockTag) {
        if (!changed.empty()) lines_.push_back("ChangeDateTime " + changed);
        if (block.empty()) return;
        lines_.push_back(blockTag);
        Add(block);
    }
    TBaseText& End() {
        Add({"/End", ""});
        return *this;
    }

    TStringList lines_;
};

}  // namespace tarnwick::testing

#include "core/format/password_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/edit/single_line_value.h"
#include "core/format/text_lines.h"
#include "core/format/word_tokenizer.h"

namespace tarnwick {
namespace {

std::int32_t ParentID(const TNode& node) {
    return node.Parent() ? node.Parent()->Record.ID : 0;
}

// "Key value" in one allocation, line breaks and zero bytes of the value made spaces as SingleLineValue
// does: a temporary copy of a password, grown into the line, would be freed unwiped.
std::string KeyLine(std::string_view key, std::string_view value) {
    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append(1, ' ').append(value);
    for (std::size_t i = key.size() + 1; i < line.size(); ++i)
        if (line[i] == '\r' || line[i] == '\n' || line[i] == '\0') line[i] = ' ';
    return line;
}

// An upper bound of the lines SavePasswords writes, so the list never grows and leaves moved lines
// behind in freed memory.
std::size_t LinesFor(const TNodeTree& tree) {
    std::size_t count = 1;
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        const TPassNode& r = node->Record;
        if (r.Kind == nkFolder) count += 4;
        if (r.Kind != nkPassword) continue;
        count += 8 + (r.Description ? 1 + r.Description->size() : 0);
        for (const THistoryPass& h : r.History) count += 7 + h.Reason.size();
    }
    return count;
}

// "d m yyyy h n s" written into out; returns its length. Six numbers of at most 11 characters each.
std::size_t WriteDateTimeWords(char (&out)[80], TDateTime date, TDateTime time) {
    const DateParts d = DecodeDate(date);
    const TimeParts t = DecodeTime(time);
    char* at = out;
    for (const int number : {d.Day, d.Month, d.Year, t.Hour, t.Minute, t.Second}) {
        if (at != out) *at++ = ' ';
        at = std::to_chars(at, out + sizeof out, number).ptr;
    }
    return static_cast<std::size_t>(at - out);
}

// One allocation per line: a base has four of these per record.
void AddDateTimeLine(TStringList& lines, std::string_view key, TDateTime date, TDateTime time) {
    char words[80];
    const std::size_t length = WriteDateTimeWords(words, date, time);
    std::string line;
    line.reserve(key.size() + 1 + length);
    line.append(key).append(1, ' ').append(words, length);
    lines.push_back(std::move(line));
}

void AddBlock(TStringList& lines, const char* tag, const TStringList& block) {
    if (block.empty()) return;
    lines.emplace_back(tag);
    for (const std::string& line : block) lines.push_back(SingleLineValue(line));
}

void AddFolder(TStringList& lines, const TNode& node) {
    const TPassNode& r = node.Record;
    lines.push_back("/Folder " + std::to_string(r.ID) + " " + std::to_string(ParentID(node)) + " " +
                    (node.Expanded ? "1" : "0"));
    lines.push_back(KeyLine("Name", r.Name));
    lines.emplace_back("/End");
    lines.emplace_back();
}

void AddPassword(TStringList& lines, const TNode& node) {
    const TPassNode& r = node.Record;
    lines.push_back("/Item " + std::to_string(r.ID) + " " + std::to_string(ParentID(node)));
    lines.push_back(KeyLine("Name", r.Name));
    lines.push_back(KeyLine("UserName", r.UserName));
    lines.push_back(KeyLine("Password", r.Password));
    AddDateTimeLine(lines, "ChangeDateTime", r.ChangeDate, r.ChangeTime);
    if (DecodeDate(r.ModifyDate).Year > 1900)
        AddDateTimeLine(lines, "ModifyDateTime", r.ModifyDate, r.ModifyTime);
    if (r.Description) AddBlock(lines, "/BeginDescription", *r.Description);
    lines.emplace_back("/End");
    lines.emplace_back();
    for (const THistoryPass& h : r.History) {
        lines.push_back("/HistoryItem " + std::to_string(r.ID));
        lines.push_back(KeyLine("UserName", h.UserName));
        lines.push_back(KeyLine("Password", h.Password));
        AddDateTimeLine(lines, "ChangeDateTime", h.ChangeDate, h.ChangeTime);
        AddBlock(lines, "/ChangeReason", h.Reason);
        lines.emplace_back("/End");
        lines.emplace_back();
    }
}

// FindNode for the loader: the first node in tree order with an ID, without walking the tree per line.
// Adding nodes never changes the order of the nodes already there, so the first one stays first
// unless a newcomer with the same ID lands before it.
class TLoaderIndex {
public:
    explicit TLoaderIndex(const TNodeTree& tree) : tree_(tree) {}
    void Add(TNode* node) {
        auto [it, inserted] = first_.try_emplace(node->Record.ID, node);
        if (!inserted && tree_.IsBefore(node, it->second)) it->second = node;
    }
    TNode* Find(std::int32_t id) const {
        auto it = first_.find(id);
        return it == first_.end() ? nullptr : it->second;
    }

private:
    const TNodeTree& tree_;
    std::unordered_map<std::int32_t, TNode*> first_;
};

// LowerAscii(GetWord(line, 1)) for matching tags and keys, without building two strings per line. A
// word too long for the buffer is no tag or key; it reads as empty, which matches none of them.
class TFirstWord {
public:
    explicit TFirstWord(std::string_view line) {
        std::size_t pos = 0;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end - pos > sizeof buffer_) return;
        for (std::size_t i = pos; i < end; ++i) {
            const char c = line[i];
            buffer_[size_++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    std::string_view View() const { return {buffer_, size_}; }

private:
    char buffer_[24];
    std::size_t size_ = 0;
};

// GetWord(line, 1) to GetWord(line, N) from one scan of the line, as views into it.
template <std::size_t N>
class TLineWords {
public:
    explicit TLineWords(std::string_view line) {
        std::size_t pos = 0;
        for (std::string_view& word : words_) {
            while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            if (pos >= line.size()) {
                word = kNoWord;
                continue;
            }
            std::size_t end = pos;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            word = line.substr(pos, end - pos);
            pos = end;
        }
    }
    std::string_view operator[](std::size_t index) const { return words_[index]; }

private:
    std::array<std::string_view, N> words_;
};

// StrToInt of a word. A plain run of up to nine digits (no sign, no overflow) is read here; anything
// else goes through StrToInt, which keeps its checks and its message.
int WordToInt(std::string_view word) {
    if (!word.empty() && word.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const char c : word) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (digits) return value;
    }
    return StrToInt(std::string(word));
}

enum class TReaderState { Outside, InRecord, InDescription, InHistory, InReason };

std::string ValueFrom(std::string_view line, std::size_t skip) {
    return line.size() > skip ? std::string(line.substr(skip)) : std::string();
}

void ReadDateTime(std::string_view line, TDateTime& date, TDateTime& time) {
    const TLineWords<7> words(line);
    const int day = WordToInt(words[1]);
    const int month = WordToInt(words[2]);
    const int year = WordToInt(words[3]);
    const int hour = WordToInt(words[4]);
    const int minute = WordToInt(words[5]);
    const int second = WordToInt(words[6]);
    const TDateTime newDate = EncodeDate(year, month, day);
    time = EncodeTime(hour, minute, second, 0);
    date = newDate;
}

// The reader's states over the lines of a base text, one line at a time.
class TBaseReader {
public:
    TBaseReader(const std::string& baseName, TNodeTree& tree, const TViewModeHandler& onViewMode)
        : tree_(tree), index_(tree), onViewMode_(onViewMode) {
        tree.Clear();
        root_ = tree.AddChild(nullptr);
        root_->Record.ID = 0;
        root_->Record.Kind = nkBase;
        root_->Record.Name = "\"" + baseName + "\"";
        root_->ExpandMark = 1;
        index_.Add(root_);
        path_.push_back(root_);
        current_ = root_;
    }

    void Line(std::string_view line) {
        ++lineNumber_;
        try {
            Handle(line);
        } catch (const ENestedTooDeep&) {
            throw;  // names its line already
        } catch (const EConvertError& error) {
            throw EConvertError("Line " + std::to_string(lineNumber_) + ": " + error.what());
        }
    }

    void Finish() {
        root_->Expanded = true;
        tree_.SetExpanding();
    }

private:
    void AddNode(std::string_view line, std::int32_t kind) {
        const TLineWords<4> words(line);
        const std::int32_t id = WordToInt(words[1]);
        TNode* parent = index_.Find(WordToInt(words[2]));
        const std::size_t level = PathTo(parent);
        if (level > static_cast<std::size_t>(kMaxNodeLevel))
            throw ENestedTooDeep("line " + std::to_string(lineNumber_) + ": the folders nest more than " +
                                 std::to_string(kMaxNodeLevel) + " levels deep");
        TNode* node = tree_.AddChild(parent);
        path_.push_back(node);
        node->Record.ID = id;
        node->Record.Kind = kind;
        if (kind == nkPassword) node->Record.Description.emplace();
        node->ExpandMark = (kind == nkFolder && words[3] == "1") ? 1 : 0;
        index_.Add(node);
        current_ = node;
    }

    // Makes path_ the chain from the top level down to parent and returns its length: the level a child
    // of parent gets. A text in tree order names the last node or one above it as the parent, found by
    // popping; any other parent costs a walk up, cut off past the deepest level allowed.
    std::size_t PathTo(const TNode* parent) {
        while (!path_.empty() && path_.back() != parent) path_.pop_back();
        if (!path_.empty() || !parent) return path_.size();
        for (const TNode* up = parent; up && path_.size() <= static_cast<std::size_t>(kMaxNodeLevel);
             up = up->Parent())
            path_.push_back(up);
        std::reverse(path_.begin(), path_.end());
        return path_.size();
    }

    void Handle(std::string_view line) {
        const TFirstWord first(line);
        const std::string_view w1 = first.View();
        if (w1 == "/optionviewmode") {
            const int viewMode = StrToInt(GetWord(line, 2));
            if (onViewMode_) onViewMode_(viewMode);
        }
        switch (state_) {
            case TReaderState::Outside:
                if (w1 == "/folder") {
                    AddNode(line, nkFolder);
                    state_ = TReaderState::InRecord;
                } else if (w1 == "/item") {
                    AddNode(line, nkPassword);
                    state_ = TReaderState::InRecord;
                } else if (w1 == "/historyitem") {
                    if (TNode* owner = index_.Find(WordToInt(TLineWords<2>(line)[1]))) {
                        owner->Record.History.emplace_back();
                        entry_ = &owner->Record.History.back();
                        current_ = owner;
                        state_ = TReaderState::InHistory;
                    }
                }
                break;
            case TReaderState::InRecord:
                if (w1 == "name") {
                    current_->Record.Name = ValueFrom(line, 5);
                } else if (w1 == "username") {
                    current_->Record.UserName = ValueFrom(line, 9);
                } else if (w1 == "password") {
                    current_->Record.Password = ValueFrom(line, 9);
                } else if (w1 == "changedatetime") {
                    ReadDateTime(line, current_->Record.ChangeDate, current_->Record.ChangeTime);
                } else if (w1 == "modifydatetime") {
                    ReadDateTime(line, current_->Record.ModifyDate, current_->Record.ModifyTime);
                } else if (w1 == "/begindescription") {
                    state_ = TReaderState::InDescription;
                } else if (w1 == "/end") {
                    state_ = TReaderState::Outside;
                }
                break;
            case TReaderState::InDescription:
                if (w1 == "/end") {
                    state_ = TReaderState::Outside;
                } else if (current_->Record.Description) {  // a folder has no list: its lines are dropped
                    current_->Record.Description->emplace_back(line);
                }
                break;
            case TReaderState::InHistory:
                if (w1 == "username") {
                    entry_->UserName = ValueFrom(line, 9);
                } else if (w1 == "password") {
                    entry_->Password = ValueFrom(line, 9);
                } else if (w1 == "changedatetime") {
                    ReadDateTime(line, entry_->ChangeDate, entry_->ChangeTime);
                } else if (w1 == "/changereason") {
                    state_ = TReaderState::InReason;
                } else if (w1 == "/end") {
                    state_ = TReaderState::Outside;
                }
                break;
            case TReaderState::InReason:
                if (w1 == "/end") {
                    state_ = TReaderState::Outside;
                } else {
                    entry_->Reason.emplace_back(line);
                }
                break;
        }
    }

    TNodeTree& tree_;
    TLoaderIndex index_;
    std::vector<const TNode*> path_;  // the last node added and the nodes above it, the top level first
    const TViewModeHandler& onViewMode_;
    TNode* root_ = nullptr;
    TNode* current_ = nullptr;
    THistoryPass* entry_ = nullptr;
    TReaderState state_ = TReaderState::Outside;
    std::size_t lineNumber_ = 0;
};

}  // namespace

std::string FormatDateTimeWords(TDateTime date, TDateTime time) {
    char words[80];
    return std::string(words, WriteDateTimeWords(words, date, time));
}

TStringList SavePasswords(const TNodeTree& tree, int viewMode) {
    TStringList lines;
    lines.reserve(LinesFor(tree));
    lines.push_back("/optionviewmode " + std::to_string(viewMode));
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        if (node->Record.Kind == nkFolder) AddFolder(lines, *node);
        if (node->Record.Kind == nkPassword) AddPassword(lines, *node);
    }
    return lines;
}

void LoadPasswords(const TStringList& passList, const std::string& baseName, TNodeTree& tree,
                   const TViewModeHandler& onViewMode) {
    TBaseReader reader(baseName, tree, onViewMode);
    for (const std::string& line : passList) reader.Line(line);
    reader.Finish();
}

void LoadPasswords(std::string_view text, const std::string& baseName, TNodeTree& tree,
                   const TViewModeHandler& onViewMode) {
    TBaseReader reader(baseName, tree, onViewMode);
    ForEachLine(text, [&reader](std::string_view line) { reader.Line(line); });
    reader.Finish();
}

}  // namespace tarnwick

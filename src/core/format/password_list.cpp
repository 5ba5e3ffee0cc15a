#include "core/format/password_list.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/format/base_line.h"
#include "core/format/base_lines.h"
#include "core/format/base_text.h"
#include "core/format/word_tokenizer.h"
#include "core/model/tree_order.h"
#include "core/security/secure_string.h"
#include "core/security/wiped_string.h"

namespace tarnwick {
namespace {

std::int32_t ParentID(const TNode& node) {
    return node.Parent() ? node.Parent()->Record.ID : 0;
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

// The base text, through an output that writes it or one that only bounds its length (so a buffer can
// be sized before any byte of a secret is put in it). Values have CR, LF and zero
// bytes made spaces, as SingleLineValue makes them: no value can break the text.
template <class Out>
void WriteText(const TNodeTree& tree, int viewMode, Out& out) {
    auto number = [&out](std::int32_t value) { out.Number(value); };
    auto line = [&out](std::string_view key, std::string_view value) {
        out.Text(key);
        out.Text(" ");
        out.Value(value);
        out.Text("\r\n");
    };
    auto dateTime = [&out](std::string_view key, TDateTime date, TDateTime time) {
        out.Text(key);
        out.Text(" ");
        out.DateTime(date, time);
        out.Text("\r\n");
    };
    auto block = [&out](std::string_view tag, const TStringList& lines) {
        if (lines.empty()) return;
        out.Text(tag);
        out.Text("\r\n");
        for (const std::string& text : lines) {
            out.Value(text);
            out.Text("\r\n");
        }
    };
    out.Text("/optionviewmode ");
    number(viewMode);
    out.Text("\r\n");
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        const TPassNode& r = node->Record;
        if (r.Kind == nkFolder) {
            out.Text("/Folder ");
            number(r.ID);
            out.Text(" ");
            number(ParentID(*node));
            out.Text(node->Expanded ? " 1\r\n" : " 0\r\n");
            line("Name", r.Name);
            out.Text("/End\r\n\r\n");
        }
        if (r.Kind != nkPassword) continue;
        out.Text("/Item ");
        number(r.ID);
        out.Text(" ");
        number(ParentID(*node));
        out.Text("\r\n");
        line("Name", r.Name);
        line("UserName", r.UserName);
        line("Password", r.Password);
        dateTime("ChangeDateTime", r.ChangeDate, r.ChangeTime);
        if (DecodeDate(r.ModifyDate).Year > 1900) dateTime("ModifyDateTime", r.ModifyDate, r.ModifyTime);
        if (r.Description) block("/BeginDescription", *r.Description);
        out.Text("/End\r\n\r\n");
        for (const THistoryPass& h : r.History) {
            out.Text("/HistoryItem ");
            number(r.ID);
            out.Text("\r\n");
            line("UserName", h.UserName);
            line("Password", h.Password);
            dateTime("ChangeDateTime", h.ChangeDate, h.ChangeTime);
            block("/ChangeReason", h.Reason);
            out.Text("/End\r\n\r\n");
        }
    }
}

// Numbers and date words at their longest, so no date is decoded for the bound.
class TBoundOut {
public:
    void Text(std::string_view text) { size_ += text.size(); }
    void Value(std::string_view value) { size_ += value.size(); }
    void Number(std::int32_t) { size_ += 11; }
    void DateTime(TDateTime, TDateTime) { size_ += 6 * 11 + 5; }
    std::size_t Size() const { return size_; }

private:
    std::size_t size_ = 0;
};

// Writes into a window of room, taking new room whenever it is full.
class TWindowOut {
public:
    explicit TWindowOut(TTextWindow& window) : window_(window) {}
    void Text(std::string_view text) {
        if (static_cast<std::size_t>(window_.End - window_.At) < text.size()) return Spill(text, false);
        std::memcpy(window_.At, text.data(), text.size());
        window_.At += text.size();
    }
    void Value(std::string_view value) {
        if (static_cast<std::size_t>(window_.End - window_.At) < value.size()) return Spill(value, true);
        char* out = window_.At;
        std::memcpy(out, value.data(), value.size());
        window_.At += value.size();
        MakeSingleLine(out, window_.At);
    }
    void Number(std::int32_t value) {
        char digits[11];
        Text({digits,
              static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)});
    }
    void DateTime(TDateTime date, TDateTime time) {
        char words[80];
        Text({words, WriteDateTimeWords(words, date, time)});
    }
    std::size_t Written() const { return written_ + static_cast<std::size_t>(window_.At - start_); }

private:
    static void MakeSingleLine(char* from, char* to) {
        for (char* c = from; c != to; ++c)
            if (*c == '\r' || *c == '\n' || *c == '\0') *c = ' ';
    }
    // The text runs past the room: what fits, then on in new room.
    void Spill(std::string_view text, bool value) {
        while (!text.empty()) {
            if (window_.At == window_.End) {
                written_ += static_cast<std::size_t>(window_.At - start_);
                window_.Next();
                start_ = window_.At;
                continue;
            }
            const std::size_t part =
                std::min(text.size(), static_cast<std::size_t>(window_.End - window_.At));
            std::memcpy(window_.At, text.data(), part);
            if (value) MakeSingleLine(window_.At, window_.At + part);
            window_.At += part;
            text.remove_prefix(part);
        }
    }

    TTextWindow& window_;
    char* start_ = window_.At;  // where the current room began
    std::size_t written_ = 0;   // bytes in the rooms before it
};

// A string's reserved room as the window: it never grows, so nothing is left behind in freed memory.
class TStringWindow final : public TTextWindow {
public:
    explicit TStringWindow(std::string& text) : text_(text), size_(text.size()) {
        text.resize(text.capacity());
        At = text.data() + size_;
        End = text.data() + text.size();
    }
    void Next() override { throw std::length_error("the base text outgrew its bound"); }
    void Done(std::size_t length) { text_.resize(size_ + length); }

private:
    std::string& text_;
    std::size_t size_;
};

// FindNode for the loader: the first node in tree order with an ID, without walking the tree per line.
// Adding nodes never changes the order of the nodes already there, so the first one stays first
// unless a newcomer with the same ID lands before it. The tree order answers that whatever the
// depth; it is built only when an ID first repeats, which a base the program wrote never does.
class TLoaderIndex {
public:
    struct TEntry {
        TNode* node = nullptr;  // nullptr: no node has the ID
        TTreeOrder::TPlace place = 0;
    };
    static constexpr TTreeOrder::TPlace kTopLevel = std::numeric_limits<TTreeOrder::TPlace>::max();

    // parent: the place of the node's parent, or kTopLevel.
    void Add(TNode* node, TTreeOrder::TPlace parent) {
        const TTreeOrder::TPlace place = Place(parent);
        const std::int32_t id = node->Record.ID;
        TEntry* first = Slot(id);
        if (!first) {
            Insert(id, {node, place});
            return;
        }
        if (!order_) BuildOrder();
        if (order_->IsBefore(place, first->place)) *first = {node, place};
    }
    TEntry Find(std::int32_t id) {
        const TEntry* entry = Slot(id);
        return entry ? *entry : TEntry{};
    }
    std::size_t Work() const { return order_ ? order_->Work() : 0; }
    bool IDsRepeat() const { return order_.has_value(); }  // the order is built when an ID first repeats

private:
    TTreeOrder::TPlace Place(TTreeOrder::TPlace parent) {
        if (order_) return parent == kTopLevel ? order_->AddTop() : order_->AddLastChild(parent);
        if (parents_.size() >= kTopLevel) throw std::length_error("too many records");
        parents_.push_back(parent);
        return static_cast<TTreeOrder::TPlace>(parents_.size() - 1);
    }
    // The nodes so far added to the order in the order they were made, which gives them the same places.
    void BuildOrder() {
        order_.emplace();
        order_->Reserve(2 * parents_.size());
        for (const TTreeOrder::TPlace parent : parents_)
            parent == kTopLevel ? order_->AddTop() : order_->AddLastChild(parent);
        std::vector<TTreeOrder::TPlace>().swap(parents_);
    }
    // IDs as the program writes them (0, 1, 2, ...) are kept in a vector; others in a map.
    TEntry* Slot(std::int32_t id) {
        const auto at = static_cast<std::size_t>(id);
        if (id >= 0 && at < dense_.size() && dense_[at].node) return &dense_[at];
        if (sparse_.empty()) return nullptr;
        auto it = sparse_.find(id);
        return it == sparse_.end() ? nullptr : &it->second;
    }
    void Insert(std::int32_t id, TEntry entry) {
        const auto at = static_cast<std::size_t>(id);
        if (id >= 0 && at < 2 * (added_++) + 1024) {
            if (at >= dense_.size()) dense_.resize(std::max(at + 1, 2 * dense_.size()));
            dense_[at] = entry;
        } else {
            sparse_.emplace(id, entry);
        }
    }

    std::optional<TTreeOrder> order_;
    std::vector<TTreeOrder::TPlace> parents_;  // of every node made, until the order is built
    std::vector<TEntry> dense_;
    std::unordered_map<std::int32_t, TEntry> sparse_;
    std::size_t added_ = 0;
};

enum class TReaderState { Outside, InRecord, InDescription, InHistory, InReason };

// The texts of entries whose strings were moved out: a short string's bytes stay behind in its object.
void WipeHistory(std::vector<THistoryPass>& entries) {
    for (THistoryPass& h : entries) {
        WipeString(h.UserName);
        WipeString(h.Password);
        WipeStrings(h.Reason);
    }
}

// from appended to to, to grown once to the exact size. Neither buffer is left holding a secret.
void AppendHistory(std::vector<THistoryPass>& to, std::vector<THistoryPass>& from) {
    if (to.capacity() < to.size() + from.size()) {
        std::vector<THistoryPass> grown;
        grown.reserve(to.size() + from.size());
        for (THistoryPass& h : to) grown.push_back(std::move(h));
        WipeHistory(to);
        to.swap(grown);
    }
    for (THistoryPass& h : from) to.push_back(std::move(h));
    WipeHistory(from);
    from.clear();
}

std::string ValueFrom(std::string_view line, std::size_t skip) {
    return line.size() > skip ? std::string(line.substr(skip)) : std::string();
}

// The reader's states over the lines of a base text, one line at a time.
class TBaseReader {
public:
    TBaseReader(const std::string& baseName, TNodeTree& tree, const TViewModeHandler& onViewMode)
        : tree_(tree), onViewMode_(onViewMode) {
        tree.Clear();
        root_ = tree.AddChild(nullptr);
        root_->Record.ID = 0;
        root_->Record.Kind = nkBase;
        root_->Record.Name = "\"" + baseName + "\"";
        root_->ExpandMark = 1;
        index_.Add(root_, TLoaderIndex::kTopLevel);
        path_.push_back(root_);
        current_ = root_;
        pending_.reserve(kPendingHistory);
    }
    TBaseReader(const TBaseReader&) = delete;
    TBaseReader& operator=(const TBaseReader&) = delete;
    ~TBaseReader() { WipeHistory(pending_); }  // left only when handing them over failed

    void Line(const TBaseLine& line) {
        ++lineNumber_;
        try {
            Handle(line);
        } catch (const ENestedTooDeep&) {
            FlushHistory();
            throw;  // names its line already
        } catch (const EConvertError& error) {
            FlushHistory();  // a tree half built holds every entry read, to be wiped with it
            throw EConvertError("Line " + std::to_string(lineNumber_) + ": " + error.what());
        } catch (...) {
            FlushHistory();
            throw;
        }
    }

    void Finish() {
        FlushHistory();
        root_->Expanded = true;
        tree_.SetExpanding();
        // The text names parents by ID, so a text with an ID twice saves into one whose nodes hang
        // elsewhere, even too deep to open: number them as creating a node does.
        if (index_.IDsRepeat()) tree_.OrderID();
    }
    std::size_t Work() const { return index_.Work(); }

private:
    void AddNode(const TBaseLine& line, std::int32_t kind) {
        TBaseLine header = line;
        if (!header.Read) ReadNodeHeader(line.Text, header);  // throws what is wrong with it
        const std::int32_t id = header.ID;
        const TLoaderIndex::TEntry parent = index_.Find(header.Parent);
        // A node at the top level beside the root is saved below it, one level deeper.
        const std::size_t level = PathTo(parent.node) + (!path_.empty() && path_.front() != root_ ? 1 : 0);
        if (level > static_cast<std::size_t>(kMaxNodeLevel))
            throw ENestedTooDeep("line " + std::to_string(lineNumber_) + ": the folders nest more than " +
                                 std::to_string(kMaxNodeLevel) + " levels deep");
        TNode* node = tree_.AddChild(parent.node);
        path_.push_back(node);
        node->Record.ID = id;
        node->Record.Kind = kind;
        if (kind == nkPassword) node->Record.Description.emplace();
        node->ExpandMark = (kind == nkFolder && line.Expanded) ? 1 : 0;
        index_.Add(node, parent.node ? parent.place : TLoaderIndex::kTopLevel);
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

    void Handle(const TBaseLine& line) {
        const TLineTag tag = line.Tag;
        if (tag == TLineTag::ViewMode) {
            const int viewMode = StrToInt(GetWord(line.Text, 2));
            if (onViewMode_) onViewMode_(viewMode);
        }
        switch (state_) {
            case TReaderState::Outside:
                Outside(line);
                break;
            case TReaderState::InRecord:
                InRecord(line);
                break;
            case TReaderState::InDescription:
                if (tag == TLineTag::End)
                    state_ = TReaderState::Outside;
                else if (current_->Record.Description)  // a folder has no list: its lines are dropped
                    current_->Record.Description->emplace_back(line.Text);
                break;
            case TReaderState::InHistory:
                InHistory(line);
                break;
            case TReaderState::InReason:
                if (tag == TLineTag::End)
                    state_ = TReaderState::Outside;
                else
                    entry_->Reason.emplace_back(line.Text);
                break;
        }
    }

    static void DateTimeOf(const TBaseLine& line, TDateTime& date, TDateTime& time) {
        if (!line.Read) return ReadDateTime(line.Text, date, time);  // StrToInt's numbers, or its error
        date = line.Date;
        time = line.Time;
    }

    // Between blocks: a block's header starts a folder, a record or an earlier pair of a record.
    void Outside(const TBaseLine& line) {
        if (line.Tag == TLineTag::Folder) {
            AddNode(line, nkFolder);
            state_ = TReaderState::InRecord;
        } else if (line.Tag == TLineTag::Item) {
            AddNode(line, nkPassword);
            state_ = TReaderState::InRecord;
        } else if (line.Tag == TLineTag::HistoryItem) {
            const std::int32_t ownerID = line.Read ? line.ID : ReadHistoryOwner(line.Text);
            if (TNode* owner = index_.Find(ownerID).node) {
                if (owner != pendingOwner_ || pending_.size() == pending_.capacity()) FlushHistory();
                pendingOwner_ = owner;
                entry_ = &pending_.emplace_back();
                current_ = owner;
                state_ = TReaderState::InHistory;
            }
        }
    }

    void InRecord(const TBaseLine& line) {
        TPassNode& record = current_->Record;
        switch (line.Tag) {
            case TLineTag::Name:
                record.Name = ValueFrom(line.Text, 5);
                break;
            case TLineTag::UserName:
                record.UserName = ValueFrom(line.Text, 9);
                break;
            case TLineTag::Password:
                record.Password = ValueFrom(line.Text, 9);
                break;
            case TLineTag::ChangeDateTime:
                DateTimeOf(line, record.ChangeDate, record.ChangeTime);
                break;
            case TLineTag::ModifyDateTime:
                DateTimeOf(line, record.ModifyDate, record.ModifyTime);
                break;
            case TLineTag::BeginDescription:
                state_ = TReaderState::InDescription;
                break;
            case TLineTag::End:
                state_ = TReaderState::Outside;
                break;
            default:
                break;
        }
    }

    void InHistory(const TBaseLine& line) {
        switch (line.Tag) {
            case TLineTag::UserName:
                entry_->UserName = ValueFrom(line.Text, 9);
                break;
            case TLineTag::Password:
                entry_->Password = ValueFrom(line.Text, 9);
                break;
            case TLineTag::ChangeDateTime:
                DateTimeOf(line, entry_->ChangeDate, entry_->ChangeTime);
                break;
            case TLineTag::ChangeReason:
                state_ = TReaderState::InReason;
                break;
            case TLineTag::End:
                state_ = TReaderState::Outside;
                break;
            default:
                break;
        }
    }

    // A record's entries follow it; gathered here, they reach its list in one allocation of the exact size
    // instead of one per doubling.
    void FlushHistory() {
        if (pending_.empty()) return;
        AppendHistory(pendingOwner_->Record.History, pending_);
    }

    static constexpr std::size_t kPendingHistory = 16;  // never outgrown: it is handed over when full

    TNodeTree& tree_;
    TLoaderIndex index_;
    std::vector<const TNode*> path_;  // the last node added and the nodes above it, the top level first
    const TViewModeHandler& onViewMode_;
    TNode* root_ = nullptr;
    TNode* current_ = nullptr;
    THistoryPass* entry_ = nullptr;      // in pending_
    std::vector<THistoryPass> pending_;  // entries of pendingOwner_ not yet in its list
    TNode* pendingOwner_ = nullptr;
    TReaderState state_ = TReaderState::Outside;
    std::size_t lineNumber_ = 0;
};

}  // namespace

std::string FormatDateTimeWords(TDateTime date, TDateTime time) {
    char words[80];
    return std::string(words, WriteDateTimeWords(words, date, time));
}

std::size_t PasswordTextBound(const TNodeTree& tree, int viewMode) {
    TBoundOut bound;
    WriteText(tree, viewMode, bound);
    return bound.Size();
}

void WritePasswordText(const TNodeTree& tree, int viewMode, std::string& text) {
    TStringWindow window(text);
    window.Done(WritePasswordText(tree, viewMode, window));
}

std::size_t WritePasswordText(const TNodeTree& tree, int viewMode, TTextWindow& window) {
    TWindowOut out(window);
    WriteText(tree, viewMode, out);
    return out.Written();
}

TStringList SavePasswords(const TNodeTree& tree, int viewMode) {
    TWipedString text;
    text.Str().reserve(PasswordTextBound(tree, viewMode));
    WritePasswordText(tree, viewMode, text.Str());
    return SplitLines(text.View());  // no value holds a line break or a zero byte
}

void LoadPasswords(const TStringList& passList, const std::string& baseName, TNodeTree& tree,
                   const TViewModeHandler& onViewMode) {
    TBaseReader reader(baseName, tree, onViewMode);
    for (const std::string& line : passList) reader.Line(ReadBaseLine(line));
    reader.Finish();
}

void LoadPasswords(std::string_view text, const std::string& baseName, TNodeTree& tree,
                   const TViewModeHandler& onViewMode, std::size_t* work, const TReadProgress& read) {
    TBaseReader reader(baseName, tree, onViewMode);
    constexpr std::size_t kReadStep = std::size_t{256} << 10;  // a few calls per MiB of text
    std::size_t told = 0;
    ForEachBaseLine(text, [&](std::span<const TBaseLine> lines) {
        for (const TBaseLine& line : lines) reader.Line(line);
        if (!read || lines.empty()) return;
        const std::string_view last = lines.back().Text;
        const auto done = static_cast<std::size_t>(last.data() + last.size() - text.data());
        if (done - told < kReadStep) return;
        read(done);
        told = done;
    });
    reader.Finish();
    if (work) *work += reader.Work();
}

}  // namespace tarnwick

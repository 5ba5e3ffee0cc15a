/*
 * Writes the node tree as KeePass 2 XML, straight into the caller's string. WriteKeePassXml walks
 * the folders with its own stack and calls WriteGroupStart and WriteEntry, which send all text
 * through TXmlOut. That class escapes markup, replaces what XML cannot hold and counts the
 * replacements for the result. Opening and closing tags are separate calls, so each function that
 * leaves a group open relies on its caller to close it at the same depth.
 */
#include <cstdint>

#include "core/generate/random_source.h"
#include "core/interchange/interchange_time.h"
#include "core/interchange/keepass_xml.h"
#include "core/interchange/record_paths.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at text[i] that XML 1.0 can hold, or 0.
std::size_t XmlCharLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    // Of the control characters XML 1.0 allows only tab, line feed and carriage return.
    if (c < 0x80) return (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') ? 1 : 0;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        code = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        code = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        code = c & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // The least code for each length, indexed by the length, rules out overlong forms: C0 80 gives
    // code 0, below 0x80. Surrogates and the two noncharacters FFFE and FFFF are refused as well.
    // E2 82 AC gives 0x20AC and passes.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
        code == 0xFFFF)
        return 0;
    return length;
}

// Holds a reference to the output, so the string must outlive it.
class TXmlOut {
public:
    explicit TXmlOut(std::string& out) : out_(out) {}

    // The output holds passwords, so this is the one place where it grows, and it does so through
    // AppendWiped.
    void Raw(std::string_view text) { AppendWiped(out_, text); }
    // Runs of plain text are copied in one piece: start marks the first byte not yet written, and
    // flush writes up to the byte that needs replacing.
    void Escaped(std::string_view text) {
        std::size_t start = 0;
        const auto flush = [&](std::size_t end) { Raw(text.substr(start, end - start)); };
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            const char* entity = c == '&'   ? "&amp;"
                                 : c == '<' ? "&lt;"
                                 : c == '>' ? "&gt;"
                                 : c == '"' ? "&quot;"
                                            : nullptr;
            if (entity) {
                flush(i);
                Raw(entity);
                start = ++i;
                continue;
            }
            const std::size_t length = XmlCharLength(text, i);
            if (length == 0) {
                flush(i);
                Raw(kReplacement);
                ++replaced_;
                // Only one byte is passed over, so a broken sequence can give several marks: E2 82
                // at the end of the text becomes two, and counts as two.
                start = ++i;
                continue;
            }
            i += length;
        }
        flush(text.size());
    }
    void Element(int depth, std::string_view name, std::string_view value) {
        Indent(depth);
        Raw("<");
        Raw(name);
        Raw(">");
        Escaped(value);
        Raw("</");
        Raw(name);
        Raw(">\n");
    }
    void Open(int depth, std::string_view name) {
        Indent(depth);
        Raw("<");
        Raw(name);
        Raw(">\n");
    }
    void Close(int depth, std::string_view name) {
        Indent(depth);
        Raw("</");
        Raw(name);
        Raw(">\n");
    }
    // The key is escaped like the value. Names given to Open and Element are written as they are
    // and must be valid element names.
    void Field(int depth, std::string_view key, std::string_view value, bool secret = false) {
        Open(depth, "String");
        Element(depth + 1, "Key", key);
        Indent(depth + 1);
        // ProtectInMemory marks a value as secret but written in the clear. Protected would mean
        // encrypted, and ReadEntry refuses that.
        Raw(secret ? "<Value ProtectInMemory=\"True\">" : "<Value>");
        Escaped(value);
        Raw("</Value>\n");
        Close(depth, "String");
    }
    std::size_t Replaced() const { return replaced_; }

private:
    void Indent(int depth) { Raw(std::string(static_cast<std::size_t>(depth), '\t')); }
    std::string& out_;
    std::size_t replaced_ = 0;
};

// A random 16-byte id in base64, the form KeePass uses for its ids.
std::string NewUuid(TRandomSource& random) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::uint8_t bytes[18]{};  // 16 random, two zero bytes for the last group of the encoding
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t v = random.Next32();
        for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    std::string text;
    // Six groups of 3 bytes give 24 characters. The 16 real bytes are 128 bits and need 22 of
    // them; the last two come from the zero bytes alone and are replaced by the padding.
    for (int i = 0; i < 18; i += 3) {
        const std::uint32_t v =
            std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        for (int k = 3; k >= 0; --k) text += kDigits[(v >> (6 * k)) & 63u];
    }
    text.resize(22);
    return text + "==";
}

std::string JoinLines(const TStringList& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Testing the index and not the text keeps empty lines at the start: "" and "a" give a
        // line feed and then a.
        if (i) AppendWiped(joined, "\n");
        AppendWiped(joined, lines[i]);
    }
    return joined;
}

// A record without a modification stamp gets none, so it comes back without one.
void WriteTimes(TXmlOut& xml, int depth, const std::string& created, const std::string& modified) {
    xml.Open(depth, "Times");
    xml.Element(depth + 1, "CreationTime", created);
    if (!modified.empty()) xml.Element(depth + 1, "LastModificationTime", modified);
    xml.Element(depth + 1, "Expires", "False");
    xml.Close(depth, "Times");
}

// The entry is written with its old versions nested in <History>, in the order the record holds
// them.
void WriteEntry(TXmlOut& xml, int depth, const TPassNode& r, TRandomSource& random) {
    const std::string uuid = NewUuid(random);
    const std::string created = FormatInterchangeTime(r.ChangeDate, r.ChangeTime);
    const std::string modified =
        HasModifyStamp(r) ? FormatInterchangeTime(r.ModifyDate, r.ModifyTime) : std::string();
    xml.Open(depth, "Entry");
    xml.Element(depth + 1, "UUID", uuid);
    WriteTimes(xml, depth + 1, created, modified);
    xml.Field(depth + 1, "Title", r.Name);
    xml.Field(depth + 1, "UserName", r.UserName);
    xml.Field(depth + 1, "Password", r.Password, true);
    xml.Field(depth + 1, "URL", "");
    // The joined copy may hold secrets, so it is wiped once it is written.
    std::string notes = r.Description ? JoinLines(*r.Description) : std::string();
    xml.Field(depth + 1, "Notes", notes);
    WipeString(notes);
    if (!r.History.empty()) {
        xml.Open(depth + 1, "History");
        for (const THistoryPass& h : r.History) {
            const std::string changed = FormatInterchangeTime(h.ChangeDate, h.ChangeTime);
            xml.Open(depth + 2, "Entry");
            // Old versions carry the id of their record, which is how KeePass knows them as
            // versions of one entry.
            xml.Element(depth + 3, "UUID", uuid);
            // The time of the change goes out as the modification time, where ReadEntry looks for
            // it when it fills the history.
            WriteTimes(xml, depth + 3, created, changed);
            xml.Field(depth + 3, "Title", r.Name);
            xml.Field(depth + 3, "UserName", h.UserName);
            xml.Field(depth + 3, "Password", h.Password, true);
            std::string reason = JoinLines(h.Reason);
            // The list is tested, not the joined text, so a reason of one empty line is still
            // written.
            if (!h.Reason.empty()) xml.Field(depth + 3, "Reason", reason);
            WipeString(reason);
            xml.Close(depth + 2, "Entry");
        }
        xml.Close(depth + 1, "History");
    }
    xml.Close(depth, "Entry");
}

// Leaves the group open for its contents; the caller writes the closing tag.
void WriteGroupStart(TXmlOut& xml, int depth, std::string_view name, bool expanded, TRandomSource& random) {
    xml.Open(depth, "Group");
    xml.Element(depth + 1, "UUID", NewUuid(random));
    xml.Element(depth + 1, "Name", name);
    xml.Element(depth + 1, "IsExpanded", expanded ? "True" : "False");
}

}  // namespace

std::size_t WriteKeePassXml(const TNodeTree& tree, const TNode* root, std::string_view baseName,
                            std::string& out) {
    TSystemRandom random;
    TXmlOut xml(out);
    xml.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<KeePassFile>\n");
    xml.Open(1, "Meta");
    xml.Element(2, "Generator", "Tarnwick");
    xml.Element(2, "DatabaseName", baseName);
    xml.Element(2, "RecycleBinEnabled", "False");
    xml.Close(1, "Meta");
    xml.Open(1, "Root");
    WriteGroupStart(xml, 2, baseName, true, random);
    // Depth first without recursion: a base may be nested deeper than the stack allows. The children of
    // holder go into the group open at depth - 1.
    struct TStep {
        const TNode* Holder;
        int Row;
    };
    // Writes everything below holder, with its direct children at depth0. The group around holder
    // itself is opened and closed by the caller.
    const auto walk = [&](const TNode* holder, int depth0) {
        std::vector<TStep> steps{{holder, 0}};
        while (!steps.empty()) {
            TStep& step = steps.back();
            // With one step on the stack this is depth0, and each open folder adds one: a folder
            // written at 3 has its children at 4, and its closing tag goes to depth - 1, which is
            // 3 again.
            const int depth = static_cast<int>(steps.size()) + depth0 - 1;
            if (step.Row >= step.Holder->ChildCount()) {
                steps.pop_back();
                // When the stack is empty the finished holder was the starting one, whose group is
                // not closed here.
                if (!steps.empty()) xml.Close(depth - 1, "Group");
                continue;
            }
            // Row moves on before the push below, which may move the steps in memory; step must
            // not be used after it. Children of other kinds are left out with all that is below
            // them.
            const TNode* child = step.Holder->Child(step.Row++);
            if (child->Record.Kind == nkPassword) {
                WriteEntry(xml, depth, child->Record, random);
            } else if (child->Record.Kind == nkFolder) {
                WriteGroupStart(xml, depth, child->Record.Name, child->Expanded, random);
                steps.push_back({child, 0});
            }
        }
    };
    // Depth 3 is inside the top group opened at 2. Without a root, only the top-level nodes below
    // are written.
    if (root) walk(root, 3);
    // Nodes beside the root belong to the base as well; they go into the top group, last.
    for (int row = 0; row < tree.TopLevelCount(); ++row) {
        const TNode* top = tree.TopLevel(row);
        // The root's contents are already written, so it is passed over here.
        if (top == root) continue;
        if (top->Record.Kind == nkPassword) {
            WriteEntry(xml, 3, top->Record, random);
        } else if (top->Record.Kind == nkFolder) {
            WriteGroupStart(xml, 3, top->Record.Name, top->Expanded, random);
            walk(top, 4);
            xml.Close(3, "Group");
        }
    }
    xml.Close(2, "Group");
    xml.Element(2, "DeletedObjects", "");
    xml.Close(1, "Root");
    xml.Raw("</KeePassFile>\n");
    return xml.Replaced();
}

}  // namespace tarnwick

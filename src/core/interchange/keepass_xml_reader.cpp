/*
 * Reads a KeePass 2 XML export in one forward pass and fills a batch of folders and records. The
 * group structure is followed element by element with two stacks, one for the open elements and
 * one for the open groups, while each entry is expanded into a small tree that ReadEntry picks
 * apart. Parser errors are caught by a callback and thrown after the loop; errors of structure are
 * thrown on the spot. What was left out or turned into description lines is counted on the way and
 * put into words at the end.
 */
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <memory>

#include "core/interchange/interchange_time.h"
#include "core/interchange/keepass_xml.h"
#include "core/interchange/xml_memory.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

// libxml2 keeps names as unsigned characters. The view points into the node and lives no longer
// than it does.
std::string_view Name(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

bool IsElement(const xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && Name(node) == name;
}

// The text inside node; the copy libxml2 made is wiped as it goes.
std::string Text(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) return {};
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

// Looks at direct children only and takes the first match, so the fields of old versions inside
// <History> are never mistaken for the entry's own.
const xmlNode* Child(const xmlNode* node, std::string_view name) {
    for (const xmlNode* c = node->children; c; c = c->next)
        if (IsElement(c, name)) return c;
    return nullptr;
}

[[noreturn]] void Fail(const xmlNode* node, const std::string& what) {
    throw EImportError("line " + std::to_string(xmlGetLineNo(node)) + ", <" + std::string(Name(node)) +
                       ">: " + what);
}

// One instance is shared by the whole file: ReadEntry adds to it for every record, and
// ReadKeePassXml turns the totals into summary notes.
struct TEntryCounts {
    int CustomFields = 0;
    int Attachments = 0;
    int Tags = 0;
};

// A missing or unreadable time leaves the field unset; it does not stop the import.
void ReadTimes(const xmlNode* entry, TImportedItem& item) {
    const xmlNode* times = Child(entry, "Times");
    if (!times) return;
    if (const xmlNode* m = Child(times, "LastModificationTime")) item.Modified = ParseKeePassTime(Text(m));
    if (const xmlNode* c = Child(times, "CreationTime")) item.Created = ParseKeePassTime(Text(c));
}

// One entry's strings into item; a history entry keeps only its pair and the reason.
void ReadEntry(const xmlNode* entry, TImportedItem& item, TEntryCounts& counts, bool history) {
    ReadTimes(entry, item);
    std::string url, notes;
    TStringList custom;
    for (const xmlNode* c = entry->children; c; c = c->next) {
        // Attachments of old versions are counted too, while tags and fields of their own count
        // only for the current entry.
        if (IsElement(c, "Binary")) {
            ++counts.Attachments;
        } else if (IsElement(c, "Tags")) {
            std::string tags = Text(c);
            if (!tags.empty() && !history) {
                custom.push_back("Tags: " + tags);
                ++counts.Tags;
            }
        } else if (IsElement(c, "String")) {
            const xmlNode* key = Child(c, "Key");
            const xmlNode* value = Child(c, "Value");
            // A field without a name cannot be placed and ends the import. One without a <Value>
            // is read as empty.
            if (!key) Fail(c, "a field without a <Key>");
            const std::string name = Text(key);
            if (value) {
                xmlChar* isProtected = xmlGetProp(value, reinterpret_cast<const xmlChar*>("Protected"));
                // Protected="True" marks a value stored encrypted. Importing it would put cipher
                // text in place of the password, so the whole file is refused.
                const bool encrypted = isProtected && xmlStrcasecmp(isProtected, BAD_CAST "True") == 0;
                xmlFree(isProtected);
                if (encrypted)
                    Fail(value, "the value of \"" + name + "\" is encrypted; export unencrypted XML");
            }
            std::string text = value ? Text(value) : std::string();
            if (name == "Title") {
                item.Title = std::move(text);
            } else if (name == "UserName") {
                item.UserName = std::move(text);
            } else if (name == "Password") {
                item.Password = std::move(text);
            } else if (name == "URL") {
                url = std::move(text);
            } else if (name == "Notes") {
                notes = std::move(text);
            } else if (history) {
                // "Reason" is the field WriteEntry uses for the reason of a change; other extra
                // fields of an old version are dropped.
                if (name == "Reason") item.Description = SplitValueLines(text);
                WipeString(text);
            } else if (!text.empty()) {
                TStringList lines = SplitValueLines(text);
                // Such a field may hold a secret (a PIN): the first line is built anew and the old one wiped.
                std::string first = name + ": ";
                AppendWiped(first, lines[0]);
                WipeString(lines[0]);
                // A field PIN with the value 1234 becomes the line "PIN: 1234"; further lines of
                // the value follow as they are.
                lines[0] = std::move(first);
                for (std::string& line : lines) custom.push_back(std::move(line));
                ++counts.CustomFields;
                WipeString(text);
            }
        }
    }
    // An old version has no place for URL or notes. Returning here also means that a <History>
    // inside a history entry is not followed, so the recursion is one level deep.
    if (history) {
        WipeString(url);
        WipeString(notes);
        return;
    }
    // The fields may come in any order in the file, so they were gathered first; the description
    // is always URL, then notes, then tags and other fields.
    if (!url.empty()) item.Description.push_back(url);
    for (std::string& line : SplitValueLines(notes)) item.Description.push_back(std::move(line));
    for (std::string& line : custom) item.Description.push_back(std::move(line));
    WipeString(url);
    WipeString(notes);
    if (const xmlNode* h = Child(entry, "History"))
        for (const xmlNode* old = h->children; old; old = old->next) {
            if (!IsElement(old, "Entry")) continue;
            // The old version is read by the same code as a record, and then only the user name,
            // password, reason and modification time are taken over.
            TImportedItem snapshot;
            ReadEntry(old, snapshot, counts, true);
            THistoryPass pass;
            pass.UserName = std::move(snapshot.UserName);
            pass.Password = std::move(snapshot.Password);
            pass.Reason = std::move(snapshot.Description);
            // Both fields get the full date-time. FormatInterchangeTime later takes the date part
            // of one and the time part of the other.
            if (snapshot.Modified) pass.ChangeDate = pass.ChangeTime = *snapshot.Modified;
            item.History.push_back(std::move(pass));
            WipeString(snapshot.Title);
        }
}

// Filled by OnReaderError; an empty Message means that no error was reported.
struct TReaderError {
    std::string Message;
    int Line = 0;
};

// libxml2 calls this from inside a read. Only the first real error is kept, since later ones are
// often just its consequences; warnings are passed over. Nothing is thrown here, as an exception
// must not travel through the C library.
void OnReaderError(void* context, xmlError* error) {
    auto* captured = static_cast<TReaderError*>(context);
    if (!captured->Message.empty() || !error || error->level < XML_ERR_ERROR) return;
    captured->Message = error->message ? error->message : "unreadable XML";
    while (!captured->Message.empty() && captured->Message.back() == '\n') captured->Message.pop_back();
    captured->Line = error->line;
}

// The elements the reader goes into. Others are skipped whole and never get a frame. SkippedGroup
// is the recycle bin.
enum class TFrame { File, Meta, Root, Group, SkippedGroup };

// State of one open group. There is one for each Group or SkippedGroup frame, in the same order,
// so both stacks must be pushed and popped together.
struct TGroup {
    std::vector<std::string> Path;  // below the top group
    std::string Uuid;
    bool Named = false;
    bool Emitted = false;
    bool Top = false;
};

struct TReaderDeleter {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

}  // namespace

TImportBatch ReadKeePassXml(std::string_view text) {
    // Has to come before the reader is created, because the parser's own buffers will hold
    // passwords.
    UseWipingXmlMemory();
    // libxml2 takes the size as an int, so a larger text would be cut or turn negative in the cast
    // below.
    if (text.size() > INT_MAX) throw EImportError("the file is too large");
    TImportBatch batch;
    // Declared before the reader so that it outlives it: the reader keeps a pointer to it for the
    // error callback.
    TReaderError error;
    std::unique_ptr<xmlTextReader, TReaderDeleter> reader(
        xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET));
    if (!reader) throw EImportError("the XML reader cannot start");
    xmlTextReaderSetStructuredErrorHandler(reader.get(), OnReaderError, &error);
    xmlTextReader* r = reader.get();

    std::vector<TFrame> frames;
    std::vector<TGroup> groups;
    std::string recycleBin;
    TEntryCounts counts;
    int binEntries = 0;
    int entries = 0;
    bool sawRoot = false;
    bool sawTopGroup = false;
    const auto lineHere = [&] { return "line " + std::to_string(xmlTextReaderGetParserLineNumber(r)); };
    // A group becomes a folder once its name is known: when its first entry or group comes, or it ends.
    const auto emit = [&](TGroup& g) {
        // Emitted keeps a folder from being added twice, as each entry and subgroup asks for it
        // again. The top group is the base itself and adds no folder.
        if (g.Emitted || g.Top) return;
        g.Emitted = true;
        TImportedItem folder;
        folder.IsFolder = true;
        folder.Path = g.Path;
        batch.Items.push_back(std::move(folder));
    };
    // Reads the text without moving the reader off the element, so the caller still has to skip
    // the children.
    const auto readString = [&] {
        xmlChar* value = xmlTextReaderReadString(r);
        std::string s = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return s;
    };

    int status = xmlTextReaderRead(r);
    // Each turn handles one node and then moves on. Elements that are entered push a frame and
    // their end tag pops it; skipped ones are jumped over with their end tag. So an end tag seen
    // here always belongs to the last frame.
    while (status == 1) {
        bool skipChildren = false;
        const int type = xmlTextReaderNodeType(r);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE)
            throw EImportError(lineHere() + ": a document type declaration is not allowed in a KeePass file");
        if (type == XML_READER_TYPE_ELEMENT) {
            const std::string name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r));
            const bool empty = xmlTextReaderIsEmptyElement(r) == 1;
            const TFrame* parent = frames.empty() ? nullptr : &frames.back();
            std::optional<TFrame> opened;
            if (!parent) {
                if (name != "KeePassFile")
                    throw EImportError(lineHere() + ": <" + name +
                                       "> where a KeePass file starts with <KeePassFile>");
                opened = TFrame::File;
            } else if (*parent == TFrame::File && name == "Meta") {
                opened = TFrame::Meta;
            } else if (*parent == TFrame::Meta && name == "RecycleBinUUID") {
                // The bin is recognised by this id, so it must be known before the groups are
                // reached.
                recycleBin = readString();
                skipChildren = true;
            } else if (*parent == TFrame::File && name == "Root") {
                opened = TFrame::Root;
                sawRoot = true;
            } else if ((*parent == TFrame::Root || *parent == TFrame::Group) && name == "Group") {
                TGroup g;
                if (*parent == TFrame::Root) {
                    if (sawTopGroup) throw EImportError(lineHere() + ": a second top <Group>");
                    sawTopGroup = true;
                    g.Top = true;
                } else {
                    // The parent goes out before anything inside it, so folders precede their
                    // contents. The path grows from the parent's: "Mail" in "Work" below the top
                    // group gets Work, Mail.
                    emit(groups.back());
                    g.Path = groups.back().Path;
                }
                groups.push_back(std::move(g));
                opened = TFrame::Group;
            } else if (*parent == TFrame::Group && (name == "UUID" || name == "Name")) {
                TGroup& g = groups.back();
                std::string value = readString();
                if (name == "UUID") {
                    g.Uuid = value;
                    // Changing the frame in place makes the entries and groups that follow count
                    // as left out, and keeps the end tag from emitting the group as a folder.
                    if (!recycleBin.empty() && g.Uuid == recycleBin) frames.back() = TFrame::SkippedGroup;
                } else if (!g.Named) {
                    // Only the first name counts; a second one would add another level to the
                    // path.
                    g.Named = true;
                    if (!g.Top) g.Path.push_back(std::move(value));
                }
                skipChildren = true;
            } else if (*parent == TFrame::SkippedGroup && (name == "Entry" || name == "Group")) {
                // The recycle bin: counted, never read.
                if (name == "Entry") ++binEntries;
                // A group in the bin counts as one, whatever it holds, because its children are
                // skipped.
                if (name == "Group") ++binEntries;
                skipChildren = true;
            } else if (*parent == TFrame::Group && name == "Entry") {
                emit(groups.back());
                // The expanded tree belongs to the reader and is gone after its next move, so
                // ReadEntry copies everything it needs before that.
                xmlNode* entry = xmlTextReaderExpand(r);
                if (!entry) break;  // the error handler has the reason
                TImportedItem item;
                item.Path = groups.back().Path;
                ReadEntry(entry, item, counts, false);
                batch.Items.push_back(std::move(item));
                ++entries;
                skipChildren = true;
            } else {
                skipChildren = true;  // nothing of ours inside
            }
            // An empty element such as <Group/> has no end tag in libxml2, so a frame for it would
            // never be popped. parent may dangle after the push and is not used again.
            if (opened && !empty) frames.push_back(*opened);
            // The work of the missing end tag is done here: the group still becomes a folder and
            // leaves the stack.
            if (opened && empty && *opened == TFrame::Group) {
                emit(groups.back());
                groups.pop_back();
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT && !frames.empty()) {
            const TFrame frame = frames.back();
            frames.pop_back();
            if (frame == TFrame::Group || frame == TFrame::SkippedGroup) {
                // An empty group had no entry or subgroup to emit it, so it becomes a folder at
                // its end.
                if (frame == TFrame::Group) emit(groups.back());
                groups.pop_back();
            }
        }
        // Next jumps over the whole subtree, Read goes into it.
        status = skipChildren ? xmlTextReaderNext(r) : xmlTextReaderRead(r);
    }
    // Checked before status, because libxml2's message says more than the general one, and because
    // the break after a failed expand leaves status at 1.
    if (!error.Message.empty())
        throw EImportError("line " + std::to_string(error.Line) + ": " + error.Message);
    if (status < 0) throw EImportError(lineHere() + ": the XML cannot be read");
    if (!sawRoot) throw EImportError("no <Root> in the file: it is not a KeePass 2 XML export");
    if (binEntries)
        batch.Dropped.push_back(
            Counted(static_cast<std::size_t>(binEntries), "entry or group", "entries and groups") +
            " in the recycle bin");
    if (counts.Attachments)
        batch.Dropped.push_back(
            Counted(static_cast<std::size_t>(counts.Attachments), "attachment", "attachments"));
    // These settings are not looked for; the note is given whenever there was at least one entry.
    if (entries) batch.Dropped.push_back("icons, colours, expiry times and auto-type settings");
    if (counts.CustomFields)
        batch.Kept.push_back(Counted(static_cast<std::size_t>(counts.CustomFields), "field", "fields") +
                             " of their own (\"name: value\")");
    if (counts.Tags)
        batch.Kept.push_back(Counted(static_cast<std::size_t>(counts.Tags), "tag list", "tag lists") +
                             " (\"Tags: ...\")");
    return batch;
}

}  // namespace tarnwick

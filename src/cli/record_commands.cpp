/*
 * Lists, reads, searches and changes the folders and records of a base, one command per run.
 * RunRecordCommand picks the function by the command's name; each opens a TCommandBase of its own,
 * with Read to look or OpenForWriting to change, and works on the tree held there. The changing
 * commands alter that tree in memory and call Save as their last step, so an exception thrown
 * earlier skips saving. ERefused carries a refusal up to RunRecordCommand, which prints it and
 * returns an exit status, while std::invalid_argument for wrong usage goes on to the caller.
 */
#include "cli/record_commands.h"

#include <unistd.h>
#include <cstdio>
#include <istream>
#include <ostream>

#include "cli/clipboard_copy.h"
#include "cli/command_base.h"
#include "cli/generated_secret.h"
#include "cli/json_text.h"
#include "cli/password_input.h"
#include "cli/visible_text.h"
#include "core/edit/entered_text.h"
#include "core/edit/folder_record_rules.h"
#include "core/edit/node_moves.h"
#include "core/edit/node_path.h"
#include "core/edit/password_change.h"
#include "core/health/new_password_check.h"
#include "core/search/tree_search.h"
#include "core/security/secure_string.h"
#include "core/security/wiped_string.h"

namespace tarnwick::cli {
namespace {

// Adds the quotes only and escapes nothing: the refusals built with it pass through Visible in
// RunRecordCommand before they reach the terminal.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The root counts as a folder here, so ls can list it and new nodes can go directly into it.
bool IsFolderLike(const TNode& node) {
    return node.Record.Kind == nkFolder || node.Record.Kind == nkBase;
}

// "2026-12-25 14:03:09" for a stored date and time; "" for none.
std::string Stamp(TDateTime date, TDateTime time) {
    // Both parts must be zero to mean no date; a zero time with a date is midnight and is printed
    // as 00:00:00.
    if (date == 0 && time == 0) return "";
    const DateParts d = DecodeDate(date);
    const TimeParts t = DecodeTime(time);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, t.Hour,
                  t.Minute, t.Second);
    return text;
}

// A path for output: one a terminal shows as it is (control bytes escaped), the path syntax kept.
void WritePath(std::ostream& out, std::string_view path) {
    WriteVisible(out, path, 0, false);
}

// Writes its own leading comma, so the first field after an opening brace must pass first as true.
void WriteJsonField(std::ostream& out, const char* name, std::string_view value, bool first = false) {
    if (!first) out << ',';
    WriteJsonString(out, name);
    out << ':';
    WriteJsonString(out, value);
}

// Has no first parameter as WriteJsonField has: the comma is always written, so another field must
// come before this one in the object.
void WriteJsonLines(std::ostream& out, const char* name, const TStringList& lines) {
    out << ',';
    WriteJsonString(out, name);
    out << ":[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out << ',';
        WriteJsonString(out, lines[i]);
    }
    out << ']';
}

// Whatever is neither a record nor a folder is reported as the root.
const char* KindName(const TNode& node) {
    return node.Record.Kind == nkPassword ? "record" : node.Record.Kind == nkFolder ? "folder" : "root";
}

// The parent a new node named by path goes into and its caption; the path must name nothing yet.
std::pair<TNode*, std::string> NewPlace(TCommandBase& base, const std::string& path) {
    // Splits the path, takes the last caption off for the new node and resolves the rest as its
    // parent. "Mail/Work/New" gives the caption "New" and the parent path "Mail/Work"; "New" alone
    // gives the root. The checks come before anything is created, so a refusal leaves the tree as
    // it was.
    std::vector<std::string> captions = SplitNodePath(path);
    if (captions.empty()) throw ERefused("the path " + Quoted(path) + " names no caption for the new node");
    if (captions.back().empty()) throw ERefused("a folder or record needs a caption");
    // Refusing a path that is taken keeps one path naming one node, which the commands that
    // resolve paths depend on.
    if (!FindNodes(base.Tree(), captions).empty()) throw ERefused(Quoted(path) + " exists already");
    std::string caption = std::move(captions.back());
    captions.pop_back();
    std::string parentPath;
    // The steps are plain captions after the split, so each is escaped again before joining;
    // otherwise a caption that holds a slash would be read as two steps.
    for (const std::string& step : captions)
        parentPath += (parentPath.empty() ? "" : "/") + EscapeCaption(step);
    TNode* parent = captions.empty() ? BaseRoot(base.Tree()) : base.Resolve(parentPath);
    if (!parent || !IsFolderLike(*parent)) throw ERefused(Quoted(parentPath) + " is no folder");
    // Depth is checked here so that add and mkdir refuse for the same reason and with the same
    // text, before a password is asked for.
    if (parent->ChildTooDeep())
        throw ERefused("nothing can go into " + Quoted(parentPath) + ": a base nests at most " +
                       std::to_string(kMaxNodeLevel) + " levels deep");
    return {parent, std::move(caption)};
}

// Said before the password is set, as the dialogs say it: weak, or used before (by which record, never
// with its password). The user chose it, so it is set all the same.
void WarnAboutPassword(const TNodeTree& tree, std::string_view password, const TPassNode& self,
                       std::ostream& err) {
    if (password.empty()) return;
    const std::string warning = NewPasswordWarning(CheckNewPassword(tree, password, &self));
    // Splits the warning into lines so that each gets the program's prefix; written in one piece,
    // its line breaks would come out as "\x0a". For "ab\ncd" the pieces are 0 to 2 and 3 to 5,
    // then start becomes 6 and the loop ends.
    for (std::size_t start = 0; start < warning.size();) {
        std::size_t end = warning.find('\n', start);
        if (end == std::string::npos) end = warning.size();
        err << "tarnwick-cli: warning: ";
        WriteVisible(err, std::string_view(warning).substr(start, end - start), 0, false);  // paths keep "\/"
        err << '\n';
        start = end + 1;
    }
}

void RefuseReserved(const TStringList& lines, std::string_view what) {
    if (const auto index = FindReservedBlockLine(lines)) {
        // The message may have several lines: the first becomes the refusal itself and the rest
        // its detail, which RunRecordCommand prints indented below it.
        const std::string message = ReservedLineMessage(what, lines, *index);
        const std::size_t lineEnd = message.find('\n');
        throw ERefused(message.substr(0, lineEnd),
                       {lineEnd == std::string::npos ? std::string() : message.substr(lineEnd + 1)});
    }
}

// The record's new password, when the options give one; false when they do not. A generated one is
// made at once, so options the generator refuses are said before the master password is asked;
// typed or read ones are asked after it, in the order the base's own questions come.
bool NewRecordPassword(const TOptions& options, std::istream& in, std::string& password) {
    const TRecordOptions& r = options.Record;
    // A password that is not empty is the mark that the caller has run the generator already; Add
    // and Edit do so before they open the base.
    if (!password.empty()) return true;  // generated already
    if (r.NewPasswordFile) {
        ReadPasswordFile(*r.NewPasswordFile, in, password);
    } else if (r.PasswordPrompt) {
        // The second entry is as secret as the first, so it is held in a string that is wiped,
        // also when the mismatch below throws.
        TWipedString again;
        ReadPasswordFromTerminal("Password of the record: ", password);
        ReadPasswordFromTerminal("Re-type password: ", again.Str());
        if (password != again.View()) throw ERefused("Re-type password !");
    } else if (r.GeneratePassword) {
        GenerateSecret(options.Generate, password);
    } else {
        return false;
    }
    // True means that a source was given, not that the password has characters: an empty entry
    // typed twice still counts as the new password.
    return true;
}

// Collects the nodes first and prints them afterwards, so the JSON and the plain output show the
// same nodes in the same order. The optional path is the second argument; without it the listing
// starts at the root.
int Ls(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& out) {
    TCommandBase base;
    base.Read(options, dir, in);
    const TNode* top =
        options.Arguments.size() > 1 ? base.Resolve(options.Arguments[1]) : BaseRoot(base.Tree());
    std::vector<const TNode*> nodes;
    // A base without a root has nothing to list: the output is "[]" with JSON and empty without.
    if (!top) {
    } else if (!IsFolderLike(*top)) {
        // A path that names a record lists that record alone instead of being refused.
        nodes.push_back(top);
    } else if (options.Record.Recursive) {
        // Relies on GetNext visiting everything below a node directly after it: the first node
        // that top is not an ancestor of ends the walk.
        for (const TNode* n = base.Tree().GetNext(top); n && base.Tree().IsAncestor(top, n);
             n = base.Tree().GetNext(n))
            nodes.push_back(n);
    } else {
        for (int row = 0; row < top->ChildCount(); ++row) nodes.push_back(top->Child(row));
    }
    if (options.Json) {
        out << '[';
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const TNode& n = *nodes[i];
            out << (i ? ",{" : "{");
            WriteJsonField(out, "path", NodePath(n), true);
            WriteJsonField(out, "name", n.Record.Name);
            WriteJsonField(out, "kind", KindName(n));
            if (n.Record.Kind == nkPassword) WriteJsonField(out, "user", n.Record.UserName);
            out << '}';
        }
        out << "]\n";
        return kExitOk;
    }
    for (const TNode* n : nodes) {
        // The recursive listing needs whole paths to tell nodes apart; the flat one prints the
        // caption alone, escaped so that it can serve as a step of a path.
        WritePath(out, options.Record.Recursive ? NodePath(*n) : EscapeCaption(n->Record.Name));
        if (n->Record.Kind == nkFolder) out << '/';
        out << '\n';
    }
    return kExitOk;
}

// Writes four columns divided by tabs: date, user name, password, reason. A tab inside a value is
// escaped as "\x09" by WriteVisible, so it can't shift the columns. The mask has a fixed width and
// so doesn't tell the password's length.
void WriteHistoryLine(std::ostream& out, const THistoryPass& h, bool showPasswords) {
    out << Stamp(h.ChangeDate, h.ChangeTime) << '\t';
    WriteVisible(out, h.UserName);
    out << '\t';
    if (showPasswords)
        WriteVisible(out, h.Password);
    else
        out << "*****";
    out << '\t';
    for (std::size_t i = 0; i < h.Reason.size(); ++i) {
        if (i) out << "\\x0a";  // the reason's lines on one output line, as WriteVisible writes a line break
        WriteVisible(out, h.Reason[i]);
    }
    out << '\n';
}

// Without showPasswords the password key is left out altogether, where the plain output shows a
// mask, so a script can't take a mask for a password. Begins with a comma and so needs a field
// before it.
void WriteJsonHistory(std::ostream& out, const TPassNode& r, bool showPasswords) {
    out << ',';
    WriteJsonString(out, "history");
    out << ":[";
    for (std::size_t i = 0; i < r.History.size(); ++i) {
        const THistoryPass& h = r.History[i];
        out << (i ? ",{" : "{");
        WriteJsonField(out, "date", Stamp(h.ChangeDate, h.ChangeTime), true);
        WriteJsonField(out, "user", h.UserName);
        if (showPasswords) WriteJsonField(out, "password", h.Password);
        WriteJsonLines(out, "reason", h.Reason);
        out << '}';
    }
    out << ']';
}

// A raw value for scripts; a terminal gets its control bytes escaped.
void WriteRaw(std::ostream& out, std::string_view value) {
    // Asks about the process's standard output, not about out. Into a pipe or file the bytes go
    // unchanged, and the line break is added in both cases.
    if (::isatty(STDOUT_FILENO))
        WriteVisible(out, value);
    else
        out.write(value.data(), static_cast<std::streamsize>(value.size()));
    out << '\n';
}

int Get(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& out) {
    TCommandBase base;
    base.Read(options, dir, in);
    const TNode* node = base.Resolve(options.Arguments[1]);
    if (node->Record.Kind != nkPassword)
        throw ERefused(Quoted(options.Arguments[1]) + " is no password record");
    const TPassNode& r = node->Record;
    static const TStringList kNoLines;
    // Both branches are existing lists, so the reference binds without a copy; a temporary empty
    // list here would make the expression copy the description.
    const TStringList& description = r.Description ? *r.Description : kNoLines;
    // Empty stands for no field chosen, which selects the summary of the record.
    const std::string field = options.Record.Field.value_or("");
    const std::string date = Stamp(r.ChangeDate, r.ChangeTime);
    if (options.Json) {
        out << '{';
        WriteJsonField(out, "path", NodePath(*node), true);
        if (field.empty() || field == "user") WriteJsonField(out, "user", r.UserName);
        // Unlike the other fields, the password doesn't come with the summary: it is written only
        // when asked for by name.
        if (field == "password") WriteJsonField(out, "password", r.Password);
        if (field.empty() || field == "description") WriteJsonLines(out, "description", description);
        if (field.empty() || field == "date") WriteJsonField(out, "date", date);
        if (field.empty() || field == "history") WriteJsonHistory(out, r, options.ShowPasswords);
        out << "}\n";
        return kExitOk;
    }
    if (field == "user") {
        WriteRaw(out, r.UserName);
    } else if (field == "password") {
        WriteRaw(out, r.Password);
    } else if (field == "description") {
        for (const std::string& line : description) WriteRaw(out, line);
    } else if (field == "date") {
        out << date << '\n';
    } else if (field == "history") {
        // The current password isn't part of this list, but earlier ones are, so they stay masked
        // unless ShowPasswords is set.
        for (const THistoryPass& h : r.History) WriteHistoryLine(out, h, options.ShowPasswords);
    } else {
        out << "caption: ";
        WriteVisible(out, r.Name);
        out << "\nuser: ";
        WriteVisible(out, r.UserName);
        out << "\ndate: " << date << '\n';
        for (const std::string& line : description) {
            out << "description: ";
            WriteVisible(out, line);
            out << '\n';
        }
        // The summary gives only the number of changes; the entries themselves need the history
        // field.
        out << "history: " << r.History.size() << (r.History.size() == 1 ? " change\n" : " changes\n");
    }
    return kExitOk;
}

int Search(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& out) {
    TCommandBase base;
    base.Read(options, dir, in);
    // The search only marks nodes; the loop below walks the whole tree so that hits come out in
    // tree order.
    const TSearchResult found = SearchTree(base.Tree(), options.Arguments[1]);
    if (options.Json) out << '[';
    bool first = true;
    for (const TNode* n = base.Tree().GetFirst(); n; n = base.Tree().GetNext(n)) {
        // Folders are skipped even when the result contains them, so the output names records
        // only.
        if (n->Record.Kind != nkPassword || !found.Shown.Contains(n)) continue;
        if (options.Json) {
            out << (first ? "{" : ",{");
            WriteJsonField(out, "path", NodePath(*n), true);
            WriteJsonField(out, "name", n->Record.Name);
            WriteJsonField(out, "user", n->Record.UserName);
            out << '}';
        } else {
            WritePath(out, NodePath(*n));
            out << '\n';
        }
        // Tracks commas by what was written: skipped nodes make a position in the walk useless for
        // that.
        first = false;
    }
    if (options.Json) out << "]\n";
    return kExitOk;
}

// Checks and generates what it can before opening the base, then settles the place, then asks for
// the password, and creates the node last. A bad description or path is thus refused before the
// user has typed a password for the record.
int Add(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& err) {
    TStringList description = EnteredLines(options.Record.Description.value_or(TStringList{}));
    RefuseReserved(description, "description");
    TWipedString password;
    if (options.Record.GeneratePassword) GenerateSecret(options.Generate, password.Str());
    TCommandBase base;
    base.OpenForWriting(options, dir, in);
    // Must run before CreateNewPassword: once the new node had this caption, the check for an
    // existing path would find it.
    const auto [parent, caption] = NewPlace(base, options.Arguments[1]);
    const bool hasPassword = NewRecordPassword(options, in, password.Str());
    TNode* node = CreateNewPassword(base.Tree(), parent);
    if (!node) throw ERefused("no record can be added there");
    TPassNode& r = node->Record;
    r.Name = EnteredValue(caption, {});
    r.UserName = EnteredValue(options.Record.User.value_or(""), {});
    // Without a password option the record keeps the password CreateNewPassword gave it.
    if (hasPassword) {
        WarnAboutPassword(base.Tree(), password.View(), r, err);
        r.Password = EnteredValue(password.View(), {});
    }
    // Set also when no description was given; the lines are then what EnteredLines made of an
    // empty list.
    r.Description = std::move(description);
    base.Save();
    return kExitOk;
}

int Mkdir(const TOptions& options, const std::filesystem::path& dir, std::istream& in) {
    TCommandBase base;
    base.OpenForWriting(options, dir, in);
    const auto [parent, caption] = NewPlace(base, options.Arguments[1]);
    // NewPlace has ruled out a taken path and too deep a place, but the creation can still fail,
    // and then nothing is saved.
    if (!CreateNewFolder(base.Tree(), parent, caption)) throw ERefused("no folder can be made there");
    base.Save();
    return kExitOk;
}

// Handles the caption, the description and the user name with password as three separate parts,
// each of which sets changed only when it really altered something. Wrong usage and reserved lines
// are reported before the base is opened.
int Edit(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& err) {
    const TRecordOptions& o = options.Record;
    const bool newPassword = o.PasswordPrompt || o.NewPasswordFile || o.GeneratePassword;
    // User name and password are changed as a pair: either one alone is enough to go through
    // ChangePasswords, which takes the reason too.
    const bool newPair = newPassword || o.User;
    if (!o.Reason.empty() && !newPair)
        throw std::invalid_argument("--reason goes with a new user name or password");
    if (!newPair && !o.Name && !o.Description)
        throw std::invalid_argument("edit needs --name, --user, a new password or --description");
    const TStringList reason = EnteredLines(o.Reason);
    RefuseReserved(reason, "reason");
    const TStringList description = EnteredLines(o.Description.value_or(TStringList{}));
    RefuseReserved(description, "description");

    TWipedString password;
    if (o.GeneratePassword) GenerateSecret(options.Generate, password.Str());
    TCommandBase base;
    base.OpenForWriting(options, dir, in);
    TNode* node = base.Resolve(options.Arguments[1]);
    TPassNode& r = node->Record;
    if (r.Kind == nkBase)
        throw ERefused("the root is the base itself: rename the base with tarnwick-cli rename");
    // Only the caption applies to a folder, so the other options are refused before any password
    // is asked for.
    if (r.Kind == nkFolder && (newPair || o.Description))
        throw ERefused(Quoted(options.Arguments[1]) + " is a folder: it has a name only");
    // The result can be ignored because newPassword tells the same from the options.
    NewRecordPassword(options, in, password.Str());
    bool changed = false;
    if (o.Name) {
        const std::string name = EnteredValue(*o.Name, r.Name);
        if (name.empty()) throw ERefused("a folder or record needs a caption");
        // The same caption again is no change. The test also keeps the sibling search from finding
        // the node itself, whose caption must differ from the new one at that point.
        if (name != r.Name) {
            for (int row = 0; row < base.Tree().ChildCountOf(node->Parent()); ++row)
                if (base.Tree().ChildOf(node->Parent(), row)->Record.Name == name)
                    throw ERefused(Quoted(EscapeCaption(name)) + " exists already beside it");
            if (r.Kind == nkFolder) {
                changed |= EditFolder(node, name);
            } else {
                // Records are renamed in place, so the Changed mark is set by hand here.
                r.Name = name;
                r.Changed = 1;
                changed = true;
            }
        }
    }
    // A missing description compares as an empty list, so giving an empty one to a record that has
    // none changes nothing.
    if (o.Description && r.Description.value_or(TStringList{}) != description) {
        r.Description = description;
        r.Changed = 1;
        changed = true;
    }
    if (newPair) {
        // Setting the present password again brings no warning.
        if (newPassword && password.View() != r.Password)
            WarnAboutPassword(base.Tree(), password.View(), r, err);
        // The half that was not given is filled from the record: with --user bob alone, the change
        // holds "bob" and the present password.
        TPasswordChange change{o.User.value_or(r.UserName),
                               newPassword ? std::string(password.View()) : r.Password, reason};
        const TChangeResult result = ChangePasswords(r, change);
        // The change holds its password in an ordinary string, which is wiped here as soon as it
        // has been applied.
        WipeString(change.Password);
        if (result == TChangeResult::Changed) changed = true;
    }
    // Giving only values the record already has is a success, not a refusal, and the base is not
    // written.
    if (!changed) {
        err << kNoChangesText << '\n';
        return kExitOk;
    }
    base.Save();
    return kExitOk;
}

// Moves a record by the rules of a drag and drop, with the target deciding the place. A caption
// already taken in the new parent is refused; a move within the same parent skips that search,
// since the record would find itself.
int Mv(const TOptions& options, const std::filesystem::path& dir, std::istream& in) {
    TCommandBase base;
    base.OpenForWriting(options, dir, in);
    TNode* dragged = base.Resolve(options.Arguments[1]);
    TNode* target = base.Resolve(options.Arguments[2]);
    if (!DragAllowed(dragged)) throw ERefused("only password records can be moved, as in the window");
    if (!DropAccepted(target)) throw ERefused(Quoted(options.Arguments[2]) + " takes no drop");
    // As add and mkdir: a path keeps naming one node.
    if (const std::optional<TDropPlace> place = DropPlace(*dragged, *target);
        place && place->Parent != dragged->Parent())
        for (int row = 0; row < base.Tree().ChildCountOf(place->Parent); ++row)
            if (base.Tree().ChildOf(place->Parent, row)->Record.Name == dragged->Record.Name)
                throw ERefused(Quoted(EscapeCaption(dragged->Record.Name)) + " exists already there");
    // A drop that changes nothing returns false and is refused, so Save runs only after a real
    // move.
    if (!MoveByDrop(base.Tree(), *dragged, *target))
        throw ERefused(Quoted(options.Arguments[1]) + " would stay where it is; nothing was moved");
    base.Save();
    return kExitOk;
}

int Rm(const TOptions& options, const std::filesystem::path& dir, std::istream& in) {
    TCommandBase base;
    base.OpenForWriting(options, dir, in);
    TNode* node = base.Resolve(options.Arguments[1]);
    if (node->Record.Kind == nkBase)
        throw ERefused("the root is the base itself: delete the base with tarnwick-cli delete");
    // The -r option stands in for the second question: a node that needs it is kept unless
    // Recursive is set.
    if (NeedsSecondDeleteQuestion(*node) && !options.Record.Recursive)
        throw ERefused("the folder " + Quoted(options.Arguments[1]) +
                       " is not empty; rm -r removes it with all its subfolders and passwords");
    // The callback answers yes to whatever is asked, so the check above must come first; without
    // it a full folder would go without -r.
    if (!DeleteFolderPassword(base.Tree(), node, [](const std::string&) { return true; }))
        throw ERefused(Quoted(options.Arguments[1]) + " cannot be removed");
    base.Save();
    return kExitOk;
}

int Clip(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& err) {
    const int seconds = ClipboardClearSeconds();
    // Before the base is read: the clearing process is a copy of this one.
    const std::unique_ptr<TClipboardClearer> clipboard = TClipboardClearer::Start(seconds);
    TCommandBase base;
    base.Read(options, dir, in);
    const TNode* node = base.Resolve(options.Arguments[1]);
    if (node->Record.Kind != nkPassword)
        throw ERefused(Quoted(options.Arguments[1]) + " is no password record");
    // Refers to the string inside the tree, which makes no further copy of the password but needs
    // base to stay alive until Copy has run.
    const std::string& value = options.Record.UserOnly ? node->Record.UserName : node->Record.Password;
    // Refused before Copy, so an empty value doesn't replace what the clipboard holds.
    if (value.empty())
        throw ERefused(std::string("the record's ") + (options.Record.UserOnly ? "user name" : "password") +
                       " is empty; nothing was copied");
    clipboard->Copy(value);
    // The notice goes to err and names the kind of value, not the value itself.
    err << "tarnwick-cli: " << (options.Record.UserOnly ? "user name" : "password") << " copied with "
        << clipboard->Tool() << "; cleared in " << seconds << (seconds == 1 ? " second\n" : " seconds\n");
    return kExitOk;
}

}  // namespace

int RunRecordCommand(const TOptions& options, const std::filesystem::path& dir, std::istream& in,
                     std::ostream& out, std::ostream& err) {
    try {
        const std::string& c = options.Command;
        if (c == "ls") return Ls(options, dir, in, out);
        if (c == "get") return Get(options, dir, in, out);
        if (c == "search") return Search(options, dir, in, out);
        if (c == "add") return Add(options, dir, in, err);
        if (c == "edit") return Edit(options, dir, in, err);
        if (c == "mv") return Mv(options, dir, in);
        if (c == "rm") return Rm(options, dir, in);
        if (c == "mkdir") return Mkdir(options, dir, in);
        if (c == "clip") return Clip(options, dir, in, err);
        // Not caught below, since only ERefused is: an unknown command reaches the caller as wrong
        // usage.
        throw std::invalid_argument("unknown command " + c);
    } catch (const ERefused& refused) {
        // The window's own answer stands alone, as the other commands print it.
        if (std::string_view(refused.what()) != "Wrong Password !") err << "tarnwick-cli: ";
        // The message can quote a path from the command line or a caption from the base, so its
        // control bytes are escaped here.
        err << Visible(refused.what()) << '\n';
        for (const std::string& line : refused.Details) err << "  " << Visible(line) << '\n';
        return kExitRefused;
    }
}

}  // namespace tarnwick::cli

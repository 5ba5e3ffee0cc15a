/*
 * Shared ground for commands that work on one base: it finds the base, asks for its password,
 * loads the tree and turns failures into ERefused with a message for the user. A command calls
 * either Read, which only decodes into tree_, or OpenForWriting, which goes through open_ and is
 * what Save relies on. Resolve then finds nodes in the loaded tree by path.
 */
#include "cli/command_base.h"

#include "cli/visible_text.h"
#include "core/edit/node_path.h"
#include "core/format/strong_format.h"
#include "core/security/secure_string.h"
#include "core/security/wiped_string.h"
#include "core/storage/base_bytes.h"
#include "core/storage/program_lock.h"

namespace tarnwick::cli {
namespace {

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Never returns, so callers may go on as if the base had opened. Errors without a wording of their
// own here pass on the decoder's reason.
[[noreturn]] void RefuseOpen(const TDecoded& failed, const TBaseChoice& base, const TBaseFormat& format) {
    switch (failed.Error) {
        case TBaseError::WrongPassword:
        case TBaseError::Damaged:
            // The classic format cannot tell a wrong password from a damaged file; the strong one says both.
            throw ERefused(&format == &StrongFormat() ? "wrong password or damaged file"
                                                      : "Wrong Password !");
        case TBaseError::Busy:
            throw ERefused("the base " + Quoted(base.DisplayName) +
                           " is open in Tarnwick; close it there first");
        default:
            throw ERefused(failed.Reason);
    }
}

const char* KindWord(const TNode& node) {
    switch (node.Record.Kind) {
        case nkFolder:
            return "folder";
        case nkPassword:
            return "password record";
        default:
            return "root";
    }
}

}  // namespace

// Records are wiped before Clear, while their nodes can still be reached.
TCommandBase::~TCommandBase() {
    open_.Close();
    WipeRecords(tree_);  // a base only read was never open
    tree_.Clear();
}

// The format is found before the password is asked, because AskPassword takes it into account. A
// failed decoding may leave records in tree_, so they are wiped before the refusal is thrown.
void TCommandBase::Read(const TOptions& options, const std::filesystem::path& dir, std::istream& in) {
    choice_ = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(choice_);
    const TBaseFormat& format = FormatOfFile(choice_.File);
    TWipedString password;
    AskPassword(options, in, password.Str(), format);
    TDecodedBase read = DecodeBase(ReadBaseBytes(choice_.File), password.View(), choice_.DisplayName, tree_);
    if (!read.Decoded) {
        WipeRecords(tree_);
        RefuseOpen(read.Decoded, choice_, format);
    }
}

void TCommandBase::OpenForWriting(const TOptions& options, const std::filesystem::path& dir,
                                  std::istream& in) {
    choice_ = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(choice_);
    // Said before the password is asked: it would be typed for nothing.
    if (const std::string refusal = FolderWriteRefusal(choice_.File.parent_path()); !refusal.empty())
        throw ERefused("cannot change the base " + Quoted(choice_.DisplayName) +
                       ": its folder cannot be written (" + refusal + ")");
    // An early test whose result is not kept, made so that nobody types a password for a base in
    // use. Open can still report Busy afterwards, and RefuseOpen gives the same message for it.
    if (!TBaseLock::TryAcquire(choice_.File))
        throw ERefused("the base " + Quoted(choice_.DisplayName) +
                       " is open in Tarnwick; close it there first");
    const TBaseFormat& format = FormatOfFile(choice_.File);
    TWipedString password;
    AskPassword(options, in, password.Str(), format);
    const TDecoded opened = open_.Open(choice_.File, choice_.DisplayName, std::move(password));
    if (!opened) RefuseOpen(opened, choice_, format);
    if (!open_.Writable())
        throw ERefused("cannot change the base " + Quoted(choice_.DisplayName) +
                       ": its folder cannot be written (" + open_.WriteRefusal() + ")");
    // A base that states no view mode leaves viewMode_ as it was; Save hands this value back when
    // writing.
    viewMode_ = opened.ViewMode().value_or(viewMode_);
}

void TCommandBase::Save() {
    open_.MarkModified();
    try {
        open_.Save(viewMode_);
    } catch (const std::exception& error) {
        throw ERefused("the base " + Quoted(choice_.DisplayName) +
                       " could not be saved, so nothing was changed: " + error.what());
    }
}

// Returns a node only when exactly one matches, so a command never acts on a guess. The pointer
// refers into tree_ and is of no use once the tree is cleared.
TNode* TCommandBase::Resolve(const std::string& path) const {
    const std::vector<TNode*> found = FindNodes(tree_, path);
    if (found.empty())
        throw ERefused("no folder or record " + Quoted(path) + " in the base " + Quoted(choice_.DisplayName));
    if (found.size() == 1) return found.front();
    std::vector<std::string> candidates;
    for (const TNode* node : found) {
        // Each candidate gets its full path and a detail to tell it apart, such as "(folder, 1
        // entry)", "(folder, 0 entries)" or "(password record, user name "anna")".
        std::string line = NodePath(*node) + "  (" + KindWord(*node);
        if (node->Record.Kind == nkPassword) line += ", user name " + Quoted(node->Record.UserName);
        if (node->Record.Kind == nkFolder)
            line +=
                ", " + std::to_string(node->ChildCount()) + (node->ChildCount() == 1 ? " entry" : " entries");
        candidates.push_back(line + ")");
    }
    throw ERefused(Quoted(path) + " names " + std::to_string(found.size()) +
                       " nodes; give them captions of their own in Tarnwick first:",
                   std::move(candidates));
}

}  // namespace tarnwick::cli

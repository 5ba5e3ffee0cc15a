#include "cli/catalogue_commands.h"

#include <istream>
#include <ostream>

#include "cli/base_choice.h"
#include "cli/command_base.h"
#include "cli/password_input.h"
#include "cli/visible_text.h"
#include "core/edit/single_line_value.h"
#include "core/format/strong_format.h"
#include "core/security/wiped_string.h"
#include "core/session/open_base.h"
#include "core/storage/add_base.h"
#include "core/storage/catalogue.h"
#include "core/storage/program_lock.h"

namespace tarnwick::cli {
namespace {

constexpr int kNewBaseViewMode = 2;  // the window's view mode before a base names one

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The window keeps the catalogue in memory and writes it whole, so a change made beside it would be undone;
// held until the command ends, it also keeps two commands from taking the same file name.
TProgramLock ClaimCatalogue(const std::filesystem::path& dir, const char* action) {
    if (const std::string refusal = FolderWriteRefusal(dir); !refusal.empty())
        throw ERefused(std::string("cannot ") + action + ": the folder " + dir.string() +
                       " cannot be written (" + refusal + ")");
    std::optional<TProgramLock> lock = TProgramLock::TryAcquire(dir);
    if (!lock)
        throw ERefused(std::string("Tarnwick is running for this folder; close it first, or ") + action +
                       " there");
    return std::move(*lock);
}

// The catalogue entry of the base BASE names.
TNode* FindEntry(TNodeTree& catalogue, const TBaseChoice& base) {
    const std::string file = base.File.filename().string();
    for (TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n))
        if (n->Record.Password == file) return n;
    throw ERefused("the base file " + file + " is in no catalogue entry");
}

int Create(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& err) {
    const TProgramLock lock = ClaimCatalogue(dir, "create a base");
    const std::string name = SingleLineValue(options.Arguments.at(0));
    if (name.empty()) throw ERefused("Field \"Name\" is Empty !");
    TNodeTree catalogue;
    LoadBases(dir, catalogue);  // one that cannot be read is never written over
    TWipedString password;
    if (options.PasswordFile) {
        ReadPasswordFile(*options.PasswordFile, in, password.Str());
    } else {
        ReadPasswordFromTerminal("Master password: ", password.Str());
        if (password.empty()) throw ERefused("You have to Enter Password !");
        TWipedString again;
        ReadPasswordFromTerminal("Re-type password: ", again.Str());
        if (again.View() != password.View()) throw ERefused("Re-type password !");
    }
    if (password.empty()) throw ERefused("You have to Enter Password !");
    const TBaseFormat& format = options.Protect == "strong" ? StrongFormat() : ClassicFormat();
    if (const std::string refused = format.RefusePassword(password.View()); !refused.empty())
        throw ERefused("the " + std::string(format.Name()) +
                       " format cannot take this master password: " + refused);
    const std::string bytes = format.EmptyBase(*format.NewState(password.View()));
    const TNode* entry = AddBase(catalogue, dir, name, bytes);
    // As the window does on creating: the file gets its first text (a root alone), so it does not open under
    // any password as an empty file does.
    TNodeTree tree;
    TOpenBase base(tree);
    const std::filesystem::path file = BaseFilePath(dir, entry->Record.Password);
    if (!base.Open(file, name, std::move(password)))
        throw ERefused("the new base " + Quoted(name) + " was made but cannot be opened");
    base.Save(kNewBaseViewMode);
    err << "tarnwick-cli: created the base " << Quoted(Visible(name)) << " in "
        << Visible(entry->Record.Password) << " (" << format.Name() << " format)\n";
    return kExitOk;
}

int Rename(const TOptions& options, const std::filesystem::path& dir) {
    const TProgramLock lock = ClaimCatalogue(dir, "rename a base");
    TNodeTree catalogue;
    LoadBases(dir, catalogue);
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    TNode* entry = FindEntry(catalogue, base);
    const std::string name = SingleLineValue(options.Arguments.at(1));
    if (name == entry->Record.Name) return kExitOk;  // as the window: users.dat is not written
    entry->Record.Name = name;
    SaveBase(dir, catalogue);
    return kExitOk;
}

int Delete(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& err) {
    const TProgramLock lock = ClaimCatalogue(dir, "delete a base");
    TNodeTree catalogue;
    LoadBases(dir, catalogue);
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    TNode* entry = FindEntry(catalogue, base);
    std::error_code missing;
    // A missing file proves no password, as in the window.
    if (!std::filesystem::is_regular_file(base.File, missing)) throw ERefused("Wrong Password !");
    TWipedString password;
    AskPassword(options, in, password.Str(), FormatOfFile(base.File));
    if (password.empty()) throw ERefused("no password given; nothing was deleted");
    // Held until the entry is gone, so the window does not open the base meanwhile.
    std::optional<TBaseLock> baseLock;
    const TDecoded proof = TOpenBase::CheckPassword(base.File, password.View(), baseLock);
    password.Wipe();
    if (proof.Error == TBaseError::Busy)
        throw ERefused("the base " + Quoted(base.DisplayName) + " is open in Tarnwick; close it there first");
    if (!proof) throw ERefused("Wrong Password !");
    catalogue.DeleteNode(entry);
    SaveBase(dir, catalogue);
    err << "tarnwick-cli: the base " << Quoted(Visible(base.DisplayName))
        << " is out of the catalogue; its file " << Visible(base.File.filename().string()) << " stays in "
        << Visible(dir.string()) << '\n';
    return kExitOk;
}

}  // namespace

bool IsCatalogueCommand(const std::string& command) {
    return command == "create" || command == "rename" || command == "delete";
}

int RunCatalogueCommand(const TOptions& options, const std::filesystem::path& dir, std::istream& in,
                        std::ostream& err) {
    try {
        if (options.Command == "create") return Create(options, dir, in, err);
        if (options.Command == "rename") return Rename(options, dir);
        return Delete(options, dir, in, err);
    } catch (const ERefused& refused) {
        if (std::string_view(refused.what()).find('!') == std::string_view::npos) err << "tarnwick-cli: ";
        err << Visible(refused.what()) << '\n';
        return kExitRefused;
    }
}

}  // namespace tarnwick::cli

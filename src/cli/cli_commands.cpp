#include "cli_commands.h"

#include <iostream>
#include <iterator>
#include <stdexcept>

#include "base_file.h"
#include "catalogue.h"
#include "cli_options.h"
#include "date_time.h"
#include "password_input.h"
#include "password_list.h"
#include "process_hardening.h"
#include "program_lock.h"

namespace tarnwick::cli {
namespace {

const char* const kWrongPassword = "Wrong Password !";

struct TBaseChoice {
    std::string DisplayName;
    std::filesystem::path File;
};

// BASE is a display name from the catalogue, else a bare file name in the program's directory.
TBaseChoice ResolveBase(const std::string& base, const std::filesystem::path& dir) {
    TNodeTree catalogue;
    LoadBases(dir, catalogue);
    const TNode* match = nullptr;
    for (const TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n)) {
        if (n->Record.Name != base) continue;
        if (match)
            throw std::runtime_error("several bases are named \"" + base + "\"; give its file name instead");
        match = n;
    }
    if (match) return {match->Record.Name, BaseFilePath(dir, match->Record.Password)};
    if (!IsBareFileName(base)) throw std::runtime_error("no base \"" + base + "\" in " + dir.string());
    for (const TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n))
        if (n->Record.Password == base) return {n->Record.Name, dir / base};
    return {base, dir / base};
}

std::string AskPassword(const TOptions& options) {
    if (options.PasswordFile) return ReadPasswordFile(*options.PasswordFile);
    return ReadPasswordFromTerminal("Master password: ");
}

std::filesystem::path ProgramDir(const TOptions& options, std::size_t dirIndex,
                                 const std::filesystem::path& fallback) {
    return options.Arguments.size() > dirIndex ? std::filesystem::path(options.Arguments[dirIndex])
                                               : fallback;
}

int List(const TOptions& options, const std::filesystem::path& dir, std::ostream& out) {
    (void)options;
    TNodeTree catalogue;
    LoadBases(dir, catalogue);
    for (const TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n))
        out << n->Record.Name << '\t' << n->Record.Password << '\n';
    return kExitOk;
}

// Opens the base as the program does; on refusal prints the program's message.
bool OpenBase(const TBaseChoice& base, const std::string& password, TBaseText& text, std::ostream& err) {
    const TReadResult result = ReadBaseText(base.File, password, text);
    if (!result.Accepted) err << kWrongPassword << '\n';
    return result.Accepted;
}

int Export(const TOptions& options, const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    const std::string password = AskPassword(options);
    TBaseText text;
    if (!OpenBase(base, password, text, err)) return kExitRefused;
    const TLockedMemory lockedText(text.Text.data(), text.Text.capacity());  // kept out of swap
    out << text.Text;
    return kExitOk;
}

int Import(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& err) {
    if (options.PasswordFile == "-")
        throw std::invalid_argument(
            "import reads the base text from standard input; give the password another way");
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    // Held until the base is written, so the window program cannot open it half way either.
    const std::optional<TBaseLock> lock = TBaseLock::TryAcquire(base.File);
    if (!lock) {
        err << "tarnwick-cli: the base \"" << base.DisplayName
            << "\" is open in Tarnwick; close it there first, or its next save would undo the import\n";
        return kExitRefused;
    }
    if (!lock->Writable()) {
        err << "tarnwick-cli: cannot import into the base \"" << base.DisplayName
            << "\": its folder cannot be written (" << lock->WriteRefusal() << ")\n";
        return kExitRefused;
    }
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const TStringList lines = SplitLines(text);
    if (!PassListCorrect(lines)) {
        err << "tarnwick-cli: the text on standard input is not a password list\n";
        return kExitRefused;
    }
    try {
        TNodeTree tree;
        LoadPasswords(lines, base.DisplayName, tree, nullptr);
    } catch (const EConvertError& error) {
        err << "tarnwick-cli: the text does not load: " << error.what() << '\n';
        return kExitRefused;
    }
    const std::string password = AskPassword(options);
    // An existing base is replaced only under its own password, so a typo cannot lock it away.
    std::error_code error;
    if (std::filesystem::exists(base.File, error)) {
        TBaseText current;
        if (!OpenBase(base, password, current, err)) return kExitRefused;
    }
    FinalSavePasswords(base.File, lines, password);
    return kExitOk;
}

void ShowTree(const TNodeTree& tree, bool showPasswords, std::ostream& out) {
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TPassNode& r = n->Record;
        out << std::string(static_cast<std::size_t>(n->Level()) * 2, ' ');
        if (r.Kind == nkPassword) {
            out << r.Name << " | " << r.UserName << " | " << (showPasswords ? r.Password : "*****") << '\n';
        } else {
            out << r.Name << (r.Kind == nkFolder ? "/" : "") << '\n';
        }
    }
}

int Show(const TOptions& options, const std::filesystem::path& dir, std::ostream& out, std::ostream& err) {
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    const std::string password = AskPassword(options);
    TBaseText text;
    if (!OpenBase(base, password, text, err)) return kExitRefused;
    const TLockedMemory lockedText(text.Text.data(), text.Text.capacity());  // kept out of swap
    TNodeTree tree;
    try {
        LoadPasswords(text.Text, base.DisplayName, tree, nullptr);
    } catch (const EConvertError&) {
        err << kWrongPassword << '\n';
        return kExitRefused;
    }
    ShowTree(tree, options.ShowPasswords, out);
    return kExitOk;
}

}  // namespace

int RunCommand(const TOptions& options, const std::filesystem::path& defaultDir, std::istream& in,
               std::ostream& out, std::ostream& err) {
    try {
        if (options.Command == "help") {
            out << UsageText();
            return kExitOk;
        }
        if (options.Command == "list") return List(options, ProgramDir(options, 0, defaultDir), out);
        const std::filesystem::path dir = ProgramDir(options, 1, defaultDir);
        if (options.Command == "export") return Export(options, dir, out, err);
        if (options.Command == "import") return Import(options, dir, in, err);
        return Show(options, dir, out, err);
    } catch (const std::invalid_argument& error) {
        err << "tarnwick-cli: " << error.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& error) {
        err << "tarnwick-cli: " << error.what() << '\n';
        return kExitRefused;
    }
}

}  // namespace tarnwick::cli

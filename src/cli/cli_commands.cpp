#include "cli/cli_commands.h"

#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "cli/analyze_command.h"
#include "cli/cli_options.h"
#include "cli/password_input.h"
#include "cli/visible_text.h"
#include "cli/wiped_text.h"
#include "core/crypto/blowfish.h"
#include "core/format/base_file.h"
#include "core/format/password_list.h"
#include "core/generate/password_generator.h"
#include "core/model/date_time.h"
#include "core/security/process_hardening.h"
#include "core/security/secure_string.h"
#include "core/security/stack_burn.h"
#include "core/session/open_base.h"
#include "core/storage/catalogue.h"
#include "core/storage/program_lock.h"

namespace tarnwick::cli {
namespace {

const char* const kWrongPassword = "Wrong Password !";

struct TBaseChoice {
    std::string DisplayName;
    std::filesystem::path File;
};

// A "<file>.tmp<digits>-<digits>" name: a save in progress, or one a killed writer left.
bool IsTemporaryFileName(std::string_view name) {
    const std::size_t tmp = name.rfind(".tmp");
    if (tmp == std::string_view::npos || tmp == 0) return false;
    const std::string_view tail = name.substr(tmp + 4);
    const std::size_t dash = tail.find('-');
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(tail.substr(0, dash)) && digits(tail.substr(dash + 1));
}

// The program's own files in its directory. None of them is a base: writing one would empty the
// catalogue or replace a lock file under its holder, and reading one proves nothing.
bool IsProgramFileName(std::string_view name) {
    return name == kCatalogueFileName || name == TProgramLock::kFileName || name == "help.chm" ||
           (name.size() > 5 && name.substr(name.size() - 5) == ".lock") || IsTemporaryFileName(name);
}

bool IsRegularFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

// BASE is a display name from the catalogue, else the file name of a base in the program's directory:
// one the catalogue names, or an existing file that is not one of the program's own.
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
    TBaseChoice choice;
    if (match) {
        choice = {match->Record.Name, BaseFilePath(dir, match->Record.Password)};
    } else if (IsBareFileName(base)) {
        for (const TNode* n = catalogue.GetFirst(); n && choice.File.empty(); n = catalogue.GetNext(n))
            if (n->Record.Password == base) choice = {n->Record.Name, dir / base};
        if (choice.File.empty() && IsRegularFile(dir / base)) choice = {base, dir / base};
    }
    if (choice.File.empty()) throw std::runtime_error("no base \"" + base + "\" in " + dir.string());
    // Also when a catalogue entry names one of them.
    const std::string name = choice.File.filename().string();
    if (IsProgramFileName(name))
        throw std::runtime_error("\"" + name + "\" is a file of the program, not a base");
    return choice;
}

// A base to read must be there; only import may make a catalogue entry's missing file.
void RequireBaseFile(const TBaseChoice& base) {
    std::error_code error;
    const auto status = std::filesystem::status(base.File, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw std::runtime_error("the file " + base.File.string() + " of the base \"" + base.DisplayName +
                                 "\" does not exist");
    if (status.type() != std::filesystem::file_type::regular)
        throw std::runtime_error("the base file " + base.File.string() + " is not a plain file");
}

// The program's directory from the command line must be there: a mistyped one is no empty catalogue.
void RequireProgramDir(const std::filesystem::path& dir) {
    std::error_code error;
    const auto status = std::filesystem::status(dir, error);
    if (status.type() == std::filesystem::file_type::not_found)
        throw std::runtime_error("the folder " + dir.string() + " does not exist");
    if (status.type() != std::filesystem::file_type::directory)
        throw std::runtime_error(dir.string() + " is not a folder");
}

// The cipher takes at most kMaxKeyBytes of key, so no base has a longer password: saying "Wrong
// Password !" would send the user hunting for a typo.
void AskPassword(const TOptions& options, std::istream& in, std::string& password) {
    if (options.PasswordFile)
        ReadPasswordFile(*options.PasswordFile, in, password);
    else
        ReadPasswordFromTerminal("Master password: ", password);
    if (password.size() > TBlowfish::kMaxKeyBytes)
        throw std::runtime_error("the master password is " + std::to_string(password.size()) +
                                 " bytes long; a base takes at most " +
                                 std::to_string(TBlowfish::kMaxKeyBytes) + " bytes");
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
    for (const TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n)) {
        WriteVisible(out, n->Record.Name);
        out << '\t';
        WriteVisible(out, n->Record.Password);
        out << '\n';
    }
    return kExitOk;
}

// Opens the base as the program does; on refusal prints the program's message.
bool ReadText(const TBaseChoice& base, std::string_view password, TWipedString& text, std::ostream& err) {
    const TReadResult result = ReadBaseText(base.File, password, text);
    if (!result.Accepted) err << kWrongPassword << '\n';
    return result.Accepted;
}

int Export(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& out,
           std::ostream& err) {
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(base);
    TWipedString password;
    AskPassword(options, in, password.Str());
    TWipedString text;
    if (!ReadText(base, password.View(), text, err)) return kExitRefused;
    const TLockedMemory lockedText(text.Str().data(), text.Str().capacity());  // kept out of swap
    out << text.View();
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
        err << "tarnwick-cli: the base \"" << Visible(base.DisplayName)
            << "\" is open in Tarnwick; close it there first, or its next save would undo the import\n";
        return kExitRefused;
    }
    if (!lock->Writable()) {
        err << "tarnwick-cli: cannot import into the base \"" << base.DisplayName
            << "\": its folder cannot be written (" << lock->WriteRefusal() << ")\n";
        return kExitRefused;
    }
    TWipedString text;
    ReadAllWiped(in, text.Str());
    // The base reader ends the text at a zero byte, so what follows it would be lost on the next open.
    if (const std::size_t zero = text.View().find('\0'); zero != std::string::npos) {
        err << "tarnwick-cli: the text on standard input has a zero byte at offset " << zero
            << "; a base cannot hold one\n";
        return kExitRefused;
    }
    TWipedLines lines;
    lines.Lines = SplitLines(text.View());
    if (!PassListCorrect(lines.Lines)) {
        err << "tarnwick-cli: the text on standard input is not a password list\n";
        return kExitRefused;
    }
    try {
        TWipedTree tree;
        LoadPasswords(lines.Lines, base.DisplayName, tree.Tree, nullptr);
    } catch (const EConvertError& error) {
        err << "tarnwick-cli: the text does not load: " << Visible(error.what()) << '\n';
        return kExitRefused;
    }
    TWipedString password;
    AskPassword(options, in, password.Str());
    // An existing base is replaced only under its own password, so a typo cannot lock it away.
    std::error_code error;
    if (std::filesystem::exists(base.File, error)) {
        RequireBaseFile(base);
        TWipedString current;  // under the lock held above
        if (!ReadText(base, password.View(), current, err)) return kExitRefused;
    }
    FinalSavePasswords(base.File, lines.Lines, password.Str());
    return kExitOk;
}

void ShowTree(const TNodeTree& tree, bool showPasswords, std::ostream& out) {
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TPassNode& r = n->Record;
        for (int level = n->Level(); level > 0; --level) out << "  ";
        WriteVisible(out, r.Name);
        if (r.Kind == nkPassword) {
            out << " | ";
            WriteVisible(out, r.UserName);
            out << " | ";
            if (showPasswords)
                WriteVisible(out, r.Password);
            else
                out << "*****";
        } else if (r.Kind == nkFolder) {
            out << '/';
        }
        out << '\n';
    }
}

int Show(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& out,
         std::ostream& err) {
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(base);
    TWipedString password;
    AskPassword(options, in, password.Str());
    TNodeTree tree;
    TOpenBase open(tree);  // declared after the tree: its records are wiped before the tree goes
    const TDecoded opened = open.Open(base.File, base.DisplayName, std::move(password));
    switch (opened.Error) {
        case TBaseError::None:
            break;
        case TBaseError::WrongPassword:
        case TBaseError::Damaged:
            err << kWrongPassword << '\n';
            return kExitRefused;
        case TBaseError::Busy:
            err << "tarnwick-cli: the base \"" << Visible(base.DisplayName)
                << "\" is open in Tarnwick right now; close it there first\n";
            return kExitRefused;
        case TBaseError::FileError:
        case TBaseError::LockFailed:
            err << "tarnwick-cli: " << Visible(opened.Reason) << '\n';
            return kExitRefused;
    }
    if (options.Command == "analyze") return PrintHealth(tree, options, out);
    ShowTree(tree, options.ShowPasswords, out);
    return kExitOk;
}

// A whole decimal number for an option, or wrong usage.
int OptionNumber(const std::string& name, const std::string& value) {
    std::size_t used = 0;
    int number = 0;
    try {
        number = std::stoi(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (value.empty() || used != value.size() || !std::isdigit(static_cast<unsigned char>(value[0])))
        throw std::invalid_argument(name + " needs a whole number, not " + value);
    return number;
}

int Generate(const TOptions& options, std::ostream& out, std::ostream& err) {
    const TGenerateOptions& g = options.Generate;
    TSystemRandom random;
    std::string secret;
    double bits = 0;
    if (g.Words) {
        const int count = OptionNumber("--words", *g.Words);
        if (count < kMinPassphraseWords || count > kMaxPassphraseWords)
            throw std::invalid_argument("--words must be from " + std::to_string(kMinPassphraseWords) +
                                        " to " + std::to_string(kMaxPassphraseWords));
        const std::vector<std::string> words = g.WordList ? ReadWordList(*g.WordList) : ReadDefaultWordList();
        secret = GeneratePassphrase(words, count, g.Separator.value_or("-"), random);
        bits = PassphraseStrengthBits(words.size(), count);
    } else {
        TPasswordRules rules;
        if (g.Length) rules.Length = OptionNumber("--length", *g.Length);
        rules.Upper = !g.NoUpper;
        rules.Lower = !g.NoLower;
        rules.Digits = !g.NoDigits;
        rules.Symbols = !g.NoSymbols;
        rules.NoLookAlikes = g.NoLookAlikes;
        if (const std::string refused = CheckRules(rules); !refused.empty())
            throw std::invalid_argument(refused);
        secret = GeneratePassword(rules, random);
        bits = PasswordStrengthBits(rules);
    }
    out << secret << '\n' << std::flush;
    WipeString(secret);
    if (!out) return kExitRefused;  // no strength for a password nobody got; the caller says why
    err << "strength: " << static_cast<long>(std::floor(bits)) << " bits\n";
    return kExitOk;
}

}  // namespace

int RunCommand(const TOptions& options, const std::filesystem::path& defaultDir, std::istream& in,
               std::ostream& out, std::ostream& err) {
    // The cipher, the reader and the output leave plain text in the stack below this frame, whatever way
    // the command ends.
    struct TStackBurn {
        ~TStackBurn() { BurnStack(); }
    } burn;
    try {
        if (options.Command == "help") {
            out << UsageText();
            return kExitOk;
        }
        if (options.Command == "generate") return Generate(options, out, err);
        const std::filesystem::path dir = ProgramDir(options, options.Command == "list" ? 0 : 1, defaultDir);
        RequireProgramDir(dir);
        if (options.Command == "list") return List(options, dir, out);
        if (options.Command == "export") return Export(options, dir, in, out, err);
        if (options.Command == "import") return Import(options, dir, in, err);
        return Show(options, dir, in, out, err);
    } catch (const std::invalid_argument& error) {
        err << "tarnwick-cli: " << Visible(error.what()) << '\n' << kTryHelp;
        return kExitUsage;
    } catch (const std::exception& error) {
        // Messages carry names from the catalogue, the command line and the file system.
        err << "tarnwick-cli: " << Visible(error.what()) << '\n';
        return kExitRefused;
    }
}

}  // namespace tarnwick::cli

#include "cli/cli_commands.h"

#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "cli/cli_options.h"
#include "cli/password_input.h"
#include "cli/visible_text.h"
#include "cli/wiped_text.h"
#include "core/format/base_file.h"
#include "core/format/password_list.h"
#include "core/generate/password_generator.h"
#include "core/interchange/csv_records.h"
#include "core/interchange/imported_records.h"
#include "core/interchange/keepass_xml.h"
#include "core/model/date_time.h"
#include "core/security/process_hardening.h"
#include "core/security/secure_string.h"
#include "core/session/open_base.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"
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

void AskPassword(const TOptions& options, std::istream& in, std::string& password) {
    if (options.PasswordFile) return ReadPasswordFile(*options.PasswordFile, in, password);
    ReadPasswordFromTerminal("Master password: ", password);
}

std::filesystem::path ProgramDir(const TOptions& options, std::size_t dirIndex,
                                 const std::filesystem::path& fallback) {
    return options.Arguments.size() > dirIndex ? std::filesystem::path(options.Arguments[dirIndex])
                                               : fallback;
}

// Where DIR stands among the arguments: after BASE, or after BASE and FILE.
std::size_t NamesDirIndex(const TOptions& options) {
    return options.Command.starts_with("import-") || options.Command.starts_with("export-") ? 2 : 1;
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
    // Our lock keeps Tarnwick out, not a sync tool: the file written over is the one whose password was
    // checked, or the import is refused.
    const TFileIdentity read = CurrentIdentity(base.File);
    if (read.Exists) {
        RequireBaseFile(base);
        TWipedString current;  // under the lock held above
        if (!ReadText(base, password.View(), current, err)) return kExitRefused;
    }
    if (CurrentIdentity(base.File) != read) {
        err << "tarnwick-cli: " << kBaseChangedOnDisk << " Nothing was imported; run the command again.\n";
        return kExitRefused;
    }
    FinalSavePasswords(base.File, lines.Lines, password.Str());
    return kExitOk;
}

// Reads the base without its lock, so it can be read while the window has it open: saves replace the
// file atomically, so a reader sees the old file or the new one whole.
bool ReadTree(const TBaseChoice& base, std::string_view password, TNodeTree& tree, std::ostream& err) {
    TWipedString text;
    if (!ReadText(base, password, text, err)) return false;
    try {
        LoadPasswords(text.View(), base.DisplayName, tree, nullptr);
    } catch (const EConvertError&) {
        err << kWrongPassword << '\n';
        return false;
    }
    return true;
}

int ReportOpenFailure(const TDecoded& opened, const TBaseChoice& base, std::ostream& err) {
    switch (opened.Error) {
        case TBaseError::WrongPassword:
        case TBaseError::Damaged:
            err << kWrongPassword << '\n';
            break;
        case TBaseError::Busy:
            err << "tarnwick-cli: the base \"" << Visible(base.DisplayName)
                << "\" is open in Tarnwick right now; close it there first\n";
            break;
        default:
            err << "tarnwick-cli: " << Visible(opened.Reason) << '\n';
            break;
    }
    return kExitRefused;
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
    TWipedTree tree;
    if (!ReadTree(base, password.View(), tree.Tree, err)) return kExitRefused;
    ShowTree(tree.Tree, options.ShowPasswords, out);
    return kExitOk;
}

bool IsXmlCommand(const std::string& command) {
    return command.size() > 4 && command.ends_with("-xml");
}

// Records from another program's file into an existing base, saved under its password; not while the
// window has it open, and not over a file another program changed since it was read.
int ImportRecords(const TOptions& options, const std::filesystem::path& dir, std::istream& in,
                  std::ostream& out, std::ostream& err) {
    const std::string& source = options.Arguments.at(1);
    if (source == "-" && options.PasswordFile == "-")
        throw std::invalid_argument("the records come from standard input; give the password another way");
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(base);
    TWipedString bytes;
    if (source == "-")
        ReadAllWiped(in, bytes.Str());
    else
        bytes = TWipedString(ReadWholeFile(source));
    TImportBatch batch;
    try {
        batch = IsXmlCommand(options.Command) ? ReadKeePassXml(bytes.View()) : ReadCsvRecords(bytes.View());
    } catch (const EImportError& error) {
        err << "tarnwick-cli: " << Visible(source) << ": " << Visible(error.what())
            << "; nothing was imported\n";
        return kExitRefused;
    }
    bytes.Wipe();
    TWipedString password;
    AskPassword(options, in, password.Str());
    TWipedTree tree;
    TOpenBase open(tree.Tree);
    const TDecoded opened = open.Open(base.File, base.DisplayName, std::move(password));
    if (!opened) return ReportOpenFailure(opened, base, err);
    const TImportSummary summary = AddImported(tree.Tree, tree.Tree.GetFirst(), batch);
    try {
        open.Save(opened.ViewMode().value_or(2));
    } catch (const EBaseChanged& error) {
        err << "tarnwick-cli: " << error.what() << " Nothing was imported; run the command again.\n";
        return kExitRefused;
    }
    out << summary.Text() << '\n';
    return kExitOk;
}

// The base as CSV or KeePass XML in FILE (mode 0600, replaced atomically), or on standard output for -.
int ExportRecords(const TOptions& options, const std::filesystem::path& dir, std::istream& in,
                  std::ostream& out, std::ostream& err) {
    const std::string& target = options.Arguments.at(1);
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(base);
    TWipedString password;
    AskPassword(options, in, password.Str());
    TWipedTree tree;
    if (!ReadTree(base, password.View(), tree.Tree, err)) return kExitRefused;
    TWipedString text;
    const TNode* root = tree.Tree.GetFirst();
    std::size_t replaced = 0;
    if (IsXmlCommand(options.Command))
        replaced = WriteKeePassXml(tree.Tree, root, base.DisplayName, text.Str());
    else
        WriteCsvRecords(tree.Tree, root, text.Str());
    if (target == "-") {
        const TLockedMemory lockedText(text.Str().data(), text.Str().capacity());
        out << text.View();
    } else {
        WritePrivateFileAtomic(target, text.View());
    }
    if (replaced)
        err << "tarnwick-cli: " << replaced << " characters that XML cannot hold were written as U+FFFD\n";
    err << "tarnwick-cli: " << (target == "-" ? std::string("the output") : Visible(target))
        << " holds every password of the base in the clear; delete it when done\n";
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
    out << secret << '\n';
    WipeString(secret);
    err << "strength: " << static_cast<long>(std::floor(bits)) << " bits\n";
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
        if (options.Command == "generate") return Generate(options, out, err);
        const std::filesystem::path dir =
            ProgramDir(options, options.Command == "list" ? 0 : NamesDirIndex(options), defaultDir);
        RequireProgramDir(dir);
        if (options.Command == "list") return List(options, dir, out);
        if (options.Command == "export") return Export(options, dir, in, out, err);
        if (options.Command == "import") return Import(options, dir, in, err);
        if (options.Command == "import-csv" || options.Command == "import-xml")
            return ImportRecords(options, dir, in, out, err);
        if (options.Command == "export-csv" || options.Command == "export-xml")
            return ExportRecords(options, dir, in, out, err);
        return Show(options, dir, in, out, err);
    } catch (const std::invalid_argument& error) {
        err << "tarnwick-cli: " << Visible(error.what()) << '\n';
        return kExitUsage;
    } catch (const std::exception& error) {
        // Messages carry names from the catalogue, the command line and the file system.
        err << "tarnwick-cli: " << Visible(error.what()) << '\n';
        return kExitRefused;
    }
}

}  // namespace tarnwick::cli

#include "cli/cli_commands.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "cli/analyze_command.h"
#include "cli/base_choice.h"
#include "cli/catalogue_commands.h"
#include "cli/cli_options.h"
#include "cli/generated_secret.h"
#include "cli/json_output.h"
#include "cli/password_input.h"
#include "cli/record_command_line.h"
#include "cli/record_commands.h"
#include "cli/visible_text.h"
#include "cli/wiped_text.h"
#include "core/format/base_format.h"
#include "core/format/base_text.h"
#include "core/format/password_list.h"
#include "core/format/strong_format.h"
#include "core/generate/password_generator.h"
#include "core/interchange/csv_records.h"
#include "core/interchange/imported_records.h"
#include "core/interchange/keepass_xml.h"
#include "core/model/date_time.h"
#include "core/security/process_hardening.h"
#include "core/security/secure_string.h"
#include "core/security/stack_burn.h"
#include "core/session/open_base.h"
#include "core/storage/base_bytes.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"
#include "core/storage/program_dir.h"
#include "core/storage/program_lock.h"

namespace tarnwick::cli {
namespace {

const char* const kWrongPassword = "Wrong Password !";

bool IsRegularFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

}  // namespace

// BASE is a display name from the catalogue, else the file name of a base in the program's directory:
// one the catalogue names, or an existing file; never one of the program's own files.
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
    BaseFilePath(dir, choice.File.filename().string());  // refuses the program's own files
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
    RequirePrivateFolder(dir);
}

// The format the file is in, as its first bytes tell.
const TBaseFormat& FormatOfFile(const std::filesystem::path& file) {
    return FormatFor(ReadBaseStart(file, kStrongHeaderBytes));
}

// No base of a format holds a password longer than the format takes: saying "Wrong Password !" would send
// the user hunting for a typo.
void AskPassword(const TOptions& options, std::istream& in, std::string& password,
                 const TBaseFormat& format) {
    if (options.PasswordFile)
        ReadPasswordFile(*options.PasswordFile, in, password);
    else
        ReadPasswordFromTerminal("Master password: ", password);
    const std::size_t limit = format.MaxPasswordBytes();
    if (password.size() > limit)
        throw std::runtime_error("the master password is " + std::to_string(password.size()) +
                                 " bytes long; a base takes at most " + std::to_string(limit) + " bytes");
}

namespace {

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
    TNodeTree catalogue;
    LoadBases(dir, catalogue);
    if (options.Json) {
        WriteCatalogueJson(out, catalogue);
        return kExitOk;
    }
    for (const TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n)) {
        WriteVisible(out, n->Record.Name);
        out << '\t';
        WriteVisible(out, n->Record.Password);
        out << '\n';
    }
    return kExitOk;
}

// A password or file refused: the classic format cannot tell a wrong password from a damaged file and
// answers as the window does; the strong one says both.
void ReportRefusal(const TDecoded& refused, const TBaseFormat* format, std::ostream& err) {
    if (refused.Error == TBaseError::UnsupportedVersion)
        err << "tarnwick-cli: " << Visible(refused.Reason) << '\n';
    else if (format == &StrongFormat())
        err << "tarnwick-cli: wrong password or damaged file\n";
    else
        err << kWrongPassword << '\n';
}

// Reads the base's text in whichever format it has; on refusal prints the program's message.
TDecodedBase ReadText(const TBaseChoice& base, std::string_view password, TLockedText& text,
                      std::ostream& err, TFileIdentity* identity = nullptr) {
    TDecodedBase read = TOpenBase::ReadText(base.File, password, text, {}, identity);
    if (!read.Decoded) ReportRefusal(read.Decoded, read.Format, err);
    return read;
}

// Why a base did not open or read, in the program's words; always kExitRefused.
int ReportOpenFailure(const TDecoded& opened, const TBaseFormat* format, const TBaseChoice& base,
                      std::ostream& err) {
    switch (opened.Error) {
        case TBaseError::None:
        case TBaseError::WrongPassword:
        case TBaseError::Damaged:
        case TBaseError::UnsupportedVersion:
            ReportRefusal(opened, format, err);
            break;
        case TBaseError::Busy:
            err << "tarnwick-cli: the base \"" << Visible(base.DisplayName)
                << "\" is open in Tarnwick right now; close it there first\n";
            break;
        case TBaseError::FileError:
        case TBaseError::LockFailed:
        case TBaseError::TooDeep:
            err << "tarnwick-cli: " << Visible(opened.Reason) << '\n';
            break;
    }
    return kExitRefused;
}

// Reads the base's records without its lock, so it can be read while the window has it open: saves
// replace the file atomically, so a reader sees the old file or the new one whole.
bool ReadTree(const TBaseChoice& base, std::string_view password, TNodeTree& tree, std::ostream& err) {
    const TDecodedBase read = TOpenBase::ReadTree(base.File, password, base.DisplayName, tree);
    if (read.Decoded) return true;
    ReportOpenFailure(read.Decoded, read.Format ? read.Format : &FormatOfFile(base.File), base, err);
    return false;
}

int Export(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& out,
           std::ostream& err) {
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(base);
    TWipedString password;
    AskPassword(options, in, password.Str(), FormatOfFile(base.File));
    TLockedText text;  // kept out of swap from before it is decrypted into
    if (!ReadText(base, password.View(), text, err).Decoded) return kExitRefused;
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
        err << "tarnwick-cli: cannot import into the base \"" << Visible(base.DisplayName)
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
    if (!TextLooksLikePassList(text.View())) {
        err << "tarnwick-cli: the text on standard input is not a password list\n";
        return kExitRefused;
    }
    try {
        TWipedTree tree;
        LoadPasswords(text.View(), base.DisplayName, tree.Tree, nullptr);
    } catch (const EConvertError& error) {
        err << "tarnwick-cli: the text does not load: " << Visible(error.what()) << '\n';
        return kExitRefused;
    }
    ::malloc_trim(0);  // the checked tree's memory goes back before the file's bytes are made
    TWipedString password;
    AskPassword(options, in, password.Str(),
                std::filesystem::exists(base.File) ? FormatOfFile(base.File) : ClassicFormat());
    // An existing base is replaced only under its own password, so a typo cannot lock it away, and keeps
    // its format; a new one is classic. Our lock keeps Tarnwick out, not a sync tool: the file written
    // over is the one whose password was checked, or the import is refused.
    const TBaseFormat* format = &ClassicFormat();
    std::unique_ptr<TFormatState> state;
    TFileIdentity read;  // none: the file did not exist
    std::error_code error;
    if (std::filesystem::exists(base.File, error)) {
        RequireBaseFile(base);
        TLockedText current;  // under the lock held above
        TDecodedBase checked = ReadText(base, password.View(), current, err, &read);
        if (!checked.Decoded) return kExitRefused;
        format = checked.Format;
        state = std::move(checked.State);
    } else {
        state = format->NewState(password.View());  // throws EKeyError for a password it refuses
    }
    if (CurrentIdentity(base.File) != read) {
        err << "tarnwick-cli: " << kBaseChangedOnDisk << " Nothing was imported; run the command again.\n";
        return kExitRefused;
    }
    // A text as export gives it is written as it stands; other line ends are made CR LF first.
    TWipedString normalized;
    if (!EndsEveryLineWithCrLf(text.View())) normalized = TWipedString(CrLfLines(text.View()));
    WriteFileAtomic(base.File,
                    format->EncodeText(normalized.empty() ? text.View() : normalized.View(), *state));
    return kExitOk;
}

constexpr int kIndentLevels = 16;

// A "|" inside a value is written \x7c, so it cannot pass for the separator.
void ShowTree(const TNodeTree& tree, bool showPasswords, std::ostream& out, bool json) {
    if (json) return WriteTreeJson(out, tree, showPasswords);
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TPassNode& r = n->Record;
        // Past a few levels the indentation stops growing and the level is written out instead, so the
        // output of a deeply nested base grows with its size, not with the square of its depth.
        const int level = n->Level();
        for (int step = std::min(level, kIndentLevels); step > 0; --step) out << "  ";
        if (level > kIndentLevels) out << '[' << level << "] ";
        WriteVisible(out, r.Name, '|');
        if (r.Kind == nkPassword) {
            out << " | ";
            WriteVisible(out, r.UserName, '|');
            out << " | ";
            if (showPasswords)
                WriteVisible(out, r.Password, '|');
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
    AskPassword(options, in, password.Str(), FormatOfFile(base.File));
    TWipedTree tree;
    if (!ReadTree(base, password.View(), tree.Tree, err)) return kExitRefused;
    if (options.Command == "analyze") return PrintHealth(tree.Tree, options, out);
    ShowTree(tree.Tree, options.ShowPasswords, out, options.Json);
    return kExitOk;
}

bool IsXmlCommand(const std::string& command) {
    return command.size() > 4 && command.ends_with("-xml");
}

// Records from another program's file into an existing base, saved in its format under its password; not
// while the window has it open, and not over a file another program changed since it was read.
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
    bytes = TWipedString();  // wiped and freed: the batch holds what the tree needs
    TWipedString password;
    const TBaseFormat& format = FormatOfFile(base.File);
    AskPassword(options, in, password.Str(), format);
    TWipedTree tree;
    TOpenBase open(tree.Tree);  // declared after the tree: its records are wiped before the tree goes
    const TDecoded opened = open.Open(base.File, base.DisplayName, std::move(password));
    if (!opened) return ReportOpenFailure(opened, &format, base, err);
    const TImportSummary summary = AddImported(tree.Tree, tree.Tree.GetFirst(), batch);
    // The file's own view mode is written back (2 when it names none).
    const TSaveResult saved = open.Save();
    if (saved.Error == TSaveError::ChangedOnDisk) {
        err << "tarnwick-cli: " << saved.Reason << " Nothing was imported; run the command again.\n";
        return kExitRefused;
    }
    if (!saved) throw EFileError(saved.Reason);  // reported as every other file error is
    out << summary.Text() << '\n';
    return kExitOk;
}

// The base as CSV or KeePass XML in FILE (mode 0600, replaced atomically), or on standard output for -.
int ExportRecords(const TOptions& options, const std::filesystem::path& dir, std::istream& in,
                  std::ostream& out, std::ostream& err) {
    const std::string& target = options.Arguments.at(1);
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(base);
    if (target != "-") RequireNotProgramData(target, dir);  // before any password is asked for nothing
    TWipedString password;
    AskPassword(options, in, password.Str(), FormatOfFile(base.File));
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

// Converts the base's text, as stored, to the other format under the same password.
int Protect(const TOptions& options, const std::filesystem::path& dir, std::istream& in, std::ostream& err) {
    const TBaseChoice base = ResolveBase(options.Arguments.at(0), dir);
    RequireBaseFile(base);
    const TBaseFormat& target = *FormatNamed(*options.Protect);
    // Held until the base is rewritten, so the window program cannot open it half way.
    const std::optional<TBaseLock> lock = TBaseLock::TryAcquire(base.File);
    if (!lock) {
        err << "tarnwick-cli: the base \"" << Visible(base.DisplayName)
            << "\" is open in Tarnwick; close it there first\n";
        return kExitRefused;
    }
    if (!lock->Writable()) {
        err << "tarnwick-cli: cannot convert the base \"" << Visible(base.DisplayName)
            << "\": its folder cannot be written (" << lock->WriteRefusal() << ")\n";
        return kExitRefused;
    }
    TWipedString password;
    AskPassword(options, in, password.Str(), FormatOfFile(base.File));
    TLockedText text;
    TFileIdentity readIdentity;
    const TDecodedBase read = ReadText(base, password.View(), text, err, &readIdentity);
    if (!read.Decoded) return kExitRefused;
    if (read.Format == &target) {
        err << "tarnwick-cli: the base \"" << Visible(base.DisplayName) << "\" is already in the "
            << target.Name() << " format\n";
        return kExitOk;
    }
    if (const std::string refused = target.RefusePassword(password.View()); !refused.empty()) {
        err << "tarnwick-cli: the " << target.Name()
            << " format cannot take this master password: " << refused << '\n';
        return kExitRefused;
    }
    const std::unique_ptr<TFormatState> state = target.NewState(password.View());
    // The key derivation takes a moment, in which a sync tool may have replaced the file.
    if (CurrentIdentity(base.File) != readIdentity) {
        err << "tarnwick-cli: " << kBaseChangedOnDisk << " Nothing was converted; run the command again.\n";
        return kExitRefused;
    }
    WriteFileAtomic(base.File, target.EncodeText(text.View(), *state));
    err << "tarnwick-cli: the base \"" << Visible(base.DisplayName) << "\" is now in the " << target.Name()
        << " format\n";
    return kExitOk;
}

int Generate(const TOptions& options, std::ostream& out, std::ostream& err) {
    std::string secret;
    const double bits = GenerateSecret(options.Generate, secret);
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
        const std::filesystem::path dir =
            ProgramDir(options,
                       options.Command == "list"          ? 0
                       : IsRecordCommand(options.Command) ? DirArgumentIndex(options)
                                                          : NamesDirIndex(options),
                       defaultDir);
        RequireProgramDir(dir);
        if (IsCatalogueCommand(options.Command)) return RunCatalogueCommand(options, dir, in, err);
        if (IsRecordCommand(options.Command)) return RunRecordCommand(options, dir, in, out, err);
        if (options.Command == "list") return List(options, dir, out);
        if (options.Command == "export") return Export(options, dir, in, out, err);
        if (options.Command == "import") return Import(options, dir, in, err);
        if (options.Command == "import-csv" || options.Command == "import-xml")
            return ImportRecords(options, dir, in, out, err);
        if (options.Command == "export-csv" || options.Command == "export-xml")
            return ExportRecords(options, dir, in, out, err);
        if (options.Command == "protect") return Protect(options, dir, in, err);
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

/*
 * Turns the words of the command line into a checked TCommandLine and builds the help and version
 * texts. ParseCommandLine walks the arguments once, sorting them into options, which fill a
 * TReadLine, and plain words, of which the first is the command and the rest its arguments.
 * Resolve then decides between version, help and running a command, and the checks on a command
 * run only in the last case. Wrong usage leaves as std::invalid_argument, so a returned line is
 * one that was accepted. The commands on records have their own table and checks elsewhere, and
 * are asked about before this file's own lists.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "cli/analyze_command.h"
#include "cli/record_command_line.h"
#include "version.h"

namespace tarnwick::cli {
namespace {

// One row of the help. Synopsis serves twice, in the list UsageText prints and in the usage line
// of CommandHelp, so it holds no program name and no --dir; both texts add those themselves.
struct TCommandInfo {
    const char* Name;
    const char* Synopsis;
    const char* Summary;  // one line for the overview
    const char* Text;
};

// This table feeds the help and nothing else: a row added here is listed and explained, but
// CheckCommand still refuses the command as unknown until its name is in one of the lists there
// too. The rows are printed in this order.
const TCommandInfo kCommands[] = {
    {"list", "list [DIR] [--json]", "the catalogue: display name, tab, file name",
     "Lists the catalogue: each base's display name, a tab and its file name.\n"
     "  --json                 one JSON array of {name, file}\n"},
    {"export", "export BASE [DIR]", "print the base's text as it is stored (CR LF line ends)",
     "Prints the base's text exactly as it is stored (CR LF line ends).\n"
     "  --password-file FILE   the master password is the first line of FILE (- for standard input)\n"},
    {"import", "import BASE [DIR] < TEXT", "replace the base's content by the text on standard input",
     "Replaces the base's content by the base text on standard input. The text must look like a base\n"
     "and load; an existing base is replaced only when the password opens it, and not while Tarnwick\n"
     "has it open.\n"
     "  --password-file FILE   the master password is the first line of FILE (not -: standard input\n"
     "                         carries the text)\n"},
    {"import-csv", "import-csv BASE FILE [DIR]", "add the records of a CSV export to the base",
     "Adds the records of another password manager's CSV export (a header row naming the columns:\n"
     "group or folder, title or name, username or login, password, url, notes, modified, created; any\n"
     "order and letter case) to the base as new records, and saves it. FILE - is standard input. A file\n"
     "that does not parse adds nothing. Not while Tarnwick has the base open.\n"
     "  --password-file FILE   the master password is the first line of FILE\n"},
    {"import-xml", "import-xml BASE FILE [DIR]", "add the groups and entries of a KeePass 2 XML export",
     "Adds the groups and entries (with their history) of a KeePass 2 XML export, the recycle bin left\n"
     "out, to the base as new folders and records, and saves it. FILE - is standard input.\n"
     "  --password-file FILE   the master password is the first line of FILE\n"},
    {"export-csv", "export-csv BASE FILE [DIR]", "write the base's records as CSV, passwords in the clear",
     "Writes every record as a CSV row under the header Group,Title,Username,Password,Notes,Modified,\n"
     "Created (mode 0600, replaced atomically; - is standard output). The file holds every password in\n"
     "the clear. Works while Tarnwick has the base open.\n"
     "  --password-file FILE   the master password is the first line of FILE (- for standard input)\n"},
    {"export-xml", "export-xml BASE FILE [DIR]", "write the base as KeePass 2 XML, passwords in the clear",
     "Writes the base as a KeePass 2 XML file that KeePassXC imports, history included (mode 0600,\n"
     "replaced atomically; - is standard output). The file holds every password in the clear.\n"
     "  --password-file FILE   the master password is the first line of FILE (- for standard input)\n"},
    {"show", "show BASE [DIR] [--show-passwords]",
     "the base's tree, passwords as ***** unless --show-passwords",
     "Prints the base's tree as indented text: folders end in /, records as caption | user name |\n"
     "password, the password as ***** unless --show-passwords is given. A | inside a value is written\n"
     "\\x7c, so it cannot pass for the separator.\n"
     "  --json                 one JSON array of {name, kind, level, user, password}, in tree order\n"
     "  --password-file FILE   the master password is the first line of FILE (- for standard input)\n"},
    {"protect", "protect BASE [DIR] --strong|--classic",
     "convert the base to the strong or the classic format",
     "Rewrites the base in the other format under the same master password. --strong: Argon2id and\n"
     "XChaCha20-Poly1305, slow to guess and any change detected; older versions cannot open it.\n"
     "--classic: Blowfish as before, which older versions open, fast to guess (master password of at\n"
     "most 56 bytes). Not while Tarnwick has the base open.\n"
     "  --password-file FILE   the master password is the first line of FILE (- for standard input)\n"},
    {"analyze", "analyze BASE [DIR] [--json] [--years N]",
     "password health: empty, reused, weak and old passwords, worst first",
     "Prints the password health of the base's records, worst first, after a line of counts: each\n"
     "record with a finding gets a line of its findings (empty, reused: the same password as another\n"
     "record, reused-from-history: an old password of some record, weak: zxcvbn scores it below 3 of 4,\n"
     "old: not changed for more than N years), a tab, the zxcvbn score (- for none), a tab and its path.\n"
     "Lines below it, starting with a tab, name the other records. No password is printed.\n"
     "  --json                 one JSON document instead\n"
     "  --years N              a password not changed for more than N years is old (default 2)\n"
     "  --password-file FILE   the master password is the first line of FILE (- for standard input)\n"},
    {"generate", "generate [OPTIONS]", "print a new random password or passphrase",
     "Prints a new random password, drawn from the kernel's random numbers (getrandom), and its\n"
     "strength in bits on standard error. A password holds each chosen kind of character at least once.\n"
     "  --length N             the password's length, 4 to 128 (default 20)\n"
     "  --no-upper, --no-lower, --no-digits, --no-symbols\n"
     "                         leave out upper-case letters, lower-case letters, digits or symbols\n"
     "  --no-look-alikes       leave out characters easily mistaken for one another (I l 1 | O 0 o ' ` \")\n"
     "  --words N              a passphrase of N words (1 to 32) instead of a password\n"
     "  --separator TEXT       what goes between the words (default -)\n"
     "  --word-list FILE       the words, one a line (default /usr/share/dict/american-english or\n"
     "                         /usr/share/dict/words, Debian package wamerican); only lower-case\n"
     "                         ASCII words are used\n"},
};

// Returns a pointer into the static table, which stays valid for the whole run, or nullptr. Record
// commands are not in this table, so a caller that accepts those as well has to ask
// IsRecordCommand besides.
const TCommandInfo* FindCommand(const std::string& name) {
    for (const TCommandInfo& info : kCommands)
        if (name == info.Name) return &info;
    return nullptr;
}

// Closes both the general usage and the help of a single command. It begins with an empty line of
// its own, so the text before it needs to end in just one line end.
const char* const kCommonText =
    "\n"
    "BASE is a display name from the catalogue or a base file name in the program's directory.\n"
    "DIR (or --dir DIR) is the program's directory. Without it: TARNWICK_DIR; else the folder of\n"
    "this program when it holds users.dat or a file named portable; else $XDG_DATA_HOME/tarnwick\n"
    "(~/.local/share/tarnwick). The master password is asked on the terminal unless --password-file\n"
    "gives it; it is never taken from the arguments. \"--\" ends the options.\n"
    "Exit status: 0 success, 1 a refused password, a bad file or output that cannot be written,\n"
    "2 wrong usage.\n";

// Lists the fields by hand, so a field added to TGenerateOptions must be added here as well, or it
// would pass unnoticed with other commands. An option given with an empty value, such as
// --separator=, still counts as given, since the optional is set.
bool GenerateOptionGiven(const TGenerateOptions& g) {
    return g.Length || g.Words || g.Separator || g.WordList || g.NoUpper || g.NoLower || g.NoDigits ||
           g.NoSymbols || g.NoLookAlikes;
}

// Refuses mixtures instead of ignoring the odd option, because someone who asked for --no-symbols
// together with --words would otherwise believe it had an effect. The values themselves, such as
// the number in --length, are still text here and are not looked at.
void CheckGenerate(const TOptions& options) {
    const TGenerateOptions& g = options.Generate;
    if (!options.Arguments.empty()) throw std::invalid_argument("generate takes no BASE or DIR");
    if (options.PasswordFile) throw std::invalid_argument("--password-file does not go with generate");
    // Separator and WordList are left out: they belong to passphrases and are tested the other way
    // round below.
    const bool passwordChoice =
        g.Length || g.NoUpper || g.NoLower || g.NoDigits || g.NoSymbols || g.NoLookAlikes;
    if (g.Words && passwordChoice)
        throw std::invalid_argument(
            "--words makes a passphrase: --length and the character options do not go with it");
    if (!g.Words && (g.Separator || g.WordList))
        throw std::invalid_argument("--separator and --word-list go with --words");
}

// Checks that the command exists, has the right number of arguments and got no option meant for
// another. The argument counts matter beyond the message: the commands read Arguments.at(0) and,
// for those with a FILE, at(1), and take a further argument as DIR.
void CheckCommand(const TOptions& options) {
    if (IsRecordCommand(options.Command)) return CheckRecordCommand(options);
    // Compares with a default-made value through the defaulted operator==, so a field added to
    // TRecordOptions is covered without a change here.
    if (options.Record != TRecordOptions())
        throw std::invalid_argument("that option does not go with " + options.Command);
    if (options.Command == "generate") return CheckGenerate(options);
    if (GenerateOptionGiven(options.Generate))
        throw std::invalid_argument("the generator's options go with generate");
    const bool needsBase = options.Command == "export" || options.Command == "import" ||
                           options.Command == "show" || options.Command == "protect" ||
                           options.Command == "analyze";
    const bool needsFile = options.Command == "import-csv" || options.Command == "import-xml" ||
                           options.Command == "export-csv" || options.Command == "export-xml";
    // Two or three words: export-csv Work out.csv passes with 2, and a third is DIR. With one word
    // it could be BASE or FILE, so it is refused rather than guessed at.
    if (needsFile) {
        if (options.Arguments.size() < 2 || options.Arguments.size() > 3)
            throw std::invalid_argument(options.Command + " takes BASE, FILE and an optional DIR");
    } else if (options.Command == "list") {
        if (options.Arguments.size() > 1) throw std::invalid_argument("list takes at most DIR");
    } else if (needsBase) {
        if (options.Arguments.empty() || options.Arguments.size() > 2)
            throw std::invalid_argument(options.Command + " takes BASE and an optional DIR");
    } else {
        // An empty command gets its own message, since "unknown command" followed by nothing would
        // tell the user little.
        throw std::invalid_argument(options.Command.empty() ? "no command given"
                                                            : "unknown command " + options.Command);
    }
    if (options.ShowPasswords && options.Command != "show")
        throw std::invalid_argument("--show-passwords goes with show");
    // Protect dereferences options.Protect without looking, so it must be set by the time the
    // command runs.
    if (options.Command == "protect" && !options.Protect)
        throw std::invalid_argument("protect needs --strong or --classic");
    if (options.Protect && options.Command != "protect")
        throw std::invalid_argument("--strong and --classic go with protect");
    if (options.Json && options.Command != "analyze" && options.Command != "list" &&
        options.Command != "show")
        throw std::invalid_argument("--json goes with list, show, ls, get, search and analyze");
    if (options.MaxAgeYears && options.Command != "analyze")
        throw std::invalid_argument("--years goes with analyze");
    MaxAgeYears(options);
}

}  // namespace

// Reads an option in either of its two forms, "--name value" or "--name=value". Only the first
// moves i, onto the value, so the caller's loop steps past both. When it returns false, neither i
// nor value has changed, which lets callers try one name after another. An option given twice
// keeps the last value.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::optional<std::string>& value) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) throw std::invalid_argument(name + " needs a value");
        // The next argument is taken whatever it looks like, so "--password-file -" and
        // "--separator --" work; the price is that "--length --words" makes "--words" the length.
        value = args[++i];
        return true;
    }
    // The "=" is part of the prefix, so a name that merely begins another one does not match it.
    // "--length=20" yields "20" and "--length=" yields a set but empty string.
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

namespace {

// The command line as read, before it is checked.
struct TReadLine {
    TCommandLine Line;
    // Only noted while reading, as the command word may still follow; Resolve turns them into the
    // action once the line is complete.
    bool Help = false, Version = false;
};

// Takes the generator's option at args[i] (i moves past its value); false when it is not one.
bool TakeGenerateOption(const std::vector<std::string>& args, std::size_t& i, TGenerateOptions& g) {
    // The chain must stop at the first match: after it i stands on the value, and a further call
    // would read that value as an option.
    if (TakeValue(args, i, "--length", g.Length) || TakeValue(args, i, "--words", g.Words) ||
        TakeValue(args, i, "--separator", g.Separator) || TakeValue(args, i, "--word-list", g.WordList))
        return true;
    // Each name is paired with a pointer to the member it sets, so a new switch needs one row
    // here. The names are compared whole, hence "--no-upper=yes" is not taken.
    const std::pair<const char*, bool TGenerateOptions::*> flags[] = {
        {"--no-upper", &TGenerateOptions::NoUpper},
        {"--no-lower", &TGenerateOptions::NoLower},
        {"--no-digits", &TGenerateOptions::NoDigits},
        {"--no-symbols", &TGenerateOptions::NoSymbols},
        {"--no-look-alikes", &TGenerateOptions::NoLookAlikes},
    };
    for (const auto& [name, flag] : flags)
        if (args[i] == name) {
            g.*flag = true;
            return true;
        }
    return false;
}

// Takes the option at args[i] (i moves past its value); command is the first word read so far.
void TakeOption(const std::vector<std::string>& args, std::size_t& i, const std::string& command,
                TReadLine& read) {
    TOptions& options = read.Line.Options;
    const std::string& arg = args[i];
    // The branches with an empty body are complete: the calls in their conditions have already
    // stored the value and moved i. They precede the final else, which would otherwise report
    // those options as unknown.
    if (TakeValue(args, i, "--password-file", options.PasswordFile) ||
        TakeValue(args, i, "--dir", read.Line.Dir) || TakeValue(args, i, "--years", options.MaxAgeYears) ||
        TakeGenerateOption(args, i, options.Generate)) {
    } else if (arg == "--json") {
        options.Json = true;
    } else if (arg == "--strong" || arg == "--classic") {
        // Dropping the two dashes leaves "strong" or "classic", the name Protect later looks the
        // format up by. Repeating the same option is allowed; naming both formats is not, as the
        // last one would silently win.
        const std::string format = arg.substr(2);
        if (options.Protect && *options.Protect != format)
            throw std::invalid_argument("--strong and --classic do not go together");
        options.Protect = format;
    } else if (TakeRecordOption(args, i, command, options.Record)) {
    } else if (arg == "--show-passwords") {
        options.ShowPasswords = true;
    } else if (arg == "--help" || arg == "-h") {
        read.Help = true;
    } else if (arg == "--version" || arg == "-V") {
        read.Version = true;
    } else {
        throw std::invalid_argument("unknown option " + arg);
    }
}

// What the line asks for: the version, help (of a command), or a command that passes its checks.
TCommandLine Resolve(TReadLine read) {
    // The order decides what wins: --version before all else, then help, then the command. Because
    // both return before CheckCommand, "show --help" works without a BASE.
    TCommandLine& line = read.Line;
    TOptions& options = line.Options;
    if (read.Version) {
        line.Action = TAction::Version;
        return line;
    }
    if (options.Command == "help") {  // help [COMMAND]
        if (options.Arguments.size() > 1) throw std::invalid_argument("help takes at most one COMMAND");
        // Rewrites "help show" into the same state as "show --help", so one branch below handles
        // both. Plain "help" leaves the command empty, which stands for the general usage.
        options.Command = options.Arguments.empty() ? "" : options.Arguments.front();
        options.Arguments.clear();
        read.Help = true;
    }
    if (read.Help) {
        if (!options.Command.empty() && !FindCommand(options.Command) && !IsRecordCommand(options.Command))
            throw std::invalid_argument("unknown command " + options.Command);
        line.Action = TAction::Help;
        return line;
    }
    CheckCommand(options);
    // Comes after CheckCommand, so the command in the message is known to exist.
    if (line.Dir && !UsesDir(options))
        throw std::invalid_argument("--dir does not go with " + options.Command);
    // Refused rather than ranked: with "--dir /a show Work /b" there is no telling which folder
    // was meant.
    if (line.Dir && NamesDir(options))
        throw std::invalid_argument("the program's directory is given twice, as --dir and as DIR");
    return line;
}

}  // namespace

// Options and words may come in any order, so "--json list" and "list --json" read alike.
TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    TReadLine read;
    bool optionsEnded = false;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a word because it can stand as FILE for standard input or output, and so
        // is an empty argument. After "--" everything is a word, even a second "--", which is how
        // a base whose name starts with a dash can be given.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-')
            words.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else
            TakeOption(args, i, words.empty() ? std::string() : words.front(), read);
    }
    if (!words.empty()) {
        read.Line.Options.Command = words.front();
        read.Line.Options.Arguments.assign(words.begin() + 1, words.end());
    }
    return Resolve(std::move(read));
}

// Lists this file's commands first and the record commands after them, in one common layout.
std::string UsageText() {
    std::string text = "Usage: tarnwick-cli [--dir DIR] COMMAND [OPTIONS] [BASE] [DIR]\n\n";
    for (const TCommandInfo& info : kCommands) {
        std::string synopsis = info.Synopsis;
        // Pads to 38 columns but keeps at least two spaces before the summary. "export BASE [DIR]"
        // has 17 characters and is filled up to 38; "protect BASE [DIR] --strong|--classic" has
        // 37, so it becomes 39 and its summary starts one column further right.
        synopsis.resize(std::max<std::size_t>(synopsis.size() + 2, 38), ' ');
        text += "  " + synopsis + info.Summary + "\n";
    }
    for (const TCommandText& info : RecordCommandTexts()) {
        std::string synopsis = info.Synopsis;
        synopsis.resize(std::max<std::size_t>(synopsis.size() + 2, 38), ' ');
        text += "  " + synopsis + info.Summary + "\n";
    }
    text +=
        "\n  help [COMMAND], COMMAND --help   the help of one command\n"
        "  --version                        the version\n";
    return text + kCommonText;
}

// Looks among the record commands first, whose help also carries notes of their own, then in the
// table here. An empty name is not in that table; the general help comes from UsageText.
std::string CommandHelp(const std::string& command) {
    for (const TCommandText& text : RecordCommandTexts())
        if (command == text.Name)
            return std::string("Usage: tarnwick-cli [--dir DIR] ") + text.Synopsis + "\n\n" + text.Text +
                   RecordCommandNotes(command) + kCommonText;
    const TCommandInfo* info = FindCommand(command);
    if (!info) throw std::invalid_argument("unknown command " + command);
    // The same rule as UsesDir, repeated on the bare name since there are no options to pass. The
    // conversion to std::string makes this compare the characters, not two pointers.
    const bool usesDir = std::string(info->Name) != "generate";
    return std::string("Usage: tarnwick-cli ") + (usesDir ? "[--dir DIR] " : "") + info->Synopsis + "\n\n" +
           info->Text + kCommonText;
}

std::string VersionText() {
    return std::string("tarnwick-cli ") + kVersion + "\n";
}

// Tells whether the command works in the program's directory at all. It goes by exclusion, so a
// new command counts as using it unless named here.
bool UsesDir(const TOptions& options) {
    return options.Command != "generate";
}

// Tells whether DIR is among the arguments, by counting: it is the last one and optional, so one
// word more than the required ones means it was given. This must agree with the index RunCommand
// reads DIR from, or --dir and DIR could both be given without being noticed.
bool NamesDir(const TOptions& options) {
    if (!UsesDir(options)) return false;
    if (IsRecordCommand(options.Command)) return options.Arguments.size() > DirArgumentIndex(options);
    // The dash in the prefixes matters: plain import and export take no FILE, so their DIR is the
    // second word, while import-csv has it third.
    const bool withFile = options.Command.starts_with("import-") || options.Command.starts_with("export-");
    // "list /a" has 1 word, more than 0, so it names DIR; "show Work" has 1, not more than 1, so
    // it does not; "export-csv Work out.csv /a" has 3, more than 2, so it does.
    return options.Arguments.size() > (options.Command == "list" ? 0u : withFile ? 2u : 1u);
}

}  // namespace tarnwick::cli

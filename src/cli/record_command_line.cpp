/*
 * Recognises the commands that work on a base and its records, collects their options and checks
 * that these fit together, with one table giving both the names and the help. TakeRecordOption
 * stores what it finds with hardly a look at the command; CheckRecordCommand, which needs the
 * arguments and options complete, then refuses what does not go with the command or with another
 * option. Wrong usage is reported as std::invalid_argument. The help texts are plain strings that
 * no check reads, so a rule changed in CheckRecordCommand has to be changed in kTexts by hand as
 * well.
 */
#include "cli/record_command_line.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "cli/cli_options.h"

namespace tarnwick::cli {
namespace {

const char* const kPasswordFileText =
    "  --password-file FILE   the master password is the first line of FILE (- for standard input)\n";
const char* const kPathText =
    "PATH names a folder or record by its captions from the base's root down, \"Mail/Work/Webmail\";\n"
    "a \"/\" inside a caption is written \\/ and a backslash \\\\. A path that names several nodes is\n"
    "refused, listing them.\n";

// Each entry holds the name, the usage, a one-line summary and the full help. The names also
// decide what IsRecordCommand accepts, so a new entry makes its command known at once.
// CheckRecordCommand then needs a branch for its argument count, unless the BASE and PATH of the
// last branch suit it, and its name in the list of each option it takes.
const TCommandText kTexts[] = {
    {"create", "create NAME [DIR] [--strong]", "make a new, empty base named NAME",
     "Makes a new, empty base named NAME in the catalogue, in the next free file, as the window's\n"
     "new-base dialog does. The master password is asked twice on the terminal, or read once with\n"
     "--password-file. Not while Tarnwick runs for the same folder.\n"
     "  --strong               Argon2id and XChaCha20-Poly1305, slow to guess; older versions cannot\n"
     "                         open it (default: the classic format, at most 56 bytes of password)\n"
     "  --password-file FILE   the new master password is the first line of FILE (- for standard input)\n"},
    {"rename", "rename BASE NEWNAME", "give a base a new display name",
     "Gives the base a new display name in the catalogue; its file stays as it is. Not while Tarnwick\n"
     "runs for the same folder.\n"},
    {"delete", "delete BASE", "remove a base from the catalogue, its password's proof first",
     "Removes the base from the catalogue once its master password is proved; its file stays in the\n"
     "folder, unchanged. Not while Tarnwick runs for the same folder or has the base open.\n"},
    {"ls", "ls BASE [PATH] [-R] [--json]", "the folders and records in a folder",
     "Prints the captions in the folder PATH (the root without it), one a line, folders ending in /;\n"
     "with -R every node below it, by its path.\n"
     "  -R, --recursive        every level below PATH\n"
     "  --json                 one JSON array of {path, name, kind, user}\n"},
    {"get", "get BASE PATH [--field F] [--json]", "one field of a record, raw, for scripts",
     "Prints one field of the record PATH as it is stored: F is user, password, description (one line\n"
     "each), date (the record's date and time) or history (date, user name, password, reason, tab\n"
     "separated, old passwords as ***** unless --show-passwords). Without --field: every field but\n"
     "the password. The password is printed only when asked for.\n"
     "  --show-passwords       the history's old passwords too\n"
     "  --json                 one JSON object\n"},
    {"add", "add BASE PATH [OPTIONS]", "a new password record at PATH",
     "Adds a password record whose caption is the last step of PATH, in the folder the rest names, and\n"
     "saves the base. A weak password, or one a record has or had, is named on standard error (with the\n"
     "records, never their passwords) and set all the same.\n"
     "  --user NAME            its user name\n"
     "  --password-prompt      ask its password twice on the terminal\n"
     "  --new-password-file FILE  its password is the first line of FILE (- for standard input)\n"
     "  --generate [generate's options]  a new random password (see tarnwick-cli generate --help)\n"
     "  --description LINE     a description line; give it once for each line\n"},
    {"edit", "edit BASE PATH [OPTIONS]", "change a record's or folder's fields",
     "Changes the fields given and saves the base. A new user name or password goes into the record as\n"
     "the change dialog does it: the old pair is kept in its history with the time and the reason.\n"
     "  --name CAPTION         a new caption (folders and records)\n"
     "  --user NAME, --password-prompt, --new-password-file FILE, --generate [options]\n"
     "                         the new user name or password, as with add\n"
     "  --reason LINE          a line of the change's reason; give it once for each line\n"
     "  --description LINE     the record's description lines, replacing the old ones\n"},
    {"mv", "mv BASE PATH TARGET", "move a record as a drop in the window does",
     "Moves the password record PATH as dropping it on TARGET in the window does: onto a folder or the\n"
     "root (TARGET \"\" or /) it becomes the first child, onto a record it goes after it. Folders are\n"
     "not moved.\n"},
    {"rm", "rm BASE PATH [-r]", "remove a record, or a folder with -r",
     "Removes the password record PATH, or the folder PATH with everything in it when -r is given (an\n"
     "empty folder without it).\n"
     "  -r, --recursive        a folder that is not empty, with its subfolders and records\n"},
    {"mkdir", "mkdir BASE PATH", "a new folder at PATH",
     "Adds a folder whose name is the last step of PATH, in the folder the rest names, and saves the\n"
     "base.\n"},
    {"search", "search BASE TEXT [--json]", "the paths of the records holding TEXT",
     "Prints the path of each record whose caption, user name or a description line holds TEXT, letter\n"
     "case and accents ignored, as the window's Find; passwords are never searched.\n"
     "  --json                 one JSON array of {path, name, user}\n"},
    {"clip", "clip BASE PATH [--user]", "copy a record's password to the clipboard for a while",
     "Copies the record's password (its user name with --user) to the clipboard with wl-copy (Wayland)\n"
     "or xclip (X11), and takes it off again after the window's clipboard delay (ClipboardClearSeconds,\n"
     "10 seconds unless set) unless something else was copied meanwhile; a small background process\n"
     "waits for that, so the command returns at once.\n"
     "  --user                 the user name instead of the password\n"},
};

const char* const kWritingText =
    "Every command that changes a base saves it atomically under its lock, and refuses while Tarnwick\n"
    "has it open or its folder cannot be written.\n";

// Adds to lines instead of replacing them, which lets an option be given once for each line. When
// TakeValue does not take the option, lines stays as it was; value is read only after TakeValue
// returned true.
bool TakeLine(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
              std::vector<std::string>& lines) {
    std::optional<std::string> value;
    if (!TakeValue(args, i, name, value)) return false;
    lines.push_back(std::move(*value));
    return true;
}

// An empty list matches no command.
bool Is(const TOptions& options, std::initializer_list<std::string_view> commands) {
    return std::find(commands.begin(), commands.end(), options.Command) != commands.end();
}

// Both bounds are inclusive, so equal ones ask for an exact count; what completes the message
// "COMMAND takes ...".
void Arguments(const TOptions& options, std::size_t least, std::size_t most, const char* what) {
    const std::size_t count = options.Arguments.size();
    if (count < least || count > most) throw std::invalid_argument(options.Command + " takes " + what);
}

// Does nothing unless the option was given. With an empty list of commands a given option is
// refused whatever the command.
void OnlyWith(bool given, const TOptions& options, std::initializer_list<std::string_view> commands,
              const char* option) {
    if (given && !Is(options, commands))
        throw std::invalid_argument(std::string(option) + " does not go with " + options.Command);
}

// For the options that carry a value it is their presence that counts, not the value: a length
// that is no number is still "given" here and is refused later, when OptionNumber reads it.
bool GeneratorOptionGiven(const TGenerateOptions& g) {
    return g.Length || g.Words || g.Separator || g.WordList || g.NoUpper || g.NoLower || g.NoDigits ||
           g.NoSymbols || g.NoLookAlikes;
}

}  // namespace

// The span points into a static array, so it stays valid for as long as the program runs.
std::span<const TCommandText> RecordCommandTexts() {
    return kTexts;
}

bool IsRecordCommand(std::string_view command) {
    return std::any_of(std::begin(kTexts), std::end(kTexts),
                       [&](const TCommandText& text) { return command == text.Name; });
}

// Returns false when args[i] is none of these options, leaving it to the caller. i goes by
// reference to TakeValue, so that an option's value can be taken along with it. Apart from clip's
// --user the command is not looked at: "ls --generate" is accepted here and refused by
// CheckRecordCommand.
bool TakeRecordOption(const std::vector<std::string>& args, std::size_t& i, std::string_view command,
                      TRecordOptions& options) {
    const std::string& arg = args[i];
    // Both letters set the same flag, so "ls -r" and "rm -R" work too.
    if (arg == "-R" || arg == "-r" || arg == "--recursive") {
        options.Recursive = true;
    } else if (arg == "--user" && command == "clip") {
        // For clip --user is a bare switch. This test has to come before the last branch, where
        // --user takes a value and would use up the next argument.
        options.UserOnly = true;
    } else if (arg == "--password-prompt") {
        options.PasswordPrompt = true;
    } else if (arg == "--generate") {
        options.GeneratePassword = true;
    } else if (arg == "--description" || arg.starts_with("--description=")) {
        // Made only once, as a second emplace would drop the lines already collected. Description
        // is an optional list, so that "not given" differs from a list that was given.
        if (!options.Description) options.Description.emplace();
        TakeLine(args, i, "--description", *options.Description);
    } else {
        // The chain stops at the first option that matches, so one call takes one option at most.
        return TakeValue(args, i, "--field", options.Field) || TakeValue(args, i, "--user", options.User) ||
               TakeValue(args, i, "--name", options.Name) ||
               TakeValue(args, i, "--new-password-file", options.NewPasswordFile) ||
               TakeLine(args, i, "--reason", options.Reason);
    }
    return true;
}

// Expects a command that IsRecordCommand accepts: the last branch treats whatever is not named
// before it as taking BASE and PATH. The first rule broken throws, so the argument count is
// reported before a misplaced option.
void CheckRecordCommand(const TOptions& options) {
    const TRecordOptions& r = options.Record;
    if (Is(options, {"create"}))
        Arguments(options, 1, 2, "NAME and an optional DIR");
    else if (Is(options, {"rename"}))
        Arguments(options, 2, 2, "BASE and NEWNAME");
    else if (Is(options, {"delete"}))
        Arguments(options, 1, 1, "BASE");
    else if (Is(options, {"ls"}))
        Arguments(options, 1, 2, "BASE and an optional PATH");
    else if (Is(options, {"mv"}))
        Arguments(options, 3, 3, "BASE, PATH and TARGET");
    else if (Is(options, {"search"}))
        Arguments(options, 2, 2, "BASE and TEXT");
    else
        Arguments(options, 2, 2, "BASE and PATH");

    OnlyWith(options.Json, options, {"ls", "get", "search"}, "--json");
    // The empty list refuses --years with every record command.
    OnlyWith(options.MaxAgeYears.has_value(), options, {}, "--years");
    OnlyWith(r.Recursive, options, {"ls", "rm"}, "-R/-r");
    OnlyWith(r.Field.has_value(), options, {"get"}, "--field");
    OnlyWith(options.ShowPasswords, options, {"get"}, "--show-passwords");
    // clip is missing from this list because its --user sets UserOnly, not User.
    OnlyWith(r.User.has_value(), options, {"add", "edit"}, "--user");
    OnlyWith(r.Name.has_value(), options, {"edit"}, "--name");
    OnlyWith(r.Description.has_value(), options, {"add", "edit"}, "--description");
    OnlyWith(!r.Reason.empty(), options, {"edit"}, "--reason");
    // Each way of giving the password counts 1: --generate with --new-password-file makes 2 and is
    // refused below, while none makes 0 and passes, as an edit may leave the password alone.
    const int passwordSources =
        int{r.PasswordPrompt} + int{r.GeneratePassword} + int{r.NewPasswordFile.has_value()};
    // Tested before the count, so that "ls" with two of these options hears that they do not go
    // with ls, not that it should choose one.
    OnlyWith(passwordSources > 0, options, {"add", "edit"},
             "--password-prompt, --new-password-file or --generate");
    if (passwordSources > 1)
        throw std::invalid_argument(
            "give the record's password one way: --password-prompt, --new-password-file "
            "or --generate");
    // Catches "add" with --length but no --generate, where the length would otherwise go unused.
    // As --generate itself was limited to add and edit above, this keeps the generator's options
    // to those two as well.
    if (GeneratorOptionGiven(options.Generate) && !r.GeneratePassword)
        throw std::invalid_argument("the generator's options go with generate or --generate");
    // GenerateSecret looks at Words first and then never reads the length or the character
    // options, so they are refused here instead of being silently ignored.
    if (options.Generate.Words &&
        (options.Generate.Length || options.Generate.NoUpper || options.Generate.NoLower ||
         options.Generate.NoDigits || options.Generate.NoSymbols || options.Generate.NoLookAlikes))
        throw std::invalid_argument(
            "--words makes a passphrase: --length and the character options do not go "
            "with it");
    // The reverse case: GenerateSecret uses the separator and the word list only for a passphrase.
    if (!options.Generate.Words && (options.Generate.Separator || options.Generate.WordList))
        throw std::invalid_argument("--separator and --word-list go with --words");
    if (options.Protect) {
        OnlyWith(true, options, {"create"}, "--strong/--classic");
    }
    // The name must match exactly, letter case included: "User" is refused.
    if (r.Field) {
        static const char* const kFields[] = {"user", "password", "description", "date", "history"};
        if (std::none_of(std::begin(kFields), std::end(kFields),
                         [&](const char* f) { return *r.Field == f; }))
            throw std::invalid_argument("--field is one of user, password, description, date, history");
    }
    // Both would be read from the same stream, each expecting its own first line. An option that
    // was not given does not equal "-", so one password from standard input and the other from a
    // file or the terminal passes.
    if (r.NewPasswordFile == "-" && options.PasswordFile == "-")
        throw std::invalid_argument("standard input can give one password only");
}

// The place of DIR in Arguments, for "create NAME DIR" index 1. DIR is optional, so the index may
// lie one past the end and has to be compared with the number of arguments before use; npos, for
// the other commands, fails that comparison too.
std::size_t DirArgumentIndex(const TOptions& options) {
    return options.Command == "create" ? 1 : std::string::npos;
}

// The three commands left out take no PATH. All others get both texts, also those that only read,
// such as ls. The leading std::string is needed because two char pointers cannot be joined with +.
std::string RecordCommandNotes(std::string_view command) {
    if (command == "create" || command == "rename" || command == "delete") return "";
    return std::string("\n") + kPathText + kWritingText;
}

}  // namespace tarnwick::cli

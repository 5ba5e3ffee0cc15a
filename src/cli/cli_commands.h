#pragma once
// The commands of tarnwick-cli, each returning the process's exit status.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;  // a refused password or a bad file
inline constexpr int kExitUsage = 2;

// The choices of the generate command; unset values take the generator's defaults.
struct TGenerateOptions {
    std::optional<std::string> Length;
    std::optional<std::string> Words;  // a passphrase of this many words instead of a password
    std::optional<std::string> Separator;
    std::optional<std::string> WordList;
    bool NoUpper = false, NoLower = false, NoDigits = false, NoSymbols = false, NoLookAlikes = false;
};

// The choices of the commands on bases and records.
struct TRecordOptions {
    bool Recursive = false;  // ls -R, rm -r
    bool UserOnly = false;   // clip --user
    bool PasswordPrompt = false;
    bool GeneratePassword = false;
    std::optional<std::string> Field, User, Name, NewPasswordFile;
    std::optional<std::vector<std::string>> Description;  // given: the lines replace the record's
    std::vector<std::string> Reason;

    bool operator==(const TRecordOptions&) const = default;
};

struct TOptions {
    std::string Command;
    std::vector<std::string> Arguments;  // BASE and DIR
    std::optional<std::string> PasswordFile;
    bool ShowPasswords = false;
    std::optional<std::string> Protect;      // protect's target format: "strong" or "classic"
    bool Json = false;                       // one JSON document: list, show, ls, get, search, analyze
    std::optional<std::string> MaxAgeYears;  // analyze --years
    TGenerateOptions Generate;
    TRecordOptions Record;
};

int RunCommand(const TOptions& options, const std::filesystem::path& defaultDir, std::istream& in,
               std::ostream& out, std::ostream& err);

}  // namespace tarnwick::cli

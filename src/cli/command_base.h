#pragma once
// A base as one command of tarnwick-cli has it: read without its lock for a command that only reads
// (saves replace the file whole, so the window may have it open), or opened under its lock for one that
// writes. Its records are wiped however the command ends.
#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/base_choice.h"
#include "cli/cli_commands.h"
#include "core/model/node_tree.h"
#include "core/session/open_base.h"

namespace tarnwick::cli {

// A refusal with lines that follow its message (the candidates of an ambiguous path, a rule's text).
class ERefused : public std::runtime_error {
public:
    explicit ERefused(const std::string& message, std::vector<std::string> details = {})
        : std::runtime_error(message), Details(std::move(details)) {}
    std::vector<std::string> Details;
};

class TCommandBase {
public:
    TCommandBase() = default;
    TCommandBase(const TCommandBase&) = delete;
    TCommandBase& operator=(const TCommandBase&) = delete;
    ~TCommandBase();

    // Reads BASE (options.Arguments[0]) under the master password; throws ERefused.
    void Read(const TOptions& options, const std::filesystem::path& dir, std::istream& in);
    // Opens it for a change: refused before the password is asked when its folder cannot be written or
    // the window has it open; throws ERefused.
    void OpenForWriting(const TOptions& options, const std::filesystem::path& dir, std::istream& in);
    // Saves the change atomically, in the base's format and view mode; throws ERefused, the file as it was.
    void Save();

    TNodeTree& Tree() { return tree_; }
    const TBaseChoice& Choice() const { return choice_; }
    // The one node path names, else ERefused naming what it found: nothing, or every candidate.
    TNode* Resolve(const std::string& path) const;

private:
    TNodeTree tree_;
    TOpenBase open_{tree_};  // after the tree: its records are wiped before the tree goes
    TBaseChoice choice_;
    int viewMode_ = 2;
};

}  // namespace tarnwick::cli

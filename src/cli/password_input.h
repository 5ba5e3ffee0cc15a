#pragma once
// Where the command line tool gets a master password from: never from its arguments.
#include <optional>
#include <string>

namespace tarnwick::cli {

// The first line of the file ("-": standard input), without its line break. Throws std::runtime_error.
std::string ReadPasswordFile(const std::string& file);
// Asks on the terminal with echo off. Throws std::runtime_error when there is no terminal.
std::string ReadPasswordFromTerminal(const std::string& prompt);

}  // namespace tarnwick::cli

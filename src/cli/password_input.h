#pragma once
// Where the command line tool gets a master password from: never from its arguments. The password is
// read into the caller's string, which grows without leaving copies behind; wipe it when done.
#include <iosfwd>
#include <string>

namespace tarnwick::cli {

// The first line of the file ("-": in), without its line break. Throws std::runtime_error that names
// a missing file, a folder or anything else that is not a plain file.
void ReadPasswordFile(const std::string& file, std::istream& in, std::string& password);
// Asks on the terminal with echo off; the terminal's settings come back on every way out, also when a
// signal ends the program at the prompt. Throws std::runtime_error when there is no terminal.
void ReadPasswordFromTerminal(const std::string& prompt, std::string& password);

}  // namespace tarnwick::cli

#pragma once
// Base files for tests, written and read as the programs do: through a format and the open base, in any
// format.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/format/base_format.h"
#include "core/model/pass_node.h"

namespace tarnwick::testing {

// The strong format at a cost cheap enough for thousands of key derivations; it reads every cost.
const TBaseFormat& CheapStrongFormat();
// Every format a base can be in, the strong one cheap.
std::vector<const TBaseFormat*> EveryFormat();

// The bytes of a base holding lines in format under password (a new salt each call).
std::string BaseBytes(const TStringList& lines, std::string_view password,
                      const TBaseFormat& format = ClassicFormat());
// Writes those bytes to file, replacing it atomically. Throws EKeyError for a password format refuses
// (the file is then untouched) and EFileError when the file cannot be written.
void WriteBase(const std::filesystem::path& file, const TStringList& lines, std::string_view password,
               const TBaseFormat& format = ClassicFormat());
// The lines of file under password, in whichever format it is; the result says whether it opened and in
// what format. lines is empty on refusal.
TDecodedBase ReadBase(const std::filesystem::path& file, std::string_view password, TStringList& lines);
// Whether file opens under password.
bool Opens(const std::filesystem::path& file, std::string_view password);

}  // namespace tarnwick::testing

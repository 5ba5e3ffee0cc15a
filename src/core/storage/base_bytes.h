#pragma once
// Reading a base file's bytes for opening it.
#include <filesystem>
#include <string>

namespace tarnwick {

// The bytes of a base file: EFileError unless it can be read, and written too where its folder can be
// written (a base that opens must also save). In a folder that cannot be written it is only read:
// nothing can be saved there anyway, and saving is refused with the reason.
std::string ReadBaseBytes(const std::filesystem::path& file);

}  // namespace tarnwick

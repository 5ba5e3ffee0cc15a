#pragma once
// Reading a base file's bytes for opening it.
#include <filesystem>
#include <string>

#include "core/storage/file_identity.h"

namespace tarnwick {

// The bytes of a base file: EFileError unless it can be read, and written too where its folder can be
// written (a base that opens must also save). In a folder that cannot be written it is only read:
// nothing can be saved there anyway, and saving is refused with the reason.
// identity, when given, is the file's as it was read.
std::string ReadBaseBytes(const std::filesystem::path& file, TFileIdentity* identity = nullptr);

}  // namespace tarnwick

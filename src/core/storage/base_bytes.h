#pragma once
// Reading a base file's bytes for opening it, and writing them for saving it.
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/format/base_format.h"
#include "core/storage/file_identity.h"

namespace tarnwick {

// The bytes of a base file: EFileError unless it can be read, and written too where its folder can be
// written (a base that opens must also save). In a folder that cannot be written it is only read:
// nothing can be saved there anyway, and saving is refused with the reason.
// identity, when given, is the file's as it was read.
std::string ReadBaseBytes(const std::filesystem::path& file, TFileIdentity* identity = nullptr);
// At most the first size bytes of file, for telling its format from its header; empty when it cannot be
// read.
std::string ReadBaseStart(const std::filesystem::path& file, std::size_t size);

// Replaces file, as WriteFileAtomic does, with format's bytes for the tree and the view mode, each part
// written as soon as it is made, so the disk works while the rest is encrypted. Throws EKeyError for
// a key the format refuses and EFileError when the file cannot be written; the file is then as it was.
void WriteBaseFile(const std::filesystem::path& file, const TBaseFormat& format, const TNodeTree& tree,
                   int viewMode, const TFormatState& state);

}  // namespace tarnwick

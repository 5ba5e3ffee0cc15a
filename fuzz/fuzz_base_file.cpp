// The whole read of a base file: ReadBaseFile (decryption, plausibility test) and LoadPasswords, and the
// same through the format boundary and the open base, which must agree with them.
// The first byte picks what the rest is: the file's bytes as they are, or a plain text that is encrypted
// first and then possibly cut short or damaged. Whatever is accepted passes the plausibility test, an
// intact file gives back exactly its text, and whatever loads saves and reads back to the same tree.
#include <stdlib.h>  // mkdtemp

#include <filesystem>

#include "core/format/base_format.h"
#include "core/format/base_text.h"
#include "core/format/classic/classic_file.h"
#include "core/format/password_list.h"
#include "core/format/strong_format.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"
#include "tree_compare.h"

using namespace tarnwick;
using tarnwick::fuzz::Check;

namespace {

constexpr std::string_view kPassword = "fuzz-master";

// A folder for one input's files, removed again afterwards: libFuzzer ends without running exit
// handlers, so nothing may be left for later. Memory-backed where there is one, as every write syncs.
class TScratchFolder {
public:
    TScratchFolder() {
        const std::filesystem::path shm = "/dev/shm";
        const std::filesystem::path parent =
            std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        std::string name = (parent / "tarnwick-fuzz-XXXXXX").string();
        Check(::mkdtemp(name.data()) != nullptr, "a temporary folder can be made");
        path_ = name;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

void CheckLoadSaveRead(const TStringList& lines, const std::filesystem::path& folder) {
    TNodeTree tree;
    int viewMode = 2;
    try {
        LoadPasswords(lines, "Fuzz", tree, [&](int mode) { viewMode = mode; });
    } catch (const EConvertError&) {
        return;  // reported as "Wrong Password !"
    }
    const TStringList saved = SavePasswords(tree, viewMode);
    const std::filesystem::path file = folder / "saved.dat";
    FinalSavePasswords(file, saved, kPassword);
    TStringList read;
    Check(ReadBaseFile(file, kPassword, read).Accepted, "a saved base opens with its password");
    Check(read == saved, "a saved base reads back as its text");
    TNodeTree reloaded;
    LoadPasswords(read, "Fuzz", reloaded, nullptr);
    Check(fuzz::IDsAreUnique(tree), "a base read has unique IDs");
    fuzz::CheckSameTree(tree, reloaded);
}

// Decoding the bytes and opening the file give what reading the lines and loading them gives.
void CheckBoundary(const std::string& fileBytes, const std::filesystem::path& file, const TReadResult& read,
                   const TStringList& lines) {
    TNodeTree fromLines;
    std::optional<int> linesMode;
    bool loads = read.Accepted;
    if (loads) {
        try {
            LoadPasswords(lines, "Fuzz", fromLines, [&](int mode) { linesMode = mode; });
        } catch (const EConvertError&) {
            loads = false;
        }
    }
    TNodeTree decoded;
    const TDecoded result = DecodeBase(fileBytes, kPassword, "Fuzz", decoded).Decoded;
    Check(bool(result) == loads, "the format decodes exactly what reads and loads");
    // The classic reader refuses a strong base's header; one of a newer format version is said to be so.
    const bool newerStrongBase =
        fileBytes.rfind(kStrongMagic, 0) == 0 && result.Error == TBaseError::UnsupportedVersion;
    Check(read.Accepted || result.Error == TBaseError::WrongPassword || newerStrongBase,
          "a refused file is a wrong password");
    if (!result) {
        TNodeTree opened;
        TOpenBase base(opened);
        Check(base.Open(file, "Fuzz", TWipedString(std::string(kPassword))).Error == result.Error,
              "the open base refuses as the format does");
        Check(!base.IsOpen(), "a refused base is not open");
        return;
    }
    Check(result.ViewMode() == linesMode, "the view mode is the last one the text names");
    Check(fuzz::IDsAreUnique(fromLines), "a base read has unique IDs");
    fuzz::CheckSameTree(fromLines, decoded, /*savedBetween=*/false);
    TNodeTree again;
    const auto key = ClassicFormat().NewState(kPassword);
    const std::string encoded = ClassicFormat().Encode(decoded, result.ViewMode().value_or(2), *key);
    Check(bool(ClassicFormat().Decode(encoded, *key, "Fuzz", again)), "an encoded base decodes");
    fuzz::CheckSameTree(decoded, again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::TByteReader reader(data, size);
    const std::uint8_t how = reader.Byte();
    std::string fileBytes;
    bool intact = false;
    TStringList plainLines;
    if (how % 4 == 0) {
        fileBytes = std::string(reader.Rest());
    } else {
        const std::uint8_t cut = reader.Byte();
        const std::uint8_t flipAt = reader.Byte();
        const std::string plain(reader.Rest());
        plainLines = SplitLines(plain);
        fileBytes = EncryptText(plain, kPassword);
        intact = how % 4 == 1;
        if (how % 4 == 2) fileBytes.resize(fileBytes.size() > cut ? fileBytes.size() - cut : 0);
        if (how % 4 == 3 && !fileBytes.empty())
            fileBytes[flipAt % fileBytes.size()] ^= static_cast<char>(cut | 1);
    }
    const TScratchFolder folder;
    const std::filesystem::path file = folder.Path() / "base.dat";
    WriteFileAtomic(file, fileBytes);

    TStringList lines;
    const TReadResult result = ReadBaseFile(file, kPassword, lines);
    if (fileBytes.empty()) Check(result.Accepted && lines.empty(), "an empty file opens empty");
    if (!fileBytes.empty() && result.Accepted)
        Check(PassListCorrect(lines), "only a password list is accepted");
    if (!result.Accepted) Check(!result.Reason.empty(), "a refusal says why");
    if (intact) {
        Check(result.Accepted == (fileBytes.empty() || PassListCorrect(plainLines)),
              "an intact base opens exactly when its text looks like a password list");
        if (result.Accepted) Check(lines == plainLines, "an intact base reads back as its text");
    }
    if (result.Accepted) CheckLoadSaveRead(lines, folder.Path());
    CheckBoundary(fileBytes, file, result, lines);
    return 0;
}

/*
 * Keeps the list of bases as scrambled lines, two for an entry: a Base line with the display name,
 * then a PasswordFile line with the file name, which the node holds in its Password field. Loading
 * parses the text line by line into top-level nodes; saving walks the tree back into text and
 * replaces the file. The rest picks a free file name for a new base, turns an entry's name into a
 * path in the program's folder, and refuses a write target that is a program file or a listed
 * base.
 */
#include "core/storage/catalogue.h"

#include "core/edit/single_line_value.h"
#include "core/format/word_tokenizer.h"
#include "core/storage/file_io.h"
#include "core/storage/program_lock.h"

namespace tarnwick {
namespace {

constexpr int kCodes = 224;  // the bytes 32 to 255 rotate among themselves

// Bytes below 32 stay and the others land in 32 to 255 again, so a scrambled line keeps its length
// and never gains a line break. ParseBases relies on this when it splits the text before
// unscrambling.
std::string Rotate(std::string_view line, int offset) {
    std::string result(line);
    for (char& c : result) {
        const int byte = static_cast<unsigned char>(c);
        // The remainder of a negative number is negative in C++, hence the second addition: byte
        // 40 with offset -20 gives -12, then 212, and is stored as 244.
        if (byte >= 32) c = static_cast<char>(32 + ((byte - 32 + offset) % kCodes + kCodes) % kCodes);
    }
    return result;
}

// A name short enough for its catalogue line, cut where a character starts.
std::string FittedName(std::string name) {
    constexpr std::size_t room = kMaxCatalogueLine - 5;  // "Base "
    if (name.size() <= room) return name;
    // name[cut] is the first byte dropped. If the second byte of a two-byte character falls there,
    // cut steps back one and the whole character goes.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

std::string Tail(const std::string& line, std::size_t skip) {
    // A bare keyword is shorter than skip, where substr would throw: "Base" has 4 bytes against 5,
    // so its name comes out empty.
    return line.size() > skip ? line.substr(skip) : "";
}

}  // namespace

std::string ScrambleLine(std::string_view plain) {
    return Rotate(plain, kScrambleOffset);
}
std::string UnscrambleLine(std::string_view stored) {
    return Rotate(stored, -kScrambleOffset);
}

void LoadBases(const std::filesystem::path& programDir, TNodeTree& tree) {
    const std::filesystem::path file = programDir / kCatalogueFileName;
    // Cleared first, so neither a missing file nor a failed read leaves the entries of an earlier
    // load.
    tree.Clear();
    std::error_code error;
    // Looks at a link itself, not at what it points to, so a dangling link does not pass for a
    // first start.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return;  // first start
    const std::string text = ReadWholeFile(file, kMaxCatalogueBytes);
    try {
        ParseBases(text, tree);
    } catch (const EFileError& refused) {
        throw EFileError((programDir / refused.what()).string());  // names the folder too
    }
}

void ParseBases(std::string_view text, TNodeTree& tree) {
    tree.Clear();
    TNode* current = nullptr;
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        ++number;
        if (end - start > kMaxCatalogueLine) {
            tree.Clear();
            throw EFileError(std::string(kCatalogueFileName) + ": line " + std::to_string(number) +
                             " holds more than " + std::to_string(kMaxCatalogueLine) +
                             " bytes, more than any base name or file name");
        }
        const std::string line = UnscrambleLine(text.substr(start, end - start));
        start = end;
        // A carriage return and line feed together count as one break, which keeps number right
        // for the error text.
        if (start < text.size() && text[start] == '\r') ++start;
        if (start < text.size() && text[start] == '\n') ++start;

        const std::string keyword = LowerAscii(GetWord(line, 1));
        if (keyword == "passwordfile") {
            if (current) current->Record.Password = Tail(line, 13);  // none before the first "Base" line
        } else if (keyword == "base") {
            current = tree.AddChild(nullptr);
            current->Record.Kind = nkBase;
            current->Record.Name = Tail(line, 5);
        }
    }
}

std::string CatalogueText(const TNodeTree& tree) {
    std::string text;
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        // A line break or zero byte in a name would split its entry in two when read back.
        text += ScrambleLine("Base " + FittedName(SingleLineValue(node->Record.Name)));
        text += "\r\n";
        text += ScrambleLine("PasswordFile " + node->Record.Password);
        text += "\r\n";
    }
    return text;
}

void SaveBase(const std::filesystem::path& programDir, const TNodeTree& tree) {
    WriteFileAtomic(programDir / kCatalogueFileName, CatalogueText(tree));
}

// Gives the lowest free number: with tarnb0.dat and tarnb1.dat taken, tarnb2.dat. Nothing is
// reserved, so until the file or its entry exists, another call returns the same name.
std::string GetBaseName(const TNodeTree& tree, const std::filesystem::path& programDir) {
    auto used = [&](const std::string& candidate) {
        for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node))
            if (node->Record.Password == candidate) return true;
        std::error_code error;
        // Also a file left on disk (a deleted base's) or one that cannot be checked is not reused.
        const auto status = std::filesystem::symlink_status(programDir / candidate, error);
        return error ? error != std::errc::no_such_file_or_directory : std::filesystem::exists(status);
    };
    for (int n = 0; n <= 10000; ++n) {
        std::string candidate = "tarnb" + std::to_string(n) + ".dat";
        if (!used(candidate)) return candidate;
    }
    if (!used("last.dat")) return "last.dat";
    throw EFileError("No free base file name is left in " + programDir.string());
}

bool IsBareFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == name.npos;
}

bool IsProgramFileName(std::string_view name) {
    constexpr std::string_view lock = ".lock";
    return name == kCatalogueFileName || name == TProgramLock::kFileName || name == "help.chm" ||
           (name.size() > lock.size() && name.substr(name.size() - lock.size()) == lock) ||
           IsTemporaryFileName(name);
}

std::filesystem::path BaseFilePath(const std::filesystem::path& programDir, std::string_view name) {
    // Checked before the join: an absolute name would replace programDir in it, and ".." would
    // lead out of the folder.
    if (!IsBareFileName(name))
        throw EFileError("\"" + std::string(name) + "\" is not a file name in the program's folder");
    if (IsProgramFileName(name))
        throw EFileError("\"" + std::string(name) + "\" is a file of the program, not a password base");
    return programDir / std::string(name);
}

void RequireNotProgramData(const std::filesystem::path& target, const std::filesystem::path& programDir) {
    const std::filesystem::path written = WriteTarget(target);
    std::error_code error;
    if (!std::filesystem::exists(written, error)) return;  // a new file replaces nothing
    const auto refuse = [&] {
        throw EFileError(target.string() + ": a file Tarnwick keeps its bases in; choose another file");
    };
    const std::filesystem::path folder = written.has_parent_path() ? written.parent_path() : ".";
    if (std::filesystem::equivalent(folder, programDir, error) &&
        IsProgramFileName(written.filename().string()))
        refuse();
    TNodeTree catalogue;
    try {
        LoadBases(programDir, catalogue);
    } catch (const EFileError&) {
        return;  // an unreadable catalogue names no base elsewhere
    }
    for (const TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n)) {
        if (!IsBareFileName(n->Record.Password)) continue;
        // Compares the files themselves, not their paths, so a base reached through a link or
        // another spelling is refused too.
        if (std::filesystem::equivalent(written, programDir / n->Record.Password, error)) refuse();
    }
}

}  // namespace tarnwick

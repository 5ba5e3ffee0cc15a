// Base text reader: anything that loads saves and loads again to the same tree, and the second save is
// the first one line for line. Loading fails only by a conversion error.
#include "core/format/base_text.h"
#include "core/format/password_list.h"
#include "core/format/text_lines.h"
#include "tree_compare.h"

using namespace tarnwick;
using tarnwick::fuzz::Check;

namespace {

// The line rule byte by byte: break at CR LF, a lone CR or a lone LF, stop at the first zero byte.
TStringList ReferenceLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    TStringList lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        lines.push_back(std::move(line));
        line.clear();
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TStringList lines = SplitLines(text);
    Check(lines == ReferenceLines(text), "lines split as the rule says");
    std::size_t examined = 0;
    ForEachLine(
        text, [](std::string_view) {}, &examined);
    Check(examined <= 2 * size, "splitting looks at each byte at most twice");
    Check(PassListCorrect(lines) == TextLooksLikePassList(text), "the plausibility test sees the same lines");
    int viewMode = 2;
    TNodeTree loaded;
    bool loads = true;
    try {
        LoadPasswords(lines, "Fuzz", loaded, [&](int mode) { viewMode = mode; });
    } catch (const EConvertError&) {
        loads = false;
    }
    // Reading the text directly, as opening a base does, builds exactly the tree the line list builds.
    int directMode = 2;
    TNodeTree direct;
    bool directLoads = true;
    try {
        LoadPasswords(text, "Fuzz", direct, [&](int mode) { directMode = mode; });
    } catch (const EConvertError&) {
        directLoads = false;
    }
    Check(loads == directLoads, "the text and its lines load alike");
    if (!loads) return 0;
    Check(directMode == viewMode, "the text and its lines set the same view mode");
    Check(SavePasswords(direct, viewMode) == SavePasswords(loaded, viewMode),
          "the text and its lines give one tree");
    const TStringList saved = SavePasswords(loaded, viewMode);
    Check(PassListCorrect(saved), "a saved text passes the plausibility test");

    int reloadedMode = 0;
    TNodeTree reloaded;
    try {
        LoadPasswords(saved, "Fuzz", reloaded, [&](int mode) { reloadedMode = mode; });
    } catch (const EConvertError&) {
        Check(false, "a saved text loads");
    }
    Check(reloaded.TotalCount() == loaded.TotalCount(), "every folder and record comes back");
    Check(fuzz::IDsAreUnique(loaded), "a base read has unique IDs");
    fuzz::CheckSameTree(loaded, reloaded);
    Check(SavePasswords(reloaded, viewMode) == saved, "the second save is the first");
    if (!fuzz::BlockLineSetsViewMode(loaded)) Check(reloadedMode == viewMode, "the view mode survives");
    return 0;
}

// GetWord and WordCount against a plain split of the line at spaces and tabs.
#include <vector>

#include "core/format/word_tokenizer.h"
#include "fuzz_support.h"

using namespace tarnwick;
using tarnwick::fuzz::Check;

// The first loop builds the expected words as views into the input, and every later check holds
// the tokenizer to that list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> words;
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t start = line.find_first_not_of(" \t", pos);
        // Blanks at the end of the line leave nothing to find, so the loop stops without adding an
        // empty word.
        if (start == line.npos) break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == line.npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        pos = end;
    }
    // A word that is itself "%&" ends the count: "a %& b" has three words but counts one.
    std::size_t counted = 0;
    while (counted < words.size() && words[counted] != kNoWord) ++counted;

    const int count = WordCount(line);
    Check(count == static_cast<int>(counted), "WordCount counts the words before the first \"%&\"");
    // GetWord walks from the start each time; a bounded sample keeps long inputs fast.
    const std::size_t sample = words.size() < 64 ? words.size() : 64;
    for (std::size_t n = 1; n <= sample; ++n)
        Check(GetWord(line, static_cast<int>(n)) == words[n - 1], "GetWord gives the n-th word");
    // The first of these reaches the last word even when it lies beyond the sample; a line without
    // words makes it 0, which is skipped because words are numbered from 1.
    for (std::size_t n : {words.size(), words.size() + 1, words.size() + 7})
        if (n >= 1)
            Check(GetWord(line, static_cast<int>(n)) == (n <= words.size() ? words[n - 1] : kNoWord),
                  "GetWord past the last word is \"%&\"");
    for (int n = 1; n <= count && n <= 64; ++n) Check(GetWord(line, n) != kNoWord, "counted words exist");
    Check(GetWord(line, count + 1) == kNoWord, "the word after the count is \"%&\"");
    return 0;
}

#include "core/format/base_line.h"

#include <array>
#include <string>

#include "core/format/word_tokenizer.h"

namespace tarnwick {
namespace {

// LowerAscii(GetWord(line, 1)) for matching tags and keys, without building two strings per line. A
// word too long for the buffer is no tag or key; it reads as empty, which matches none of them.
class TFirstWord {
public:
    explicit TFirstWord(std::string_view line) {
        std::size_t pos = 0;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end - pos > sizeof buffer_) return;
        for (std::size_t i = pos; i < end; ++i) {
            const char c = line[i];
            buffer_[size_++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    std::string_view View() const { return {buffer_, size_}; }

private:
    char buffer_[24];
    std::size_t size_ = 0;
};

// GetWord(line, 1) to GetWord(line, N) from one scan of the line, as views into it.
template <std::size_t N>
class TLineWords {
public:
    explicit TLineWords(std::string_view line) {
        std::size_t pos = 0;
        for (std::string_view& word : words_) {
            while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            if (pos >= line.size()) {
                word = kNoWord;
                continue;
            }
            std::size_t end = pos;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
            word = line.substr(pos, end - pos);
            pos = end;
        }
    }
    std::string_view operator[](std::size_t index) const { return words_[index]; }

private:
    std::array<std::string_view, N> words_;
};

// A plain run of up to nine digits (no sign, no overflow), the number every base written holds.
bool PlainNumber(std::string_view word, std::int32_t& value) {
    if (word.empty() || word.size() > 9) return false;
    std::int32_t number = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    value = number;
    return true;
}

// StrToInt of a word. A plain run of up to nine digits (no sign, no overflow) is read here; anything
// else goes through StrToInt, which keeps its checks and its message.
int WordToInt(std::string_view word) {
    std::int32_t value = 0;
    return PlainNumber(word, value) ? value : StrToInt(std::string(word));
}

TLineTag TagOf(std::string_view word) {
    struct TNamedTag {
        std::string_view Word;
        TLineTag Tag;
    };
    static constexpr TNamedTag kTags[] = {
        {"/optionviewmode", TLineTag::ViewMode},
        {"/folder", TLineTag::Folder},
        {"/item", TLineTag::Item},
        {"/historyitem", TLineTag::HistoryItem},
        {"/end", TLineTag::End},
        {"name", TLineTag::Name},
        {"username", TLineTag::UserName},
        {"password", TLineTag::Password},
        {"changedatetime", TLineTag::ChangeDateTime},
        {"modifydatetime", TLineTag::ModifyDateTime},
        {"/begindescription", TLineTag::BeginDescription},
        {"/changereason", TLineTag::ChangeReason},
    };
    // Most lines are a value or a description: their first word is seldom a tag's length, let alone
    // a tag's first letter.
    for (const TNamedTag& named : kTags)
        if (word.size() == named.Word.size() && word[0] == named.Word[0] && word == named.Word)
            return named.Tag;
    return TLineTag::Other;
}

}  // namespace

void ReadNodeHeader(std::string_view line, TBaseLine& header) {
    const TLineWords<3> words(line);
    header.ID = WordToInt(words[1]);
    header.Parent = WordToInt(words[2]);
}

std::int32_t ReadHistoryOwner(std::string_view line) {
    return WordToInt(TLineWords<2>(line)[1]);
}

void ReadDateTime(std::string_view line, TDateTime& date, TDateTime& time) {
    const TLineWords<7> words(line);
    const int day = WordToInt(words[1]);
    const int month = WordToInt(words[2]);
    const int year = WordToInt(words[3]);
    const int hour = WordToInt(words[4]);
    const int minute = WordToInt(words[5]);
    const int second = WordToInt(words[6]);
    const TDateTime newDate = EncodeDate(year, month, day);
    time = EncodeTime(hour, minute, second, 0);
    date = newDate;
}

TBaseLine ReadBaseLine(std::string_view line) {
    TBaseLine read;
    read.Text = line;
    read.Tag = TagOf(TFirstWord(line).View());
    // Only plain numbers are read here, without throwing or allocating: any line may read like a
    // header (a description's, say), and a word that is no number could be a secret, which must not be
    // copied into a message or a buffer freed unwiped. The reader reads the rest again, in the state
    // that reads them, with the checks and messages of StrToInt and EncodeDate.
    switch (read.Tag) {
        case TLineTag::Folder:
        case TLineTag::Item: {
            const TLineWords<4> words(line);
            read.Expanded = words[3] == "1";
            read.Read = PlainNumber(words[1], read.ID) && PlainNumber(words[2], read.Parent);
            break;
        }
        case TLineTag::HistoryItem:
            read.Read = PlainNumber(TLineWords<2>(line)[1], read.ID);
            break;
        case TLineTag::ChangeDateTime:
        case TLineTag::ModifyDateTime: {
            const TLineWords<7> words(line);
            std::int32_t n[6];
            for (std::size_t i = 0; i < 6; ++i)
                if (!PlainNumber(words[i + 1], n[i])) return read;
            // day month year hour minute second
            if (!IsValidDate(n[2], n[1], n[0]) || !IsValidTime(n[3], n[4], n[5], 0)) return read;
            read.Date = EncodeDate(n[2], n[1], n[0]);
            read.Time = EncodeTime(n[3], n[4], n[5], 0);
            read.Read = true;
            break;
        }
        default:
            break;
    }
    return read;
}

}  // namespace tarnwick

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

// StrToInt of a word. A plain run of up to nine digits (no sign, no overflow) is read here; anything
// else goes through StrToInt, which keeps its checks and its message.
int WordToInt(std::string_view word) {
    if (!word.empty() && word.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const char c : word) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (digits) return value;
    }
    return StrToInt(std::string(word));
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
    // A bad number is not thrown here: the reader meets it only in the state that reads it.
    try {
        switch (read.Tag) {
            case TLineTag::Folder:
            case TLineTag::Item:
                read.Expanded = TLineWords<4>(line)[3] == "1";
                ReadNodeHeader(line, read);
                read.Read = true;
                break;
            case TLineTag::HistoryItem:
                read.ID = ReadHistoryOwner(line);
                read.Read = true;
                break;
            case TLineTag::ChangeDateTime:
            case TLineTag::ModifyDateTime:
                ReadDateTime(line, read.Date, read.Time);
                read.Read = true;
                break;
            default:
                break;
        }
    } catch (const EConvertError&) {
        read.Read = false;
    }
    return read;
}

}  // namespace tarnwick

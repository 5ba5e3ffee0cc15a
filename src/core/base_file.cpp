#include "base_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "blowfish.h"
#include "file_io.h"
#include "word_tokenizer.h"

namespace tarnwick {
namespace {

void PrepareCipher(TBlowfish& cipher, std::string_view password, std::string_view iv) {
    cipher.SetCipherMode(CBC);
    cipher.SetIV(iv);
    cipher.SetKey(password);
}

// Zeroes a string's bytes before it is released: it may hold a decrypted base.
struct TWipedString {
    std::string Text;
    ~TWipedString() { SecureWipe(Text.data(), Text.size()); }
};

// DecryptText where the bytes already are, so a large base is not held twice: the stream layer reads
// each chunk before it writes that chunk's place.
std::string DecryptInPlace(std::string cipherText, std::string_view password, std::string_view iv) {
    TBlowfish cipher;
    PrepareCipher(cipher, password, iv);
    TMemoryStream text(TMemoryStream::kAdopt, std::move(cipherText));
    TMemoryStream source(TMemoryStream::kBorrow, text.View());
    cipher.DecryptStream(source, text);
    const std::size_t length = text.Position();
    std::string plain = text.TakeBytes();
    plain.resize(length);  // the rest is cipher text left over
    return plain;
}

}  // namespace

std::string JoinLines(const TStringList& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

TStringList SplitLines(std::string_view text) {
    const std::size_t zero = text.find('\0');
    if (zero != text.npos) text = text.substr(0, zero);
    // Where the line from start ends: at its first CR or LF, found with memchr a line at a time.
    auto lineEnd = [text](std::size_t start) {
        const char* from = text.data() + start;
        const void* lf = std::memchr(from, '\n', text.size() - start);
        const std::size_t length =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) : text.size() - start;
        const void* cr = std::memchr(from, '\r', length);
        return start + (cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - from) : length);
    };
    auto nextStart = [text](std::size_t end) {
        const bool crlf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        return end + (crlf ? 2 : 1);
    };
    // Room for every line up front: a growing list would free the moved lines' bytes unwiped.
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size(); start = nextStart(lineEnd(start))) ++count;
    TStringList lines;
    lines.reserve(count);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = lineEnd(start);
        lines.emplace_back(text.substr(start, end - start));
        start = nextStart(end);
    }
    return lines;
}

std::string EncryptText(std::string_view plain, std::string_view password, std::string_view iv) {
    TBlowfish cipher;
    PrepareCipher(cipher, password, iv);
    TMemoryStream source(TMemoryStream::kBorrow, plain);  // read once: no copy of the whole text
    TMemoryStream dest;
    dest.Reserve(plain.size() + 8);
    cipher.EncryptStream(source, dest);
    return dest.TakeBytes();  // no second copy of a whole base
}

std::string DecryptText(std::string_view cipherText, std::string_view password, std::string_view iv) {
    TBlowfish cipher;
    PrepareCipher(cipher, password, iv);
    TMemoryStream source(TMemoryStream::kBorrow, cipherText);
    TMemoryStream dest;
    dest.Reserve(cipherText.size());
    cipher.DecryptStream(source, dest);
    return dest.TakeBytes();  // no second copy of a whole base
}

void FinalSavePasswords(const std::filesystem::path& file, const TStringList& passList,
                        std::string_view password, std::string_view iv) {
    TWipedString plain{JoinLines(passList)};
    const std::string encrypted =
        EncryptText(plain.Text, password, iv);  // refuses a bad key before any write
    WriteFileAtomic(file, encrypted);
}

TReadResult ReadBaseFile(const std::filesystem::path& file, std::string_view password, TStringList& passList,
                         std::string_view iv) {
    try {
        TBlowfish probe;
        probe.SetKey(password);  // a key the cipher refuses is refused even for an empty file
        std::string encrypted = ReadWholeFile(file);
        // The base must be writable too, or it could be opened but never saved.
        int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) throw EFileError(file.string() + ": " + std::strerror(errno));
        ::close(fd);
        if (encrypted.empty()) {
            passList.clear();
            return {true, {}};
        }
        TWipedString plain{DecryptInPlace(std::move(encrypted), password, iv)};
        passList = SplitLines(plain.Text);
    } catch (const std::exception& error) {
        return {false, error.what()};
    }
    if (PassListCorrect(passList)) return {true, {}};
    return {false, "the decrypted text is not a password list"};
}

bool PassListCorrect(const TStringList& passList) {
    for (const std::string& line : passList) {
        const std::string word = LowerAscii(GetWord(line, 1));
        if (word != "/folder" && word != "/item" && word != "/optionviewmode") continue;
        const int words = WordCount(line);
        if ((word == "/folder" && words >= 3) || (word == "/item" && words == 3) ||
            (word == "/optionviewmode" && words == 2))
            return true;
    }
    return false;
}

}  // namespace tarnwick

#pragma once
// TWipedString: a text that held a secret (a password, a decrypted base). Its whole buffer, also the
// bytes past its size that an earlier, longer value left there, is zeroed before the memory goes back
// to the heap, and growing it by Append wipes the buffer it leaves.
#include <string>
#include <string_view>

#include "core/security/secure_string.h"

namespace tarnwick {

class TWipedString {
public:
    TWipedString() = default;
    explicit TWipedString(std::string text) : text_(std::move(text)) {}
    TWipedString(TWipedString&& other) noexcept : text_(std::move(other.text_)) { other.Wipe(); }
    TWipedString& operator=(TWipedString&& other) noexcept {
        if (this != &other) {
            Wipe();
            text_.swap(other.text_);
        }
        return *this;
    }
    TWipedString(const TWipedString&) = delete;
    TWipedString& operator=(const TWipedString&) = delete;
    ~TWipedString() { Wipe(); }

    // Every byte of the buffer zeroed; the text is left empty and keeps its buffer.
    void Wipe() noexcept { WipeString(text_); }
    // Appends more; when the buffer has to grow, the old one is wiped before it is freed.
    void Append(std::string_view more) { AppendWiped(text_, more); }

    // The text itself, for readers and for APIs that fill a std::string in place. Whoever resizes it
    // through here must not grow it (Append does that safely).
    std::string& Str() { return text_; }
    const std::string& Str() const { return text_; }
    std::string_view View() const { return text_; }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }

private:
    std::string text_;
};

}  // namespace tarnwick

#pragma once
// TLockedText: a decrypted text kept out of swap for as long as it is held. The buffer is locked when
// it is taken, before the plain text is written into it in place, and stays locked until it is wiped.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/security/process_hardening.h"
#include "core/security/wiped_string.h"

namespace tarnwick {

class TLockedText {
public:
    TLockedText() = default;
    TLockedText(const TLockedText&) = delete;
    TLockedText& operator=(const TLockedText&) = delete;
    ~TLockedText() { Drop(); }

    // Takes buffer (what was held is wiped first) and locks it, so whatever is later written into it
    // without growing it never reaches swap.
    void Take(std::string buffer) {
        Drop();
        text_ = TWipedString(std::move(buffer));
        lock_ = std::make_unique<TLockedMemory>(text_.Str().data(), text_.Str().capacity());
    }
    // The text, for the decoder that fills the taken buffer in place; it must not grow it.
    TWipedString& Text() { return text_; }
    std::string_view View() const { return text_.View(); }
    bool empty() const { return text_.empty(); }

    // The bytes before offset are not read again: they are wiped at once and their whole pages go back
    // to the system, so a text read once from front to back is never resident whole beside what is
    // built from it. They read as zeros afterwards.
    void Release(std::size_t offset) {
        std::string& text = text_.Str();
        if (offset > text.size()) offset = text.size();
        if (offset <= released_) return;
        SecureWipe(text.data() + released_, offset - released_);
        // From the page the last release ended in, which is whole only now.
        const std::size_t page = MemoryPageSize();
        const auto start = reinterpret_cast<std::uintptr_t>(text.data());
        const std::uintptr_t pageStart = (start + released_) / page * page;
        const std::size_t from = pageStart > start ? static_cast<std::size_t>(pageStart - start) : 0;
        ReleaseWipedPages(text.data() + from, offset - from);
        released_ = offset;
    }

private:
    // What is held wiped (released pages left untouched, so they stay given back), unlocked, then freed.
    void Drop() noexcept {
        std::string held = std::move(text_.Str());
        text_.Wipe();  // a short text leaves its bytes in the buffer it was moved from
        SecureWipe(held.data() + released_, held.capacity() - released_);
        released_ = 0;
        lock_.reset();
    }

    std::unique_ptr<TLockedMemory> lock_;
    TWipedString text_;
    std::size_t released_ = 0;  // the bytes from the start that are wiped and given back
};

}  // namespace tarnwick

#pragma once
// TLockedText: a decrypted text kept out of swap for as long as it is held. The buffer is locked when
// it is taken, before the plain text is written into it in place, and stays locked until it is wiped.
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

    // Takes buffer (what was held is wiped first) and locks it, so whatever is later written into it
    // without growing it never reaches swap.
    void Take(std::string buffer) {
        text_.Wipe();
        lock_.reset();
        text_ = TWipedString(std::move(buffer));
        lock_ = std::make_unique<TLockedMemory>(text_.Str().data(), text_.Str().capacity());
    }
    // The text, for the decoder that fills the taken buffer in place; it must not grow it.
    TWipedString& Text() { return text_; }
    std::string_view View() const { return text_.View(); }
    bool empty() const { return text_.empty(); }

private:
    std::unique_ptr<TLockedMemory> lock_;  // declared first: released only after the text is wiped
    TWipedString text_;
};

}  // namespace tarnwick

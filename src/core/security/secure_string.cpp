/*
 * Zeroes decrypted text in place before its memory is freed or reused. The list, record and tree
 * wipes all come down to WipeString and so to SecureWipe, while SameSecret compares without
 * stopping at the first difference.
 */
#include "core/security/secure_string.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {

void SecureWipe(void* data, std::size_t size) {
    if (data != nullptr && size > 0) ::explicit_bzero(data, size);
}

void WipeString(std::string& text) {
    text.resize(text.capacity());  // within the capacity: no reallocation
    SecureWipe(text.data(), text.size());
    text.clear();
}

// more must not point into text, whose old buffer is wiped before more is appended.
void AppendWiped(std::string& text, std::string_view more) {
    if (text.size() + more.size() > text.capacity()) {
        std::string grown;
        // Doubling keeps repeated appends cheap and leaves fewer old buffers to wipe.
        grown.reserve(std::max(2 * text.capacity(), text.size() + more.size()));
        grown = text;  // within the reserved capacity: one allocation
        WipeString(text);
        text.swap(grown);
    }
    text.append(more);
}

void WipeStrings(TStringList& lines) {
    for (std::string& line : lines) WipeString(line);
    // The swap frees the list's storage, which clear would keep.
    TStringList().swap(lines);
}

void WipeRecord(TPassNode& r) {
    WipeString(r.Name);
    WipeString(r.UserName);
    WipeString(r.Password);
    if (r.Description) WipeStrings(*r.Description);
    for (THistoryPass& h : r.History) {
        WipeString(h.UserName);
        WipeString(h.Password);
        WipeStrings(h.Reason);
    }
}

void WipeRecords(TNodeTree& tree) {
    for (TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) WipeRecord(node->Record);
}

bool SameSecret(std::string_view a, std::string_view b) {
    // Only a difference in length ends it early.
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

}  // namespace tarnwick

#include "core/search/tree_search.h"

#include <string>

#include "core/search/text_fold.h"
#include "core/security/secure_string.h"

namespace tarnwick {

namespace {

// One folding buffer for every field: a search of a large base allocates once, not per field. It holds
// descriptions, so it is wiped before it grows and when the search ends.
class TMatcher {
public:
    explicit TMatcher(std::string_view text) : needle_(FoldForSearch(text)) {}
    TMatcher(const TMatcher&) = delete;
    TMatcher& operator=(const TMatcher&) = delete;
    ~TMatcher() {
        WipeString(folded_);
        WipeString(needle_);
    }

    bool Matches(const TPassNode& record) {
        if (Contains(record.Name) || Contains(record.UserName)) return true;
        if (record.Description)
            for (const std::string& line : *record.Description)
                if (Contains(line)) return true;
        return false;
    }

private:
    bool Contains(const std::string& field) {
        // Folding makes at most 3 bytes of 2, so the buffer never grows while it folds.
        if (const std::size_t room = 2 * field.size() + 16; folded_.capacity() < room) {
            WipeString(folded_);
            folded_.reserve(room);
        }
        return ContainsFoldedText(field, needle_, folded_);
    }

    std::string needle_;
    std::string folded_;
};

}  // namespace

TSearchResult SearchTree(const TNodeTree& tree, std::string_view text) {
    TSearchResult result;
    result.Shown.Reserve(static_cast<std::size_t>(tree.TotalCount()));  // a broad search shows them all
    TMatcher matcher(text);
    const TNode* lastParent = nullptr;  // in the set with the nodes above it, once set
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        if (node->Record.Kind != nkPassword || !matcher.Matches(node->Record)) continue;
        ++result.Matches;
        if (!result.First) result.First = node;
        // Records follow each other in their folder, so its chain is mostly in the set already.
        for (const TNode* shown = node; shown && shown != lastParent && result.Shown.Insert(shown);)
            shown = shown->Parent();
        lastParent = node->Parent();
    }
    return result;
}

}  // namespace tarnwick

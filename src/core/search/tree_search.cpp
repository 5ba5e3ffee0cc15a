#include "core/search/tree_search.h"

#include <string>

#include "core/search/text_fold.h"

namespace tarnwick {

namespace {

// One folding buffer for every field: a search of a large base allocates once, not per field.
class TMatcher {
public:
    explicit TMatcher(std::string_view text) : needle_(FoldForSearch(text)) {}

    bool Matches(const TPassNode& record) {
        if (Contains(record.Name) || Contains(record.UserName)) return true;
        if (record.Description)
            for (const std::string& line : *record.Description)
                if (Contains(line)) return true;
        return false;
    }

private:
    bool Contains(const std::string& field) {
        FoldForSearch(field, folded_);
        return ContainsFolded(folded_, needle_);
    }

    std::string needle_;
    std::string folded_;
};

}  // namespace

TSearchResult SearchTree(const TNodeTree& tree, std::string_view text) {
    TSearchResult result;
    result.Shown.reserve(static_cast<std::size_t>(tree.TotalCount()));  // a broad search shows them all
    TMatcher matcher(text);
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        if (node->Record.Kind != nkPassword || !matcher.Matches(node->Record)) continue;
        ++result.Matches;
        if (!result.First) result.First = node;
        for (const TNode* shown = node; shown && result.Shown.insert(shown).second;) shown = shown->Parent();
    }
    return result;
}

}  // namespace tarnwick

#include "core/model/tree_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_map>
#include <vector>

#include "common/seeded_random.h"
#include "core/model/node_tree.h"

namespace tarnwick {
namespace {

// Shapes that wear out the gaps between numbers at one place, grown beside a real tree; the order
// must then name every node of the tree's walk before the next one.
TEST(TreeOrder, FollowsTheTreeOrderOfEveryShape) {
    testing::TSeededRandom random(7);
    const struct {
        const char* name;
        // Picks the parent of the next node among those made so far (index), or -1 for the top level.
        std::function<int(const std::vector<TNode*>& made)> parent;
    } shapes[] = {
        {"each node inside the last", [](const auto& made) { return static_cast<int>(made.size()) - 1; }},
        {"children of one deep node",
         [](const auto& made) { return std::min<int>(static_cast<int>(made.size()) - 1, 300); }},
        {"alternating top level and inside the last",
         [](const auto& made) { return made.size() % 2 ? -1 : static_cast<int>(made.size()) - 1; }},
        {"random among the last few",
         [&random](const auto& made) {
             const auto back = static_cast<int>(random.Next32() % 4);
             return std::max(-1, static_cast<int>(made.size()) - 1 - back);
         }},
        {"random anywhere",
         [&random](const auto& made) { return static_cast<int>(random.Next32() % (made.size() + 1)) - 1; }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        TNodeTree tree;
        TTreeOrder order;
        std::vector<TNode*> made;
        std::unordered_map<const TNode*, TTreeOrder::TPlace> places;
        for (int i = 0; i < 5000; ++i) {
            const int parent = made.empty() ? -1 : shape.parent(made);
            TNode* p = parent < 0 ? nullptr : made[static_cast<std::size_t>(parent)];
            made.push_back(tree.AddChild(p));
            places[made.back()] = p ? order.AddLastChild(places.at(p)) : order.AddTop();
        }
        int wrong = 0;
        for (const TNode *a = tree.GetFirst(), *b = tree.GetNext(a); b; a = b, b = tree.GetNext(b))
            wrong +=
                !order.IsBefore(places.at(a), places.at(b)) || order.IsBefore(places.at(b), places.at(a));
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace tarnwick

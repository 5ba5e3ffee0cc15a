#include "core/edit/node_path.h"

#include <gtest/gtest.h>

#include "common/tree_builder.h"

namespace tarnwick {
namespace {

using testing::AddNode;
using Captions = std::vector<std::string>;

TEST(NodePath, SplitsOnUnescapedSlashesOnly) {
    const struct {
        const char* path;
        Captions captions;
    } cases[] = {
        {"", {}},
        {"/", {}},
        {"Mail/Work/Webmail", {"Mail", "Work", "Webmail"}},
        {"/Mail/", {"Mail"}},
        {R"(a\/b/c)", {"a/b", "c"}},
        {R"(a\\/b)", {R"(a\)", "b"}},  // an escaped backslash, then a separator
        {R"(a\/)", {"a/"}},            // an escaped slash at the end is part of the caption
        {R"(a\b)", {R"(a\b)"}},        // a backslash before anything else stands for itself
        {"a//b", {"a", "", "b"}},      // an empty caption between two separators
    };
    for (const auto& c : cases) EXPECT_EQ(SplitNodePath(c.path), c.captions) << c.path;
}

TEST(NodePath, EscapedCaptionsSplitBackToThemselves) {
    for (const std::string caption : {"a/b", R"(x\)", R"(\/)", "plain", "/", R"(\\)"})
        EXPECT_EQ(SplitNodePath(EscapeCaption(caption) + "/z"), (Captions{caption, "z"})) << caption;
}

TEST(NodePath, FindsEveryNodeAPathNames) {
    TNodeTree tree;
    TNode* root = AddNode(tree, nullptr, nkBase, "\"Home\"");
    TNode* mail = AddNode(tree, root, nkFolder, "Mail");
    TNode* slash = AddNode(tree, mail, nkPassword, "a/b");
    TNode* mail2 = AddNode(tree, root, nkFolder, "Mail");
    TNode* twinA = AddNode(tree, mail2, nkPassword, "Twin");
    TNode* twinB = AddNode(tree, mail, nkPassword, "Twin");
    AddNode(tree, root, nkPassword, "mail");  // captions are matched exactly

    EXPECT_EQ(FindNodes(tree, ""), std::vector<TNode*>{root});
    EXPECT_EQ(FindNodes(tree, "Mail"), (std::vector<TNode*>{mail, mail2}));
    EXPECT_EQ(FindNodes(tree, R"(Mail/a\/b)"), std::vector<TNode*>{slash});
    EXPECT_TRUE(FindNodes(tree, "Mail/a/b").empty());
    // Tree order, although the second folder's record was added first.
    EXPECT_EQ(FindNodes(tree, "Mail/Twin"), (std::vector<TNode*>{twinB, twinA}));
    EXPECT_TRUE(FindNodes(tree, "Nothing/Twin").empty());
    EXPECT_TRUE(FindNodes(TNodeTree{}, "").empty());

    EXPECT_EQ(NodePath(*slash), R"(Mail/a\/b)");
    EXPECT_EQ(NodePath(*root), "");
    EXPECT_EQ(FindNodes(tree, NodePath(*slash)), std::vector<TNode*>{slash});
}

}  // namespace
}  // namespace tarnwick

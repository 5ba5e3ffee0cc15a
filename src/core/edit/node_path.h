#pragma once
// Nodes of an open base addressed by the captions from its root down, "Mail/Work/Webmail". A "/" inside
// a caption is written "\/" and a backslash "\\"; any other backslash stands for itself.
#include <string>
#include <string_view>
#include <vector>

#include "core/model/node_tree.h"

namespace tarnwick {

// The captions a path names, top down. One "/" at either end is no caption; "" is the root itself.
std::vector<std::string> SplitNodePath(std::string_view path);
// A caption as one step of a path.
std::string EscapeCaption(std::string_view caption);
// The path of node below the base's root; "" for the root and for nodes beside it.
std::string NodePath(const TNode& node);

// The base's root: the first top-level node; nullptr for an empty tree.
TNode* BaseRoot(const TNodeTree& tree);
// Every node whose captions from the root down are captions (exact bytes), in tree order. One pass
// over each level reached, so a path costs no more than the nodes below the root.
std::vector<TNode*> FindNodes(const TNodeTree& tree, const std::vector<std::string>& captions);
inline std::vector<TNode*> FindNodes(const TNodeTree& tree, std::string_view path) {
    return FindNodes(tree, SplitNodePath(path));
}

}  // namespace tarnwick

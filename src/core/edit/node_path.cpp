/*
 * Converts between nodes and caption paths. NodePath climbs from a node and joins the escaped
 * captions, and SplitNodePath undoes that, so a path splits back into the same captions as long as
 * none is empty. FindNodes walks the captions down from BaseRoot, one level per caption.
 */
#include "core/edit/node_path.h"

#include <algorithm>

namespace tarnwick {

std::vector<std::string> SplitNodePath(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::vector<std::string> captions;
    if (path.empty()) return captions;
    std::string caption;
    bool endsInSeparator = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        endsInSeparator = false;
        // The extra ++i takes the escaped character here, so it never acts as a separator: a\/b/c
        // gives a/b and c. A backslash at the very end has no partner and is kept.
        if (c == '\\' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
            caption += path[++i];
        } else if (c == '/') {
            captions.push_back(std::move(caption));
            caption.clear();
            endsInSeparator = true;
        } else {
            caption += c;
        }
    }
    // "Mail/" is the folder Mail: a last "/" ends the path, it opens no empty caption.
    if (!endsInSeparator) captions.push_back(std::move(caption));
    return captions;
}

std::string EscapeCaption(std::string_view caption) {
    std::string escaped;
    escaped.reserve(caption.size());
    for (const char c : caption) {
        if (c == '/' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string NodePath(const TNode& node) {
    std::vector<const TNode*> steps;
    // Stops at the node without a parent, so the root's caption is no step of the path.
    for (const TNode* n = &node; n->Parent(); n = n->Parent()) steps.push_back(n);
    std::string path;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (step != steps.rbegin()) path += '/';
        path += EscapeCaption((*step)->Record.Name);
    }
    return path;
}

TNode* BaseRoot(const TNodeTree& tree) {
    return tree.TopLevelCount() > 0 ? tree.TopLevel(0) : nullptr;
}

std::vector<TNode*> FindNodes(const TNodeTree& tree, const std::vector<std::string>& captions) {
    std::vector<TNode*> level;
    if (TNode* root = BaseRoot(tree)) level.push_back(root);
    // Siblings may share a caption, so every match is carried on. With no captions the root itself
    // is the result.
    for (const std::string& caption : captions) {
        std::vector<TNode*> next;
        for (TNode* parent : level)
            for (int row = 0; row < parent->ChildCount(); ++row)
                if (parent->Child(row)->Record.Name == caption) next.push_back(parent->Child(row));
        level = std::move(next);
        if (level.empty()) break;
    }
    return level;
}

}  // namespace tarnwick

#pragma once
// Building small trees for tests: a node of a kind with a name, appended under parent (nullptr: top level).
#include <string>

#include "core/model/node_tree.h"

namespace tarnwick::testing {

inline TNode* AddNode(TNodeTree& tree, TNode* parent, TNodeKind kind, const std::string& name) {
    TNode* node = tree.AddChild(parent);
    node->Record.Kind = kind;
    node->Record.Name = name;
    if (kind == nkPassword) node->Record.Description.emplace();  // as every password record has
    return node;
}

// A catalogue entry: a base of that name kept in file (a bare name in the program's directory).
inline TNode* AddCatalogueEntry(TNodeTree& tree, const std::string& name, const std::string& file) {
    TNode* entry = tree.AddChild(nullptr);
    entry->Record.Kind = nkBase;
    entry->Record.Name = name;
    entry->Record.Password = file;
    return entry;
}

}  // namespace tarnwick::testing

#pragma once
// Texts of the command line tool that hold passwords: wiped before their memory goes back to the heap,
// also when they grow.
#include <istream>
#include <string>
#include <string_view>

#include "core/model/node_tree.h"
#include "core/model/pass_node.h"
#include "core/security/secure_string.h"
#include "core/security/wiped_string.h"

namespace tarnwick::cli {

struct TWipedTree {
    TNodeTree Tree;
    TWipedTree() = default;
    TWipedTree(const TWipedTree&) = delete;
    TWipedTree& operator=(const TWipedTree&) = delete;
    ~TWipedTree() {
        WipeRecords(Tree);
        Tree.Clear();
    }
};

// Appends everything left in in to text, growing it as AppendWiped does.
void ReadAllWiped(std::istream& in, std::string& text);

}  // namespace tarnwick::cli

#pragma once
// Reading the interchange fixtures, and a record's fields as one comparable text.
#include <string>

#include "common/files.h"
#include "core/model/node_tree.h"

namespace tarnwick::testing {

inline std::string InterchangeFixture(const std::string& name) {
    return ReadBytes(std::string(TARNWICK_CORE_FIXTURES) + "/interchange/" + name);
}

// "path|name|user|password|line1;line2" of a record, its folders from below root.
inline std::string RecordLine(const TNode* node, const TNode* root) {
    std::string path;
    for (const TNode* p = node->Parent(); p && p != root; p = p->Parent()) path = p->Record.Name + "/" + path;
    std::string line =
        path + "|" + node->Record.Name + "|" + node->Record.UserName + "|" + node->Record.Password + "|";
    if (node->Record.Description)
        for (const std::string& d : *node->Record.Description) line += d + ";";
    return line;
}

}  // namespace tarnwick::testing

#pragma once
// KeePass 2 XML, the unencrypted export of KeePass and KeePassXC.
#include <string>
#include <string_view>

#include "core/interchange/imported_records.h"
#include "core/model/node_tree.h"

namespace tarnwick {

// Groups become folders (the top group is the base itself), entries records with Title, UserName,
// Password, URL and Notes, their History entries history entries with their times; the recycle bin
// and what is inside it is left out, other fields kept as description lines. Throws EImportError
// naming the line and element that failed; a document type declaration is refused, so no entity is
// ever expanded.
TImportBatch ReadKeePassXml(std::string_view text);

// The tree below root as a KeePass 2 XML file that KeePassXC imports: root as the top group named
// baseName, folders as groups, records as entries with their history. Text that is not UTF-8, or
// control characters XML cannot hold, become U+FFFD; the result says how many. out holds every
// password in the clear; the caller wipes it.
std::size_t WriteKeePassXml(const TNodeTree& tree, const TNode* root, std::string_view baseName,
                            std::string& out);

}  // namespace tarnwick

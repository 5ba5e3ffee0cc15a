#pragma once
// The classic base file's bytes straight from the tree, without a list of lines.
#include <string>
#include <string_view>

#include "core/format/classic/classic_file.h"
#include "core/model/node_tree.h"

namespace tarnwick {

// EncryptText(JoinLines(SavePasswords(tree, viewMode)), password, iv), byte for byte: the text is
// written into one buffer sized for it and kept out of swap, and a second thread encrypts each part in
// place as soon as it is written. Throws EKeyError for a password the cipher refuses.
std::string EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password,
                            std::string_view iv = CipherIV);

}  // namespace tarnwick

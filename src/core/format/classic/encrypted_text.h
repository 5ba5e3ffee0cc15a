#pragma once
// The classic base file's bytes straight from the tree, without a list of lines.
#include <string>
#include <string_view>

#include "core/crypto/cbc_pipe.h"
#include "core/format/classic/classic_file.h"
#include "core/model/node_tree.h"

namespace tarnwick {

// EncryptText(JoinLines(SavePasswords(tree, viewMode)), password, iv), byte for byte, handed to sink
// part by part as it is made: the text is written in one pass over the tree into a small locked ring,
// and a second thread encrypts each part in place once it is written. No copy of the whole text is
// ever made. Throws EKeyError for a password the cipher refuses, before sink hears of anything, and
// passes on what sink throws.
void EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password, const TCipherSink& sink,
                     std::string_view iv = CipherIV);
// The same bytes in one string.
std::string EncryptBaseText(const TNodeTree& tree, int viewMode, std::string_view password,
                            std::string_view iv = CipherIV);

}  // namespace tarnwick

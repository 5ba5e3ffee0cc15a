#pragma once
// Wiping decrypted text and passwords before their memory goes back to the heap. A std::string frees
// its bytes unwiped, so what held a secret is zeroed through these first.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/model/node_tree.h"
#include "core/model/pass_node.h"

namespace tarnwick {

// Zeroes memory in a way the optimiser may not drop.
void SecureWipe(void* data, std::size_t size);
// Whether a and b hold the same bytes, taking as long whatever byte differs, so the time taken says
// nothing about a secret.
bool SameSecret(std::string_view a, std::string_view b);
// Every byte the string holds (its whole capacity) zeroed; the string is left empty.
void WipeString(std::string& text);
// text += more; when text has to grow, its old buffer is wiped before it is freed.
void AppendWiped(std::string& text, std::string_view more);
// Each line wiped, then the list emptied and its storage released.
void WipeStrings(TStringList& lines);
// Every text of the record (name, user name, password, description, history with its reasons) wiped.
void WipeRecord(TPassNode& record);
// Every text of every record (names, user names, passwords, description, history with its reasons)
// wiped. The tree keeps its shape; clear it afterwards.
void WipeRecords(TNodeTree& tree);

}  // namespace tarnwick

#pragma once
// Creating, renaming and deleting folders and password records of the open base.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/clock.h"
#include "core/model/node_tree.h"

namespace tarnwick {

// Texts of the input boxes.
inline constexpr std::string_view kNewFolderTitle = "New Folder";
inline constexpr std::string_view kEditFolderTitle = "Edit Folder";
inline constexpr std::string_view kFolderNamePrompt = "Name of The Folder";

// Values of a new password record.
inline constexpr std::string_view kNewRecordName = "Caption";
inline constexpr std::string_view kNewRecordUserName = "UserName";

// Pieces of the delete confirmations.
inline constexpr std::string_view kDeleteQuestionStart = "Delete ";
inline constexpr std::string_view kFolderKindWord = "folder";
inline constexpr std::string_view kRecordKindWord = "password record";
inline constexpr std::string_view kNotEmptyQuestionStart = "Folder";
inline constexpr std::string_view kNotEmptyQuestionEnd =
    " is not empty! Delete folder with all subfolders and passwords ?";

// The node a create command works on: the focused one, or the first node of the tree (the root) when none
// has the focus. The caller focuses it before asking anything; nullptr when the tree is empty.
TNode* FocusForCreate(const TNodeTree& tree, TNode* focused);

// Parent of a node created while `focused` has the focus: a folder or the root takes it as its last child,
// a password record gives it to its own parent. The value nullptr means the top level (the parent of a
// record lying beside the root). No value: nothing is to be created, also when the new node would sit
// deeper than kMaxNodeLevel.
std::optional<TNode*> NewNodeParent(TNode* focused);

// Adds a folder named `typedName` as described above. Nothing happens (nullptr) when the name is empty or
// `focused` gives no parent. The numbering runs before the node exists; the new node then takes the total
// count, so with N nodes before it gets N+1. Returns the new node; the base is modified.
TNode* CreateNewFolder(TNodeTree& tree, TNode* focused, std::string_view typedName,
                       const TClock& clock = Now);

// Adds a password record with the default values, numbered like a folder. nullptr when nothing was added.
TNode* CreateNewPassword(TNodeTree& tree, TNode* focused, const TClock& clock = Now);

// Stores the text returned by the rename box (the current name when cancelled) if `focused` is a folder
// and the text differs exactly. True when the base is modified.
bool EditFolder(TNode* focused, std::string_view typedName);

// "Delete folder \"A\" ?" / "Delete password record \"A\" ?"
std::string DeleteQuestion(const TPassNode& record);
// "Folder \"A\" is not empty! Delete folder with all subfolders and passwords ?"
std::string DeleteNonEmptyFolderQuestion(const TPassNode& record);
// A folder with children needs the second question.
bool NeedsSecondDeleteQuestion(const TNode& node);

// Asks a question, true on Yes.
using TConfirm = std::function<bool(const std::string& question)>;

// Removes the focused folder (with everything below it) or password record after the confirmations, then
// renumbers the tree. The root and other kinds are left alone without a question. True when deleted.
bool DeleteFolderPassword(TNodeTree& tree, TNode* focused, const TConfirm& confirm);

}  // namespace tarnwick

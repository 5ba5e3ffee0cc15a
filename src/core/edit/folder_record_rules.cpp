/*
 * Creates, renames and deletes folders and password records in a node tree, with the questions and
 * the time supplied by the caller. Both create functions get their node from AddNumberedNode,
 * which asks NewNodeParent for the place, and then fill in the record. Refusals return nullptr or
 * false before anything in the tree is changed, so the result tells the caller whether the base
 * was modified.
 */
#include "core/edit/folder_record_rules.h"

#include "core/edit/entered_text.h"
#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

TNode* AddNumberedNode(TNodeTree& tree, TNode* focused) {
    const std::optional<TNode*> parent = NewNodeParent(focused);
    // Only the optional itself is tested: a held nullptr is a valid parent, the top level, and
    // must not count as a refusal.
    if (!parent) return nullptr;
    tree.OrderID();
    TNode* node = tree.AddChild(*parent);
    node->Record.ID = tree.TotalCount();
    node->Record.Changed = 1;
    return node;
}

// Both fields of the creation stamp hold the full current value, read twice.
void StampCreation(TPassNode& record, const TClock& clock) {
    record.ChangeDate = clock();
    record.ChangeTime = clock();
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

TNode* FocusForCreate(const TNodeTree& tree, TNode* focused) {
    return focused ? focused : tree.GetFirst();
}

std::optional<TNode*> NewNodeParent(TNode* focused) {
    if (!focused) return std::nullopt;
    TNode* parent = nullptr;
    switch (focused->Record.Kind) {
        case nkFolder:
        case nkBase:
            parent = focused;
            break;
        case nkPassword:
            parent = focused->Parent();
            break;
        default:
            return std::nullopt;
    }
    // A node no base could hold on reading is never made: the base would save but not open again.
    if (parent && parent->ChildTooDeep()) return std::nullopt;
    return parent;
}

TNode* CreateNewFolder(TNodeTree& tree, TNode* focused, std::string_view typedName, const TClock& clock) {
    if (typedName.empty()) return nullptr;
    TNode* node = AddNumberedNode(tree, focused);
    if (!node) return nullptr;
    TPassNode& record = node->Record;
    record.Kind = nkFolder;
    // The name is known not to be empty here, so it never equals the empty stored value and is
    // always converted.
    record.Name = EnteredValue(typedName, {});
    StampCreation(record, clock);
    return node;
}

TNode* CreateNewPassword(TNodeTree& tree, TNode* focused, const TClock& clock) {
    TNode* node = AddNumberedNode(tree, focused);
    if (!node) return nullptr;
    TPassNode& record = node->Record;
    record.Kind = nkPassword;
    record.Name = kNewRecordName;
    record.UserName = kNewRecordUserName;
    record.Description.emplace();
    StampCreation(record, clock);
    return node;
}

bool EditFolder(TNode* focused, std::string_view typedName) {
    if (!focused || focused->Record.Kind != nkFolder) return false;
    std::string name = EnteredValue(typedName, focused->Record.Name);
    // Compared after the conversion, so a typed name that only becomes the stored one once its
    // line breaks are replaced does not mark the record as changed.
    if (name == focused->Record.Name) return false;
    focused->Record.Name = std::move(name);
    focused->Record.Changed = 1;
    return true;
}

std::string DeleteQuestion(const TPassNode& record) {
    // Any kind but a folder is worded as a password record; DeleteFolderPassword lets only these
    // two kinds get this far.
    const std::string_view kindWord = record.Kind == nkFolder ? kFolderKindWord : kRecordKindWord;
    return std::string(kDeleteQuestionStart) + std::string(kindWord) + " " + Quoted(record.Name) + " ?";
}

std::string DeleteNonEmptyFolderQuestion(const TPassNode& record) {
    return std::string(kNotEmptyQuestionStart) + " " + Quoted(record.Name) +
           std::string(kNotEmptyQuestionEnd);
}

bool NeedsSecondDeleteQuestion(const TNode& node) {
    return node.Record.Kind == nkFolder && node.HasChildren();
}

// Both questions are settled before the first wipe, since a No after it would leave emptied
// records in the tree. The wipe loop relies on GetNext giving a node's descendants directly after
// it: for folder A holding B and C, with D following, it wipes A, B and C and ends at D.
bool DeleteFolderPassword(TNodeTree& tree, TNode* focused, const TConfirm& confirm) {
    if (!focused) return false;
    const std::int32_t kind = focused->Record.Kind;
    if (kind != nkFolder && kind != nkPassword) return false;
    if (!confirm(DeleteQuestion(focused->Record))) return false;
    if (NeedsSecondDeleteQuestion(*focused) && !confirm(DeleteNonEmptyFolderQuestion(focused->Record)))
        return false;
    // The deleted records' memory goes back to the heap: nothing of them may stay readable there.
    for (TNode* node = focused; node && (node == focused || tree.IsAncestor(focused, node));
         node = tree.GetNext(node))
        WipeRecord(node->Record);
    // Deleting has to wait for the loop, which still walks the tree through these nodes; the
    // renumbering then runs over what remains.
    tree.DeleteNode(focused);
    tree.OrderID();
    return true;
}

}  // namespace tarnwick

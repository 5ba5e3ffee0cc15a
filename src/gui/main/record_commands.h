#pragma once
// TRecordCommands: the window's commands on the records of the open base (new folder and record, rename,
// delete, the record and change dialogs, the in-place editor's clipboard, moving by drag and drop), over
// the tree and the prompts. The rules live in the core; these ask the user, call them and show the result.
#include <QtCore/qnamespace.h>

class QMimeData;
class QObject;
class TPrompts;

namespace tarnwick {

class TNode;
class TNodeTree;
class TRecordHost;

class TRecordCommands {
public:
    // tree is the window's tree; it must outlive the commands.
    TRecordCommands(TRecordHost& host, TPrompts& prompts, TNodeTree& tree);

    void CreateNewFolder();
    void CreateNewPassword();
    void EditFolder();
    void DeleteFolderPassword();
    // The focused cell's command: the record dialog on a record's page for the column, or a folder's rename.
    void DoEditPassword();
    void EditPassword(int StartPage);
    void ViewHistory();
    void ChangePasswords();
    // The open in-place edit's text and the clipboard.
    void Copy();
    void Cut();
    void Paste();

    bool DragAllowed(const TNode* node) const;
    bool DragOver(const TNode* target) const;
    // source: the object the drag came from. Returns the effect carried out: a move for a drop of the
    // tree's own node, whatever the proposed effect (a copy while Ctrl is held), or none.
    Qt::DropAction DragDrop(const QObject* source, const QMimeData* mime, TNode* target);

private:
    // A node's record changed: the base is modified and the node drawn anew.
    void RecordChanged(TNode& node);

    TRecordHost& host_;
    TPrompts& prompts_;
    TNodeTree& tree_;
};

}  // namespace tarnwick

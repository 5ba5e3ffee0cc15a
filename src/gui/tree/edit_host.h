#pragma once
// What an in-place edit needs from the window that hosts it, and nothing more: whether passwords are
// masked, where a change is reported, and the window's clipboard and double-click commands.
namespace tarnwick {

class TNode;

class TEditHost {
public:
    // View mode 1: the Password cell's editor shows asterisks.
    virtual bool PasswordsHidden() const = 0;
    // A record's field was changed by the edit: the base is modified and the node drawn anew.
    virtual void MarkModified() = 0;
    virtual void NodeChanged(const TNode* node) = 0;
    // The clipboard keys in the editor, as the window's Copy, Cut and Paste commands.
    virtual void CopyFromEdit() = 0;
    virtual void CutFromEdit() = 0;
    virtual void PasteIntoEdit() = 0;
    // A double click in the editor, as on the cell.
    virtual void EditDoubleClicked() = 0;

protected:
    ~TEditHost() = default;
};

}  // namespace tarnwick

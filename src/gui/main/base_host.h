#pragma once
// What the base and catalogue commands need from the window that shows them: its program mode, its
// tree's model and focus, the two dialogs that ask for a base's password and name, and the status bar.
class QString;
class QWidget;

namespace tarnwick {

class TForm4;
class TForm5;
class TNode;
class TTreeModel;

class TBaseHost {
public:
    // 0: the catalogue is shown; 1: a base is open.
    virtual int ProgramMode() const = 0;
    // Records the mode and lays the window out for it.
    virtual void SetProgMode(int mode) = 0;
    virtual TTreeModel& TreeModel() const = 0;
    virtual TNode* FocusedNode() const = 0;
    virtual void FocusNode(TNode* node, int column = 0) = 0;
    virtual void ExpandNode(TNode* node) = 0;
    virtual void RepaintTree() = 0;
    // An open in-place edit ends with its text stored, as before any command that saves.
    virtual void EndOpenEdit() = 0;
    virtual TForm4& PasswordPrompt() = 0;
    virtual TForm5& NewBaseDialog() = 0;
    // A note in the status bar that stays until another replaces it.
    virtual void ShowStatus(const QString& text) = 0;
    // The window the commands' messages and dialogs belong to.
    virtual QWidget* DialogParent() = 0;

protected:
    ~TBaseHost() = default;
};

}  // namespace tarnwick

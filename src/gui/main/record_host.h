#pragma once
// What the record commands need from the window that shows the open base: its program mode, its tree's
// model and focus, the open in-place edit, the record and change dialogs, and the view the drags start in.
class QLineEdit;
class QObject;
class QWidget;

namespace tarnwick {

class TForm1;
class TForm2;
class TNode;
class TTreeModel;

class TRecordHost {
public:
    // 0: the catalogue is shown; 1: a base is open.
    virtual int ProgramMode() const = 0;
    virtual TTreeModel& TreeModel() const = 0;
    virtual TNode* FocusedNode() const = 0;
    virtual int FocusedColumn() const = 0;
    virtual void FocusNode(TNode* node, int column = 0) = 0;
    virtual void RepaintTree() = 0;
    // An open in-place edit ended with its text stored (as when a dialog takes the focus), or dropped.
    virtual void EndOpenEdit() = 0;
    virtual void CancelOpenEdit() = 0;
    virtual void MarkModified() = 0;
    // View mode 1: passwords are masked, also in the editor.
    virtual bool PasswordsHidden() const = 0;
    // The line edit of the open in-place edit; nullptr while none is open.
    virtual QLineEdit* OpenEditBox() const = 0;
    // A hidden line edit a masked text is copied through: a masked line edit refuses to copy.
    virtual QLineEdit& CopyBox() = 0;
    virtual TForm1& RecordDialog() = 0;
    virtual TForm2& ChangeDialog() = 0;
    // The window the commands' questions belong to.
    virtual QWidget* DialogParent() = 0;
    // The view whose own nodes a drop may move, and whether it has a node selected to move.
    virtual const QObject* DragSource() const = 0;
    virtual bool HasDragSelection() const = 0;

protected:
    ~TRecordHost() = default;
};

}  // namespace tarnwick

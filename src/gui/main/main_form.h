#pragma once
// TMainForm, the main window: the catalogue (mode 0) or the open base (mode 1) in the tree VST3, with the
// toolbar Panel1, the side bar Panel2, the menus and the tree's context menu. It holds the controls, the
// program mode and the placement, and is the host the commands work through: the base and catalogue
// commands (TBaseCommands, which owns the open base and its view mode), the record commands
// (TRecordCommands), the lock (TLockGuard) and the menus built from the action table (TWindowActions).
// Its public commands, named as the menu items' handlers, only forward to those objects.
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <string>

#include "core/model/node_tree.h"
#include "core/model/pass_node.h"
#include "core/session/open_base.h"
#include "gui/main/base_host.h"
#include "gui/main/record_host.h"
#include "gui/tree/edit_host.h"

class QFrame;
class QLineEdit;
class QMimeData;
class QLabel;
class QStatusBar;
class QToolButton;
class TPrompts;

namespace tarnwick {

class TBaseCommands;
class TRecordCommands;
class TForm1;
class TForm2;
class TForm4;
class TForm5;
class TLockGuard;
class TPropertyEditLink;
class TTreeKeys;
class TTreeModel;
class TTreeSearch;
class TVirtualTree;
class TWindowActions;
struct TWindowState;

class TMainForm : public QMainWindow, private TEditHost, private TBaseHost, private TRecordHost {
    Q_OBJECT
public:
    // programDir: the folder of the data files (help.chm is looked for there first).
    TMainForm(const QString& programDir, TPrompts& prompts, QWidget* parent = nullptr);
    ~TMainForm() override;  // stores the placement and lets go of the open base

    // The open base (its file, name, master password, lock); not open in mode 0.
    TOpenBase& Session() const;
    // Whether the open base has changes to save, and marking that it has.
    bool IsModified() const;
    void MarkModified() override;

    // 0: the catalogue is shown; 1: a base is open.
    int ProgramMode() const override { return ProgMode; }
    const std::filesystem::path& ProgramDir() const { return programDir_; }
    TNodeTree& Tree() { return tree_; }
    TTreeModel* Model() const { return model_; }
    TPrompts& Prompts() const { return prompts_; }

    // The focused node and column of VST3, and focusing a cell (the node is also selected).
    TNode* FocusedNode() const override;
    int FocusedColumn() const override;
    void FocusNode(TNode* node, int column = 0) override;
    // The node focused and the keyboard focus on VST3, as when a dialog that chose the node closes.
    void FocusNodeInTree(TNode* node);
    // Whether an in-place edit is open, and its link while it is.
    bool IsEditing() const;
    TPropertyEditLink* EditLink() const;

    // Modes and window.
    // Records the program mode (0 or 1) and lays the window out for it.
    void SetProgMode(int mode) override;
    void HelpTopics1Click();
    void About1Click();
    void Open1Click();
    void Close1Click();
    void Edit1Click();
    void Exit1Click();
    // Locking the open base, and the settings of the lock and the clipboard.
    void Lock1Click();
    void Settings1Click();
    bool IsLocked() const;

    // Bases.
    void ShowBases();  // LoadBases with its failure shown
    void OpenBase();
    void SpeedButton11Click();  // Open, in mode 0
    void SpeedButton1Click();   // Save, in mode 1
    void SpeedButton2Click();   // Close, in mode 1
    void CloseBase();
    void CreateNewBase();
    void EditBase();
    void DeletePasswordBase();
    void ChangeSuperPassword();
    void MakeBackUp();
    void LoadBackUp();

    // Presentation.
    void SecretMode1Click();
    void Semisecretmode1Click();
    void NonsecretMode1Click();
    void RxPopupMenu3Popup();
    void VST3DblClick();
    void Find1Click();  // the focus into the search field

    // Editing an open base.
    void CreateNewFolder();
    void CreateNewPassword();
    void EditFolder();
    void DeleteFolderPassword();
    void DoEditPassword();
    void EditPassword(int StartPage);
    void ViewHistory();
    void ChangePasswords();
    void Copy1Click();
    void Cut1Click();
    void Paste1Click();

    // Moving records by drag and drop.
    bool VST3DragAllowed(const TNode* node) const;
    bool VST3DragOver(const TNode* target) const;
    // source: the object the drag came from; effect: the drop effect proposed. Returns the effect carried
    // out: a move for a drop of this tree's own node, whatever keys are held, or none.
    Qt::DropAction VST3DragDrop(QObject* source, const QMimeData* mime, TNode* target, Qt::DropAction effect);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Back in the window: a base file another program changed meanwhile is offered for reading again. A
    // new palette (the colours setting or the desktop's) shades the tree anew.
    void changeEvent(QEvent* event) override;

private:
    // Controls, named as their objectName; tests find them by that name.
    QWidget* Panel1;
    QWidget* Panel2;
    TVirtualTree* VST3;
    QStatusBar* StatusBar1;
    // The format of the open base, or of the focused entry's file.
    QLabel* FormatLabel = nullptr;
    QLineEdit* Edit2;             // never seen: the copy box of view mode 1
    QPointer<QLineEdit> EditBox;  // the edit control of the open in-place edit
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6,
        *SpeedButton7, *SpeedButton8, *SpeedButton9, *SpeedButton10, *SpeedButton11, *SpeedButton12,
        *SpeedButton13, *RxSpeedButton1;
    QFrame* Bevel1;
    QPixmap Image2, Image3, Image4;  // the view-mode glyphs

    TForm4* Form4;
    TForm5* Form5;
    TForm1* Form1;
    TForm2* Form2;

    // State of the window.
    int ProgMode = 0;
    int FolderColumnWidth = 0;

    void FormCreate();
    // Repaints every cell, so texts and colours follow the state.
    void RepaintTree() override;
    void LoadSettings();
    void SaveSettings();
    void ShowModeGlyph();
    // A new edit link for the cell, prepared and begun; its line edit goes over the cell. nullptr for a
    // cell the link refuses.
    QWidget* VST3CreateEditor(QWidget* parent, const QModelIndex& index);
    void MakeCommands();
    void FocusTreeAfterModeChange();
    void BuildPanels();
    void BuildLayout();
    void BuildStatusBar(const QString& programDir);
    void BuildToolbar();
    void BuildSideBar();
    void BuildTree();
    void ShadeTree();
    // What the offered commands depend on, now.
    TWindowState WindowState() const;
    // The open base's view mode shown: the model and, for modes 1 to 3, both menus and the glyph follow.
    // The command also marks the base modified.
    void ShowViewMode(int mode);
    void ViewModeCommand(int mode);
    // What the base commands use of the window.
    void ShowFormat();  // the format in the status bar
    TTreeModel& TreeModel() const override { return *model_; }
    void ExpandNode(TNode* node) override;
    TForm4& PasswordPrompt() override { return *Form4; }
    TForm5& NewBaseDialog() override { return *Form5; }
    QWidget* DialogParent() override { return this; }
    void ShowStatus(const QString& text) override;
    // An open in-place edit ended with its text stored, as when a dialog takes the focus, or cancelled.
    void EndOpenEdit() override;
    void CancelOpenEdit() override;
    // What the record commands use of the window besides.
    QLineEdit* OpenEditBox() const override;
    QLineEdit& CopyBox() override { return *Edit2; }
    TForm1& RecordDialog() override { return *Form1; }
    TForm2& ChangeDialog() override { return *Form2; }
    const QObject* DragSource() const override;
    bool HasDragSelection() const override;
    // The in-place edit's view of the window.
    bool PasswordsHidden() const override;
    void NodeChanged(const TNode* node) override;
    void CopyFromEdit() override { Copy1Click(); }
    void CutFromEdit() override { Cut1Click(); }
    void PasteIntoEdit() override { Paste1Click(); }
    void EditDoubleClicked() override { VST3DblClick(); }

    std::filesystem::path programDir_;
    QString helpFile_;  // help.chm where it was found
    TPrompts& prompts_;
    TNodeTree tree_;
    TTreeModel* model_ = nullptr;
    std::unique_ptr<TBaseCommands> commands_;  // after tree_: the open base wipes it when it goes
    std::unique_ptr<TRecordCommands> records_;
    QPointer<TPropertyEditLink> editLink_;
    std::unique_ptr<TWindowActions> actions_;
    std::unique_ptr<TLockGuard> lock_;  // after commands_: it may close the open base
    TTreeKeys* keys_ = nullptr;         // the tree's keys and the copy commands, a child of the window
    TTreeSearch* search_ = nullptr;     // owned by the client area, so it outlives VST3
};

}  // namespace tarnwick

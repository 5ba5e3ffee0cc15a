// The tree of the main window: focus, view modes, the context menu and the double click.
#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "gui/main/main_form.h"
#include "gui/main/window_actions.h"
#include "gui/platform/widget_text.h"
#include "gui/tree/edit_link.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_presentation.h"
#include "gui/tree/tree_search.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

TNode* TMainForm::FocusedNode() const {
    return VST3->NodeAt(VST3->currentIndex());
}

// An invalid index has column -1, so column 0 stands in when no cell is current.
int TMainForm::FocusedColumn() const {
    const QModelIndex current = VST3->currentIndex();
    return current.isValid() ? current.column() : 0;
}

// The selection is replaced along with the current cell, so the two stay on the same node.
// Scrolling needs a valid index, which a node not found in the view does not give.
void TMainForm::FocusNode(TNode* node, int column) {
    const QModelIndex index = VST3->IndexOfNode(node, column);
    VST3->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (index.isValid()) VST3->scrollTo(index);
}

// FocusNode moves only the current cell. The tree's key actions work only while the tree itself
// has the keyboard focus, hence the second step.
void TMainForm::FocusNodeInTree(TNode* node) {
    FocusNode(node);
    VST3->setFocus();
}

// Both halves are needed: there may be no link at all, or one whose edit is no longer open.
bool TMainForm::IsEditing() const {
    return editLink_ && editLink_->Open();
}

TPropertyEditLink* TMainForm::EditLink() const {
    return IsEditing() ? editLink_.data() : nullptr;
}

// The viewport update only schedules a paint, so calling this several times in a row costs little.
void TMainForm::RepaintTree() {
    VST3->viewport()->update();
    ShowFormat();  // a save or a new master password may have changed it
}

// The model gets the mode before the range check. Mode 5, for example, reaches the model but
// leaves the menu check, the glyph and the painting as they were.
void TMainForm::ShowViewMode(int mode) {
    model_->SetViewMode(mode);
    if (mode < 1 || mode > 3) return;  // a mode the menus do not offer is only kept
    actions_->CheckViewMode(mode);
    // The glyph is chosen from the session's view mode, not from the argument, so the session must
    // already hold the new mode here.
    ShowModeGlyph();
    RepaintTree();
}

void TMainForm::ViewModeCommand(int mode) {
    Session().SetViewMode(mode);
    MarkModified();  // the view mode is saved with the base
}

bool TMainForm::PasswordsHidden() const {
    return Session().ViewMode() == 1;
}

void TMainForm::ExpandNode(TNode* node) {
    VST3->setExpanded(VST3->IndexOfNode(node), true);
}

void TMainForm::SecretMode1Click() {
    ViewModeCommand(1);
}
void TMainForm::Semisecretmode1Click() {
    ViewModeCommand(2);
}
void TMainForm::NonsecretMode1Click() {
    ViewModeCommand(3);
}

// Modes outside 1 to 3 leave the button's icon as it is.
void TMainForm::ShowModeGlyph() {
    const int mode = Session().ViewMode();
    const QPixmap* glyph = mode == 1 ? &Image2 : mode == 2 ? &Image3 : mode == 3 ? &Image4 : nullptr;
    if (glyph) RxSpeedButton1->setIcon(QIcon(*glyph));
    // An editor already open in column 2 follows the mode at once: mode 1 masks its text, and any
    // other mode shows it.
    if (IsEditing() && FocusedColumn() == 2 && EditBox) MaskWithAsterisks(*EditBox, mode == 1);
}

// The state holds a pointer to the node's record, not a copy, so use it at once and do not keep it
// past a change to the tree. With no focused node the record is null and the expanded flag false.
TWindowState TMainForm::WindowState() const {
    const TNode* node = FocusedNode();
    return {ProgMode, node ? &node->Record : nullptr, node && VST3->isExpanded(VST3->IndexOfNode(node)),
            IsEditing()};
}

void TMainForm::RxPopupMenu3Popup() {
    TWindowActions::ApplyPopup(actions_->ContextMenu(), WindowState());
}

// In the catalogue a double click opens a base. In an open base it acts on password records only,
// so a folder gets no command from here.
void TMainForm::VST3DblClick() {
    if (ProgMode == 0) {
        OpenBase();
    } else if (ProgMode == 1) {
        const TNode* node = FocusedNode();
        if (node && node->Record.Kind == nkPassword) DoEditPassword();
    }
}

}  // namespace tarnwick

namespace tarnwick {

void TMainForm::Find1Click() {
    search_->Begin();
}

}  // namespace tarnwick

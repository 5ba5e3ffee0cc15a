#include "gui/tree/edit_link.h"

#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

#include "core/crypto/memory_stream.h"
#include "core/edit/entered_text.h"
#include "core/security/secure_string.h"
#include "gui/platform/accessible_role.h"
#include "gui/platform/accessible_secrets.h"
#include "gui/platform/secret_clipboard.h"
#include "gui/platform/text.h"
#include "gui/platform/widget_text.h"
#include "gui/tree/edit_host.h"
#include "gui/tree/tree_view.h"

namespace tarnwick {

TEditBox::TEditBox(TPropertyEditLink& link, QWidget* parent) : QLineEdit(parent), link_(&link) {}

void TEditBox::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    event->accept();
}

TPropertyEditLink::TPropertyEditLink(TEditHost& host, QObject* parent) : QObject(parent), host_(host) {}

TPropertyEditLink::~TPropertyEditLink() {
    WipeEditor();
    delete editor_.data();
}

void TPropertyEditLink::WipeEditor() {
    WipeText(shown_);
    if (!editor_) return;
    QString text = editor_->text();
    WipeText(text);  // the line edit's own characters, which the copy shares
    editor_->clear();
}

TPropertyEditLink* TPropertyEditLink::OfEditor(const QWidget* editor) {
    const auto* box = qobject_cast<const TEditBox*>(editor);
    return box ? box->Link() : nullptr;
}

bool TPropertyEditLink::PrepareEdit(TVirtualTree* tree, TNode* node, int column, QWidget* parent) {
    if (ended_) return false;
    tree_ = tree;
    node_ = node;
    column_ = column;
    delete editor_.data();
    if (!node || node->Record.Kind != nkPassword || (column != 1 && column != 2)) return false;

    auto* edit = new TEditBox(*this, parent);  // laid over the cell; freed with the link
    // A screen reader hears a password field, never its characters, whatever the view mode shows.
    if (column == 2) ExposeAsPasswordField(*edit);
    ShowAsLineField(*edit);
    // Named for what it edits, since the cell under it is not read while it has the focus.
    edit->setAccessibleName(
        QString("%1 of %2").arg(column == 1 ? "User Name" : "Password", ToQ(node->Record.Name)));
    if (tree) PreferEditorFocus(*tree, *edit);
    edit->setObjectName("EditBox");
    edit->hide();
    edit->setFrame(false);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));  // not the tree's shade
    edit->setPalette(palette);
    edit->setContextMenuPolicy(Qt::NoContextMenu);  // the tree's menu, with Cut, Copy and Paste
    MarkSecretEdit(*edit);  // what it selects reaches the primary selection only marked secret
    editor_ = edit;
    if (host_.PasswordsHidden() && column == 2) MaskWithAsterisks(*edit, true);
    const TPassNode& record = node->Record;
    // One buffer with room for the longest text an edit stores, so typing does not leave copies behind
    // in freed memory; the line edit keeps it to itself, and the link wipes it when the edit goes.
    QString text = ToQ(column == 1 ? record.UserName : record.Password);
    QString room;
    room.reserve(std::max<qsizetype>(text.size(), kMaxTextLength) + 1);
    room.append(text);
    shown_ = room;
    shown_.detach();  // its own copy, to tell an unchanged text
    WipeText(text);
    edit->setText(room);
    room = QString();
    return true;
}

QRect TPropertyEditLink::GetBounds() const {
    return editor_ ? editor_->geometry() : QRect();
}

void TPropertyEditLink::SetBounds(const QRect& cell) {
    if (editor_) editor_->setGeometry(cell.adjusted(1, 0, 0, 0));
}

bool TPropertyEditLink::BeginEdit() {
    if (ended_ || !editor_) return false;
    editor_->installEventFilter(this);
    begun_ = true;
    // The tree shows the line edit over its cell and gives it the focus.
    return true;
}

bool TPropertyEditLink::EndEdit() {
    if (ended_) return true;
    ended_ = true;
    Unhook();
    if (node_ && editor_) {
        TPassNode& record = node_->Record;
        std::string& field = column_ == 1 ? record.UserName : record.Password;
        std::string text = EndedText(field);
        if (text != field) {
            WipeString(field);  // the old value goes without leaving its bytes behind
            field = std::move(text);
            record.Changed = 1;
            host_.MarkModified();
            host_.NodeChanged(node_);
        }
        WipeString(text);
    }
    // The tree leaves its editing state and takes the focus back before the line edit is hidden, so the
    // focus does not wander to another control.
    if (tree_ && editor_) tree_->EndEditing(editor_);
    if (editor_) editor_->hide();
    return true;
}

bool TPropertyEditLink::CancelEdit() {
    if (!ended_) {
        ended_ = true;
        Unhook();
        if (tree_ && editor_) tree_->EndEditing(editor_);
        if (editor_) editor_->hide();
    }
    return true;
}

void TPropertyEditLink::Release() {
    if (!ended_) {
        ended_ = true;
        Unhook();
    }
    if (editor_) editor_->hide();
    WipeEditor();  // its text is stored or dropped by now; nothing reads it again
    deleteLater();
}

void TPropertyEditLink::Unhook() {
    if (editor_) editor_->removeEventFilter(this);
}

std::string TPropertyEditLink::EndedText(const std::string& stored) const {
    const QString text = editor_->text();
    // A value left as it was shown keeps its bytes, even a stored value longer than an edit may store.
    if (text == shown_) return stored;
    qsizetype keep = std::min<qsizetype>(text.size(), kMaxTextLength);
    if (keep < text.size() && text.at(keep - 1).isHighSurrogate()) --keep;  // never half a character
    QByteArray utf8 = QStringView(text).first(keep).toUtf8();
    std::string typed(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    std::string value = EnteredValue(typed, stored);
    WipeString(typed);
    return value;
}

bool TPropertyEditLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_ || ended_) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            // The tree selects the whole text when it opens an editor; the edit starts unselected.
            if (!focused_) {
                focused_ = true;
                editor_->deselect();
            }
            return false;
        case QEvent::FocusOut: {
            // A menu opening keeps the edit, so its Cut, Copy and Paste act on it.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason) EndEdit();
            return false;
        }
        case QEvent::KeyPress:
            return EditKeyDown(*static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonDblClick: {
            // As a double click on the cell: the record dialog. The link stays alive until the event loop
            // is reached again, but nothing here touches it after the dialog.
            TEditHost& host = host_;
            EndEdit();
            host.EditDoubleClicked();
            return true;
        }
        default:
            return false;
    }
}

bool TPropertyEditLink::EditKeyDown(QKeyEvent& event) {
    // The clipboard keys run the window's commands, so a copied secret is marked and a paste is one line.
    if (event.matches(QKeySequence::Copy)) {
        host_.CopyFromEdit();
        return true;
    }
    if (event.matches(QKeySequence::Cut)) {
        host_.CutFromEdit();
        return true;
    }
    if (event.matches(QKeySequence::Paste)) {
        host_.PasteIntoEdit();
        return true;
    }
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event.key();
    QPointer<TVirtualTree> tree = tree_;
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !(held & (Qt::ControlModifier | Qt::AltModifier))) {
        // Leaving the edit with Tab keeps its text and goes on to the next or previous cell.
        const bool back = key == Qt::Key_Backtab || (held & Qt::ShiftModifier);
        EndEdit();
        if (tree) {
            const QModelIndex current = tree->currentIndex();
            const QModelIndex next = back ? tree->PreviousCell(current) : tree->NextCell(current);
            tree->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
        }
        return true;
    }
    if (held) return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Up && key != Qt::Key_Down) return false;  // Escape too: it changes nothing
    EndEdit();
    if (tree) {
        const QModelIndex current = tree->currentIndex();
        QModelIndex focused = current;
        if (key == Qt::Key_Up) focused = tree->indexAbove(current);
        if (key == Qt::Key_Down) focused = tree->indexBelow(current);  // none below the last row
        tree->selectionModel()->setCurrentIndex(focused, QItemSelectionModel::ClearAndSelect);
    }
    return true;
}

}  // namespace tarnwick

#pragma once
// TPropertyEditLink: one in-place edit of a record's User Name or Password cell. The link lays a line edit
// over the cell, ends on Enter, Up or Down or when the line edit loses the keyboard focus, and writes the
// text back when it differs from the stored value. Every edit gets a new link; the tree lets go of it when
// the edit has ended and it is destroyed from the event loop, never inside the key handler that ended it.
//
// Life of an edit: new -> prepared (PrepareEdit) -> open (BeginEdit) -> ended (EndEdit, CancelEdit or
// Release) -> destroyed. Once ended, every operation returns at once.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <string>

class QKeyEvent;

namespace tarnwick {

class TEditHost;
class TNode;
class TPropertyEditLink;
class TVirtualTree;

// The line edit of an in-place edit. Keys it does not use stay with it, as in a native edit control,
// so none of them reaches the tree behind it.
class TEditBox : public QLineEdit {
    Q_OBJECT
public:
    TEditBox(TPropertyEditLink& link, QWidget* parent);
    TPropertyEditLink* Link() const { return link_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<TPropertyEditLink> link_;
};

class TPropertyEditLink : public QObject {
    Q_OBJECT
public:
    // The longest text an edit stores; a longer typed text is cut when the edit ends.
    static constexpr int kMaxTextLength = 1023;

    // The link is a child of parent and reports to host, which outlives it.
    TPropertyEditLink(TEditHost& host, QObject* parent);
    ~TPropertyEditLink() override;  // frees the edit control

    // Makes the hidden, filled line edit on `parent` (the tree's viewport). False once ended or for a node
    // that is not a password record.
    bool PrepareEdit(TVirtualTree* tree, TNode* node, int column, QWidget* parent);
    // Shows the line edit, gives it the focus and starts watching its messages.
    bool BeginEdit();
    // Stores a changed text and hands the focus back to the tree.
    bool EndEdit();
    // Drops the typed text and hands the focus back to the tree.
    bool CancelEdit();
    QRect GetBounds() const;
    // The rectangle of the whole cell; the line edit starts one pixel to the right of its left edge.
    void SetBounds(const QRect& cell);
    // The tree has closed the edit control (the edit ended, its row went away or the tree was reset):
    // nothing more is stored, and the link goes once the event loop is reached again.
    void Release();

    QLineEdit* Editor() const { return editor_; }
    TNode* Node() const { return node_; }
    int Column() const { return column_; }
    bool Ended() const { return ended_; }
    bool Open() const { return begun_ && !ended_; }

    static TPropertyEditLink* OfEditor(const QWidget* editor);

protected:
    // EditWindowProc: the line edit's messages while the edit is open.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EditKeyDown(QKeyEvent& event);
    // The line edit's text and the shown value zeroed, so no copy of a credential outlives the edit.
    void WipeEditor();
    void Unhook();
    // The text the edit ended with, as bytes for the record.
    std::string EndedText(const std::string& stored) const;

    TEditHost& host_;
    QPointer<TEditBox> editor_;
    QPointer<TVirtualTree> tree_;
    TNode* node_ = nullptr;
    int column_ = 0;
    bool begun_ = false;
    bool ended_ = false;
    bool focused_ = false;  // the line edit has had the focus once
    QString shown_;         // the text as the line edit showed the stored value
};

}  // namespace tarnwick

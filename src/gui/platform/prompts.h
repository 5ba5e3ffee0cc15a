#pragma once
// Every modal question of the program goes through TPrompts, so tests can script the answers.
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

enum class TMessageKind { Error, Warning, Information, Confirmation };

// Button values a message box offers and returns; combine with |.
enum TMessageButton : int {
    mbNone = 0,
    mbOK = 1 << 0,
    mbCancel = 1 << 1,
    mbYes = 1 << 2,
    mbNo = 1 << 3,
};

struct TFileDialogRequest {
    QString Title;
    QString Filter;            // "Name (*.ext)|*.ext|All files (*.*)|*.*"
    QString DefaultExtension;  // without the dot, added when the chosen name has none
    QString ProposedPath;      // proposed file name, with or without a folder
};

class TPrompts {
public:
    virtual ~TPrompts() = default;

    // Shows a message box; returns the button chosen (mbCancel, or mbNo when there is no Cancel, on close).
    virtual int MessageBox(QWidget* parent, TMessageKind kind, const QString& text, int buttons) = 0;
    // A question with buttons of its own (their texts, with & before the access letter); returns the
    // index of the one chosen. The last button is the one taken when the box is closed.
    virtual int Choose(QWidget* parent, TMessageKind kind, const QString& text,
                       const QStringList& buttons) = 0;
    // Text input box; false when cancelled.
    virtual bool InputBox(QWidget* parent, const QString& title, const QString& prompt, QString& value) = 0;
    // File dialogs; empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
    virtual QString OpenFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
    // Runs a modal dialog; returns its result (1 OK, 2 Cancel or closed).
    virtual int ExecDialog(QDialog& dialog) = 0;

    // Shorthands.
    void ShowError(QWidget* parent, const QString& text) {
        MessageBox(parent, TMessageKind::Error, text, mbOK);
    }
};

// Modal results of the dialogs.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

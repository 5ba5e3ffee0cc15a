#pragma once
// Prompts answered from a script, for tests: every question the program asks takes the next queued answer
// of its kind and is recorded, so a test can check what was asked and in which order.
#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "gui/platform/prompts.h"

// Runs in place of a modal dialog's event loop: fills the dialog, presses its buttons and returns the
// modal result the dialog ended with (see ClickButton), or any result it wants to simulate.
using TDialogScript = std::function<int(QDialog& dialog)>;

class TScriptedPrompts : public TPrompts {
public:
    struct TMessage {
        TMessageKind Kind;
        QString Text;
        int Buttons;
        int Answer;
    };
    struct TInput {
        QString Title;
        QString Prompt;
        QString Default;
    };
    struct TFileRequest {
        bool Save;
        TFileDialogRequest Request;
    };
    struct TDialogShown {
        QString ObjectName;
        QString Title;  // the window title when the dialog was shown
    };

    // Queue answers. A message box that offers only OK answers OK by itself; every other question
    // without a queued answer is counted in Unanswered and answered as if cancelled.
    void AnswerMessage(int button) { messageAnswers_.push_back(button); }
    void AnswerInput(std::optional<QString> text) { inputAnswers_.push_back(std::move(text)); }
    void AnswerSaveFile(const QString& path) { saveAnswers_.push_back(path); }
    void AnswerOpenFile(const QString& path) { openAnswers_.push_back(path); }
    void AnswerDialog(TDialogScript script) { dialogAnswers_.push_back(std::move(script)); }

    // What was asked, in order.
    std::vector<TMessage> Messages;
    std::vector<TInput> Inputs;
    std::vector<TFileRequest> FileRequests;
    std::vector<TDialogShown> Dialogs;
    int Unanswered = 0;

    // Texts of the messages shown so far.
    QStringList MessageTexts() const;
    // No queued answer left over and none missing.
    bool AllAnswered() const;
    // Forgets what was asked (queued answers stay).
    void ClearLog();

    int MessageBox(QWidget* parent, TMessageKind kind, const QString& text, int buttons) override;
    // Takes the next queued message answer as the index of the button; unanswered, the last button.
    // Recorded in Messages with Buttons the number of buttons.
    int Choose(QWidget* parent, TMessageKind kind, const QString& text, const QStringList& buttons) override;
    bool InputBox(QWidget* parent, const QString& title, const QString& prompt, QString& value) override;
    QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) override;
    QString OpenFileName(QWidget* parent, const TFileDialogRequest& request) override;
    int ExecDialog(QDialog& dialog) override;

    // Helpers for dialog scripts. SetText finds a QLineEdit (or QPlainTextEdit) by object name.
    static void SetText(QDialog& dialog, const char* editName, const QString& text);
    static QString Text(QDialog& dialog, const char* editName);
    // Clicks the named button and returns the dialog's result: 0 while it is still open.
    static int ClickButton(QDialog& dialog, const char* buttonName);

private:
    std::deque<int> messageAnswers_;
    std::deque<std::optional<QString>> inputAnswers_;
    std::deque<QString> saveAnswers_;
    std::deque<QString> openAnswers_;
    std::deque<TDialogScript> dialogAnswers_;
};

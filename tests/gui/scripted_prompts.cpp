/*
 * Stands in for the user: each question is logged and, unless it offers only OK, takes the front
 * answer of its queue, so no dialog waits for input. MessageBox and Choose share one queue, so a
 * test must queue their answers in the order the two are called. A question that finds its queue
 * empty adds to Unanswered and gets a refusal, which AllAnswered reports later.
 */
#include "scripted_prompts.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

QStringList TScriptedPrompts::MessageTexts() const {
    QStringList texts;
    for (const auto& m : Messages) texts << m.Text;
    return texts;
}

bool TScriptedPrompts::AllAnswered() const {
    return Unanswered == 0 && messageAnswers_.empty() && inputAnswers_.empty() && saveAnswers_.empty() &&
           openAnswers_.empty() && dialogAnswers_.empty();
}

// Unanswered is reset too, so a later AllAnswered no longer sees questions missed before this
// call.
void TScriptedPrompts::ClearLog() {
    Messages.clear();
    Inputs.clear();
    FileRequests.clear();
    Dialogs.clear();
    Unanswered = 0;
}

int TScriptedPrompts::MessageBox(QWidget*, TMessageKind kind, const QString& text, int buttons) {
    int answer;
    // An OK-only box leaves the queue alone; an answer queued for it would go to the next real
    // question.
    if (buttons == mbOK) {
        answer = mbOK;
    } else if (!messageAnswers_.empty()) {
        answer = messageAnswers_.front();
        messageAnswers_.pop_front();
    } else {
        ++Unanswered;
        // Yes and No without Cancel gives mbNo; with Cancel among them, mbCancel.
        answer = (buttons & mbCancel) ? mbCancel : mbNo;
    }
    Messages.push_back({kind, text, buttons, answer});
    return answer;
}

int TScriptedPrompts::Choose(QWidget*, TMessageKind kind, const QString& text, const QStringList& buttons) {
    // The last index: three buttons give 2, an empty list -1.
    int answer = static_cast<int>(buttons.size()) - 1;
    if (!messageAnswers_.empty()) {
        answer = messageAnswers_.front();
        messageAnswers_.pop_front();
    } else {
        ++Unanswered;
    }
    Messages.push_back({kind, text, static_cast<int>(buttons.size()), answer});
    return answer;
}

bool TScriptedPrompts::InputBox(QWidget*, const QString& title, const QString& prompt, QString& value) {
    // Logged before value is overwritten, so the entry keeps the default offered.
    Inputs.push_back({title, prompt, value});
    if (inputAnswers_.empty()) {
        ++Unanswered;
        return false;
    }
    std::optional<QString> answer = inputAnswers_.front();
    inputAnswers_.pop_front();
    // A queued nullopt is a scripted cancel: value stays as it was and Unanswered does not grow.
    if (!answer) return false;
    value = *answer;
    return true;
}

QString TScriptedPrompts::SaveFileName(QWidget*, const TFileDialogRequest& request) {
    FileRequests.push_back({true, request});
    if (saveAnswers_.empty()) {
        ++Unanswered;
        return {};
    }
    QString path = saveAnswers_.front();
    saveAnswers_.pop_front();
    return path;
}

QString TScriptedPrompts::OpenFileName(QWidget*, const TFileDialogRequest& request) {
    FileRequests.push_back({false, request});
    if (openAnswers_.empty()) {
        ++Unanswered;
        return {};
    }
    QString path = openAnswers_.front();
    openAnswers_.pop_front();
    return path;
}

int TScriptedPrompts::ExecDialog(QDialog& dialog) {
    Dialogs.push_back({dialog.objectName(), dialog.windowTitle()});
    if (dialogAnswers_.empty()) {
        ++Unanswered;
        return mrCancel;
    }
    // Taken off the queue before it runs, so a dialog opened from within the script gets the next
    // one.
    TDialogScript script = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    // Clears a result left by an earlier run of the same dialog object.
    dialog.setResult(0);
    return script(dialog);
}

void TScriptedPrompts::SetText(QDialog& dialog, const char* editName, const QString& text) {
    if (auto* line = dialog.findChild<QLineEdit*>(editName)) {
        line->setText(text);
    } else if (auto* plain = dialog.findChild<QPlainTextEdit*>(editName)) {
        plain->setPlainText(text);
    } else if (auto* rich = dialog.findChild<QTextEdit*>(editName)) {
        rich->setPlainText(text);
    } else {
        // Ends the test program, so a misspelt name cannot pass unnoticed.
        qFatal("dialog %s has no edit %s", qPrintable(dialog.objectName()), editName);
    }
}

QString TScriptedPrompts::Text(QDialog& dialog, const char* editName) {
    if (auto* line = dialog.findChild<QLineEdit*>(editName)) return line->text();
    if (auto* plain = dialog.findChild<QPlainTextEdit*>(editName)) return plain->toPlainText();
    if (auto* rich = dialog.findChild<QTextEdit*>(editName)) return rich->toPlainText();
    qFatal("dialog %s has no edit %s", qPrintable(dialog.objectName()), editName);
}

int TScriptedPrompts::ClickButton(QDialog& dialog, const char* buttonName) {
    auto* button = dialog.findChild<QAbstractButton*>(buttonName);
    if (!button) qFatal("dialog %s has no button %s", qPrintable(dialog.objectName()), buttonName);
    // Reset so that the value returned comes from this click; a disabled button ignores it and
    // gives 0.
    dialog.setResult(0);
    button->click();
    return dialog.result();
}

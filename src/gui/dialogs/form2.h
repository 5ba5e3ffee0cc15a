#pragma once
// TForm2, the change dialog "Changing the password": new credentials and the reason for the change.
#include <QDialog>

#include "core/model/clock.h"
#include "core/model/pass_node.h"
#include "gui/dialogs/password_warning.h"
#include "gui/dialogs/shown_text.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPrompts;

namespace tarnwick {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    // Asks for the new user name and password of a password record; on OK keeps the old pair with the
    // moment and the reason in the record's history, or shows "No changes !" when both are as they were.
    // True when the base is to be marked modified.
    bool ChangePasswords(TPassNode& record, TPrompts& prompts, const TClock& clock = Now);

    // Asked before OK takes a changed password.
    void SetPasswordWarning(TPasswordWarning warning) { passwordWarning_ = std::move(warning); }

    void Button1Click();  // OK: refuses a reason line the base text would misread
    void Button2Click();  // Cancel

    QLabel* Label2;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QPushButton* GenerateButton;  // opens the password generator for Edit5
    QPlainTextEdit* Memo1;
    QPushButton* Button1;  // OK
    QPushButton* Button2;  // Cancel

protected:
    void reject() override;  // the close box gives Cancel
    void keyPressEvent(QKeyEvent* event) override;

private:
    TPrompts* prompts_ = nullptr;
    const TPassNode* changedRecord_ = nullptr;  // while the dialog is shown
    TPasswordWarning passwordWarning_;
    TShownLine userName_, password_;
};

}  // namespace tarnwick

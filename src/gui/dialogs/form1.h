#pragma once
// TForm1, the record dialog "Password Record Options": caption, credentials, description, creation stamp
// and the history of earlier credentials, one page each. The history view is this dialog on its History
// page.
#include <QDialog>

#include "core/model/clock.h"
#include "core/model/pass_node.h"
#include "gui/dialogs/password_warning.h"
#include "gui/dialogs/shown_text.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class TPrompts;

namespace tarnwick {

class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    // Fills the dialog from the record, shows it on the page StartPage chooses (1 caption, 2 credentials,
    // 3 history) and on OK writes back the fields that differ. True when the base is to be marked
    // modified. The record must be a password record.
    bool EditPassword(TPassNode& record, int StartPage, TPrompts& prompts);

    // Shows the selected history entry in the detail fields, or empties them.
    void ListBox1Click();
    void Button2Click();  // OK: refuses a description line the base text would misread
    void Button1Click();  // Cancel

    // The record shown, while the dialog is filled or shown.
    TPassNode* EditedRecord() const { return editedRecord_; }
    // Where "today" comes from for a record without a creation date.
    void SetClock(TClock clock) { clock_ = std::move(clock); }
    // Asked before OK takes a changed password.
    void SetPasswordWarning(TPasswordWarning warning) { passwordWarning_ = std::move(warning); }

    QLabel* Image1;
    QPushButton* Button2;  // OK
    QPushButton* Button1;  // Cancel
    QTabWidget* PageControl1;
    QLineEdit* Edit1;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QPushButton* GenerateButton;  // opens the password generator for Edit5
    QPlainTextEdit* Memo2;
    QDateEdit* DateEdit1;
    QTimeEdit* AdvSpinEdit1;
    QListWidget* ListBox1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QPlainTextEdit* Memo1;

protected:
    void reject() override;  // the close box gives Cancel
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildCaptionPage();
    QWidget* BuildPasswordPage();
    QWidget* BuildDescriptionPage();
    QWidget* BuildDateTimePage();
    QWidget* BuildHistoryPage();
    void Fill(const TPassNode& record);
    void ShowStartPage(int StartPage);

    TPassNode* editedRecord_ = nullptr;
    TPrompts* prompts_ = nullptr;
    TClock clock_ = Now;
    TPasswordWarning passwordWarning_;
    TShownLine name_, userName_, password_;
    TShownMemo description_;
};

}  // namespace tarnwick

/*
 * Asks for new credentials and a reason, then hands them to the core function that updates the
 * record. ChangePasswords runs the whole exchange: it fills the fields, lets TPrompts execute the
 * dialog, collects the typed values and clears the password field. While the dialog is up,
 * prompts_ and changedRecord_ give the button handlers access to the caller's objects; outside
 * that time they are null. The OK handler only checks the input and closes the dialog, so the
 * record itself is changed after the dialog has finished.
 */
#include "gui/dialogs/form2.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/edit/entered_text.h"
#include "core/edit/password_change.h"
#include "core/security/secure_string.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/generator_dialog.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"

namespace tarnwick {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setObjectName("TForm2");
    setWindowTitle("Changing the password");

    Label2 = new QLabel("While changing the password you can store its \nprevious value in changes history.",
                        this);
    Label2->setObjectName("Label2");
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName("Edit4");
    Edit5 = new QLineEdit(this);  // the new password is typed in plain text
    MakeSecretField(*Edit5);
    Edit5->setObjectName("Edit5");
    GenerateButton = MakeDialogButton("Generate...", "GenerateButton", this);
    Memo1 = MakeMemo("Memo1", this);
    Button1 = MakeDialogButton("OK", "Button1", this);
    Button2 = MakeDialogButton("Cancel", "Button2", this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(MakeBoldLabel("New User Name", Edit4, this));
    layout->addWidget(Edit4);
    layout->addWidget(MakeBoldLabel("New Password", Edit5, this));
    auto* passwordRow = new QHBoxLayout;
    passwordRow->addWidget(Edit5, 1);
    passwordRow->addWidget(GenerateButton);
    layout->addLayout(passwordRow);
    layout->addWidget(MakeBoldLabel("Reason for change", Memo1, this));
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);

    // The order is set explicitly because Label2, the bold labels and the button row are laid out
    // separately from the order in which the controls are created.
    setTabOrder(Edit4, Edit5);
    setTabOrder(Edit5, GenerateButton);
    setTabOrder(GenerateButton, Memo1);
    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(GenerateButton, &QPushButton::clicked, this, [this] {
        // prompts_ is set only while ChangePasswords is executing the dialog, so a click at
        // another time does nothing.
        if (prompts_) TGeneratorDialog::GenerateInto(*Edit5, *prompts_, this);
    });

    FixDialogSize(*this, QSize(306, 271));
}

bool TForm2::ChangePasswords(TPassNode& record, TPrompts& prompts, const TClock& clock) {
    if (record.Kind != nkPassword) return false;
    // Show and Typed are used as a pair on the same TShownLine: what is put into the field here is
    // read back through the same object after OK.
    userName_.Show(*Edit4, record.UserName);
    password_.Show(*Edit5, record.Password);
    Memo1->clear();
    Edit4->setFocus();
    // Both pointers must be set before ExecDialog, since the button handlers use them while it
    // runs, and they are cleared straight after because the caller owns the objects.
    prompts_ = &prompts;
    changedRecord_ = &record;
    const int result = prompts.ExecDialog(*this);
    prompts_ = nullptr;
    changedRecord_ = nullptr;
    TPasswordChange change;
    // The values have to be collected before the wipe below empties the password field. On Cancel
    // the change stays empty, and the wipe still takes place before the early return.
    if (result == mrOk) change = {userName_.Typed(*Edit4), password_.Typed(*Edit5), MemoLineBytes(*Memo1)};
    // Neither the old nor the new password stays in the dialog once it is done.
    password_.Wipe(*Edit5);
    if (result != mrOk) return false;

    // The qualification is needed because the member function of the same name hides the free one.
    const TChangeResult changed = tarnwick::ChangePasswords(record, change, clock);
    WipeString(change.Password);
    switch (changed) {
        case TChangeResult::NoChanges:
            // The dialog has finished by now, so the message belongs to its parent window.
            prompts.MessageBox(parentWidget(), TMessageKind::Information, ToQ(kNoChangesText), mbOK);
            return false;
        case TChangeResult::Changed:
            return true;
        case TChangeResult::NoRecord:
            break;
    }
    return false;
}

void TForm2::Button1Click() {
    const TStringList reason = MemoLineBytes(*Memo1);
    // The reason is checked before the password question, so the user is not asked to confirm a
    // password while the text still has to be corrected. The index found both selects the line and
    // goes into the message.
    if (const auto reserved = FindReservedBlockLine(reason)) {
        SelectMemoLine(*Memo1, static_cast<int>(*reserved));
        if (prompts_)
            prompts_->MessageBox(this, TMessageKind::Error,
                                 ToQ(ReservedLineMessage("reason", reason, *reserved)), mbOK);
        return;  // the dialog stays open
    }
    if (prompts_ && changedRecord_) {
        // A refusal returns without calling done, which keeps the dialog open with the typed
        // values and the focus on the new password.
        if (!ConfirmNewPassword(*this, *prompts_, passwordWarning_, password_, *Edit5, *changedRecord_)) {
            Edit5->setFocus();
            return;
        }
    }
    done(mrOk);
}

void TForm2::Button2Click() {
    done(mrCancel);
}

void TForm2::reject() {
    // QDialog's own version would end with QDialog::Rejected; ending with mrCancel gives the same
    // result as the Cancel button.
    done(mrCancel);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed here before QDialog can turn it into a reject. Enter in Edit4 or Edit5
    // does go on to QDialog, but finds no default button to press.
    if (HandleDialogKey(*this, *event)) return;
    QDialog::keyPressEvent(event);
}

}  // namespace tarnwick

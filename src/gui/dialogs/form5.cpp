/*
 * Collects a name, a password typed twice and a choice of file format, and closes with mrOk only
 * when the input passes. The same dialog serves for a password alone: the name row is then hidden
 * and the password rows move up, which also switches off the check of the name. The check box is
 * the only record of the chosen format, so ChosenFormat() and ChooseFormat() read and set it
 * directly. Widgets must be built before the tab order and the connections use them.
 */
#include "gui/dialogs/form5.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/security/wiped_string.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/shown_text.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"
#include "gui/platform/widget_text.h"

namespace tarnwick {

namespace {

QLabel* MakeLabel(const char* name, const QString& text, int x, int y, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLineEdit* MakeEdit(const char* name, int x, int y, bool masked, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, 177, 24);
    if (masked) {
        MaskWithAsterisks(*edit, true);
        MakeSecretField(*edit);
    }
    return edit;
}

}  // namespace

TForm5::TForm5(TPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName("TForm5");
    setWindowTitle("New Password Base");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Room below the buttons for the format's check box.
    setFixedSize(288, 187);
    BuildFields();
    BuildButtons();
    SetTabOrder();
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TForm5::BuildFields() {
    // The labels need more room in Linux fonts than the layout's 56 pixels: the edits sit 12 further right.
    Label1 = MakeLabel("Label1", "Name", 16, 19, this);
    Edit1 = MakeEdit("Edit1", 84, 16, false, this);
    Label2 = MakeLabel("Label2", "Password", 16, 51, this);
    Edit2 = MakeEdit("Edit2", 84, 48, true, this);
    Label3 = MakeLabel("Label3", "Re-type\nPassword", 16, 76, this);
    Edit3 = MakeEdit("Edit3", 84, 80, true, this);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    // Read as one line: the break is only where the label wraps.
    Label3->setAccessibleName("Re-type Password");
    Edit3->setAccessibleName("Re-type Password");
}

void TForm5::BuildButtons() {
    Button1 = MakeDialogButton("OK", "Button1", this);
    Button1->setGeometry(62, 120, 75, 26);
    Button2 = MakeDialogButton("Cancel", "Button2", this);
    Button2->setGeometry(150, 120, 75, 26);
    CheckBox1 = new QCheckBox("Strong protection (older versions cannot open it)", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->move(16, 156);
    // The width read below depends on this call. A box 300 pixels wide needs 16 + 300 + 16 = 332,
    // so the dialog grows; one of 250 needs 282 and the dialog stays at 288.
    CheckBox1->adjustSize();
    // Wider where the font needs it for the box's whole text; the rows above keep their places.
    setFixedSize(std::max(width(), CheckBox1->x() + CheckBox1->width() + 16), height());
    CheckBox1->setToolTip(
        "Slow to guess and any change of the file is detected. Without it the base is saved as it always "
        "was: older versions open it, but its password can be guessed fast.");
}

void TForm5::SetTabOrder() {
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, CheckBox1);
}

void TForm5::Button1Click() {
    QString error;
    // isHidden() tells whether the row was hidden on purpose, whether or not the dialog itself is
    // on the screen. The first check that fails gives the message, so one error is shown at a
    // time.
    if (!Edit1->isHidden() && Edit1->text().isEmpty())
        error = "Field \"Name\" is Empty !";
    else if (Edit2->text().isEmpty())
        error = "You have to Enter Password !";
    else if (Edit2->text() != Edit3->text())
        error = "Re-type password !";
    if (error.isEmpty()) {
        // A password the base's format refuses could never save the base.
        const TWipedString typed(SecretBytes(Edit2->text()));
        // An empty answer from the format means that it accepts the password. The box decides
        // which format is asked, so the same password may pass for one and fail for the other.
        error = ToQ(ChosenFormat().RefusePassword(typed.View()));
    }
    if (!error.isEmpty()) {
        prompts_.ShowError(this, error);
        return;
    }
    done(mrOk);
}

const TBaseFormat& TForm5::ChosenFormat() const {
    return CheckBox1->isChecked() ? StrongFormat() : ClassicFormat();
}

void TForm5::ChooseFormat(const TBaseFormat& format) {
    // Formats are told apart by address: any object other than the one StrongFormat() returns
    // clears the box.
    CheckBox1->setChecked(&format == &StrongFormat());
}

void TForm5::MovePasswordRows(int dy) {
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3)})
        w->move(w->x(), w->y() + dy);
}

void TForm5::ArrangeForPasswordOnly() {
    setWindowTitle("New Password");
    Edit1->hide();
    Label1->hide();
    // Closes the gap of the hidden row: Edit2 goes from 48 to 32 and Edit3 from 80 to 64. The
    // shift is relative and the constructor leaves the new-base layout, so this call comes first
    // and then alternates with ArrangeForNewBase().
    MovePasswordRows(-16);
}

void TForm5::ArrangeForNewBase() {
    setWindowTitle("New Password Base");
    Edit1->show();
    Label1->show();
    MovePasswordRows(16);
}

}  // namespace tarnwick

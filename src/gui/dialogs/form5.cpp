#include "gui/dialogs/form5.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/crypto/blowfish.h"
#include "gui/dialogs/shown_text.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"
#include "gui/platform/widget_text.h"

namespace tarnwick {

TForm5::TForm5(TPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
    setObjectName("TForm5");
    setWindowTitle("New Password Base");
    // The labels need more room in Linux fonts than the layout's 56 pixels: the edits sit 12 further right.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(288, 159);

    auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    auto edit = [this](const char* name, int x, int y, bool masked) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(x, y, 177, 24);
        if (masked) {
            MaskWithAsterisks(*e, true);
            MakeSecretField(*e);
        }
        return e;
    };
    Label1 = label("Label1", "Name", 16, 19);
    Edit1 = edit("Edit1", 84, 16, false);
    Label2 = label("Label2", "Password", 16, 51);
    Edit2 = edit("Edit2", 84, 48, true);
    Label3 = label("Label3", "Re-type\nPassword", 16, 76);
    Edit3 = edit("Edit3", 84, 80, true);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    // Read as one line: the break is only where the label wraps.
    Label3->setAccessibleName("Re-type Password");
    Edit3->setAccessibleName("Re-type Password");

    Button1 = new QPushButton("OK", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(62, 120, 75, 26);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(150, 120, 75, 26);
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Button1);
    setTabOrder(Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TForm5::Button1Click() {
    QString error;
    if (!Edit1->isHidden() && Edit1->text().isEmpty())
        error = "Field \"Name\" is Empty !";
    else if (Edit2->text().isEmpty())
        error = "You have to Enter Password !";
    else if (Edit2->text() != Edit3->text())
        error = "Re-type password !";
    else if (Utf8Size(Edit2->text()) > TBlowfish::kMaxKeyBytes)
        // The cipher takes at most 56 bytes of key; a longer password could never save the base.
        error = QString(
                    "The password is too long: at most %1 bytes (a letter outside plain ASCII takes "
                    "two or more) !")
                    .arg(TBlowfish::kMaxKeyBytes);
    if (!error.isEmpty()) {
        prompts_.ShowError(this, error);
        return;
    }
    done(mrOk);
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
    MovePasswordRows(-16);
}

void TForm5::ArrangeForNewBase() {
    setWindowTitle("New Password Base");
    Edit1->show();
    Label1->show();
    MovePasswordRows(16);
}

}  // namespace tarnwick

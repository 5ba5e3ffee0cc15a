/*
 * Asks for one password, with wording that switches between opening and deleting a base while the
 * controls stay the same. The text is only collected here, not checked, so an empty one also ends
 * in mrOk. Buttons and the Enter key both leave through done(), and the typed text stays in Edit1
 * afterwards.
 */
#include "gui/dialogs/form4.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/shown_text.h"
#include "gui/platform/prompts.h"
#include "gui/platform/widget_text.h"

namespace tarnwick {

TForm4::TForm4(QWidget* parent) : QDialog(parent) {
    setObjectName("TForm4");
    setWindowTitle("Open Password Base");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(256, 110);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 12, 228, 18);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    MaskWithAsterisks(*Edit1, true);
    MakeSecretField(*Edit1);
    Edit1->setGeometry(16, 36, 224, 24);
    Label1->setBuddy(Edit1);
    Button1 = MakeDialogButton("OK", "Button1", this);
    Button1->setGeometry(44, 74, 80, 26);
    Button2 = MakeDialogButton("Cancel", "Button2", this);
    Button2->setGeometry(132, 74, 80, 26);
    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    // A key press goes first to the focused widget, so the filter sits on each control that can
    // take the focus as well as on the dialog.
    installEventFilter(this);
    for (QWidget* child :
         {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2)})
        child->installEventFilter(this);
}

void TForm4::MakeToOpen() {
    setWindowTitle("Open Password Base");
    Label1->setText("Enter Password to Open the Base");
}

void TForm4::MakeToDelete() {
    setWindowTitle("Delete Password Base");
    Label1->setText("Enter Password to Delete the Base");
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter gives mrOk even while Cancel has the focus; returning true keeps the key from
            // reaching the focused control too.
            done(mrOk);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tarnwick

#pragma once
// TForm5, the new-base dialog; without its name row it asks for a new master password.
#include <QDialog>

#include "core/format/base_format.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TPrompts;

namespace tarnwick {

class TForm5 : public QDialog {
    Q_OBJECT
public:
    TForm5(TPrompts& prompts, QWidget* parent = nullptr);

    // The dialog for a master password alone, and back for a new base.
    void ArrangeForPasswordOnly();
    void ArrangeForNewBase();

    QLabel* Label1;
    QLineEdit* Edit1;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label3;
    QLineEdit* Edit3;
    QPushButton* Button1;
    QPushButton* Button2;
    QCheckBox* CheckBox1;  // the strong format

    // The format the base is to be saved in.
    const TBaseFormat& ChosenFormat() const;
    void ChooseFormat(const TBaseFormat& format);

    // OK: checks the input and closes only when it passes.
    void Button1Click();

private:
    // The constructor's steps.
    void BuildFields();   // the three labelled edits
    void BuildButtons();  // OK, Cancel and the format's check box
    void SetTabOrder();
    void MovePasswordRows(int dy);

    TPrompts& prompts_;
};

}  // namespace tarnwick

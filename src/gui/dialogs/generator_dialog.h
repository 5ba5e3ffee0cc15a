#pragma once
// The password generator: a new password or passphrase for a password field, with its strength in bits.
#include <QDialog>
#include <string>
#include <vector>

#include "core/generate/random_source.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPrompts;

namespace tarnwick {

class TGeneratorDialog : public QDialog {
    Q_OBJECT
public:
    // masked: the result is shown as the field it is for shows its password. random: the kernel's
    // generator unless a test gives a repeatable one.
    explicit TGeneratorDialog(bool masked, QWidget* parent = nullptr, TRandomSource* random = nullptr);
    ~TGeneratorDialog() override;

    // Runs the dialog; on OK puts the generated text into the field (its earlier text wiped). True when
    // the field was given a new text.
    static bool GenerateInto(QLineEdit& field, TPrompts& prompts, QWidget* parent,
                             TRandomSource* random = nullptr);

    // Draws a new password or passphrase from the current choices; an empty result when they allow none.
    void Regenerate();

    QRadioButton* PasswordKind;
    QRadioButton* PassphraseKind;
    QSpinBox* Length;
    QCheckBox* Upper;
    QCheckBox* Lower;
    QCheckBox* Digits;
    QCheckBox* Symbols;
    QCheckBox* NoLookAlikes;
    QSpinBox* Words;
    QLineEdit* Separator;
    QLineEdit* Result;
    QCheckBox* ShowResult;  // the result in clear or masked
    QLabel* Strength;
    QPushButton* RegenerateButton;
    QPushButton* OkButton;
    QPushButton* CancelButton;

protected:
    void reject() override;  // the close box gives Cancel
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The constructor's steps, in this order.
    void BuildChoices();  // the kind, the password's rules, the passphrase's words and separator
    void BuildResult(bool masked);
    void BuildButtons();
    void LayOut();
    void SetTabOrder();
    void Connect();

    void UpdateEnabled();
    // The word list, read when a passphrase is first asked for; empty with a reason when it cannot be.
    const std::vector<std::string>& WordList();

    TSystemRandom systemRandom_;
    TRandomSource& random_;
    std::vector<std::string> words_;
    QString wordListProblem_;
    bool wordsRead_ = false;
};

}  // namespace tarnwick

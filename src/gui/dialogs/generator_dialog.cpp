/*
 * Draws a random password or passphrase from the choices on the dialog and shows it with its
 * strength. Every change of a choice leads to Regenerate(), which wipes the old result, draws
 * again and enables OK only when there is a text to accept. Refused rules, a word list that cannot
 * be read and exceptions all end the same way: an empty result with the reason in the strength
 * label. GenerateInto() wraps the whole run for a caller's field and touches that field only after
 * OK.
 */
#include "gui/dialogs/generator_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "core/generate/password_generator.h"
#include "core/security/secure_string.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/shown_text.h"
#include "gui/platform/accessible_role.h"
#include "gui/platform/prompts.h"
#include "gui/platform/text.h"
#include "gui/platform/widget_text.h"

namespace tarnwick {

namespace {

QCheckBox* MakeCheck(const QString& text, const char* name, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

}  // namespace

// The signals are connected after all widgets have their first values, so setting those up draws
// nothing; the one call of Regenerate() at the end makes the first result. systemRandom_ is
// declared before random_ in the class, so it already exists when the reference is bound to it.
TGeneratorDialog::TGeneratorDialog(bool masked, QWidget* parent, TRandomSource* random)
    : QDialog(parent), random_(random ? *random : systemRandom_) {
    setObjectName("GeneratorDialog");
    setWindowTitle("Generate Password");
    BuildChoices();
    BuildResult(masked);
    BuildButtons();
    LayOut();
    SetTabOrder();
    Connect();
    Regenerate();
}

void TGeneratorDialog::BuildChoices() {
    PasswordKind = new QRadioButton("&Password", this);
    // Radio buttons with the same parent exclude each other, so checking one of the two kinds
    // clears the other.
    PasswordKind->setObjectName("PasswordKind");
    PasswordKind->setChecked(true);
    PassphraseKind = new QRadioButton("P&assphrase", this);
    PassphraseKind->setObjectName("PassphraseKind");

    Length = new QSpinBox(this);
    Length->setObjectName("Length");
    Length->setRange(kMinGeneratedLength, kMaxGeneratedLength);
    Length->setValue(kDefaultGeneratedLength);
    // The boxes start from a default-constructed TPasswordRules, so a change of its defaults shows
    // up here by itself.
    const TPasswordRules defaults;
    Upper = MakeCheck("&Upper-case letters (A-Z)", "Upper", defaults.Upper, this);
    Lower = MakeCheck("&Lower-case letters (a-z)", "Lower", defaults.Lower, this);
    Digits = MakeCheck("&Digits (0-9)", "Digits", defaults.Digits, this);
    Symbols = MakeCheck("&Symbols (!#$%...)", "Symbols", defaults.Symbols, this);
    NoLookAlikes = MakeCheck("&No look-alike characters (I l 1 | O 0 o ' ` \")", "NoLookAlikes",
                             defaults.NoLookAlikes, this);

    Words = new QSpinBox(this);
    Words->setObjectName("Words");
    Words->setRange(kMinPassphraseWords, kMaxPassphraseWords);
    Words->setValue(kDefaultPassphraseWords);
    Separator = new QLineEdit("-", this);
    Separator->setObjectName("Separator");
}

void TGeneratorDialog::BuildResult(bool masked) {
    Result = new QLineEdit(this);
    Result->setObjectName("Result");
    ShowAsReadOnlyField(*Result);
    Result->setReadOnly(true);
    MakeSecretField(*Result);
    MaskWithAsterisks(*Result, masked);
    Result->setMinimumWidth(Result->fontMetrics().averageCharWidth() * 44);  // a passphrase of six words
    // The box starts as the opposite of masked, in step with the echo mode just set; later its
    // toggled signal keeps the two together.
    ShowResult = MakeCheck("Sh&ow", "ShowResult", !masked, this);
    Strength = new QLabel(this);
    Strength->setObjectName("Strength");
}

void TGeneratorDialog::BuildButtons() {
    RegenerateButton = MakeDialogButton("&Generate", "RegenerateButton", this);
    OkButton = MakeDialogButton("OK", "OkButton", this);
    CancelButton = MakeDialogButton("Cancel", "CancelButton", this);
}

void TGeneratorDialog::LayOut() {
    auto* lengthLabel = new QLabel("Leng&th", this);
    lengthLabel->setBuddy(Length);
    auto* wordsLabel = new QLabel("&Words", this);
    wordsLabel->setBuddy(Words);
    auto* separatorLabel = new QLabel("Sepa&rator", this);
    separatorLabel->setBuddy(Separator);
    auto* grid = new QGridLayout;
    grid->addWidget(PasswordKind, 0, 0, 1, 2);
    grid->addWidget(lengthLabel, 1, 0);
    grid->addWidget(Length, 1, 1);
    grid->addWidget(Upper, 2, 0, 1, 2);
    grid->addWidget(Lower, 3, 0, 1, 2);
    grid->addWidget(Digits, 4, 0, 1, 2);
    grid->addWidget(Symbols, 5, 0, 1, 2);
    grid->addWidget(NoLookAlikes, 6, 0, 1, 2);
    grid->addWidget(PassphraseKind, 7, 0, 1, 2);
    grid->addWidget(wordsLabel, 8, 0);
    grid->addWidget(Words, 8, 1);
    grid->addWidget(separatorLabel, 9, 0);
    grid->addWidget(Separator, 9, 1);
    grid->setColumnStretch(1, 1);

    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(Result, 1);
    resultRow->addWidget(ShowResult);
    resultRow->addWidget(RegenerateButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeBoldLabel("Generated", Result, this));
    layout->addLayout(resultRow);
    layout->addWidget(Strength);
    layout->addLayout(buttons);
}

void TGeneratorDialog::SetTabOrder() {
    QWidget* order[] = {PasswordKind,     Length,         Upper,       Lower,     Digits, Symbols,
                        NoLookAlikes,     PassphraseKind, Words,       Separator, Result, ShowResult,
                        RegenerateButton, OkButton,       CancelButton};
    // Each call links one neighbouring pair, so the 15 widgets take 14 calls and the array alone
    // decides the order.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TGeneratorDialog::Connect() {
    // Showing or hiding changes only how the field displays its text; the drawn secret stays the
    // same.
    connect(ShowResult, &QCheckBox::toggled, this,
            [this](bool shown) { MaskWithAsterisks(*Result, !shown); });
    // One connection covers both kinds: choosing the passphrase unchecks this button, which also
    // emits toggled. Connecting PassphraseKind as well would draw twice for one click.
    connect(PasswordKind, &QRadioButton::toggled, this, &TGeneratorDialog::Regenerate);
    for (QCheckBox* box : {Upper, Lower, Digits, Symbols, NoLookAlikes})
        connect(box, &QCheckBox::toggled, this, &TGeneratorDialog::Regenerate);
    connect(Length, &QSpinBox::valueChanged, this, &TGeneratorDialog::Regenerate);
    connect(Words, &QSpinBox::valueChanged, this, &TGeneratorDialog::Regenerate);
    connect(Separator, &QLineEdit::textChanged, this, &TGeneratorDialog::Regenerate);
    connect(RegenerateButton, &QPushButton::clicked, this, &TGeneratorDialog::Regenerate);
    connect(OkButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TGeneratorDialog::~TGeneratorDialog() {
    // The child widgets are deleted later, by the base class destructor, so Result still exists
    // here.
    WipeField(*Result);
}

const std::vector<std::string>& TGeneratorDialog::WordList() {
    if (!wordsRead_) {
        // Set before the attempt, so a failed read is not tried again: later calls return the same
        // empty list and the reason stays in wordListProblem_.
        wordsRead_ = true;
        try {
            words_ = ReadDefaultWordList();
        } catch (const std::exception& error) {
            wordListProblem_ = QString::fromUtf8(error.what());
        }
    }
    return words_;
}

void TGeneratorDialog::UpdateEnabled() {
    // Only the choices of the selected kind can be edited; those of the other keep their values
    // for when it is chosen again.
    const bool password = PasswordKind->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Length, Upper, Lower, Digits, Symbols, NoLookAlikes})
        w->setEnabled(password);
    Words->setEnabled(!password);
    Separator->setEnabled(!password);
}

void TGeneratorDialog::Regenerate() {
    UpdateEnabled();
    // The old secret goes before anything can be refused or fail, so a result never stands beside
    // choices it was not drawn from.
    WipeField(*Result);
    // Declared outside the try block so that it can be wiped both after a failure and after normal
    // use.
    std::string secret;
    QString strength;
    try {
        if (PasswordKind->isChecked()) {
            TPasswordRules rules;
            rules.Length = Length->value();
            rules.Upper = Upper->isChecked();
            rules.Lower = Lower->isChecked();
            rules.Digits = Digits->isChecked();
            rules.Symbols = Symbols->isChecked();
            rules.NoLookAlikes = NoLookAlikes->isChecked();
            // An empty answer means the rules can be met. Otherwise its text takes the place of
            // the strength, and secret stays empty.
            if (const std::string refused = CheckRules(rules); !refused.empty()) {
                strength = ToQ(refused);
            } else {
                secret = GeneratePassword(rules, random_);
                // Rounded down: an estimate of 77.9 bits is shown as 77.
                strength = QString("Strength: %1 bits").arg(std::floor(PasswordStrengthBits(rules)));
            }
        } else if (const std::vector<std::string>& words = WordList(); words.empty()) {
            // WordList() has kept the reason from its single attempt to read the list.
            strength = wordListProblem_;
        } else {
            const std::string separator = FromQ(Separator->text());
            // The list holds the candidates and Words the number to draw; the strength below is
            // worked out from these same two numbers, without the separator.
            secret = GeneratePassphrase(words, Words->value(), separator, random_);
            strength = QString("Strength: %1 bits (a list of %2 words)")
                           .arg(std::floor(PassphraseStrengthBits(words.size(), Words->value())))
                           .arg(words.size());
        }
    } catch (const std::exception& error) {
        // The draw may have succeeded before the strength estimate threw, so secret can already be
        // filled here.
        WipeString(secret);
        strength = QString::fromUtf8(error.what());
    }
    Result->setText(ToQ(secret));
    Result->setCursorPosition(0);  // a passphrase longer than the field shows its beginning
    WipeString(secret);
    Strength->setText(strength);
    Result->setAccessibleDescription(strength);  // read with the field it is about
    // This state is also what keyPressEvent() asks before it lets Enter accept the result.
    OkButton->setEnabled(!Result->text().isEmpty());
}

bool TGeneratorDialog::GenerateInto(QLineEdit& field, TPrompts& prompts, QWidget* parent,
                                    TRandomSource* random) {
    // Any echo mode other than Normal counts as masked, so a field that hides its text opens the
    // generator with a hidden result.
    TGeneratorDialog dialog(field.echoMode() != QLineEdit::Normal, parent, random);
    // On Cancel or an empty result the caller's field keeps its text, since nothing has touched it
    // yet.
    if (prompts.ExecDialog(dialog) != mrOk || dialog.Result->text().isEmpty()) return false;
    WipeField(field);
    field.setText(dialog.Result->text());
    field.setFocus();
    return true;
}

void TGeneratorDialog::reject() {
    // QDialog calls reject() when the window is closed, so that way out gives the same result as
    // the Cancel button.
    done(mrCancel);
}

void TGeneratorDialog::keyPressEvent(QKeyEvent* event) {
    // A dialog of our own, so the keys every dialog has: Escape cancels, Enter accepts the result (or
    // presses the focused button).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        done(mrCancel);
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With a button focused, Enter is left to the handling below. Elsewhere it ends here: it
    // accepts when OK is enabled and is swallowed when not, so the dialog stays open.
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        if (OkButton->isEnabled()) done(mrOk);
        return;
    }
    // A true answer means the key has been dealt with, and QDialog must not see it again.
    if (HandleDialogKey(*this, *event)) return;
    QDialog::keyPressEvent(event);
}

}  // namespace tarnwick

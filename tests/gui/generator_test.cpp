// The password generator, driven with the mouse and keyboard from the record and change dialogs.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <cmath>

#include "core/generate/password_generator.h"
#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "gui/dialogs/generator_dialog.h"
#include "scripted_prompts.h"

using namespace tarnwick;

namespace {

// Drives the password generator as a user would, both inside the record and change dialogs and on
// its own. A test queues one handler per dialog with AnswerDialog, in the order the dialogs open,
// and the form's call then runs them. The click on Generate in the outer handler opens the
// generator, so the second handler runs to its end before that click returns. The handlers pass
// what they saw through variables captured by reference, which the test compares after the call. A
// handler returns the dialog's result, or -1 when what it sees is wrong.
const QString kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", kLower = "abcdefghijklmnopqrstuvwxyz",
              kDigits = "0123456789", kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
              kLookAlikes = "Il1|O0o'`\"";

// An empty text holds none of the characters, so a negated check passes on it and does not show by
// itself that anything was generated.
bool HasAny(const QString& text, const QString& chars) {
    for (QChar c : text)
        if (chars.contains(c)) return true;
    return false;
}

// The history starts empty and the password is "s3cret", so the tests can tell a kept password
// from a replaced one and count the entries a change adds.
TPassNode Record() {
    TPassNode r;
    r.Kind = nkPassword;
    r.Name = "Webmail";
    r.UserName = "alice";
    r.Password = "s3cret";
    return r;
}

// Looks through all descendants by type and object name. A missing control ends the whole program,
// because the handlers return int and QVERIFY, which returns without a value, cannot be used in
// them.
template <class T>
T* Find(QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(name);
    if (!found) qFatal("%s has no %s", qPrintable(dialog.objectName()), name);
    return found;
}

// Waits for the window to be active, not just visible: keyboard focus and Alt shortcuts depend on
// it.
void Show(QWidget& dialog) {
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog)) qFatal("%s not shown", qPrintable(dialog.objectName()));
}

// A check box or radio button toggles only for a click on its indicator or text, not beside them.
void ClickBox(QAbstractButton* box) {
    // Eight pixels from the left edge at half height falls on the indicator; the default click in
    // the centre could land beyond a short text in a wide box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Ctrl+A selects the old number so that the typed digits replace it; otherwise they would be
// inserted beside it.
void TypeNumber(QSpinBox* spin, const QString& number) {
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, number);
}

}  // namespace

class TGeneratorTest : public QObject {
    Q_OBJECT
private slots:
    void ChangeDialogTakesTheGeneratedPasswordIntoItsHistory() {
        TForm2 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        QString generated, first, strength;
        // Starts as the opposite of the expected mode, so the later check fails if the handler
        // never sets it.
        QLineEdit::EchoMode echo = QLineEdit::Password;
        prompts.AnswerDialog([&](QDialog& d) {
            Show(d);
            QTest::mouseClick(Find<QPushButton>(d, "GenerateButton"), Qt::LeftButton);
            // The generator's handler has already filled in generated here. The test for an empty
            // text keeps two empty strings from counting as a match.
            if (Find<QLineEdit>(d, "Edit5")->text() != generated || generated.isEmpty()) return -1;
            Find<QPlainTextEdit>(d, "Memo1")->setFocus();
            QTest::keyClicks(Find<QPlainTextEdit>(d, "Memo1"), "generated");
            QTest::mouseClick(Find<QPushButton>(d, "Button1"), Qt::LeftButton);
            return d.result();
        });
        prompts.AnswerDialog([&](QDialog& g) {
            Show(g);
            auto* result = Find<QLineEdit>(g, "Result");
            // Read before any choice is touched, so this is the password drawn with the default
            // settings.
            first = result->text();
            echo = result->echoMode();
            strength = Find<QLabel>(g, "Strength")->text();

            TypeNumber(Find<QSpinBox>(g, "Length"), "32");
            ClickBox(Find<QCheckBox>(g, "Symbols"));
            // Read after both changes: the result must already follow the new length and the
            // cleared box, with no click on the regenerate button.
            generated = result->text();
            if (generated.size() != 32 || HasAny(generated, kSymbols)) return -1;
            QTest::mouseClick(Find<QPushButton>(g, "OkButton"), Qt::LeftButton);
            return g.result();
        });
        QVERIFY(form.ChangePasswords(record, prompts));
        QVERIFY(prompts.AllAnswered());
        // The defaults: 20 characters of all four kinds, shown as the change dialog shows passwords.
        QCOMPARE(first.size(), 20);
        // Twenty characters drawn freely from the 94 would lack a digit about one time in ten,
        // (84/94)^20 being 0.105, so this holds on every run only if each chosen kind is sure to
        // appear.
        QVERIFY(HasAny(first, kUpper) && HasAny(first, kLower) && HasAny(first, kDigits) &&
                HasAny(first, kSymbols));
        QCOMPARE(echo, QLineEdit::Normal);
        // Twenty characters from 94 give 20 * log2(94) = 131.09 bits. Only about 89 in 100 of
        // those passwords contain all four kinds, which takes off 0.17 bits and leaves 130.9,
        // shown rounded down.
        QCOMPARE(strength, QString("Strength: 130 bits"));
        QCOMPARE(QString::fromStdString(record.Password), generated);
        // The one entry is the replaced password; the new one is held by the record alone.
        QCOMPARE(record.History.size(), std::size_t(1));
        QCOMPARE(record.History[0].Password, std::string("s3cret"));
    }

    void RecordDialogKeepsItsPasswordWhenTheGeneratorIsCancelled() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        prompts.AnswerDialog([&](QDialog& d) {
            Show(d);
            QTest::mouseClick(Find<QPushButton>(d, "GenerateButton"), Qt::LeftButton);
            // The generator has been cancelled by now, so the field must still hold the old
            // password before OK stores it.
            if (Find<QLineEdit>(d, "Edit5")->text() != "s3cret") return -1;
            QTest::mouseClick(Find<QPushButton>(d, "Button2"), Qt::LeftButton);  // OK
            return d.result();
        });
        // False until the handler runs, so a generator that never opened fails the check as well.
        bool masked = false;
        prompts.AnswerDialog([&](QDialog& g) {
            Show(g);
            masked = Find<QLineEdit>(g, "Result")->echoMode() == QLineEdit::Password;
            QTest::mouseClick(Find<QPushButton>(g, "CancelButton"), Qt::LeftButton);
            return g.result();
        });
        form.EditPassword(record, 2, prompts);  // a record without a creation date gets one on OK
        QVERIFY(prompts.AllAnswered());
        QVERIFY(masked);  // the record dialog never shows its password, nor does the generator for it
        QCOMPARE(record.Password, std::string("s3cret"));
    }

    void RecordDialogStoresTheGeneratedPassword() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        QString generated;
        prompts.AnswerDialog([&](QDialog& d) {
            Show(d);
            QTest::mouseClick(Find<QPushButton>(d, "GenerateButton"), Qt::LeftButton);
            QTest::mouseClick(Find<QPushButton>(d, "Button2"), Qt::LeftButton);
            return d.result();
        });
        prompts.AnswerDialog([&](QDialog& g) {
            Show(g);
            generated = Find<QLineEdit>(g, "Result")->text();
            QTest::mouseClick(Find<QPushButton>(g, "OkButton"), Qt::LeftButton);
            return g.result();
        });
        // True tells that the record was changed.
        QVERIFY(form.EditPassword(record, 2, prompts));
        QCOMPARE(generated.size(), 20);
        QCOMPARE(QString::fromStdString(record.Password), generated);
        QVERIFY(record.Changed);
    }

    void TheKeyboardReachesTheGeneratorFromTheNewPassword() {
        TForm2 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        QStringList focus;
        QString inField, generated;
        prompts.AnswerDialog([&](QDialog& d) {
            Show(d);
            Find<QLineEdit>(d, "Edit5")->setFocus();
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            focus << d.focusWidget()->objectName();
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);  // presses Generate...
            // Records where the focus is once the generator has closed: in the password field, not
            // on the button that opened it.
            focus << d.focusWidget()->objectName();
            inField = Find<QLineEdit>(d, "Edit5")->text();
            // The first Tab leads from the field back to the generate button, the second on to the
            // reason.
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
            focus << d.focusWidget()->objectName();
            // Button2 cancels the change dialog, while in the record dialog the button of that
            // name is OK.
            QTest::mouseClick(Find<QPushButton>(d, "Button2"), Qt::LeftButton);
            return d.result();
        });
        prompts.AnswerDialog([&](QDialog& g) {
            Show(g);
            generated = Find<QLineEdit>(g, "Result")->text();
            Find<QPushButton>(g, "OkButton")->setFocus();
            QTest::keyClick(g.focusWidget(), Qt::Key_Return);
            return g.result();
        });
        QVERIFY(!form.ChangePasswords(record, prompts));
        QVERIFY(prompts.AllAnswered());
        // Tab from the new password to Generate..., and on to the reason; the field takes the result.
        QCOMPARE(focus, (QStringList{"GenerateButton", "Edit5", "Memo1"}));
        QCOMPARE(generated.size(), 20);
        QCOMPARE(inField, generated);
        QCOMPARE(record.Password, std::string("s3cret"));  // Cancel in the change dialog keeps the old one
    }

    void ChoicesThatAllowNothingOfferNothing() {
        TGeneratorDialog g(false);
        Show(g);
        auto* ok = Find<QPushButton>(g, "OkButton");
        // All four boxes start checked. OK is tested before each click, so it must stay enabled
        // with four, three, two and one kind left, and go off only after the last is cleared.
        for (const char* name : {"Upper", "Lower", "Digits", "Symbols"}) {
            QVERIFY(ok->isEnabled());
            ClickBox(Find<QCheckBox>(g, name));
        }
        QVERIFY(g.Result->text().isEmpty());
        QVERIFY(!ok->isEnabled());
        QCOMPARE(g.Strength->text(), QString("Choose at least one kind of character."));
        ClickBox(Find<QCheckBox>(g, "Digits"));
        QVERIFY(ok->isEnabled());
        // One kind is enough to draw again, and the length is still the default.
        QCOMPARE(g.Result->text().size(), 20);
        QVERIFY(!HasAny(g.Result->text(), kUpper + kLower + kSymbols));
    }

    void NoLookAlikesAndGenerateAgain() {
        TGeneratorDialog g(false);
        Show(g);
        ClickBox(Find<QCheckBox>(g, "NoLookAlikes"));
        QSet<QString> seen;
        // One password proves little: with the ten look-alikes still among the 94 characters,
        // about one in ten would miss them all by chance. The set also shows that each click draws
        // anew, since a repeat would leave it smaller than 50.
        for (int i = 0; i < 50; ++i) {
            QTest::mouseClick(Find<QPushButton>(g, "RegenerateButton"), Qt::LeftButton);
            QVERIFY2(!HasAny(g.Result->text(), kLookAlikes), qPrintable(g.Result->text()));
            seen.insert(g.Result->text());
        }
        QCOMPARE(seen.size(), 50);
        // Enter on the button generates again; it does not close the dialog.
        QTest::keyClick(Find<QPushButton>(g, "RegenerateButton"), Qt::Key_Return);
        QVERIFY(g.isVisible());
    }

    void PassphraseOfChosenWordsAndSeparator() {
        std::vector<std::string> list;
        try {
            // The drawn words are looked up in this list, and its size gives the expected
            // strength.
            list = ReadDefaultWordList();
        } catch (const std::exception& error) {
            // The word list is installed with the program (wamerican): missing, it is a fault here.
            QFAIL(error.what());
        }
        TGeneratorDialog g(false);
        Show(g);
        ClickBox(Find<QRadioButton>(g, "PassphraseKind"));
        // Choosing the passphrase switches the fields over: the length is disabled and the word
        // count enabled.
        QVERIFY(!Find<QSpinBox>(g, "Length")->isEnabled() && Find<QSpinBox>(g, "Words")->isEnabled());
        TypeNumber(Find<QSpinBox>(g, "Words"), "4");
        auto* separator = Find<QLineEdit>(g, "Separator");
        separator->setFocus();
        // Selected so that the typed "+" replaces the separator already there.
        separator->selectAll();
        QTest::keyClicks(separator, "+");
        // Gives four parts only if no word contains a "+" itself.
        const QStringList words = g.Result->text().split('+');
        QCOMPARE(words.size(), 4);
        for (const QString& word : words) {
            QVERIFY2(!word.isEmpty() && !HasAny(word, kUpper + kDigits + kSymbols), qPrintable(word));
            QVERIFY(std::find(list.begin(), list.end(), word.toStdString()) != list.end());
        }
        // Rounded down once, after multiplying: a list of 8000 words gives 4 * 12.97 = 51.86, so
        // 51 bits, where rounding each word first would give 48.
        const int bits = static_cast<int>(std::floor(4 * std::log2(static_cast<double>(list.size()))));
        // Compares only the start, which leaves the label free to say more after the bits.
        QVERIFY2(g.Strength->text().startsWith(QString("Strength: %1 bits").arg(bits)),
                 qPrintable(g.Strength->text()));
    }
    // Every letter chooses one control; two controls with one letter make Alt+letter only move the focus.
    void EveryControlHasALetterOfItsOwn() {
        TGeneratorDialog g(true);
        QMap<QChar, QString> taken;
        QList<QWidget*> controls;
        // Buttons and labels go into one list because their letters compete within the same
        // window.
        for (QAbstractButton* button : g.findChildren<QAbstractButton*>()) controls << button;
        for (QLabel* label : g.findChildren<QLabel*>()) controls << label;
        for (QWidget* control : controls) {
            // QLabel and QAbstractButton share no text() in a base class. The second cast relies
            // on the list holding these two types only.
            const QString text = qobject_cast<QLabel*>(control)
                                     ? static_cast<QLabel*>(control)->text()
                                     : static_cast<QAbstractButton*>(control)->text();
            // Qt marks the shortcut letter with the "&" before it: "&Generate" gives g. A text
            // without a mark, or with one at its very end, has no letter to compare.
            const qsizetype at = text.indexOf('&');
            if (at < 0 || at + 1 >= text.size()) continue;
            // Alt shortcuts ignore case, so "&G" and "&g" would clash.
            const QChar letter = text[at + 1].toLower();
            QVERIFY2(!taken.contains(letter),
                     qPrintable(taken.value(letter) + " and " + text + " share " + letter));
            taken[letter] = text;
        }
        QVERIFY(taken.contains('g') && taken.contains('o'));  // Generate and Show were looked at
    }

    // A label's letter moves the focus into its field; a choice's letter takes it too (once its click
    // has run).
    void LettersReachTheirControls() {
        TGeneratorDialog g(true);
        Show(g);
        // The steps build on one another. T comes before A because the length is disabled while a
        // passphrase is chosen, and U expects false because its box starts checked.
        const struct {
            Qt::Key letter;
            QWidget* focused;
            QAbstractButton* choice;  // and whether it is checked afterwards
            bool checked;
        } steps[] = {
            {Qt::Key_T, g.Length, nullptr, false},
            {Qt::Key_U, g.Upper, g.Upper, false},
            {Qt::Key_A, g.PassphraseKind, g.PassphraseKind, true},
            {Qt::Key_W, g.Words, nullptr, false},
            {Qt::Key_R, g.Separator, nullptr, false},
            {Qt::Key_P, g.PasswordKind, g.PasswordKind, true},
        };
        for (const auto& [letter, focused, choice, checked] : steps) {
            // Sent to whatever holds the focus after the step before, so each letter is also tried
            // from a different control.
            QTest::keyClick(g.focusWidget(), letter, Qt::AltModifier);
            if (choice) QTRY_COMPARE(choice->isChecked(), checked);
            QWidget* now = QApplication::focusWidget();
            // The parent counts too, for a field whose inner editor takes the focus.
            QVERIFY2(now == focused || now->parentWidget() == focused,
                     qPrintable(focused->objectName() + " expected, not " + now->objectName()));
        }
        const QString before = g.Result->text();
        QTest::keyClick(g.focusWidget(), Qt::Key_G, Qt::AltModifier);
        QTRY_VERIFY(g.Result->text() != before);  // drawn again
    }

    // Each row names the control that has the focus, the key pressed there and whether the
    // generated password is taken.
    void EnterAcceptsAndEscapeCancels_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter in the length") << "Length" << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter on a check box") << "Upper" << int(Qt::Key_Enter) << true;
        QTest::newRow("Enter on Cancel") << "CancelButton" << int(Qt::Key_Return) << false;
        QTest::newRow("Escape in the length") << "Length" << int(Qt::Key_Escape) << false;
        QTest::newRow("Escape on OK") << "OkButton" << int(Qt::Key_Escape) << false;
    }

    void EnterAcceptsAndEscapeCancels() {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, accepted);
        QLineEdit field("old");
        TScriptedPrompts prompts;
        QString generated;
        int result = 0;
        prompts.AnswerDialog([&](QDialog& g) {
            Show(g);
            // Looked up as a plain QWidget because the rows name a spin box, a check box and push
            // buttons.
            Find<QWidget>(g, qPrintable(focus))->setFocus();
            QTest::keyClick(g.focusWidget(), Qt::Key(key));
            generated = Find<QLineEdit>(g, "Result")->text();  // Enter in the length draws again
            return result = g.result();
        });
        QCOMPARE(TGeneratorDialog::GenerateInto(field, prompts, nullptr), accepted);
        QCOMPARE(result, accepted ? mrOk : mrCancel);  // the key closed the dialog
        QVERIFY(prompts.AllAnswered());
        // On Cancel the field must keep the text it had before the generator opened.
        QCOMPARE(field.text(), accepted ? generated : QString("old"));
    }

    void TheResultCanBeShown() {
        TGeneratorDialog g(true);  // for a masked field: masked until asked
        Show(g);
        auto* show = Find<QCheckBox>(g, "ShowResult");
        QVERIFY(!show->isChecked());
        QCOMPARE(g.Result->echoMode(), QLineEdit::Password);
        ClickBox(show);
        QCOMPARE(g.Result->echoMode(), QLineEdit::Normal);
        // The letter of the show box clears it again, so the result must go back to being masked.
        QTest::keyClick(&g, Qt::Key_O, Qt::AltModifier);
        QTRY_COMPARE(g.Result->echoMode(), QLineEdit::Password);
        // Made for a field that shows its text, the dialog starts with the box checked.
        TGeneratorDialog plain(false);
        QVERIFY(plain.ShowResult->isChecked());
        QCOMPARE(plain.Result->echoMode(), QLineEdit::Normal);
    }
};

QTEST_MAIN(TGeneratorTest)
#include "generator_test.moc"

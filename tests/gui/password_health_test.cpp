// The password health report from the Base menu and the warnings before a password is set, driven with
// real keys and clicks over an open base.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "edit_fixture.h"
#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "gui/dialogs/health_dialog.h"
#include "gui/platform/settings.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr char kShared[] = "Kettle-Orbit-Plume-73-Quarry";
constexpr char kCardOld[] = "Lantern#Sorrel=Drift-9021";

// Webmail and Forum share a strong password changed today; Card keeps its weak "1234" from 2004 and
// has an old password in its history.
struct THealthFixture : TEditFixture {
    THealthFixture() {
        const TDateTime today = static_cast<TDateTime>(static_cast<long long>(Now()));
        for (const char* name : {"Webmail", "Forum"}) {
            Record(name).Password = kShared;
            Record(name).ChangeDate = today;
        }
        THistoryPass old;
        old.Password = kCardOld;
        old.ChangeDate = EncodeDate(2004, 3, 9);
        Record("Card").History.push_back(old);
    }

    // The Base menu by its letters, as a keyboard user opens it.
    TPasswordHealthDialog* OpenReport() {
        QTest::keyClick(Form.get(), Qt::Key_B, Qt::AltModifier);
        auto* menu = Control<QMenu>(*Form, "File1");
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return nullptr;
        QTest::keyClick(menu, Qt::Key_H);
        auto* dialog = Form->findChild<TPasswordHealthDialog*>();
        if (!dialog) return nullptr;
        if (!QTest::qWaitFor([dialog] { return !dialog->Computing(); }, 20000)) return nullptr;
        return dialog;
    }
};

QStringList Rows(const QTreeWidget& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row) texts << list.topLevelItem(row)->text(column);
    return texts;
}

}  // namespace

class PasswordHealthTest : public QObject {
    Q_OBJECT
private slots:
    void ReportWorstFirstAndEnterFocusesTheRecord() {
        THealthFixture f;
        QPointer<TPasswordHealthDialog> dialog = f.OpenReport();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible() && dialog->isModal());
        QCOMPARE(dialog->CountsLabel->text(),
                 QString("3 records: 0 empty, 2 reused, 0 with an old password again, 1 weak, 1 old"));
        QVERIFY(dialog->Progress->isHidden());
        QCOMPARE(Rows(*dialog->FindingsList, 0), (QStringList{"Mail/Webmail", "Mail/Forum", "Bank/Card"}));
        QCOMPARE(Rows(*dialog->FindingsList, 1), (QStringList{"reused", "reused", "weak, old"}));
        QCOMPARE(Rows(*dialog->FindingsList, 3),
                 (QStringList{"same password as \"Mail/Forum\"", "same password as \"Mail/Webmail\"",
                              "last changed 2004-03-09"}));
        for (const QString& text : Rows(*dialog->FindingsList, 3)) QVERIFY(!text.contains(kShared));

        // The first row is current and the list has the focus: Down, Enter.
        QCOMPARE(QApplication::focusWidget(), dialog->FindingsList);
        QTest::keyClick(dialog->FindingsList, Qt::Key_Down);
        QTest::keyClick(dialog->FindingsList, Qt::Key_Return);
        QTRY_VERIFY(!dialog);  // closed and deleted
        QCOMPARE(f.Form->FocusedNode(), f.Node("Forum"));
        QCOMPARE(f.Form->focusWidget(),
                 static_cast<QWidget*>(View(*f.Form)));  // once the window is active again
        QVERIFY(f.Prompts.Messages.empty());
    }

    // The report opened from the search field: the chosen record is focused in the tree, which has the keys.
    void TheChosenRecordTakesTheKeysFromTheSearchField() {
        THealthFixture f;
        QTest::keyClick(f.Form.get(), Qt::Key_F, Qt::ControlModifier);
        auto* search = Control<QLineEdit>(*f.Form, "SearchEdit");
        QTRY_COMPARE(f.Form->focusWidget(), search);
        QPointer<TPasswordHealthDialog> dialog = f.OpenReport();
        QVERIFY(dialog);
        QTest::keyClick(dialog->FindingsList, Qt::Key_Return);
        QTRY_VERIFY(!dialog);
        QCOMPARE(f.Form->FocusedNode(), f.Node("Webmail"));
        QTRY_COMPARE(f.Form->focusWidget(), static_cast<QWidget*>(View(*f.Form)));
    }

    void DoubleClickFocusesTheRecordAndTheAgeIsASetting() {
        THealthFixture f;
        TPasswordHealthDialog* dialog = f.OpenReport();
        QVERIFY(dialog);
        // Twenty-five years: Card's 2004 stamp is no longer old; the setting is kept for next time.
        dialog->YearsEdit->selectAll();
        QTest::keyClicks(dialog->YearsEdit, "25");
        QTRY_VERIFY(!dialog->Computing() && dialog->FindingsList->topLevelItemCount() == 3);
        QCOMPARE(dialog->YearsEdit->value(), 25);
        QCOMPARE(Rows(*dialog->FindingsList, 1), (QStringList{"reused", "reused", "weak"}));
        QCOMPARE(TSettings().Read(settings::OldPasswordYears), 25);

        QPointer<TPasswordHealthDialog> alive = dialog;
        QTreeWidget* list = dialog->FindingsList;
        const QPoint cell = list->visualItemRect(list->topLevelItem(2)).center();
        // A double click as the window system delivers it: the first click, then the second one.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTRY_VERIFY(!alive);
        QCOMPARE(f.Form->FocusedNode(), f.Node("Card"));
    }

    void ARemovedRecordIsNotFocusedAndClosingTheBaseClosesTheReport() {
        THealthFixture f;
        QPointer<TPasswordHealthDialog> dialog = f.OpenReport();
        QVERIFY(dialog);
        f.Form->Tree().DeleteNode(f.Node("Webmail"));  // as a timer's command would, under the dialog
        QTest::keyClick(dialog->FindingsList, Qt::Key_Return);
        QCOMPARE(f.Prompts.MessageTexts(), QStringList{"The record is no longer in the base."});
        QVERIFY(dialog);  // still open on the other rows

        // Closing the base empties the tree: the report must not outlive the rows it names.
        Action(*f.Form, "Close2")->trigger();
        QTRY_VERIFY(!dialog);
    }

    // A lock hides the report with the tree, as any dialog over the base, and unlocking brings it back.
    void ALockHidesTheReportUntilUnlocked() {
        THealthFixture f;
        QPointer<TPasswordHealthDialog> dialog = f.OpenReport();
        QVERIFY(dialog);
        Action(*f.Form, "Lock1")->trigger();
        QVERIFY(dialog && !dialog->isVisible());
        QTest::keyClicks(Control<QLineEdit>(*f.Form, "UnlockPassword"), "pw");
        QTest::mouseClick(Control<QPushButton>(*f.Form, "UnlockButton"), Qt::LeftButton);
        QTRY_VERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->FindingsList->topLevelItemCount(), 3);
        QTest::keyClick(dialog->FindingsList, Qt::Key_Return);
        QTRY_VERIFY(!dialog);
        QCOMPARE(f.Form->FocusedNode(), f.Node("Webmail"));
    }

    void TheReportIsOfferedOnlyWithABaseOpen() {
        THealthFixture f;
        QVERIFY(Action(*f.Form, "PasswordHealth1")->isEnabled());
        Click(*f.Form, "SpeedButton2");
        QVERIFY(!Action(*f.Form, "PasswordHealth1")->isEnabled());
    }

    // The record dialog: a changed password some record has gets a warning naming that record; No keeps
    // the dialog open, Yes takes the password.
    void RecordDialogWarnsOfAReusedPassword() {
        THealthFixture f;
        f.Form->FocusNode(f.Node("Card"));
        QString shown;
        int firstResult = -1;
        f.Prompts.AnswerMessage(mbNo);
        f.Prompts.AnswerMessage(mbYes);
        f.Prompts.AnswerDialog([&](QDialog& d) {
            auto& form = static_cast<TForm1&>(d);
            d.show();
            form.PageControl1->setCurrentIndex(1);
            form.Edit5->selectAll();
            QTest::keyClicks(form.Edit5, kShared);
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            firstResult = d.result();
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            return d.result();
        });
        Click(*f.Form, "SpeedButton8");
        QCOMPARE(firstResult, 0);  // No: still open
        QCOMPARE(f.Prompts.Messages.size(), std::size_t(2));
        const TScriptedPrompts::TMessage& warning = f.Prompts.Messages[0];
        QCOMPARE(warning.Kind, TMessageKind::Warning);
        QCOMPARE(warning.Buttons, mbYes | mbNo);
        QVERIFY2(warning.Text.contains("used before by \"Mail/Webmail\", \"Mail/Forum\"."),
                 qPrintable(warning.Text));
        QVERIFY(!warning.Text.contains(kShared));
        QCOMPARE(f.Record("Card").Password, std::string(kShared));
    }

    // The change dialog: an old password of another record, and a weak one; a strong new one passes
    // without a word.
    void ChangeDialogWarnsOfOldAndWeakPasswords() {
        THealthFixture f;
        struct Case {
            const char* password;
            int answer;  // to the warning; 0: none is expected
            const char* says;
        };
        const Case cases[] = {
            {kCardOld, mbNo, "used before by \"Bank/Card\" (an old password)."},
            {"qwerty", mbNo, "This password is weak"},
            {"Brand-New-Fox-Tangle-6620", 0, nullptr},
        };
        for (const Case& c : cases) {
            f.Form->FocusNode(f.Node("Webmail"));
            f.Prompts.ClearLog();
            if (c.answer) f.Prompts.AnswerMessage(c.answer);
            f.Prompts.AnswerDialog([&](QDialog& d) {
                auto& form = static_cast<TForm2&>(d);
                d.show();
                form.Edit5->selectAll();
                QTest::keyClicks(form.Edit5, c.password);
                QTest::mouseClick(form.Button1, Qt::LeftButton);
                if (d.result() == 0) QTest::mouseClick(form.Button2, Qt::LeftButton);  // refused: Cancel
                return d.result();
            });
            Click(*f.Form, "SpeedButton9");
            if (c.says) {
                QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
                QVERIFY2(f.Prompts.Messages[0].Text.contains(c.says), qPrintable(f.Prompts.Messages[0].Text));
                QVERIFY(!f.Prompts.Messages[0].Text.contains(c.password));
                QCOMPARE(f.Record("Webmail").Password, std::string(kShared));  // not taken
            } else {
                QVERIFY(f.Prompts.Messages.empty());
                QCOMPARE(f.Record("Webmail").Password, std::string(c.password));
            }
        }
        QVERIFY(f.Prompts.AllAnswered());
    }
};

QTEST_MAIN(PasswordHealthTest)
#include "password_health_test.moc"

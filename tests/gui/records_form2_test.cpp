// The change dialog driven directly, offscreen, with scripted answers.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "scripted_prompts.h"

using namespace tarnwick;

namespace {

// Builds the password record that each test starts from and hands to TForm2::ChangePasswords, so a
// test spells out just what differs from it. A test first queues scripts with AnswerDialog; a
// script then plays the user inside the dialog that ChangePasswords opens and returns its result.
// Afterwards the test checks the returned bool, the record with its history, and the messages
// collected by the prompts. The scripts must be queued before the call that uses them.
TPassNode Record() {
    TPassNode r;
    r.Kind = nkPassword;
    r.Name = "Webmail";
    r.UserName = "alice";
    r.Password = "s3cret";
    r.Description = TStringList{"line"};
    r.ChangeDate = EncodeDate(2003, 10, 18);
    r.ChangeTime = EncodeTime(14, 5, 9, 0);
    return r;
}

// Types the new values and the reason, then presses OK.
TDialogScript Change(QString userName, QString password, QString reason) {
    // Captured by value because the script runs inside ChangePasswords, after Change has returned
    // and its parameters are gone.
    return [=](QDialog& d) {
        TScriptedPrompts::SetText(d, "Edit4", userName);
        TScriptedPrompts::SetText(d, "Edit5", password);
        TScriptedPrompts::SetText(d, "Memo1", reason);
        return TScriptedPrompts::ClickButton(d, "Button1");
    };
}

// Moments 18.10.2003 15:00:00, then one second later at each reading.
struct SteppingClock {
    // The next reading's seconds; the post-increment makes the first reading 15:00:00 and the
    // second 15:00:01.
    int second = 0;
    TDateTime operator()() { return EncodeDate(2003, 10, 18) + EncodeTime(15, 0, second++, 0); }
};

}  // namespace

// Qt Test runs the private slots as tests, except init, which it calls before each of them, and
// cleanupTestCase, which it calls once after the last.
class TForm2Test : public QObject {
    Q_OBJECT
private slots:
    // Pins the default locale, so the tests don't depend on the settings of the machine they run
    // on.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    void TheDialogShowsTheCurrentPairAndAnEmptyReason() {
        TForm2 form;
        QCOMPARE(form.windowTitle(), QString("Changing the password"));
        QCOMPARE(
            form.Label2->text(),
            QString("While changing the password you can store its \nprevious value in changes history."));
        // Equal minimum and maximum sizes mean the user can't resize the window; 306 by 271 is a
        // lower bound, so a larger fixed size passes too.
        QVERIFY(form.width() >= 306 && form.height() >= 271 && form.minimumSize() == form.maximumSize());
        TScriptedPrompts prompts;
        TPassNode record = Record();
        // Set before the call, so finding Memo1 empty in the script proves that ChangePasswords
        // clears a reused form.
        form.Memo1->setPlainText("left over from last time");
        prompts.AnswerDialog([&](QDialog& d) {
            // Gathered into one bool because QVERIFY contains a plain return, which doesn't
            // compile in a lambda that returns an int.
            const bool filled = TScriptedPrompts::Text(d, "Edit4") == "alice" &&
                                TScriptedPrompts::Text(d, "Edit5") == "s3cret" &&
                                form.Edit5->echoMode() == QLineEdit::Normal &&
                                TScriptedPrompts::Text(d, "Memo1").isEmpty() && d.focusWidget() == form.Edit4;
            return filled ? TScriptedPrompts::ClickButton(d, "Button2") : -1;
        });
        QVERIFY(!form.ChangePasswords(record, prompts));
        QVERIFY(prompts.AllAnswered());
        QVERIFY(prompts.Messages.empty());
    }

    void OkWithBothValuesAsTheyWereSaysNoChanges() {
        TForm2 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        const TPassNode before = record;
        // The pair equals the record's own, so the typed reason alone must not count as a change.
        prompts.AnswerDialog(Change("alice", "s3cret", "a reason typed anyway"));
        QVERIFY(!form.ChangePasswords(record, prompts));
        QVERIFY(record == before);
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Information);
        QCOMPARE(prompts.Messages[0].Text, QString("No changes !"));
        QCOMPARE(prompts.Messages[0].Buttons, int(mbOK));
    }

    void CancelAndTheCloseBoxChangeNothing() {
        TForm2 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        const TPassNode before = record;
        prompts.AnswerDialog([](QDialog& d) {
            TScriptedPrompts::SetText(d, "Edit5", "new");
            return TScriptedPrompts::ClickButton(d, "Button2");
        });
        // The close box of a QDialog ends in reject(), so this second script calls it directly and
        // hands back the result it set.
        prompts.AnswerDialog([](QDialog& d) {
            TScriptedPrompts::SetText(d, "Edit5", "new");
            d.reject();
            return d.result();
        });
        QVERIFY(!form.ChangePasswords(record, prompts));
        QVERIFY(!form.ChangePasswords(record, prompts));
        QVERIFY(record == before);
        QVERIFY(prompts.Messages.empty());
    }

    void ChangesGoIntoTheHistoryInOrderAndTheRecordDialogListsThem() {
        TForm2 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        SteppingClock clock;
        // The three scripts change the password alone, then the user name alone, then empty both;
        // empty values are accepted as a change.
        prompts.AnswerDialog(Change("alice", "S3cret", "yearly change\nsecond line"));
        prompts.AnswerDialog(Change("bob", "S3cret", ""));
        prompts.AnswerDialog(Change("", "", "emptied"));
        // std::ref makes the three calls share one clock; with a copy for each call, the times
        // would start again at 15:00:00.
        for (int i = 0; i < 3; ++i) QVERIFY(form.ChangePasswords(record, prompts, std::ref(clock)));
        QVERIFY(prompts.Messages.empty());

        TPassNode expected = Record();
        expected.UserName = "";
        expected.Password = "";
        expected.Changed = 1;
        const TDateTime day = EncodeDate(2003, 10, 18);
        // Each entry holds the pair as it was before that change: the second keeps S3cret with
        // alice, because bob came in with that change. Every change takes two clock readings, so
        // the entries hold seconds 0 and 1, 2 and 3, 4 and 5.
        expected.History = {
            {"s3cret",
             "alice",
             {"yearly change", "second line"},
             day + EncodeTime(15, 0, 0, 0),
             day + EncodeTime(15, 0, 1, 0)},
            {"S3cret", "alice", {}, day + EncodeTime(15, 0, 2, 0), day + EncodeTime(15, 0, 3, 0)},
            {"S3cret", "bob", {"emptied"}, day + EncodeTime(15, 0, 4, 0), day + EncodeTime(15, 0, 5, 0)},
        };
        QVERIFY(record == expected);  // name, description and the creation stamp stay as they were

        // The history view lists the changes first to last and shows the first one.
        TForm1 history;
        prompts.AnswerDialog([&](QDialog& d) {
            QStringList lines;
            for (int i = 0; i < history.ListBox1->count(); ++i) lines << history.ListBox1->item(i)->text();
            // The listed times are the second moment of each entry, hence the odd seconds 1, 3 and
            // 5.
            const bool listed = lines == QStringList{"18.10.2003 (15:00:01)", "18.10.2003 (15:00:03)",
                                                     "18.10.2003 (15:00:05)"} &&
                                TScriptedPrompts::Text(d, "Edit2") == "alice" &&
                                TScriptedPrompts::Text(d, "Edit3") == "s3cret";
            return listed ? TScriptedPrompts::ClickButton(d, "Button1") : -1;
        });
        history.EditPassword(record, 3, prompts);
        QVERIFY(prompts.AllAnswered());
    }

    void AReservedReasonLineIsRefusedAndTheDialogStaysOpen() {
        TForm2 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        // Starts at -1 so that the 0 expected below can come only from the first click, which must
        // leave the dialog without an accepting result.
        int firstClick = -1;
        prompts.AnswerDialog([&](QDialog& d) {
            TScriptedPrompts::SetText(d, "Edit5", "new");
            TScriptedPrompts::SetText(d, "Memo1", "/OptionViewMode 1");
            firstClick = TScriptedPrompts::ClickButton(d, "Button1");
            // The same dialog is still open, so the script corrects the text and presses OK again
            // without a second AnswerDialog.
            TScriptedPrompts::SetText(d, "Memo1", "view mode 1");
            return TScriptedPrompts::ClickButton(d, "Button1");
        });
        QVERIFY(form.ChangePasswords(record, prompts));
        QCOMPARE(firstClick, 0);
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QVERIFY2(prompts.Messages[0].Text.contains("Line 1 of the reason begins with \"/OptionViewMode\""),
                 qPrintable(prompts.Messages[0].Text));
        // One entry, not two: the refused attempt left nothing in the history.
        QCOMPARE(record.History.size(), std::size_t(1));
        QCOMPARE(record.History[0].Reason, TStringList{"view mode 1"});
    }

    void AnUntouchedFieldKeepsItsBytes() {
        TForm2 form;
        TScriptedPrompts prompts;
        TPassNode record = Record();
        record.UserName = "Ren\xe9";  // not UTF-8
        // The lone byte E9 is invalid UTF-8 and decodes to U+FFFD, whose UTF-8 form is EF BF BD.
        // Typing that same character leaves the field's text as shown, so just the password
        // changes.
        prompts.AnswerDialog(Change(QString::fromUtf8("Ren\xef\xbf\xbd"), "new", ""));
        QVERIFY(form.ChangePasswords(record, prompts));
        QCOMPARE(record.UserName, std::string("Ren\xe9"));
        // Writing the field's text back would have turned the one byte E9 into three, in the
        // record or in its history.
        QCOMPARE(record.History.at(0).UserName, std::string("Ren\xe9"));
        QCOMPARE(record.Password, std::string("new"));
    }

    void OtherKindsShowNoDialog() {
        TForm2 form;
        TScriptedPrompts prompts;
        // No script is queued, and only Kind differs from the usual record, so the refusal rests
        // on the kind alone.
        for (TNodeKind kind : {nkFolder, nkBase}) {
            TPassNode node = Record();
            node.Kind = kind;
            QVERIFY(!form.ChangePasswords(node, prompts));
        }
        QVERIFY(prompts.Dialogs.empty());
    }
};

QTEST_MAIN(TForm2Test)
#include "records_form2_test.moc"

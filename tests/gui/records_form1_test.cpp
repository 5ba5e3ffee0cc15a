// The record dialog driven directly, offscreen, with scripted answers.
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

#include "gui/dialogs/form1.h"
#include "scripted_prompts.h"

using namespace tarnwick;

namespace {

// A record as the base loader builds it. Its password holds bytes that are not UTF-8, as in an old file.
TPassNode LoadedRecord() {
    // Changed is left at its default, and the tests that expect false after OK without edits
    // depend on that: a record with Changed set to 1 makes EditPassword return true.
    TPassNode r;
    r.Kind = nkPassword;
    r.Name = "Webmail";
    r.UserName = "alice";
    r.Password = "caf\xe9";
    // A hex escape takes in every hex digit that follows. \xe9 ends here because s is not one; a
    // letter from a to f behind it would become part of the number.
    r.Description = TStringList{"work account", "", "r\xe9sum\xe9"};
    r.ChangeDate = EncodeDate(2003, 10, 18);
    r.ChangeTime = EncodeTime(14, 5, 9, 0);
    r.ID = 3;
    return r;
}

// Takes the user before the password, but THistoryPass begins with the password, so the two change
// places in the initializer. Entries differ by day and second within October 2003 at 14:05, which
// gives each its own line in the list.
THistoryPass Entry(const char* user, const char* password, TStringList reason, int day, int second) {
    return THistoryPass{password, user, std::move(reason), EncodeDate(2003, 10, day),
                        EncodeTime(14, 5, second, 0)};
}

QString Text(QDialog& d, const char* name) {
    return TScriptedPrompts::Text(d, name);
}

}  // namespace

// Most of the work goes through EditPassword, which fills the dialog from a record, lets a queued
// script act as the user and writes the differences back on OK. Its result says whether the base
// counts as modified. The other tests show the form itself to check focus and keys. Forms are
// reused within some tests on purpose, because fields and focus from the last use must not disturb
// the next.
class TForm1Test : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and data row. The expected date and time texts
    // are in the Russian format, and it also undoes the locales set by
    // OkWithoutChangesStoresNothingInEveryLocale.
    void init() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    // The order of the tabs matters beyond this test: others use the indexes directly, 1 for the
    // password, 2 for the description, 3 for the date and 4 for the history.
    void PagesAndControls() {
        TForm1 form;
        QCOMPARE(form.objectName(), QString("TForm1"));
        QCOMPARE(form.windowTitle(), QString("Password Record Options"));
        const QStringList tabs = {"Password Caption", " Password ", "Description", "Date/Time", " History "};
        QCOMPARE(form.PageControl1->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i) QCOMPARE(form.PageControl1->tabText(i), tabs[i]);
        QCOMPARE(form.Button2->text(), QString("OK"));
        QCOMPARE(form.Button1->text(), QString("Cancel"));
        // With no default button, Enter in a text field presses neither OK nor Cancel;
        // EscapeLeavesTheDialogOpen relies on that.
        QVERIFY(!form.Button1->isDefault() && !form.Button2->isDefault() && !form.Button2->autoDefault());
        // The current password is masked, while the old one in the history, Edit3 below, is shown
        // as plain text.
        QCOMPARE(form.Edit5->echoMode(), QLineEdit::Password);
        QVERIFY(form.Edit2->isReadOnly() && form.Edit3->isReadOnly() && form.Memo1->isReadOnly());
        QCOMPARE(form.Edit3->echoMode(), QLineEdit::Normal);
        QVERIFY(form.DateEdit1->calendarPopup());
        QVERIFY(form.minimumSize() == form.maximumSize());
        QVERIFY(form.width() >= 430 && form.height() >= 198);
    }

    void TabGoesFromThePagesToCancelThenOk() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Edit4 lies on this page, and a widget on a hidden page cannot take the focus, so the
        // page is switched first.
        form.PageControl1->setCurrentIndex(1);
        form.Edit4->setFocus();
        QList<QWidget*> order;
        // Five presses visit the other stops and the sixth must come back to Edit4, which shows
        // that the ring is closed and has no further stop.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget();
        }
        // The password before the button to its right.
        QCOMPARE(order, (QList<QWidget*>{form.Edit5, form.GenerateButton, form.Button1, form.Button2,
                                         form.PageControl1->tabBar(), form.Edit4}));
    }

    // The Password page takes the user name's field however it is reached, whichever field was used last.
    void ThePasswordPageFocusesTheUserNameEveryTime_data() {
        QTest::addColumn<int>("ctrlTabs");  // 0: a click on its tab
        // The dialog opens on page 0, so one step reaches page 1. With five pages, six steps go
        // once round and end there too: 6 mod 5 = 1.
        QTest::newRow("Ctrl+Tab") << 1;
        QTest::newRow("Ctrl+Tab round every page, through the date and time") << 6;
        QTest::newRow("a click on its tab") << 0;
    }

    // Opens the same form twice with the same script. The first run leaves the focus in the
    // password field, and the second must find the user name focused all the same.
    void ThePasswordPageFocusesTheUserNameEveryTime() {
        QFETCH(int, ctrlTabs);
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        QList<QWidget*> focused;
        auto reachPasswordPage = [&](QDialog& d) {
            // Focus and mouse clicks need an active window, so the script waits for one before it
            // sends anything.
            d.show();
            d.activateWindow();
            if (!QTest::qWaitForWindowActive(&d)) return -1;
            QTabBar* tabs = form.PageControl1->tabBar();
            if (ctrlTabs == 0) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            // The focus moves with the page, so the receiver is asked for again before each key.
            for (int i = 0; i < ctrlTabs; ++i)
                QTest::keyClick(d.focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            if (form.PageControl1->currentIndex() != 1) return -2;
            focused << d.focusWidget();
            QTest::mouseClick(form.Edit5, Qt::LeftButton);  // the password used last
            return TScriptedPrompts::ClickButton(d, "Button1");
        };
        prompts.AnswerDialog(reachPasswordPage);
        prompts.AnswerDialog(reachPasswordPage);
        QVERIFY(!form.EditPassword(record, 1, prompts));
        QVERIFY(!form.EditPassword(record, 1, prompts));
        QVERIFY(prompts.AllAnswered());
        QCOMPARE(focused, (QList<QWidget*>{form.Edit4, form.Edit4}));
    }

    // The start page passed to EditPassword is not a tab index: 1 opens tab 0, 2 opens tab 1 and 3
    // opens tab 4.
    void StartPageChoosesPageAndFocus() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        struct Case {
            int startPage;
            int page;
            QWidget* focus;
        };
        // Page 3 leaves the focus where the last use put it.
        for (const Case& c : {Case{1, 0, form.Edit1}, Case{2, 1, form.Edit4}, Case{3, 4, form.Edit4}}) {
            prompts.AnswerDialog([&](QDialog& d) {
                if (form.PageControl1->currentIndex() != c.page) return -1;
                if (d.focusWidget() != c.focus) return -2;
                return TScriptedPrompts::ClickButton(d, "Button1");
            });
            QVERIFY(!form.EditPassword(record, c.startPage, prompts));
            // The start pages run 1, 2, 3, so each equals the number of dialogs opened so far.
            QCOMPARE(prompts.Dialogs.size(), std::size_t(c.startPage));
        }
        QVERIFY(prompts.AllAnswered());
    }

    // Bytes that are not UTF-8 appear as U+FFFD, written here as \xef\xbf\xbd. The empty second
    // line of the description accounts for the two line breaks in a row.
    void FilledFromTheRecord() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        prompts.AnswerDialog([&](QDialog& d) {
            const bool filled =
                Text(d, "Edit1") == "Webmail" && Text(d, "Edit4") == "alice" &&
                Text(d, "Memo2") == QString::fromUtf8("work account\n\nr\xef\xbf\xbdsum\xef\xbf\xbd") &&
                form.DateEdit1->date() == QDate(2003, 10, 18) &&
                form.AdvSpinEdit1->time() == QTime(14, 5, 9) && form.AdvSpinEdit1->text() == "14:05:09";
            return filled ? TScriptedPrompts::ClickButton(d, "Button2") : -1;
        });
        // OK without a change, on a loaded record, stores nothing: the untouched bytes stay as they were.
        const TPassNode before = record;
        // False means nothing was stored. If OK wrote the shown text back, each \xe9 would turn
        // into the three bytes of U+FFFD and the comparison with the copy would fail.
        QVERIFY(!form.EditPassword(record, 1, prompts));
        QVERIFY(record == before);
        QVERIFY(prompts.AllAnswered());
    }

    // Locales differ in digits, field order and 12 or 24 hour clocks. Reading the date and time
    // back from the dialog must give the loaded values in each of those listed.
    void OkWithoutChangesStoresNothingInEveryLocale() {
        for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::Korean),
                                      QLocale(QLocale::Persian), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
            // Set before the form is built, since a widget takes its locale from the default when
            // it is created; that is also why each round has its own form.
            QLocale::setDefault(locale);
            TForm1 form;
            TScriptedPrompts prompts;
            TPassNode record = LoadedRecord();
            record.History.push_back(Entry("bob", "old", {}, 1, 2));
            const TPassNode before = record;
            prompts.AnswerDialog([](QDialog& d) { return TScriptedPrompts::ClickButton(d, "Button2"); });
            QVERIFY2(!form.EditPassword(record, 2, prompts), qPrintable(locale.name()));
            QVERIFY2(record == before, qPrintable(locale.name()));
            // The record's time is 14:05:09. A locale's short format often leaves the seconds out,
            // and then those 9 seconds could be neither seen nor edited.
            QVERIFY2(form.AdvSpinEdit1->displayedSections() & QDateTimeEdit::SecondSection,
                     qPrintable(form.AdvSpinEdit1->displayFormat()));
        }
    }

    // Changes each editable part except the password and expects exactly those parts to differ
    // from a freshly loaded record.
    void WriteBackStoresOnlyWhatDiffers() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        record.History.push_back(Entry("bob", "old", {"why"}, 1, 2));
        prompts.AnswerDialog([&](QDialog& d) {
            TScriptedPrompts::SetText(d, "Edit1", "webmail");  // letter case alone is a change
            TScriptedPrompts::SetText(d, "Edit4", "");
            // The first line changes; the untouched lines keep their bytes.
            TScriptedPrompts::SetText(d, "Memo2",
                                      Text(d, "Memo2").replace("work", QString::fromUtf8("w\xc3\xb6rk")));
            form.DateEdit1->setDate(QDate(2004, 2, 29));
            form.AdvSpinEdit1->setTime(QTime(23, 59, 58));
            return TScriptedPrompts::ClickButton(d, "Button2");
        });
        QVERIFY(form.EditPassword(record, 1, prompts));
        // Starts from a new loaded record and not from the edited one, so a field changed by
        // mistake would show up in the comparison.
        TPassNode expected = LoadedRecord();
        expected.History = record.History;
        expected.Name = "webmail";
        expected.UserName = "";
        expected.Description = TStringList{"w\xc3\xb6rk account", "", "r\xe9sum\xe9"};
        expected.ChangeDate = EncodeDate(2004, 2, 29);
        expected.ChangeTime = EncodeTime(23, 59, 58, 0);
        expected.Changed = 1;
        QVERIFY(record == expected);
        QCOMPARE(record.Password, std::string("caf\xe9"));
    }

    // Both ways out are tried on the same form after an edit to the caption, and the record must
    // equal its copy after them.
    void CancelAndTheCloseBoxStoreNothing() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        const TPassNode before = record;
        prompts.AnswerDialog([](QDialog& d) {
            TScriptedPrompts::SetText(d, "Edit1", "other");
            return TScriptedPrompts::ClickButton(d, "Button1");
        });
        prompts.AnswerDialog([](QDialog& d) {
            TScriptedPrompts::SetText(d, "Edit1", "other");
            // The form still holds the result of the first run. Clearing it ensures that the value
            // returned below comes from reject.
            d.setResult(0);
            d.reject();  // what the close box does
            return d.result();
        });
        QVERIFY(!form.EditPassword(record, 1, prompts));
        QVERIFY(!form.EditPassword(record, 1, prompts));
        QVERIFY(record == before);
        QCOMPARE(form.result(), mrCancel);
    }

    // Escape and Enter in a text field must leave both the window and the result untouched.
    void EscapeLeavesTheDialogOpen() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Edit1->setFocus();
        // A known value to compare with: a key that closed the dialog with a button's result would
        // replace the 0.
        form.setResult(0);
        QTest::keyClick(form.Edit1, Qt::Key_Escape);
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        // Enter on a focused button presses it.
        form.Button1->setFocus();
        QTest::keyClick(form.Button1, Qt::Key_Return);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), mrCancel);
    }

    // Nothing is edited here, yet the result is true: EditPassword reports the record's Changed
    // mark, not just what this run of the dialog stored.
    void ARecordAlreadyChangedMarksTheBaseModified() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        record.Changed = 1;
        prompts.AnswerDialog([](QDialog& d) { return TScriptedPrompts::ClickButton(d, "Button2"); });
        QVERIFY(form.EditPassword(record, 1, prompts));
    }

    // The shown date differs from the stored zero, so OK counts as a change although the user
    // touched nothing.
    void AZeroDateShowsTodayAndOkStoresIt() {
        TForm1 form;
        const TDateTime today = EncodeDate(2024, 5, 17);
        // A TDateTime counts days and its fraction is the time of day, so this clock stands at
        // noon. The stored date must be the whole day without the half.
        form.SetClock([&] { return today + 0.5; });
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        record.ChangeDate = 0;
        prompts.AnswerDialog([&](QDialog& d) {
            return form.DateEdit1->date() == QDate(2024, 5, 17) ? TScriptedPrompts::ClickButton(d, "Button2")
                                                                : -1;
        });
        QVERIFY(form.EditPassword(record, 1, prompts));
        QCOMPARE(record.ChangeDate, today);
        QCOMPARE(record.Changed, std::uint8_t(1));
    }

    // Typing, deleting and pasting must leave the date alone, while a choice in the calendar must
    // reach the field.
    void TheDateIsPickedNotTyped() {
        TForm1 form;
        form.DateEdit1->setDisplayFormat("dd.MM.yyyy");
        form.DateEdit1->setDate(QDate(2003, 10, 18));
        form.PageControl1->setCurrentIndex(3);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.DateEdit1->setFocus();
        QTest::keyClicks(form.DateEdit1, "0101");
        QTest::keyClick(form.DateEdit1, Qt::Key_Backspace);
        QTest::keyClick(form.DateEdit1, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.DateEdit1->date(), QDate(2003, 10, 18));
        // F4 opens the calendar popup. It appears and closes through the event loop, hence the
        // checks below that retry instead of looking once.
        QTest::keyClick(form.DateEdit1, Qt::Key_F4);
        QCalendarWidget* calendar = form.DateEdit1->calendarWidget();
        QVERIFY(calendar);
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2003, 10, 18));
        // Selecting a day does not finish the choice; Return in the calendar confirms it, and the
        // field is compared after that.
        calendar->setSelectedDate(QDate(2003, 10, 20));
        QTest::keyClick(calendar, Qt::Key_Return);
        QTRY_COMPARE(form.DateEdit1->date(), QDate(2003, 10, 20));
    }

    // Covers the order and texts of the list, the detail fields for the selected line, and the
    // clearing of both when a record without history follows.
    void HistoryListInOrderWithTheLocaleFormats() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        record.History = {Entry("u1", "p1", {"first", "second line"}, 18, 9), Entry("u2", "p2", {}, 19, 10),
                          Entry("u3", "p3", {"third"}, 20, 11)};
        prompts.AnswerDialog([&](QDialog& d) {
            QStringList lines;
            for (int i = 0; i < form.ListBox1->count(); ++i) lines << form.ListBox1->item(i)->text();
            if (lines !=
                QStringList{"18.10.2003 (14:05:09)", "19.10.2003 (14:05:10)", "20.10.2003 (14:05:11)"})
                return -1;
            // The first entry is shown when the dialog opens; the detail fields follow the selected line.
            if (form.ListBox1->currentRow() != 0 || Text(d, "Edit2") != "u1" || Text(d, "Edit3") != "p1" ||
                Text(d, "Memo1") != "first\nsecond line")
                return -2;
            form.ListBox1->setCurrentRow(2);
            if (Text(d, "Edit2") != "u3" || Text(d, "Edit3") != "p3" || Text(d, "Memo1") != "third")
                return -3;
            // The entry on row 1 has no reason, so Memo1 must be emptied; the "third" from the row
            // before may not stay.
            form.ListBox1->setCurrentRow(1);
            if (Text(d, "Edit2") != "u2" || !Text(d, "Memo1").isEmpty()) return -4;
            return TScriptedPrompts::ClickButton(d, "Button2");
        });
        const TPassNode before = record;
        QVERIFY(!form.EditPassword(record, 3, prompts));
        QVERIFY2(record == before, "the history is shown, never changed");

        // The dialog is reused: a record without history empties the list and the detail fields.
        TPassNode plain = LoadedRecord();
        prompts.AnswerDialog([&](QDialog& d) {
            const bool empty = form.ListBox1->count() == 0 && Text(d, "Edit2").isEmpty() &&
                               Text(d, "Edit3").isEmpty() && Text(d, "Memo1").isEmpty();
            return empty ? TScriptedPrompts::ClickButton(d, "Button1") : -1;
        });
        form.EditPassword(plain, 3, prompts);
        QVERIFY(prompts.AllAnswered());
        // Once the dialog has closed, the form no longer points to the caller's record, which may
        // not live as long as the form.
        QCOMPARE(form.EditedRecord(), nullptr);
    }

    // Uses real clicks and keys, where the test above sets the row in code, because the user's way
    // can change the selection without changing the current row.
    void DetailsFollowTheLineClickedOrKeyed() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        record.History = {Entry("u1", "p1", {"first"}, 18, 9), Entry("u2", "p2", {}, 19, 10),
                          Entry("u3", "p3", {"third"}, 20, 11)};
        QStringList shown;
        prompts.AnswerDialog([&](QDialog& d) {
            d.show();
            if (!QTest::qWaitForWindowExposed(&d)) return -1;
            QListWidget* list = d.findChild<QListWidget*>("ListBox1");
            // Joins the three fields with slashes, so empty fields stay visible: "u2/p2/" has no
            // reason, "//" has nothing at all.
            const auto details = [&] {
                return Text(d, "Edit2") + "/" + Text(d, "Edit3") + "/" + Text(d, "Memo1");
            };
            const auto click = [&](int row, Qt::KeyboardModifiers keys = {}) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, keys,
                                  list->visualItemRect(list->item(row)).center());
                shown << details();
            };
            const auto key = [&](Qt::Key k) {
                QTest::keyClick(list, k);
                shown << details();
            };
            click(2);
            click(1);
            // From row 1, Down goes to row 2 and Up returns to row 1, so the expected texts are
            // those of u3 and then u2.
            key(Qt::Key_Down);
            key(Qt::Key_Up);
            // Ctrl and a click take the selection off row 1, which stays the current row. The
            // fields must become empty, so they follow the selection and not the current row.
            click(1, Qt::ControlModifier);  // no line selected any more
            click(0);
            return TScriptedPrompts::ClickButton(d, "Button1");
        });
        form.EditPassword(record, 3, prompts);
        QCOMPARE(shown, (QStringList{"u3/p3/third", "u2/p2/", "u3/p3/third", "u2/p2/", "//", "u1/p1/first"}));
    }

    // Both presses of OK happen within one call of EditPassword: the first is refused and leaves
    // the dialog open, the second stores the corrected text.
    void AReservedDescriptionLineIsRefusedAndTheDialogStaysOpen() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode record = LoadedRecord();
        int firstClick = -1;
        prompts.AnswerDialog([&](QDialog& d) {
            TScriptedPrompts::SetText(d, "Memo2", "fine\n  /END of it");
            firstClick = TScriptedPrompts::ClickButton(d, "Button2");
            // The dialog opened on tab 0, so tab 2 shows that the refusal brought the description
            // page to the front.
            if (form.PageControl1->currentIndex() != 2) return -1;
            // The mark is allowed inside a line, as only its beginning is reserved.
            TScriptedPrompts::SetText(d, "Memo2", "fine\nthe /END of it");
            return TScriptedPrompts::ClickButton(d, "Button2");
        });
        QVERIFY(form.EditPassword(record, 1, prompts));
        // A result of 0 after the click means that OK did not close the dialog.
        QCOMPARE(firstClick, 0);
        QCOMPARE(prompts.Messages.size(), std::size_t(1));
        QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
        QVERIFY2(prompts.Messages[0].Text.contains("Line 2 of the description begins with \"/END\""),
                 qPrintable(prompts.Messages[0].Text));
        QCOMPARE(*record.Description, (TStringList{"fine", "the /END of it"}));
    }

    // The kind is checked before the dialog opens, so no script is queued and the log of dialogs
    // stays empty.
    void OnlyPasswordRecordsOpen() {
        TForm1 form;
        TScriptedPrompts prompts;
        TPassNode folder;
        folder.Kind = nkFolder;
        QVERIFY(!form.EditPassword(folder, 1, prompts));
        QVERIFY(prompts.Dialogs.empty());
    }
};

QTEST_MAIN(TForm1Test)
#include "records_form1_test.moc"

// The program's own prompts, driven as a user would: the real password prompt, message boxes, input box and
// new-base dialog run their modal loops while a timer types and clicks.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "gui/platform/qt_prompts.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Runs act on the next modal window that is not `after`, as soon as it shows.
void WhenModal(std::function<void(QWidget*)> act, QWidget* after = nullptr) {
    // Must be called before the dialog is opened: exec() blocks the test, but its event loop keeps
    // firing this timer. The lambda holds its own copy of act, while anything act captured by
    // reference has to live until the dialog is closed.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, after] {
        QWidget* modal = QApplication::activeModalWidget();
        // When one call is nested in another, the first dialog is still the active modal window;
        // without the test against after, act would be handed that dialog instead of the box it
        // opens.
        if (!modal || modal == after || !modal->isVisible()) return;
        // Stopped before act runs, because act may open another modal loop in which the timer
        // would fire again. deleteLater is used since this code runs inside the timer's own
        // signal.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

// Gives an empty string for a window that is no message box, so the caller's comparison fails with
// a readable result.
QString BoxText(QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    return box ? box->text() : QString();
}

// The window must be a message box that offers this button, as both lookups are used at once.
void Press(QWidget* modal, QMessageBox::StandardButton button) {
    qobject_cast<QMessageBox*>(modal)->button(button)->click();
}

struct TFixture {
    TTestEnvironment Env;
    TQtPrompts Prompts;
    // Declared last and so destroyed first, while the prompts and the environment it was built
    // with still exist.
    std::unique_ptr<TMainForm> Form;
    TFixture() {
        // Catalogue and base are on disk before the form is built over their directory; row 0 is
        // then "Home", whose password is "pw".
        WriteCatalogue(Env, {{"Home", "tarnb0.dat"}});
        WriteBase(Env, "tarnb0.dat", SampleBaseText(), "pw");
        Form = std::make_unique<TMainForm>(Env.ProgramDir(), Prompts);
        Form->show();
        FocusRow(*Form, 0);
    }
};

}  // namespace

class RealDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void TypingThePasswordAndEnterOpens();
    void WrongPasswordShowsAnErrorBox();
    void CloseQuestionAnsweredNo();
    void RenameThroughTheInputBox();
    void NewBaseDialogRefusesThenAccepts();
    void FileFiltersForQt();
    void LoadBackUpTakesATypedNameAsItStands();
};

void RealDialogsTest::TypingThePasswordAndEnterOpens() {
    TFixture f;
    QString title;
    WhenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* edit = modal->findChild<QLineEdit*>("Edit1");
        QTest::keyClicks(edit, "pw");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Returns only after the prompt has closed, so title is filled in by the time it is compared.
    Click(*f.Form, "SpeedButton11");
    QCOMPARE(title, QString("Home"));
    QCOMPARE(f.Form->ProgramMode(), 1);
}

void RealDialogsTest::WrongPasswordShowsAnErrorBox() {
    TFixture f;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModal([&](QWidget* prompt) {
        QTest::keyClicks(prompt->findChild<QLineEdit*>("Edit1"), "nope");
        // Armed before Button1 is clicked, because the error box can open while that click is
        // still running.
        WhenModal(
            [&](QWidget* box) {
                text = BoxText(box);
                icon = qobject_cast<QMessageBox*>(box)->icon();
                Press(box, QMessageBox::Ok);
            },
            prompt);
        prompt->findChild<QPushButton*>("Button1")->click();
    });
    Click(*f.Form, "SpeedButton11");
    QCOMPARE(text, QString("Wrong Password !"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(f.Form->ProgramMode(), 0);
}

void RealDialogsTest::CloseQuestionAnsweredNo() {
    TFixture f;
    WhenModal([](QWidget* prompt) {
        QTest::keyClicks(prompt->findChild<QLineEdit*>("Edit1"), "pw");
        prompt->findChild<QPushButton*>("Button1")->click();
    });
    Click(*f.Form, "SpeedButton11");
    // Comes between opening and closing the base; the close that follows then asks whether to
    // save.
    Action(*f.Form, "SecretMode1")->trigger();
    QString text;
    WhenModal([&](QWidget* box) {
        text = BoxText(box);
        Press(box, QMessageBox::No);
    });
    Click(*f.Form, "SpeedButton2");
    QCOMPARE(text, QString("Save Password Base ?"));
    // No declines the saving, not the closing: the mode is back at 0.
    QCOMPARE(f.Form->ProgramMode(), 0);
}

void RealDialogsTest::RenameThroughTheInputBox() {
    TFixture f;
    QString title, label, shown;
    WhenModal([&](QWidget* modal) {
        auto* input = qobject_cast<QInputDialog*>(modal);
        // Everything shown is copied out before accept(), since the dialog is not available to the
        // comparisons after the click.
        title = input->windowTitle();
        label = input->labelText();
        shown = input->textValue();
        input->setTextValue("Holiday");
        input->accept();
    });
    Click(*f.Form, "SpeedButton13");
    QCOMPARE(title, QString("Rename Base "));
    QCOMPARE(label, QString("Name of The Base"));
    QCOMPARE(shown, QString("Home"));
    // Read back through the catalogue, so the new name must have been stored and not just
    // displayed.
    QCOMPARE(ReadCatalogue(f.Env)[0].Name, std::string("Holiday"));
}

void RealDialogsTest::NewBaseDialogRefusesThenAccepts() {
    TFixture f;
    QString refusal;
    WhenModal([&](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit1"), "Work");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit2"), "one");
        QTest::keyClicks(dialog->findChild<QLineEdit*>("Edit3"), "two");
        WhenModal(
            [&, dialog](QWidget* box) {
                refusal = BoxText(box);
                // This only tells the box to finish, and its loop has yet to unwind. The retyping
                // is therefore queued with a zero timer, which has the dialog as context and is
                // dropped if the dialog goes away.
                Press(box, QMessageBox::Ok);
                // Back in the dialog, which stayed open: fix the second password and press OK.
                QTimer::singleShot(0, dialog, [dialog] {
                    auto* retype = dialog->findChild<QLineEdit*>("Edit3");
                    // Without this the keys would be added to the refused text, giving "twoone".
                    retype->clear();
                    QTest::keyClicks(retype, "one");
                    dialog->findChild<QPushButton*>("Button1")->click();
                });
            },
            dialog);
        // Submits "one" against "two", which brings up the refusal that the nested call is waiting
        // for.
        dialog->findChild<QPushButton*>("Button1")->click();
    });
    Click(*f.Form, "SpeedButton12");
    QCOMPARE(refusal, QString("Re-type password !"));
    QCOMPARE(f.Form->ProgramMode(), 1);
    QCOMPARE(f.Form->Session().Name(), std::string("Work"));
    QCOMPARE(std::string(f.Form->Session().Password()), std::string("one"));
}

void RealDialogsTest::FileFiltersForQt() {
    // The Windows-style string alternates label and pattern, while Qt wants one entry per filter
    // with the pattern in brackets. "*.*" has to become "*", because as a plain wildcard it would
    // miss names without a dot, such as "archive".
    QCOMPARE(QtNameFilters("BackUp files (*.pbb)|*.pbb|All files (*.*)|*.*"),
             QStringList({"BackUp files (*.pbb)", "All files (*)"}));
}

void RealDialogsTest::LoadBackUpTakesATypedNameAsItStands() {
    TFixture f;
    QDir().mkpath(f.Env.Scratch());
    const QString scratch = f.Env.Scratch() + "/";
    for (const char* name : {"archive", "other.pbb", "both", "both.pbb"}) {
        QFile file(scratch + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name);  // the content tells which file was restored
    }
    // The typed text is also the expected name of the new entry: "other" restores the content of
    // other.pbb, yet the entry is called "other".
    struct Case {
        const char* typed;
        const char* restored;
    };
    // A name that exists as typed is taken as it stands; the extension is added only when it does not.
    std::size_t restoredCount = 0;
    for (const Case& c : {Case{"archive", "archive"}, Case{"other", "other.pbb"}, Case{"both", "both"}}) {
        WhenModal([&](QWidget* dialog) {
            // In the backups' folder, once it is listed, the user types a bare name.
            auto* files = qobject_cast<QFileDialog*>(dialog);
            files->setDirectory(scratch);
            auto* model = dialog->findChild<QFileSystemModel*>();
            // QFileSystemModel lists folders in the background, so the file's index becomes valid
            // only after a while. If it never does, rejecting ends the modal loop and the entry
            // count below fails.
            if (!QTest::qWaitFor([&] { return model->index(scratch + "other.pbb").isValid(); })) {
                files->reject();
                return;
            }
            // "fileNameEdit" and "buttonBox" are object names inside Qt's own file dialog; a
            // native one would have no such children.
            QTest::keyClicks(dialog->findChild<QLineEdit*>("fileNameEdit"), c.typed);
            // Typing opens the completer's list, which takes a Return: the user clicks Open.
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
            if (dialog->isVisible()) files->reject();  // the name was not taken: fail below, not hang
        });
        Action(*f.Form, "LoadBackUp1")->trigger();
        const std::vector<TEntry> entries = ReadCatalogue(f.Env);
        // The catalogue starts with "Home" alone and each round adds one entry at the end: 2, 3,
        // then 4.
        QCOMPARE(entries.size(), 2 + restoredCount++);
        QFile restored(QString::fromStdString(f.Env.File(entries.back().File).string()));
        QVERIFY2(restored.open(QIODevice::ReadOnly), c.typed);
        // Each source file contains its own name, so for "both" this tells the bare file from
        // both.pbb.
        QCOMPARE(restored.readAll(), QByteArray(c.restored));
        QCOMPARE(entries.back().Name, std::string(c.typed));
    }
}

QTEST_MAIN(RealDialogsTest)
#include "real_dialogs_test.moc"

// Opening, saving and closing a base: the password prompt, the mode-1 layout, view modes marking the base
// modified, "Save Password Base ?", ending the program, failed saves and a text that fails to load.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cerrno>

#include "common/base_files.h"
#include "core/format/password_list.h"
#include "core/storage/file_io.h"
#include "gui/art/artwork.h"
#include "gui/dialogs/form4.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Drives a real main window through scripted prompts and checks the program mode (0 for the
// catalogue, 1 for an open base), the messages shown and the bytes on disk. Most cases build a
// TFixture, queue an answer, then click a button or trigger an action. The answer has to be queued
// first, because the prompt is run and answered inside that click. Cases that need another
// catalogue build their own environment and window. Nothing is shared between cases except the
// write-fault hook, which its guard takes out again.
const QString kWrong = "Wrong Password !";
const QString kSaveQuestion = "Save Password Base ?";

// Makes file writes fail with the given errno while it lives. The hook is global, so the
// destructor has to clear it: a failing QCOMPARE returns from the test at once, and without the
// guard the fault would reach the tests that follow.
struct TFaultGuard {
    explicit TFaultGuard(int error) {
        // Only the step named "write" fails; the other steps get 0 and go on. The error is
        // captured by value because the hook outlives the constructor's parameter.
        SetWriteFaultHook([error](std::string_view step) { return step == "write" ? error : 0; });
    }
    ~TFaultGuard() { SetWriteFaultHook(nullptr); }
};

// Home (tarnb0.dat, password "pw", the sample text in view mode 3) and Work (tarnb1.dat, "work").
struct TFixture {
    // Members are destroyed in reverse order, so the window goes first, while the environment and
    // the prompts it was made with still exist. Keep Form last.
    TTestEnvironment Env;
    TScriptedPrompts Prompts;
    std::unique_ptr<TMainForm> Form;

    TFixture() {
        WriteCatalogue(Env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}});
        WriteBase(Env, "tarnb0.dat", SampleBaseText(3), "pw");
        // Work holds nothing but its view-mode line, the smallest text here that opens as a base.
        WriteBase(Env, "tarnb1.dat", {"/optionviewmode 1"}, "work");
        Form = MakeForm(Env, Prompts);
    }
    // Opens catalogue row 0 (Home) or 1 (Work), so it has to be called in mode 0. It checks
    // nothing itself: callers pass wrong or failing input too and look at the mode afterwards.
    void Open(int row, const QString& password) {
        FocusRow(*Form, row);
        Prompts.AnswerDialog(TypePassword(password));
        Click(*Form, "SpeedButton11");
    }
    // The raw encrypted bytes, compared before and after a step to tell whether the base was
    // rewritten.
    std::string FileBytes(const std::string& name) const { return ReadWholeFile(Env.File(name)); }
};

}  // namespace

class OpenCloseTest : public QObject {
    Q_OBJECT
private slots:
    void Open_data();
    void Open();
    void FileErrorsSayWhatHappened();
    void OpenShowsTheBaseAsSaved();
    void DoubleClickOpensAnEntry();
    void ModeOneLayout();
    void ViewModeCommandsMarkTheBaseModified();
    void Close_data();
    void Close();
    void ClosingWithoutChangesAsksNothing();
    void EndingTheProgramWithAModifiedBase();
    void SaveClearsMarksAndSaveAfterCloseDoesNothing();
    void FailedSaveIsReportedAndKeepsTheChanges();
    void TextThatFailsToLoadGoesBackToTheCatalogue();
    void FolderColumnWidthSurvivesCloseAndReopen();
    void OpeningAndClosingLeaveARowFocused();
    void TheDeepestBaseOpensAndADeeperOneIsRefused();
};

void OpenCloseTest::Open_data() {
    QTest::addColumn<QString>("file");        // the entry's file name; "" keeps tarnb0.dat
    QTest::addColumn<QByteArray>("content");  // "" keeps the encrypted sample; "empty" a zero-byte file
    QTest::addColumn<QString>("answer");      // ok, enter, cancel
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    const QString none;
    QTest::newRow("right password") << "" << QByteArray() << "ok"
                                    << "pw" << 1 << none;
    QTest::newRow("Enter acts as OK") << "" << QByteArray() << "enter"
                                      << "pw" << 1 << none;
    QTest::newRow("wrong password") << "" << QByteArray() << "ok"
                                    << "px" << 0 << kWrong;
    QTest::newRow("letter case counts") << "" << QByteArray() << "ok"
                                        << "PW" << 0 << kWrong;
    QTest::newRow("cancel") << "" << QByteArray() << "cancel"
                            << "pw" << 0 << none;
    // Ends as Cancel does: no base and no message, rather than a wrong-password error.
    QTest::newRow("OK with an empty password") << "" << QByteArray() << "ok"
                                               << "" << 0 << none;
    // A file that does not exist gives the wrong-password text, unlike one that exists but cannot
    // be read, which FileErrorsSayWhatHappened covers.
    QTest::newRow("missing file") << "tarnb7.dat" << QByteArray() << "ok"
                                  << "pw" << 0 << kWrong;
    // "-" stands for an entry with an empty file name, since an empty cell already means
    // tarnb0.dat.
    QTest::newRow("no file name") << "-" << QByteArray() << "ok"
                                  << "pw" << 0 << kWrong;
    QTest::newRow("not a bare file name") << "../tarnb0.dat" << QByteArray() << "ok"
                                          << "pw" << 0 << kWrong;
    // An empty lock file would open under any password, and saving would rename the base over it.
    for (const char* own : {"tarnwick.lock", "tarnb0.dat.lock", "tarnb0.dat.tmp12-345", "users.dat"})
        QTest::newRow(own) << own << QByteArray() << "ok"
                           << "pw" << 0
                           << "The password base could not be opened.\n\n\"" + QString(own) +
                                  "\" is a file of the program, not a password base";
    // With no content to check a password against, the one typed is accepted and becomes the
    // session's password, which Open compares.
    QTest::newRow("empty file, any password") << "" << QByteArray("empty") << "ok"
                                              << "anything" << 1 << none;
    // The same empty file opens under "anything", so it is the password of 57 one-byte characters
    // that is refused here, not the content.
    QTest::newRow("empty file, 57 bytes")
        << "" << QByteArray("empty") << "ok" << QString(57, 'k') << 0 << kWrong;
}

// A file that is there but cannot be read as a base file is no refused password: the reason is shown.
void OpenCloseTest::FileErrorsSayWhatHappened() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    // A directory under the base's name exists but cannot be read as a file. Unlike removed
    // permissions, this fails for root as well.
    std::filesystem::create_directory(env.File("tarnb0.dat"));
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    Action(*form, "Open2")->trigger();
    // The queued password was used, so the prompt came up even though the file could not be read.
    QVERIFY(prompts.AllAnswered());
    QCOMPARE(form->ProgramMode(), 0);
    QCOMPARE(prompts.MessageTexts().size(), qsizetype(1));
    const QString text = prompts.MessageTexts()[0];
    QVERIFY2(text.contains("Is a directory"), qPrintable(text));
    QVERIFY2(!text.contains("Wrong Password"), qPrintable(text));
}

// Runs one row of Open_data: Home is opened with the given file, content and answer, then either
// the open base or the untouched catalogue is checked.
void OpenCloseTest::Open() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, answer);
    QFETCH(QString, password);
    QFETCH(int, mode);
    QFETCH(QString, message);
    TTestEnvironment env;
    // Turns the file column into the catalogue's name: "" gives tarnb0.dat, "-" gives an empty
    // name, and other text is used as it stands.
    const std::string name = file.isEmpty() ? "tarnb0.dat" : file == "-" ? "" : file.toStdString();
    // Home is the second entry, so a failed opening that moved the focus back to the first row
    // would be noticed.
    WriteCatalogue(env, {{"Other", "tarnb5.dat"}, {"Home", name}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(), "pw");
    // Replaces the encrypted sample written just above, so it has to come after WriteBase.
    if (content == "empty") WriteFileAtomic(env.File("tarnb0.dat"), "");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 1);
    if (answer == "ok") prompts.AnswerDialog(TypePassword(password));
    if (answer == "enter") prompts.AnswerDialog(TypePasswordAndEnter(password));
    if (answer == "cancel") prompts.AnswerDialog(CancelDialog());
    // Attached after the window is filled and the row focused, so it counts only the resets that
    // the opening itself causes.
    QSignalSpy resets(form->Model(), &QAbstractItemModel::modelAboutToBeReset);
    Action(*form, "Open2")->trigger();

    QVERIFY(prompts.AllAnswered());
    QCOMPARE(prompts.Dialogs.size(), std::size_t(1));
    QCOMPARE(prompts.Dialogs[0].ObjectName, QString("TForm4"));
    QCOMPARE(prompts.Dialogs[0].Title, QString("Home"));  // the base's name replaces the caption
    QCOMPARE(Dialog<TForm4>(*form)->Label1->text(), QString("Enter Password to Open the Base"));
    QCOMPARE(form->ProgramMode(), mode);
    // Compares the whole list, so an extra message fails the row as much as a missing one.
    QCOMPARE(prompts.MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
    if (mode == 1) {
        QVERIFY(!form->IsModified());
        QCOMPARE(std::string(form->Session().Password()), password.toStdString());
        QCOMPARE(form->Session().Name(), std::string("Home"));
        QCOMPARE(form->Session().File(), env.File("tarnb0.dat"));
        // The root node carries the name in double quotes, while the session holds it without
        // them.
        QCOMPARE(form->Tree().TopLevel(0)->Record.Name, std::string("\"Home\""));
    } else {
        QCOMPARE(form->Tree().TopLevelCount(), 2);  // still the catalogue, the same entry focused
        QCOMPARE(form->FocusedNode(), form->Tree().TopLevel(1));
        QCOMPARE(resets.count(), 0);  // the view is left as it was, scrolled where it was
    }
    // Checked for every row, so the field has to be emptied after success, refusal and Cancel
    // alike.
    QVERIFY(Dialog<TForm4>(*form)->Edit1->text().isEmpty());  // the password does not stay in the prompt
}

void OpenCloseTest::OpenShowsTheBaseAsSaved() {
    TFixture f;
    f.Open(0, "pw");
    TMainForm& form = *f.Form;
    QCOMPARE(form.Session().ViewMode(), 3);  // from the base's view-mode line
    // Mode 3 is ticked in two menus at once, by an item of its own in each.
    QVERIFY(Action(form, "NonsecretMode1")->isChecked() && Action(form, "ShowAllPasswords1")->isChecked());
    // Compared as images, because QPixmap has no equality operator.
    QCOMPARE(Button(form, "RxSpeedButton1")->icon().pixmap(48, 32).toImage(),
             art::ViewModePicture(3).toImage());
    TTreeModel& model = *form.Model();
    TNode* mail = FindByName(form, "Mail");
    TNode* bank = FindByName(form, "Bank");
    // Which nodes are unfolded comes from the saved text: the root and Mail are open, Bank is
    // folded.
    QVERIFY(View(form)->isExpanded(model.IndexOf(form.Tree().TopLevel(0))));
    QVERIFY(View(form)->isExpanded(model.IndexOf(mail)));
    QVERIFY(!View(form)->isExpanded(model.IndexOf(bank)));
    TNode* record = FindByName(form, "Webmail");
    QCOMPARE(model.IndexOf(record, 1).data().toString(), QString("alice"));
    QCOMPARE(model.IndexOf(record, 2).data().toString(), QString("secret"));
    QCOMPARE(model.IndexOf(record, 0).data(Qt::ToolTipRole).toString(), QString("work account"));
    Action(form, "SecretMode1")->trigger();
    // The mask does not give the length away: "secret" has six letters and shows as five stars.
    // The index is fetched again after the change of mode.
    QCOMPARE(model.IndexOf(record, 2).data().toString(), QString("*****"));
}

void OpenCloseTest::DoubleClickOpensAnEntry() {
    TFixture f;
    TMainForm& form = *f.Form;
    // Mouse events and visualRect need a window that is laid out and shown.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect work = View(form)->visualRect(form.Model()->index(1, 0));
    f.Prompts.AnswerDialog(TypePassword("work"));
    // A single click comes first, as a user's might. The one dialog counted below shows that the
    // click and the double click together open the entry once.
    QTest::mouseClick(View(form)->viewport(), Qt::LeftButton, {}, work.center());
    QTest::mouseDClick(View(form)->viewport(), Qt::LeftButton, {}, work.center());
    QCOMPARE(f.Prompts.Dialogs.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Dialogs[0].Title, QString("Work"));
    QCOMPARE(form.ProgramMode(), 1);
    QCOMPARE(form.Session().Name(), std::string("Work"));
}

void OpenCloseTest::ModeOneLayout() {
    TFixture f;
    TMainForm& form = *f.Form;
    // isVisible is false for every child of a window that is not shown, so the checks below need
    // it on screen.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    f.Open(0, "pw");
    QCOMPARE(form.ProgramMode(), 1);
    for (QWidget* shown : std::initializer_list<QWidget*>{
             Button(form, "SpeedButton1"), Button(form, "SpeedButton2"), Button(form, "SpeedButton3"),
             Button(form, "SpeedButton4"), Button(form, "RxSpeedButton1"), Control<QFrame>(form, "Bevel1"),
             Button(form, "SpeedButton5"), Button(form, "SpeedButton6"), Button(form, "SpeedButton7"),
             Button(form, "SpeedButton8"), Button(form, "SpeedButton9"), Button(form, "SpeedButton10")})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             Button(form, "SpeedButton11"), Button(form, "SpeedButton12"), Button(form, "SpeedButton13")})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    QCOMPARE(Button(form, "SpeedButton4")->x(), 169);
    QCOMPARE(Button(form, "SpeedButton9")->toolTip(),
             QString("Change Password and\nstore to history old one"));
    QCOMPARE(Button(form, "RxSpeedButton1")->text(), QString("View Mode"));
    for (QAction* enabled :
         {Action(form, "Save1"), Action(form, "Close2"), Action(form, "ChangePassword2"),
          Action(form, "Cut2"), Action(form, "Copy2"), Action(form, "Paste2"), Action(form, "Delete1"),
          Action(form, "CreateFolder1"), Action(form, "CreatePassword2"), Action(form, "Change1"),
          Action(form, "ViewHistory2"), Control<QMenu>(form, "ViewMode1")->menuAction(),
          Action(form, "MakeBackUp1")})
        QVERIFY2(enabled->isEnabled(), qPrintable(enabled->objectName()));
    // Commands for the catalogue are put away in two ways: LoadBackUp1 and Delete2 are disabled,
    // while Create1 and Open2 are hidden.
    QVERIFY(!Action(form, "LoadBackUp1")->isEnabled() && !Action(form, "Delete2")->isEnabled());
    QVERIFY(!Action(form, "Create1")->isVisible() && !Action(form, "Open2")->isVisible());

    QHeaderView* header = View(form)->header();
    QVERIFY(!header->isSectionHidden(1) && !header->isSectionHidden(2));
    QStringList titles;
    for (int c = 0; c < 3; ++c) titles << form.Model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"Folders", "User Name", "Password"}));
    QCOMPARE(header->sectionSize(0), 220);  // the first opening after start-up
    // The password column takes the width that is left, while the user can drag the folder column.
    QCOMPARE(header->sectionResizeMode(2), QHeaderView::Stretch);
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(View(form)->font().pointSize(), 8);
    QCOMPARE(View(form)->visualRect(form.Model()->IndexOf(form.Tree().TopLevel(0))).height(), 19);
    QCOMPARE(View(form)->Delegate()->Margin(), 0);
    QVERIFY(View(form)->dragEnabled());
}

void OpenCloseTest::ViewModeCommandsMarkTheBaseModified() {
    TFixture f;
    TMainForm& form = *f.Form;
    f.Open(0, "pw");
    QVERIFY(!form.IsModified());
    Action(form, "NonsecretMode1")->trigger();  // the mode it already has: still a change
    QVERIFY(form.IsModified());
    QCOMPARE(form.Session().ViewMode(), 3);
    Action(form, "HideAllPasswords1")->trigger();  // the main menu's item ticks the drop-down's too
    QCOMPARE(form.Session().ViewMode(), 1);
    QVERIFY(Action(form, "SecretMode1")->isChecked() && Action(form, "HideAllPasswords1")->isChecked());
    QVERIFY(!Action(form, "NonsecretMode1")->isChecked());
    QCOMPARE(Button(form, "RxSpeedButton1")->icon().pixmap(48, 32).toImage(),
             art::ViewModePicture(1).toImage());

    f.Prompts.AnswerMessage(mbYes);
    Click(form, "SpeedButton2");
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{kSaveQuestion});
    QCOMPARE(f.Prompts.Messages[0].Buttons, mbYes | mbNo | mbCancel);
    QCOMPARE(form.ProgramMode(), 0);
    // The view mode was saved with the base and comes back with it.
    Action(form, "SecretMode1")->trigger();
    // The last command before reopening asks for mode 3, so the mode 1 found afterwards comes from
    // the file and is no leftover of this command.
    Action(form, "NonsecretMode1")->trigger();
    f.Open(0, "pw");
    QCOMPARE(form.Session().ViewMode(), 1);
    QVERIFY(Action(form, "SecretMode1")->isChecked());
}

// Both result columns are needed: Yes and No end in mode 0 and differ only in the file, while No
// and Cancel leave the file alone and differ only in the mode.
void OpenCloseTest::Close_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Yes saves and closes") << int(mbYes) << 0 << true;
    QTest::newRow("No closes without saving") << int(mbNo) << 0 << false;
    QTest::newRow("Cancel keeps the base open") << int(mbCancel) << 1 << false;
}

void OpenCloseTest::Close() {
    QFETCH(int, answer);
    QFETCH(int, mode);
    QFETCH(bool, saved);
    TFixture f;
    const std::string before = f.FileBytes("tarnb0.dat");
    f.Open(0, "pw");
    // Moves the sample from mode 3 to mode 1, which marks the base modified and also makes a saved
    // file differ from the old one.
    Action(*f.Form, "SecretMode1")->trigger();
    f.Prompts.AnswerMessage(answer);
    Action(*f.Form, "Close2")->trigger();
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{kSaveQuestion});
    QCOMPARE(f.Form->ProgramMode(), mode);
    // Works in both directions: the bytes have to change after Yes and stay identical after No and
    // Cancel.
    QCOMPARE(f.FileBytes("tarnb0.dat") != before, saved);
    if (mode == 0) QCOMPARE(f.Form->Tree().TopLevelCount(), 2);  // the catalogue again
    if (mode == 1) QVERIFY(f.Form->IsModified());
    if (saved) {
        TStringList lines;
        // Decrypts the file from disk again, so the saved text is checked and not just that some
        // bytes changed.
        QVERIFY(testing::ReadBase(f.Env.File("tarnb0.dat"), "pw", lines).Decoded);
        QCOMPARE(QString::fromStdString(lines.front()), QString("/optionviewmode 1"));
    }
}

void OpenCloseTest::ClosingWithoutChangesAsksNothing() {
    TFixture f;
    f.Open(0, "pw");
    Click(*f.Form, "SpeedButton2");
    QCOMPARE(f.Form->ProgramMode(), 0);
    QVERIFY(f.Prompts.Messages.empty());
}

void OpenCloseTest::EndingTheProgramWithAModifiedBase() {
    TFixture f;
    TMainForm& form = *f.Form;
    form.show();
    f.Open(0, "pw");
    Action(form, "SecretMode1")->trigger();
    f.Prompts.AnswerMessage(mbCancel);
    // QWidget::close returns false when the close event is ignored, which is how Cancel keeps the
    // window.
    QVERIFY(!form.close());  // Cancel keeps the program running with the base open
    QCOMPARE(form.ProgramMode(), 1);
    QVERIFY(form.isVisible());
    const std::string before = f.FileBytes("tarnb0.dat");
    f.Prompts.AnswerMessage(mbNo);
    QVERIFY(form.close());
    QCOMPARE(f.FileBytes("tarnb0.dat"), before);
    // Cancel leaves the base modified, so the second attempt asks again: two questions in all.
    QCOMPARE(f.Prompts.MessageTexts(), QStringList({kSaveQuestion, kSaveQuestion}));
}

void OpenCloseTest::SaveClearsMarksAndSaveAfterCloseDoesNothing() {
    TFixture f;
    TMainForm& form = *f.Form;
    f.Open(0, "pw");
    TNode* record = FindByName(form, "Webmail");
    // Set straight in the tree, past the editing commands, so MarkModified has to be called by
    // hand.
    record->Record.Changed = 1;
    form.MarkModified();
    Action(form, "Save1")->trigger();
    QVERIFY(!form.IsModified());
    // Reads through the pointer taken before saving, so a save has to keep the nodes and not
    // rebuild the tree.
    QCOMPARE(int(record->Record.Changed), 0);
    QVERIFY(f.Prompts.Messages.empty());
    Click(form, "SpeedButton2");  // saved: closing asks nothing
    QVERIFY(f.Prompts.Messages.empty());
    const std::string closed = f.FileBytes("tarnb0.dat");
    Action(form, "Save2")->trigger();  // left over in the context menu from the last opening
    // Calls the handler directly, so the button's own state cannot be what stops the save. The
    // handler has to do nothing in mode 0.
    form.SpeedButton1Click();
    QCOMPARE(f.FileBytes("tarnb0.dat"), closed);
    QCOMPARE(form.ProgramMode(), 0);
}

void OpenCloseTest::FailedSaveIsReportedAndKeepsTheChanges() {
    TFixture f;
    TMainForm& form = *f.Form;
    const std::string before = f.FileBytes("tarnb0.dat");
    f.Open(0, "pw");
    TNode* record = FindByName(form, "Webmail");
    record->Record.Changed = 1;
    Action(form, "SecretMode1")->trigger();
    {
        // The fault lasts until the end of this block; the close after it saves normally.
        TFaultGuard fault(ENOSPC);
        Click(form, "SpeedButton1");
        QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
        QCOMPARE(f.Prompts.Messages[0].Kind, TMessageKind::Error);
        QVERIFY2(f.Prompts.Messages[0].Text.contains("could not be saved"),
                 qPrintable(f.Prompts.Messages[0].Text));
        QVERIFY(form.IsModified());
        // Marks are cleared only by a save that succeeds, so a later one still knows what changed.
        QCOMPARE(int(record->Record.Changed), 1);
        // Yes to "Save Password Base ?" with a save that fails keeps the base open.
        f.Prompts.AnswerMessage(mbYes);
        Click(form, "SpeedButton2");
        QCOMPARE(form.ProgramMode(), 1);
        // Three messages: the first failed save, the question, and the failed save that follows
        // Yes.
        QCOMPARE(f.Prompts.MessageTexts().size(), 3);
    }
    // Two failed saves have left the old file byte for byte as it was.
    QCOMPARE(f.FileBytes("tarnb0.dat"), before);
    f.Prompts.AnswerMessage(mbYes);
    Click(form, "SpeedButton2");
    QCOMPARE(form.ProgramMode(), 0);
    QVERIFY(f.FileBytes("tarnb0.dat") != before);
}

void OpenCloseTest::TextThatFailsToLoadGoesBackToTheCatalogue() {
    TFixture f;
    // Passes the plausibility test, then fails on a header without a number.
    WriteBase(f.Env, "tarnb1.dat", {"/optionviewmode 2", "/Folder 1 0 1", "Name A", "/End", "/Item x 1"},
              "work");
    // Taken after the broken text was written, since that is the file that has to survive.
    const std::string before = f.FileBytes("tarnb1.dat");
    TMainForm& form = *f.Form;
    f.Open(1, "work");
    QCOMPARE(f.Prompts.MessageTexts(), QStringList{kWrong});
    QCOMPARE(form.ProgramMode(), 0);
    QCOMPARE(form.Tree().TopLevelCount(), 2);
    QCOMPARE(form.FocusedNode(), form.Tree().TopLevel(1));
    // This window is never shown, so isVisible would be false; isVisibleTo asks whether the button
    // would appear with its window.
    QVERIFY(Button(form, "SpeedButton11")->isVisibleTo(&form));
    Action(form, "Save2")->trigger();
    form.SpeedButton1Click();
    QCOMPARE(f.FileBytes("tarnb1.dat"), before);  // the partial tree was never written
    f.Open(0, "pw");                              // and the window works on
    QCOMPARE(form.ProgramMode(), 1);
}

void OpenCloseTest::FolderColumnWidthSurvivesCloseAndReopen() {
    TFixture f;
    TMainForm& form = *f.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    f.Open(0, "pw");
    View(form)->header()->resizeSection(0, 300);
    Click(form, "SpeedButton2");
    QVERIFY(View(form)->header()->sectionSize(0) > 300);  // the catalogue's column fills the tree
    f.Open(1, "work");
    // The width was set in Home and is found again in Work, so it belongs to the window and not to
    // a base.
    QCOMPARE(View(form)->header()->sectionSize(0), 300);
    View(form)->header()->resizeSection(0, 100);  // below the folder column's minimum
    QCOMPARE(View(form)->header()->sectionSize(0), 160);
}

// Enter acts at once after opening and after closing, without a Down first.
void OpenCloseTest::OpeningAndClosingLeaveARowFocused() {
    TFixture f;
    TMainForm& form = *f.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Opens the second entry, so finding it focused after closing cannot be a mere fall back to
    // the first row.
    f.Open(1, "work");
    QCOMPARE(form.ProgramMode(), 1);
    QCOMPARE(form.FocusedNode(), form.Tree().TopLevel(0));
    QCOMPARE(form.FocusedColumn(), 0);
    QVERIFY(!form.IsEditing());
    Click(form, "SpeedButton2");
    QCOMPARE(form.ProgramMode(), 0);
    QCOMPARE(form.FocusedNode(), form.Tree().TopLevel(1));
    View(form)->setFocus();
    f.Prompts.AnswerDialog(TypePassword("work"));
    QTest::keyClick(View(form), Qt::Key_Return);
    QVERIFY(f.Prompts.AllAnswered());
    QCOMPARE(form.ProgramMode(), 1);
    // Return acted on the row left focused: the file shows that Work was opened again, not Home.
    QCOMPARE(form.Session().File().filename().string(), std::string("tarnb1.dat"));
}

// The window shows and filters a base as deep as the reader takes; a deeper one is refused with the reason
// and the catalogue comes back.
void OpenCloseTest::TheDeepestBaseOpensAndADeeperOneIsRefused() {
    TFixture f;
    TMainForm& form = *f.Form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Replaces Work's file after the window was made, which works because a base is read when it
    // is opened.
    WriteBase(f.Env, "tarnb1.dat", NestedBaseText(kMaxNodeLevel), "work");
    f.Open(1, "work");
    QCOMPARE(form.ProgramMode(), 1);
    QVERIFY(f.Prompts.MessageTexts().isEmpty());
    const TNode* deep = form.Tree().TopLevel(0);
    while (deep->HasChildren()) deep = deep->Child(0);
    QCOMPARE(deep->Level(), kMaxNodeLevel);
    // Only rows inside the viewport are painted, so the deepest one is scrolled in first. repaint
    // then draws at once instead of waiting for the event loop.
    View(form)->scrollTo(View(form)->IndexOfNode(deep));
    View(form)->viewport()->repaint();  // painted at that depth
    QTest::keyClick(View(form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(Control<QLineEdit>(form, "SearchEdit"), "diver");
    QTest::keyClick(Control<QLineEdit>(form, "SearchEdit"), Qt::Key_Return);
    // The search has to reach the last level, since the focus lands on the very node found by
    // walking down the first children.
    QCOMPARE(form.FocusedNode(), deep);
    QTest::keyClick(View(form), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(Control<QLineEdit>(form, "SearchEdit"), Qt::Key_Escape);
    Click(form, "SpeedButton2");
    QCOMPARE(form.ProgramMode(), 0);

    // One level more than the reader takes, written while the base is closed.
    WriteBase(f.Env, "tarnb1.dat", NestedBaseText(kMaxNodeLevel + 1), "work");
    f.Open(1, "work");
    QCOMPARE(form.ProgramMode(), 0);
    QCOMPARE(form.Tree().TopLevelCount(), 2);
    QCOMPARE(form.FocusedNode(), form.Tree().TopLevel(1));
    // The log was not cleared since the start, so this one message also shows that closing the
    // deep base raised none.
    QCOMPARE(f.Prompts.MessageTexts().size(), qsizetype(1));
    const QString text = f.Prompts.MessageTexts()[0];
    // The limit is spelled out here, so a change to kMaxNodeLevel needs this text changed too.
    QVERIFY2(text.contains("nest more than 1000 levels deep"), qPrintable(text));
    QVERIFY2(!text.contains(kWrong), qPrintable(text));
}

// Creates the application object and runs the private slots, calling a slot's _data function first
// for its rows. The moc include that follows is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(OpenCloseTest)
#include "open_close_test.moc"

// Import and export from the Base menu, and a save over a base file another program changed.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>

#include "common/base_files.h"
#include "core/format/base_text.h"
#include "core/format/strong_format.h"
#include "core/session/open_base.h"
#include "core/storage/file_io.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The macro has to expand to a plain string literal, since it is joined at compile time with the
// text after it. The closing slash lets a test append a bare file name.
const QString kFixtures = QStringLiteral(TARNWICK_CORE_FIXTURES "/interchange/");

// Strong bases at a cost the tests can afford; the window reads every cost.
const TBaseFormat& CheapStrong() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid and every strong fixture shares one format object.
    static const std::unique_ptr<TBaseFormat> format = MakeStrongFormat({1, 8});
    return *format;
}

// One catalogue entry, one base under "pw" and a window over them. Form is declared last, so it is
// destroyed first, while the environment and the prompts it works with still exist. With open set
// to false the window stays on the list of bases.
struct TFixture {
    TTestEnvironment Env;
    TScriptedPrompts Prompts;
    std::unique_ptr<TMainForm> Form;
    explicit TFixture(bool open = true, bool strong = false) {
        WriteCatalogue(Env, {{"Home", "tarnb0.dat"}});
        // Both branches write the same records under the same password; only the format differs,
        // so a test can run unchanged over either.
        if (strong)
            WriteFileAtomic(Env.File("tarnb0.dat"), CheapStrong().EncodeText(JoinLines(SampleBaseText()),
                                                                             *CheapStrong().NewState("pw")));
        else
            WriteBase(Env, "tarnb0.dat", SampleBaseText(), "pw");
        Form = MakeForm(Env, Prompts);
        if (!open) return;
        FocusRow(*Form, 0);
        // The answer is queued before the click, because the password dialog comes up and must be
        // answered while the click is still being handled.
        Prompts.AnswerDialog(TypePassword("pw"));
        Click(*Form, "SpeedButton11");
        // Drops what opening the base logged, so that a test can count messages and file requests
        // from zero.
        Prompts.ClearLog();
    }
    QString Target(const QString& name) const { return QDir(Env.Scratch()).filePath(name); }
};

// Opens the Base menu from the menu bar and picks an item by its letter.
void PickFromBaseMenu(TMainForm& form, Qt::Key letter) {
    // A QVERIFY that fails in here returns from this helper only, and the calling test goes on.
    // The helper does not wait for the picked item to finish, so callers poll with QTRY_ before
    // they look at results.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMenu& base = *Control<QMenu>(form, "File1");
    QMenuBar* bar = form.menuBar();
    // The click goes to the middle of the item's own rectangle in the bar, so the menu opens as it
    // does for a user, and the letter then reaches the popup and not the window.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(base.menuAction()).center());
    QVERIFY(QTest::qWaitForWindowExposed(&base));
    QTest::keyClick(&base, letter);
}

// What a second process does, as a sync tool or another machine does it.
template <typename TChange>
void InAnotherProcess(TChange change) {
    // The child works on a copy of this process's memory, so only what it does to files reaches
    // the test. Values the change assigns to captured variables are lost with it.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // _exit leaves without running destructors or exit handlers; the child holds copies of the
        // window and the application, and a normal exit would start to tear those down.
        change();
        ::_exit(0);
    }
    int status = 0;
    // Waiting here means the file is already changed when the next line of the test runs.
    QCOMPARE(::waitpid(child, &status, 0), child);
}

// Another program replaces the base file while the window has it open.
void ReplacedByAnotherProcess(const std::filesystem::path& file) {
    InAnotherProcess([&] {
        // A complete base under the same password, so the window is able to read it again.
        // "Theirs" does not occur in the sample records and marks which version a file or the tree
        // holds.
        testing::WriteBase(file, {"/optionviewmode 2", "/Item 1 0", "Name Theirs", "/End"}, "pw");
    });
}

// The lines of a base under "pw", in either format.
TStringList Lines(const std::filesystem::path& file) {
    TLockedText text;
    // A file that cannot be decoded gives one line that matches neither "Ours" nor "Name Theirs",
    // so the save test fails on it whichever answer its row expects.
    if (!TOpenBase::ReadText(file, "pw", text).Decoded) return {"(not readable)"};
    return SplitLines(text.View());
}

bool IsStrong(const std::filesystem::path& file) {
    // For a file shorter than the magic, substr returns what there is, and the comparison is
    // simply false.
    return ReadWholeFile(file).substr(0, kStrongMagic.size()) == kStrongMagic;
}

// Compares whole lines: "Name Theirs" is found, "Theirs" alone is not.
bool Holds(const TStringList& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data is no test itself;
// it fills the table whose rows the slot of the same name is run for. Each test builds its own
// TFixture, so none depends on what another left on disk or in the window.
class InterchangeWindowTest : public QObject {
    Q_OBJECT
private slots:
    void ImportFromTheBaseMenuAddsUnsavedRecords();
    void ABrokenFileIsRefusedWithItsLineAndAddsNothing();
    void ExportWarnsFirstAndWritesAFileOnlyTheOwnerReads();
    void ExportNeverReplacesTheBaseItself();
    void ExportOverAnExistingFileIsConfirmed_data();
    void ExportOverAnExistingFileIsConfirmed();
    void SaveOverAChangedFileAsks_data();
    void SaveOverAChangedFileAsks();
    void SaveAsANewBaseThatCannotBeListedAddsNothing();
    void ComingBackToTheWindowOffersToReadAChangedFile();
    void ACatalogueChangedOnDiskIsReadAgainBeforeItIsChanged();
    void ConflictCopiesAreNamedInTheStatusBar();
};

void InterchangeWindowTest::ImportFromTheBaseMenuAddsUnsavedRecords() {
    TFixture f;
    const std::string saved = ReadWholeFile(f.Env.File("tarnb0.dat"));
    f.Prompts.AnswerOpenFile(kFixtures + "keepass.xml");
    PickFromBaseMenu(*f.Form, Qt::Key_I);
    QTRY_COMPARE(f.Prompts.FileRequests.size(), std::size_t(1));
    QCOMPARE(f.Prompts.FileRequests[0].Request.Title, QString("Import Records"));
    TNode* gateway = FindByName(*f.Form, "Gateway");
    QVERIFY(gateway);
    QCOMPARE(gateway->Parent()->Record.Name, std::string("VPN"));
    // QCOMPARE wants the same type on both sides, hence the cast. The imported record carries the
    // changed mark just as an edited one would.
    QCOMPARE(gateway->Record.Changed, std::uint8_t(1));
    QVERIFY(FindByName(*f.Form, "Top & first"));
    QVERIFY(!FindByName(*f.Form, "Deleted"));  // from the recycle bin
    QVERIFY(f.Form->IsModified());
    QCOMPARE(ReadWholeFile(f.Env.File("tarnb0.dat")), saved);  // nothing saved without the user
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QVERIFY(
        f.Prompts.Messages[0].Text.startsWith("Imported 2 records, 3 new folders and 2 history entries."));
    QVERIFY(f.Prompts.Messages[0].Text.contains("Left out: 1 entry or group in the recycle bin."));
}

void InterchangeWindowTest::ABrokenFileIsRefusedWithItsLineAndAddsNothing() {
    TFixture f;
    const QString broken = f.Target("broken.csv");
    WriteFileAtomic(broken.toStdString(), "title,password\na,b\n\"open\n");
    const int nodes = f.Form->Tree().TotalCount();
    f.Prompts.AnswerOpenFile(broken);
    Action(*f.Form, "Import1")->trigger();
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Messages[0].Kind, TMessageKind::Error);
    QVERIFY(f.Prompts.Messages[0].Text.contains("nothing was added"));
    QVERIFY(f.Prompts.Messages[0].Text.contains("line 3: a quoted field is not closed"));
    QCOMPARE(f.Form->Tree().TotalCount(), nodes);
    QVERIFY(!f.Form->IsModified());
}

void InterchangeWindowTest::ExportWarnsFirstAndWritesAFileOnlyTheOwnerReads() {
    TFixture f;
    // Answering No to the warning has to end the export there; no file name is scripted for this
    // first attempt.
    f.Prompts.AnswerMessage(mbNo);
    PickFromBaseMenu(*f.Form, Qt::Key_X);
    QTRY_COMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QVERIFY(f.Prompts.Messages[0].Text.contains("every password of this base in the clear"));
    QVERIFY(f.Prompts.FileRequests.empty());  // refused: no file asked for, none written

    for (const QString name : {"out.csv", "out.xml"}) {
        f.Prompts.AnswerMessage(mbYes);
        // Answers are used in the order the export asks: the warning, then the file name. Neither
        // target exists yet, so no third question follows.
        f.Prompts.AnswerSaveFile(f.Target(name));
        Action(*f.Form, "Export1")->trigger();
        const std::string path = f.Target(name).toStdString();
        struct stat info {};
        QCOMPARE(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions; 0600 is read and write for
        // the owner and nothing for group or others.
        QCOMPARE(info.st_mode & 0777, 0600u);
        const std::string text = ReadWholeFile(path);
        QVERIFY2(text.find("Webmail") != std::string::npos && text.find("secret") != std::string::npos,
                 name.toUtf8());
        QVERIFY(f.Form->statusBar()->currentMessage().contains(f.Target(name)));
    }
    QVERIFY(f.Prompts.AllAnswered());
}

// The save dialog opens anywhere, the program's folder too: the open base's own file chosen (and its
// "exists" question answered) would leave every password in the clear where the base was.
void InterchangeWindowTest::ExportNeverReplacesTheBaseItself() {
    TFixture f;
    const std::string before = ReadWholeFile(f.Env.File("tarnb0.dat"));
    f.Prompts.AnswerMessage(mbYes);
    f.Prompts.AnswerSaveFile(QString::fromStdString(f.Env.File("tarnb0.dat").string()));
    // Serves whichever box follows the choice of file, a question or a refusal. The test does not
    // fix which one it is, only that the base keeps its bytes.
    f.Prompts.AnswerMessage(mbOK);
    Action(*f.Form, "Export1")->trigger();
    QCOMPARE(ReadWholeFile(f.Env.File("tarnb0.dat")), before);
}

void InterchangeWindowTest::ExportOverAnExistingFileIsConfirmed_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("OK replaces") << int(mbOK) << true;
    QTest::newRow("Cancel keeps") << int(mbCancel) << false;
}

void InterchangeWindowTest::ExportOverAnExistingFileIsConfirmed() {
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    TFixture f;
    const QString target = f.Target("out.csv");
    WriteFileAtomic(target.toStdString(), "older export");
    f.Prompts.AnswerMessage(mbYes);
    f.Prompts.AnswerSaveFile(target);
    f.Prompts.AnswerMessage(answer);
    PickFromBaseMenu(*f.Form, Qt::Key_X);
    QTRY_VERIFY(f.Prompts.AllAnswered());
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(2));
    // Message 0 is the warning about clear passwords, so the question about the existing file is
    // message 1.
    const TScriptedPrompts::TMessage& question = f.Prompts.Messages[1];
    QCOMPARE(question.Text, "File \"" + target + "\" exists. Save ?");
    QCOMPARE(question.Kind, TMessageKind::Confirmation);
    QCOMPARE(question.Buttons, mbOK | mbCancel);
    const std::string now = ReadWholeFile(target.toStdString());
    // The two checks together rule out a half result. After Cancel the old text must be there in
    // full and no record in it; after OK the old text is gone and the records are in.
    QCOMPARE(now == "older export", !replaced);
    QCOMPARE(now.find("Webmail") != std::string::npos, replaced);
}

void InterchangeWindowTest::SaveOverAChangedFileAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("strong");
    // The answer is the position of the button in this three-button question, not an mb value: 0
    // overwrites, 1 saves as a new base, 2 cancels.
    QTest::newRow("Overwrite") << 0 << false;
    QTest::newRow("Save as a new base") << 1 << false;
    QTest::newRow("Cancel") << 2 << false;
    QTest::newRow("strong, Overwrite") << 0 << true;
    QTest::newRow("strong, Save as a new base") << 1 << true;
}

void InterchangeWindowTest::SaveOverAChangedFileAsks() {
    QFETCH(int, answer);
    QFETCH(bool, strong);
    TFixture f(true, strong);
    // With the base's own node focused the new folder goes into the base, which gives the window
    // an unsaved change before the file is replaced under it.
    f.Form->FocusNode(f.Form->Tree().TopLevel(0));
    f.Prompts.AnswerInput(QString("Ours"));
    Action(*f.Form, "CreateFolder1")->trigger();
    QVERIFY(FindByName(*f.Form, "Ours"));
    ReplacedByAnotherProcess(f.Env.File("tarnb0.dat"));

    f.Prompts.ClearLog();
    f.Prompts.AnswerMessage(answer);
    Click(*f.Form, "SpeedButton1");
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Messages[0].Text,
             QString("The base file was changed by another program since it was opened."));
    QCOMPARE(f.Prompts.Messages[0].Buttons, 3);

    const TStringList home = Lines(f.Env.File("tarnb0.dat"));
    // Searched for inside the lines, so the check does not depend on what a saved line holds
    // around the folder's name.
    const bool oursInHome = std::any_of(
        home.begin(), home.end(), [](const std::string& l) { return l.find("Ours") != std::string::npos; });
    QCOMPARE(oursInHome, answer == 0);
    QCOMPARE(Holds(home, "Name Theirs"), answer != 0);  // their change is lost only when asked to
    // The other process writes its file the same way in every row, so a strong result shows that
    // the format comes from the open base and not from the file being overwritten.
    if (answer == 0) QCOMPARE(IsStrong(f.Env.File("tarnb0.dat")), strong);
    QCOMPARE(f.Form->IsModified(), answer == 2);
    const auto catalogue = ReadCatalogue(f.Env);
    if (answer == 1) {
        const QDate d = QDate::currentDate();
        // Month, day and year without leading zeros: on 5 March 2024 the name is "Home (conflict
        // 3-5-2024)".
        const std::string name =
            QString("Home (conflict %1-%2-%3)").arg(d.month()).arg(d.day()).arg(d.year()).toStdString();
        QCOMPARE(catalogue.size(), std::size_t(2));
        QCOMPARE(catalogue[1].Name, name);
        const TStringList copy = Lines(f.Env.File(catalogue[1].File));
        QVERIFY(std::any_of(copy.begin(), copy.end(),
                            [](const std::string& l) { return l.find("Ours") != std::string::npos; }));
        QCOMPARE(IsStrong(f.Env.File(catalogue[1].File)), strong);  // its format, under its password
        QCOMPARE(f.Form->Session().Name(), name);
        // The new base is the open one now: a further save goes there without a question.
        Action(*f.Form, "SecretMode1")->trigger();
        f.Prompts.ClearLog();
        Click(*f.Form, "SpeedButton1");
        QVERIFY(f.Prompts.Messages.empty());
        QVERIFY(!f.Form->IsModified());
    } else {
        QCOMPARE(catalogue.size(), std::size_t(1));
    }
}

// users.dat cannot take the new entry: the new file goes with it, and the base stays open on its old file
// with every change.
void InterchangeWindowTest::SaveAsANewBaseThatCannotBeListedAddsNothing() {
    TFixture f;
    f.Form->FocusNode(f.Form->Tree().TopLevel(0));
    f.Prompts.AnswerInput(QString("Ours"));
    Action(*f.Form, "CreateFolder1")->trigger();
    ReplacedByAnotherProcess(f.Env.File("tarnb0.dat"));
    const std::string theirs = ReadWholeFile(f.Env.File("tarnb0.dat"));
    const std::string listed = ReadWholeFile(f.Env.File("users.dat"));

    f.Prompts.ClearLog();
    f.Prompts.AnswerMessage(1);  // Save as a new base
    int renames = 0;             // the new base file is renamed into place first, then users.dat
    // The hook is asked before a step of a file write; a non-zero result makes that step fail with
    // that error. The counter moves only on "rename", so the first rename passes, the second fails
    // with ENOSPC, and later ones pass again.
    SetWriteFaultHook([&](std::string_view step) { return step == "rename" && ++renames == 2 ? ENOSPC : 0; });
    Click(*f.Form, "SpeedButton1");
    // Taken out before the first check, because a failed check returns at once and would leave a
    // hook that refers to a local variable of this test.
    SetWriteFaultHook(nullptr);
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(2));
    QCOMPARE(f.Prompts.Messages[1].Kind, TMessageKind::Error);
    QVERIFY(f.Prompts.Messages[1].Text.contains("your changes are kept"));
    QVERIFY(!std::filesystem::exists(f.Env.File("tarnb1.dat")));  // no file that no entry names
    QCOMPARE(ReadWholeFile(f.Env.File("users.dat")), listed);
    QCOMPARE(ReadWholeFile(f.Env.File("tarnb0.dat")), theirs);
    QVERIFY(f.Form->IsModified());
    QVERIFY(FindByName(*f.Form, "Ours"));
    QCOMPARE(f.Form->Session().Name(), std::string("Home"));
    // The tree shows the base's name in quotes while the session holds it bare; both must still be
    // the old name, not the conflict one.
    QCOMPARE(f.Form->Tree().TopLevel(0)->Record.Name, std::string("\"Home\""));
}

// The user goes to another window and comes back.
void ComeBack(TMainForm& form) {
    // A second top-level window to take the activation. Both waits are needed: the form must
    // really lose the activation before it gets it back, or there would be no return for it to
    // react to.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QTRY_VERIFY(!form.isActiveWindow());
    QApplication::setActiveWindow(&form);
    QTRY_VERIFY(form.isActiveWindow());
}

void InterchangeWindowTest::ComingBackToTheWindowOffersToReadAChangedFile() {
    TFixture f;
    f.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.Form.get()));
    ComeBack(*f.Form);
    QVERIFY(f.Prompts.Messages.empty());  // nothing changed, nothing asked

    ReplacedByAnotherProcess(f.Env.File("tarnb0.dat"));
    f.Prompts.AnswerMessage(mbNo);
    ComeBack(*f.Form);
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QCOMPARE(f.Prompts.Messages[0].Text,
             QString("The base file was changed by another program since it was opened.\n\nRead it again ?"));
    QVERIFY(FindByName(*f.Form, "Webmail"));
    ComeBack(*f.Form);
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));  // asked once for one change

    // The same lines are written once more, yet this is a new change: having said No to the
    // previous one does not silence the question.
    ReplacedByAnotherProcess(f.Env.File("tarnb0.dat"));
    f.Prompts.AnswerMessage(mbYes);
    ComeBack(*f.Form);
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(2));
    // Mode 1 means the base is still open after the second read, and not closed back to the list.
    // No password dialog is scripted for it.
    QCOMPARE(f.Form->ProgramMode(), 1);
    QVERIFY(FindByName(*f.Form, "Theirs"));
    QVERIFY(!FindByName(*f.Form, "Webmail"));
    QVERIFY(!f.Form->IsModified());

    // With unsaved changes nothing is read over them; the save asks instead.
    Action(*f.Form, "SecretMode1")->trigger();
    ReplacedByAnotherProcess(f.Env.File("tarnb0.dat"));
    ComeBack(*f.Form);
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(2));
    QVERIFY(f.Prompts.AllAnswered());
}

void InterchangeWindowTest::ACatalogueChangedOnDiskIsReadAgainBeforeItIsChanged() {
    TFixture f(false);
    // Only the list changes; no tarnb1.dat is created. The window still holds the one-entry list
    // it read at the start, and renaming from that would drop "Work".
    InAnotherProcess([&] { WriteCatalogue(f.Env, {{"Home", "tarnb0.dat"}, {"Work", "tarnb1.dat"}}); });
    FocusRow(*f.Form, 0);
    Click(*f.Form, "SpeedButton13");                    // rename
    QCOMPARE(f.Prompts.Inputs.size(), std::size_t(0));  // nothing asked before the list is current
    QCOMPARE(f.Prompts.Messages.size(), std::size_t(1));
    QVERIFY(f.Prompts.Messages[0].Text.contains("changed by another program, so it has been read again"));
    QCOMPARE(f.Form->Tree().TopLevelCount(), 2);
    // The next try renames and keeps what the other program added.
    FocusRow(*f.Form, 0);
    f.Prompts.AnswerInput(QString("House"));
    Click(*f.Form, "SpeedButton13");
    const auto catalogue = ReadCatalogue(f.Env);
    QCOMPARE(catalogue.size(), std::size_t(2));
    QCOMPARE(catalogue[0].Name, std::string("House"));
    QCOMPARE(catalogue[1].Name, std::string("Work"));
}

void InterchangeWindowTest::ConflictCopiesAreNamedInTheStatusBar() {
    TFixture f(false);
    QVERIFY(f.Form->statusBar()->currentMessage().isEmpty());
    // The content is no base at all, so the notice can only come from the file name, whose part
    // before the first dot ties it to "Home".
    WriteFileAtomic(f.Env.File("tarnb0.sync-conflict-20240101-101010-ABCDEFG.dat"), "x");
    f.Form->ShowBases();
    QCOMPARE(f.Form->statusBar()->currentMessage(),
             QString("Conflict copies of a sync tool beside the bases: "
                     "tarnb0.sync-conflict-20240101-101010-ABCDEFG.dat "
                     "(of \"Home\"). Load BackUp can take one in as a base."));
    // The copy is only named; showing the list must not remove it or take it in.
    QVERIFY(std::filesystem::exists(f.Env.File("tarnb0.sync-conflict-20240101-101010-ABCDEFG.dat")));
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(InterchangeWindowTest)
#include "interchange_window_test.moc"

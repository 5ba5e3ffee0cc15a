// Start-up: the first start, a catalogue that cannot be read, the layout of mode 0, the initial view mode,
// the tree shade, the window placement and the two help commands.
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <limits>

#include "gui/art/artwork.h"
#include "gui/platform/html_help.h"
#include "gui/platform/settings.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

// Each slot declares its environment first, then the prompts, then the form. Locals are destroyed
// in reverse order, so the window goes first, while its program folder, settings store and prompts
// still exist. That order matters because destroying the window writes its placement.
class StartTest : public QObject {
    Q_OBJECT
private slots:
    void FirstStartListsNothingAndSaysNothing();
    void UnreadableCatalogueIsReportedWithTheSystemText();
    void CatalogueIsListedInFileOrder();
    void ModeZeroLayout();
    void InitialViewModeIsTwoInBothMenus();
    void TreeIsShadedAndGridKeepsWindowColour();
    void PlacementDefaultsAndRoundTrip();
    void PlacementIgnoresValuesThatDoNotFit();
    void PlacementIsKeptOnTheScreen();
    void HelpShowsTopicsWithoutBlocking();
    void MissingHelpFileShowsANotice();
    void EditCommandRenamesInModeZero();
};

// The program folder starts empty, so no users.dat exists here. A missing catalogue has to be told
// apart from one that exists but fails to read: this case stays silent, the next one shows an
// error.
void StartTest::FirstStartListsNothingAndSaysNothing() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    QCOMPARE(form->ProgramMode(), 0);
    QCOMPARE(form->Tree().TotalCount(), 0);
    QVERIFY(prompts.Messages.empty());
    QVERIFY(!std::filesystem::exists(env.File("users.dat")));  // nothing is written until a base exists
}

void StartTest::UnreadableCatalogueIsReportedWithTheSystemText() {
    TTestEnvironment env;
    std::filesystem::create_directory(env.File("users.dat"));  // exists, but cannot be read as a file
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    QCOMPARE(prompts.Messages.size(), std::size_t(1));
    QCOMPARE(prompts.Messages[0].Kind, TMessageKind::Error);
    // Only the file name is looked for in the message; the failure output prints the whole text.
    QVERIFY2(prompts.Messages[0].Text.contains("users.dat"), qPrintable(prompts.Messages[0].Text));
    QCOMPARE(form->Tree().TotalCount(), 0);
    QCOMPARE(form->ProgramMode(), 0);
    QVERIFY(
        Button(*form, "SpeedButton12")->isVisibleTo(form.get()));  // offered still; it says why it cannot run
}

void StartTest::CatalogueIsListedInFileOrder() {
    TTestEnvironment env;
    // The entries are chosen to catch tidying up. "Work" appears twice, " Home " has outer spaces
    // and the file numbers run 1, 0, 2, so merging, trimming or sorting by name or file would each
    // break one of the row checks below.
    WriteCatalogue(env, {{"Work", "tarnb1.dat"}, {" Home ", "tarnb0.dat"}, {"Work", "tarnb2.dat"}});
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    TTreeModel& model = *form->Model();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data().toString(), QString("Work"));
    QCOMPARE(model.index(1, 0).data().toString(), QString(" Home "));
    QCOMPARE(model.index(2, 0).data().toString(), QString("Work"));
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isNull());
}

void StartTest::ModeZeroLayout() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    // isVisible() is true only once the window itself is shown, so the visibility checks below
    // need a real show. The sizes compared later also need the finished layout.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    QCOMPARE(form->windowTitle(), QString("Tarnwick"));
    for (QWidget* shown :
         std::initializer_list<QWidget*>{Button(*form, "SpeedButton11"), Button(*form, "SpeedButton4"),
                                         Button(*form, "SpeedButton12"), Button(*form, "SpeedButton13")})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    // Bevel1 is a plain frame and the rest are tool buttons, so the list is spelled out as QWidget
    // pointers. These controls must be hidden, not merely disabled, as long as no base is open.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             Button(*form, "SpeedButton1"), Button(*form, "SpeedButton2"), Button(*form, "SpeedButton3"),
             Button(*form, "RxSpeedButton1"), Control<QFrame>(*form, "Bevel1"), Button(*form, "SpeedButton5"),
             Button(*form, "SpeedButton6"), Button(*form, "SpeedButton7"), Button(*form, "SpeedButton8"),
             Button(*form, "SpeedButton9"), Button(*form, "SpeedButton10")})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    // The position is checked as well as the visibility: with the other buttons hidden, this one
    // has to sit at its mode 0 place.
    QCOMPARE(Button(*form, "SpeedButton4")->x(), 59);
    QCOMPARE(Button(*form, "SpeedButton11")->text(), QString("Open"));
    QCOMPARE(Button(*form, "SpeedButton4")->text(), QString("Buckup"));
    QCOMPARE(Button(*form, "SpeedButton4")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(Button(*form, "SpeedButton12")->toolTip(), QString("Create Password Base"));

    for (QAction* enabled : {Action(*form, "LoadBackUp1"), Action(*form, "Delete2"),
                             Action(*form, "MakeBackUp1"), Action(*form, "Exit1"), Action(*form, "Edit1")})
        QVERIFY2(enabled->isEnabled(), qPrintable(enabled->objectName()));
    // ViewMode1 is a submenu, not an action. Its menuAction() carries the enabled state of the
    // menu, which lets it stand in the same list as the commands.
    for (QAction* disabled :
         {Action(*form, "Save1"), Action(*form, "Close2"), Action(*form, "ChangePassword2"),
          Action(*form, "Cut2"), Action(*form, "Copy2"), Action(*form, "Paste2"), Action(*form, "Delete1"),
          Action(*form, "CreateFolder1"), Action(*form, "CreatePassword2"), Action(*form, "Change1"),
          Action(*form, "ViewHistory2"), Control<QMenu>(*form, "ViewMode1")->menuAction()})
        QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->objectName()));
    QVERIFY(Action(*form, "Create1")->isVisible() && Action(*form, "Open2")->isVisible());

    // The header still has sections 1 and 2 in mode 0; they are hidden, not removed. Code that
    // counts model columns therefore sees more than the user does.
    QHeaderView* header = View(*form)->header();
    QVERIFY(!header->isSectionHidden(0));
    QVERIFY(header->isSectionHidden(1) && header->isSectionHidden(2));
    QCOMPARE(form->Model()->headerData(0, Qt::Horizontal).toString(), QString("Password Bases"));
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
    QCOMPARE(header->sectionSize(0), header->width());  // the one column fills the tree
    QCOMPARE(View(*form)->font().pointSize(), 10);
    // The row height is measured through visualRect, which gives the laid-out row and not a stored
    // setting.
    QCOMPARE(View(*form)->visualRect(form->Model()->index(0, 0)).height(), 23);
    QCOMPARE(View(*form)->Delegate()->Margin(), 24);
    QVERIFY(!View(*form)->dragEnabled());
}

// The mode is shown in two menus and on a button, and all three must agree with the session. The
// checks cover the entries that must be off too, since a second ticked entry would otherwise go
// unnoticed.
void StartTest::InitialViewModeIsTwoInBothMenus() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    QCOMPARE(form->Session().ViewMode(), 2);
    QVERIFY(!form->IsModified());  // showing the start-up mode changes nothing
    QVERIFY(Action(*form, "Semisecretmode1")->isChecked());
    QVERIFY(Action(*form, "ShowPasswordonlyinEditBox1")->isChecked());
    QVERIFY(!Action(*form, "SecretMode1")->isChecked() && !Action(*form, "NonsecretMode1")->isChecked());
    QVERIFY(!Action(*form, "HideAllPasswords1")->isChecked() &&
            !Action(*form, "ShowAllPasswords1")->isChecked());
    // QPixmap has no equality operator, so both pictures are compared as images, which takes in
    // size as well as pixels. The icon is asked for 48 by 32 for that reason.
    QCOMPARE(Button(*form, "RxSpeedButton1")->icon().pixmap(48, 32).toImage(),
             art::ViewModePicture(2).toImage());
    for (QAction* a :
         {Action(*form, "SecretMode1"), Action(*form, "Semisecretmode1"), Action(*form, "NonsecretMode1")})
        QVERIFY(a->isEnabled());
}

void StartTest::TreeIsShadedAndGridKeepsWindowColour() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    // The base colour is fixed to white before the form is built, so the expected colours do not
    // depend on the desktop theme the test runs under.
    QPalette white = QApplication::palette();
    white.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(white);
    auto form = MakeForm(env, prompts);
    // The tree's own background is 240 in each channel while the grid stays at the white set
    // above. Taking the grid colour from the already shaded palette would make the two equal and
    // fail the second check.
    QCOMPARE(View(*form)->palette().color(QPalette::Base), QColor(240, 240, 240));
    QCOMPARE(View(*form)->GridColour(), QColor(Qt::white));
}

void StartTest::PlacementDefaultsAndRoundTrip() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    {
        // The form lives in an inner block so that it is gone before the settings are read back.
        auto form = MakeForm(env, prompts);
        QCOMPARE(form->pos(), QPoint(175, 154));
        QCOMPARE(form->size(), QSize(534, 422));
        form->move(300, 200);
        form->resize(640, 480);
    }  // destroying the window writes the placement
    // This opens the same store as the window, because the environment has already redirected the
    // settings path to its temporary folder.
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    QCOMPARE(settings.value("Left").toInt(), 300);
    QCOMPARE(settings.value("Height").toInt(), 480);
    // The second window shares the environment of the first, so it must start from the stored 300,
    // 200 and 640 by 480 and not from the defaults.
    auto again = MakeForm(env, prompts);
    QCOMPARE(again->pos(), QPoint(300, 200));
    QCOMPARE(again->size(), QSize(640, 480));
}

// Each value is judged on its own. Left 222 is used, the text in Top falls back to 154, the
// oversized Width to 534 and the absent Height to 422, so one bad value does not discard the good
// ones.
void StartTest::PlacementIgnoresValuesThatDoNotFit() {
    TTestEnvironment env;
    {
        // The block ends the QSettings object, which writes its pending values, before the window
        // reads them.
        QSettings settings(kSettingsOrganisation, kSettingsApplication);
        settings.setValue("Left", 222);
        settings.setValue("Top", "not a number");
        // The cast comes before the shift because shifting a plain int by 40 is undefined. Cut
        // down to its low 32 bits the value would be 0, so the fallback has to come from a range
        // check.
        settings.setValue("Width", qlonglong(1) << 40);  // more than 4 bytes
    }
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    QCOMPARE(form->pos(), QPoint(222, 154));
    QCOMPARE(form->size(), QSize(534, 422));
}

void StartTest::PlacementIsKeptOnTheScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize defaultSize(534, 422);
    const QPoint defaultPos(175, 154);
    // The limits probe the arithmetic too: a left of 10 plus a width of kMax does not fit in an
    // int, so the edges cannot simply be added up from unchecked values.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* what;
        int left, top, width, height;
        QPoint pos;
        QSize size;
    };
    // Size and position are corrected separately: a size past the screen is cut to it, a size of
    // zero or less becomes the default, and a position with too little in view becomes the default
    // position. QRect::right() is the last column inside, so on a screen with columns 0 to 1919 a
    // left of right() - 10 is 1909 and shows 11 columns, which is refused, while right() - 100 is
    // 1819 and shows 101, which is kept.
    const Case cases[] = {
        {"huge size", 10, 20, kMax, kMax, QPoint(10, 20), screen.size()},
        {"no size", 10, 20, -5, 0, QPoint(10, 20), defaultSize},
        {"right of every screen", screen.right() + 100000, 50, 300, 200, defaultPos, QSize(300, 200)},
        {"above every screen", 50, -5000, 300, 200, defaultPos, QSize(300, 200)},
        {"below every screen", 50, screen.bottom() + 1, 300, 200, defaultPos, QSize(300, 200)},
        {"only a sliver on screen", screen.right() - 10, 50, 300, 200, defaultPos, QSize(300, 200)},
        {"all extreme", kMin, kMin, kMax, kMax, defaultPos, screen.size()},
        {"partly off, still reachable", screen.right() - 100, 50, 300, 200, QPoint(screen.right() - 100, 50),
         QSize(300, 200)},
    };
    for (const Case& c : cases) {
        // A fresh environment for each case keeps the placement written by the previous window out
        // of the next one.
        TTestEnvironment env;
        {
            QSettings settings(kSettingsOrganisation, kSettingsApplication);
            settings.setValue("Left", c.left);
            settings.setValue("Top", c.top);
            settings.setValue("Width", c.width);
            settings.setValue("Height", c.height);
        }
        TScriptedPrompts prompts;
        auto form = MakeForm(env, prompts);
        // QVERIFY2 is used so that a failure names the case; a bare comparison would report the
        // same line for all of them.
        QVERIFY2(form->pos() == c.pos, c.what);
        QVERIFY2(form->size() == c.size, c.what);
    }
}

void StartTest::HelpShowsTopicsWithoutBlocking() {
    TTestEnvironment env;
    const QString built = TARNWICK_HELP_CHM;
    QVERIFY2(QFile::exists(built), qPrintable(built));
    // The help file must be in the program folder under the name help.chm; the next test leaves
    // this step out and gets the notice instead.
    QFile::copy(built, QDir(env.ProgramDir()).filePath("help.chm"));
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    form->HelpTopics1Click();  // returns at once: no modal loop runs
    auto* help = form->findChild<THelpWindow*>("HelpWindow");
    QVERIFY(help && help->isVisible() && !help->isModal());
    QVERIFY(help->HelpFileOpen());
    QVERIFY2(help->Browser()->toPlainText().contains("How to use Tarnwick"),
             qPrintable(help->Browser()->toPlainText()));
    form->About1Click();
    // The pointer fetched above is used again after this count, which holds only because the
    // second command changes the topic in the existing window.
    QCOMPARE(form->findChildren<THelpWindow*>().size(), 1);  // one help window, reused
    QVERIFY(help->Browser()->toPlainText().contains("password manager"));
    // Just the end of the path is compared, so the check does not depend on how the rest of the
    // address is built.
    QVERIFY(help->Browser()->source().path().endsWith("1.html"));
    // A link inside the help file leads to the other topic.
    help->Browser()->setSource(QUrl("chm:/2.html"));
    QVERIFY(help->Browser()->toPlainText().contains("View modes"));
}

void StartTest::MissingHelpFileShowsANotice() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    form->About1Click();
    auto* help = form->findChild<THelpWindow*>("HelpWindow");
    QVERIFY(help && help->isVisible());
    QVERIFY(!help->HelpFileOpen());
    QVERIFY(help->Browser()->toPlainText().contains("cannot be opened"));
    // The notice appears inside the help window itself. No message box may be raised, so the
    // prompts must have recorded nothing.
    QVERIFY(prompts.Messages.empty());
}

void StartTest::EditCommandRenamesInModeZero() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    FocusRow(*form, 0);
    // The answer is queued before the command is triggered, because the command asks for the new
    // name while it runs.
    prompts.AnswerInput(QString("House"));
    Action(*form, "Edit1")->trigger();
    QCOMPARE(prompts.Inputs.size(), std::size_t(1));
    // The trailing space belongs to the title and is compared exactly.
    QCOMPARE(prompts.Inputs[0].Title, QString("Rename Base "));
    // The name is read back from users.dat, so the test fails if the rename reaches the tree but
    // not the disk.
    QCOMPARE(ReadCatalogue(env)[0].Name, std::string("House"));
}

QTEST_MAIN(StartTest)
#include "start_test.moc"

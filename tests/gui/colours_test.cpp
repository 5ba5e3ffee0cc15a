// The colours setting: Options > Settings... gives the window the desktop's colours, a light or a dark
// palette at once, the tree's shade follows, and the choice is stored.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>

#include "edit_fixture.h"
#include "gui/platform/colour_scheme.h"
#include "gui/platform/settings.h"
#include "gui/tree/tree_presentation.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The settings dialog answered with the colours item at index chosen by keys, then OK.
TDialogScript ChooseColours(int index) {
    // The index is captured by value because the script runs later, when this function has already
    // returned.
    return [index](QDialog& dialog) {
        auto* colours = dialog.findChild<QComboBox*>("Colours");
        if (!colours) return 0;
        colours->setFocus();
        // Home goes to the first item whatever was selected before, so index 2 is Home and two
        // Downs.
        QTest::keyClick(colours, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(colours, Qt::Key_Down);
        return TScriptedPrompts::ClickButton(dialog, "OkButton");
    };
}

// The tree's shade is worked out for red, green and blue separately.
QColor Shaded(const QColor& base) {
    return QColor(ShadeChannel(base.red()), ShadeChannel(base.green()), ShadeChannel(base.blue()));
}

QColor TreeBase(const TMainForm& form) {
    // Names the Active group so that the result does not depend on whether the window has the
    // focus.
    return View(form)->palette().color(QPalette::Active, QPalette::Base);
}

}  // namespace

// Changes the colours through the settings dialog and compares the stored setting, the
// application's palette and the tree's shade. The combo box index doubles as the stored value: 0
// desktop, 1 light, 2 dark.
class ColoursTest : public QObject {
    Q_OBJECT
private slots:
    void ChosenSchemeColoursTheWindow_data();
    void ChosenSchemeColoursTheWindow();
    void DesktopBringsBackItsOwnColours();
    // Qt Test runs this after each test function and data row, also after a failure. The palette
    // belongs to the whole application and would otherwise carry over into the next test.
    void cleanup() { ApplyColourScheme(TColourScheme::Desktop); }
};

void ColoursTest::ChosenSchemeColoursTheWindow_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QColor>("base");  // the palette's Base the tree is shaded from
    QTest::newRow("dark") << 2 << QColor(35, 35, 35);
    QTest::newRow("light") << 1 << QColor(Qt::white);
}

void ColoursTest::ChosenSchemeColoursTheWindow() {
    QFETCH(int, scheme);
    QFETCH(QColor, base);
    TEditFixture f;
    f.Prompts.AnswerDialog(ChooseColours(scheme));
    Action(*f.Form, "Settings1")->trigger();
    QVERIFY(f.Prompts.AllAnswered());
    // Read through a new TSettings, so the value comes from the store and not from the dialog.
    QCOMPARE(TSettings().Read(settings::ColourScheme), scheme);
    QCOMPARE(QApplication::palette().color(QPalette::Base), base);
    QCOMPARE(TreeBase(*f.Form), Shaded(base));
}

void ColoursTest::DesktopBringsBackItsOwnColours() {
    TEditFixture f;
    // Taken before the first change, as the desktop's colours are not fixed and can only be
    // compared with themselves.
    const QColor desktopWindow = QApplication::palette().color(QPalette::Window);
    const QColor desktopTree = TreeBase(*f.Form);
    f.Prompts.AnswerDialog(ChooseColours(2));
    Action(*f.Form, "Settings1")->trigger();
    // Makes sure the dark scheme took effect; without that, the return to the desktop's colours
    // would prove nothing.
    QVERIFY(QApplication::palette().color(QPalette::Window) != desktopWindow);

    f.Prompts.AnswerDialog(ChooseColours(0));
    Action(*f.Form, "Settings1")->trigger();
    QVERIFY(f.Prompts.AllAnswered());
    QCOMPARE(TSettings().Read(settings::ColourScheme), 0);
    QCOMPARE(QApplication::palette().color(QPalette::Window), desktopWindow);
    QCOMPARE(TreeBase(*f.Form), desktopTree);
}

QTEST_MAIN(ColoursTest)
#include "colours_test.moc"

// What assistive technology and dark palettes see: names of the window's buttons, the text of the tree's
// cells with masked passwords read as "hidden", labelled dialog fields and their tab order, and the tree's
// signal colours kept readable on a dark background.
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "core/format/password_list.h"
#include "gui/dialogs/form1.h"
#include "gui/dialogs/form2.h"
#include "gui/dialogs/form4.h"
#include "gui/dialogs/form5.h"
#include "gui/dialogs/generator_dialog.h"
#include "gui/platform/text.h"
#include "gui/tree/cell_contrast.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

// Lets test tables carry a TRgb inside a QVariant. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tarnwick::TRgb)

namespace {

// Exposes the delegate's style step, which picks a cell's colour against the view's background.
class TProbeDelegate : public TTreeDelegate {
public:
    using TTreeDelegate::TTreeDelegate;
    // initStyleOption is protected in Qt's delegates, so a derived class is needed to call it. The
    // colour is read from the filled option without painting anything.
    QColor TextColour(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option.palette.color(QPalette::Text);
    }
};

TRgb Rgb(const QColor& c) {
    return {c.red(), c.green(), c.blue()};
}

// Gives an empty name if Qt has no accessible interface for the object, so a missing interface
// fails the same checks as a missing name.
QString AccessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// Fills the form's tree directly, without file or password. The reset guard lives to the end of
// the function and so spans the whole load; otherwise the view could keep indexes to nodes that
// are being replaced.
void LoadSample(TMainForm& form, int viewMode) {
    TTreeModel::TReset reset(*form.Model());
    LoadPasswords(SampleBaseText(viewMode), "Home", form.Tree(), {});
}

// The fields a user types into or reads from; a spin box's own line edit is part of the spin box.
QList<QWidget*> Fields(QWidget& dialog) {
    QList<QWidget*> fields;
    // Searches all levels, so fields on tab pages that are not showing are found too.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QListWidget*>(w))
            fields << w;
    }
    return fields;
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data runs before its
// partner and fills a table, and the partner is then called once for each row.
class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void ContrastRatios_data();
    void ContrastRatios();
    void SignalColours_data();
    void SignalColours();
    void TreeColoursOnDarkPalette();
    void EveryButtonHasNameAndTooltip();
    void CellsExposeTextWithPasswordsHidden();
    void DialogFieldsAreLabelled();
    void HistoryPageTabsThroughItsFields();
    void DialogsTabInTheOrderShown();
};

void AccessibilityTest::ContrastRatios_data() {
    // Column names must match the variable names given to QFETCH, which looks them up by text at
    // run time.
    QTest::addColumn<TRgb>("a");
    QTest::addColumn<TRgb>("b");
    QTest::addColumn<double>("ratio");
    // Published reference values of the contrast formula.
    QTest::newRow("black on white") << TRgb{0, 0, 0} << TRgb{255, 255, 255} << 21.0;
    // The ratio puts the lighter colour on top whichever comes first: (1 + 0.05) / (0 + 0.05) =
    // 21.
    QTest::newRow("order does not matter") << TRgb{255, 255, 255} << TRgb{0, 0, 0} << 21.0;
    QTest::newRow("equal colours") << TRgb{119, 119, 119} << TRgb{119, 119, 119} << 1.0;
    // Pure blue has luminance 0.0722, so 1.05 / 0.1222 gives 8.59. Red has 0.2126, and 1.05 /
    // 0.2626 gives 3.998, which is why the comparison allows 0.01.
    QTest::newRow("blue on white") << TRgb{0, 0, 255} << TRgb{255, 255, 255} << 8.59;
    QTest::newRow("red on white") << TRgb{255, 0, 0} << TRgb{255, 255, 255} << 4.0;
    QTest::newRow("grey 118 on white") << TRgb{118, 118, 118} << TRgb{255, 255, 255} << 4.54;
}

void AccessibilityTest::ContrastRatios() {
    QFETCH(TRgb, a);
    QFETCH(TRgb, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(ContrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(ContrastRatio(a, b))));
}

void AccessibilityTest::SignalColours_data() {
    QTest::addColumn<TRgb>("colour");
    QTest::addColumn<TRgb>("background");
    QTest::addColumn<bool>("dark");
    const TRgb blue{0, 0, 255}, red{255, 0, 0};
    // Light backgrounds keep the colours exactly; the shade of a white window is 240.
    QTest::newRow("blue, shaded white") << blue << TRgb{240, 240, 240} << false;
    QTest::newRow("red, shaded white") << red << TRgb{240, 240, 240} << false;
    QTest::newRow("red, pale yellow") << red << TRgb{255, 250, 205} << false;
    // Dark ones: black, the shade of a typical dark theme, a dark navy, a dark red.
    QTest::newRow("blue, black") << blue << TRgb{0, 0, 0} << true;
    QTest::newRow("red, black") << red << TRgb{0, 0, 0} << true;
    QTest::newRow("blue, dark grey") << blue << TRgb{40, 40, 40} << true;
    QTest::newRow("red, dark grey") << red << TRgb{40, 40, 40} << true;
    QTest::newRow("blue, navy") << blue << TRgb{0, 0, 80} << true;
    QTest::newRow("red, dark red") << red << TRgb{90, 0, 0} << true;
    // Unaltered blue reaches just about 1.7 to 1 here: (0.156 + 0.05) / (0.072 + 0.05).
    QTest::newRow("blue, mid grey") << blue << TRgb{110, 110, 110} << true;
}

void AccessibilityTest::SignalColours() {
    QFETCH(TRgb, colour);
    QFETCH(TRgb, background);
    QFETCH(bool, dark);
    QCOMPARE(IsDarkBackground(background), dark);
    const TRgb shown = ReadableOn(colour, background);
    // On a light background the colour must come back unaltered, even where its contrast is low,
    // so the checks below do not apply.
    if (!dark) {
        QVERIFY(shown == colour);
        return;
    }
    QVERIFY2(ContrastRatio(shown, background) >= kReadableContrast,
             qPrintable(QString("%1,%2,%3").arg(shown.Red).arg(shown.Green).arg(shown.Blue)));
    // A lighter shade of the same colour, not white or another hue.
    QVERIFY(shown.Red >= colour.Red && shown.Green >= colour.Green && shown.Blue >= colour.Blue);
    QVERIFY(!(shown == TRgb{255, 255, 255}));
    // Lightening blue raises red and green while blue stays at 255, which keeps the hue. Red below
    // 255 shows that it has not gone all the way to white.
    if (colour.Blue == 255) QVERIFY(shown.Blue == 255 && shown.Red < 255);
    if (colour.Red == 255) QVERIFY(shown.Red == 255 && shown.Blue < 255);
    // Just enough: a clearly less lightened shade would not have done.
    const TRgb less{(shown.Red + colour.Red) / 2, (shown.Green + colour.Green) / 2,
                    (shown.Blue + colour.Blue) / 2};
    // If the colour was readable as it stood and came back unaltered, less equals it and there is
    // no lightening to judge, so the check is skipped.
    if (!(less == colour) || ContrastRatio(colour, background) < kReadableContrast)
        QVERIFY(ContrastRatio(less, background) < kReadableContrast);
}

void AccessibilityTest::TreeColoursOnDarkPalette() {
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(42, 42, 42));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    // Set before the form is made, so that its widgets are built with the dark colours.
    QApplication::setPalette(dark);
    // A failing QVERIFY returns from the function at once, so a plain call at the end could be
    // skipped and the dark palette would leak into later tests. Being declared before the form,
    // this runs after the form is destroyed.
    struct TRestore {
        QPalette palette;
        ~TRestore() { QApplication::setPalette(palette); }
    } restore{saved};

    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    LoadSample(*form, 2);
    TNode* folder = FindByName(*form, "Mail");
    TNode* record = FindByName(*form, "Webmail");
    // The folder is marked as changed before its colour is read. Below it is expected in blue, and
    // the record, which gets no mark here, in red.
    folder->Record.Changed = 1;
    TProbeDelegate probe(*View(*form));
    form->FocusNode(record, 1);

    const QColor background = View(*form)->palette().color(QPalette::Base);
    QVERIFY(IsDarkBackground(Rgb(background)));  // the window's shade of the dark base colour
    const QColor blue = probe.TextColour(form->Model()->IndexOf(folder, 0));
    const QColor red = probe.TextColour(form->Model()->IndexOf(record, 0));
    QVERIFY2(ContrastRatio(Rgb(blue), Rgb(background)) >= kReadableContrast, qPrintable(blue.name()));
    QVERIFY2(ContrastRatio(Rgb(red), Rgb(background)) >= kReadableContrast, qPrintable(red.name()));
    QVERIFY(blue.blue() == 255 && blue.red() < 255);  // still blue and red
    QVERIFY(red.red() == 255 && red.blue() < 255);
}

void AccessibilityTest::EveryButtonHasNameAndTooltip() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    QList<QToolButton*> buttons = Control(*form, "Panel1")->findChildren<QToolButton*>();  // the toolbar
    buttons += Control(*form, "Panel2")->findChildren<QToolButton*>();                     // the side bar
    // Without this, a search that found no buttons would pass the loop unnoticed.
    QVERIFY(!buttons.isEmpty());
    for (QToolButton* b : buttons) {
        QVERIFY2(!AccessibleName(b).isEmpty(), qPrintable(b->objectName()));
        QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
    }
    // The loop above proves that some name exists; these rows pin the exact wording for a few
    // buttons.
    const struct {
        const char* button;
        const char* name;
    } named[] = {
        {"SpeedButton1", "Save"},
        {"RxSpeedButton1", "View Mode"},
        {"SpeedButton5", "Create Sub-folder"},
        {"SpeedButton9", "Change Password and store to history old one"},
        {"SpeedButton7", "Delete"},
    };
    for (const auto& [button, name] : named) QCOMPARE(AccessibleName(Button(*form, button)), QString(name));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(Button(*form, "SpeedButton4"))->text(QAccessible::Description),
        QString("Make Backup"));
}

void AccessibilityTest::CellsExposeTextWithPasswordsHidden() {
    TTestEnvironment env;
    TScriptedPrompts prompts;
    // Goes through a base on disk and the open action instead of LoadSample, so the view really
    // passes from the list of bases to an open base and its accessible name has to change with it.
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(2), "pw");
    auto form = MakeForm(env, prompts);
    TVirtualTree* view = View(*form);
    QCOMPARE(AccessibleName(view), QString("Password Bases"));
    FocusRow(*form, 0);
    // Must be set up before the action is triggered, because trigger() does not return until the
    // password prompt has been answered.
    prompts.AnswerDialog(TypePassword("pw"));
    Action(*form, "Open2")->trigger();
    QCOMPARE(form->ProgramMode(), 1);
    QCOMPARE(AccessibleName(view), QString("Password Base"));
    // The accessible table numbers the rows on view, as the indexBelow walk does. Rows in
    // collapsed folders would be missing from both.
    view->expandAll();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view);
    QVERIFY(tree && tree->tableInterface());
    TNode* record = FindByName(*form, "Webmail");
    TNode* bank = FindByName(*form, "Bank");
    // Walks down from the top row and counts until it meets the record. The result is -1 if the
    // record is not on view, which the check after it catches.
    const int row = [&] {
        int r = 0;
        for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i), ++r)
            if (view->NodeAt(i) == record) return r;
        return -1;
    }();
    QVERIFY(row >= 0);
    // Asks for the cell anew on each call, since its text changes between the checks. A missing
    // cell gives "<no cell>" so that it cannot pass for the empty text expected once the password
    // is cleared.
    auto cell = [&](int r, int column) {
        QAccessibleInterface* c = tree->tableInterface()->cellAt(r, column);
        return c ? c->text(QAccessible::Name) : QString("<no cell>");
    };
    QCOMPARE(cell(row, 0), QString("Webmail"));
    QCOMPARE(cell(row, 1), QString("alice"));
    QCOMPARE(cell(row, 2), QString("hidden"));  // not five asterisks, nor the password
    QCOMPARE(QAccessible::queryAccessibleInterface(view)->tableInterface()->cellAt(row, 0)->text(
                 QAccessible::Description),
             ToQ(record->Record.Description->front()));

    Action(*form, "ShowAllPasswords1")->trigger();
    QCOMPARE(cell(row, 2), QString("secret"));  // shown in clear, so read in clear
    Action(*form, "HideAllPasswords1")->trigger();
    QCOMPARE(cell(row, 2), QString("hidden"));
    // Cleared in the record itself, without a signal from the model: the cell must read the record
    // when asked and not a stored text.
    record->Record.Password.clear();
    QCOMPARE(cell(row, 2), QString());  // nothing to hide
    // The neighbouring row is compared as well, so an answer that ignored the row number would
    // fail.
    QCOMPARE(cell(row + 1, 0), ToQ(bank->Record.Name));
}

void AccessibilityTest::DialogFieldsAreLabelled() {
    TForm1 form1;
    TForm2 form2;
    TForm4 form4;
    form4.MakeToOpen();  // the prompt's label is worded for its use
    TScriptedPrompts prompts;
    TForm5 form5(prompts);
    // None of these dialogs is shown, so a field must have its name before its dialog is first
    // displayed.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&form1, &form2, &form4, &form5}) {
        const QList<QWidget*> fields = Fields(*dialog);
        QVERIFY(!fields.isEmpty());
        for (QWidget* field : fields)
            QVERIFY2(!AccessibleName(field).isEmpty(),
                     qPrintable(dialog->objectName() + "." + field->objectName()));
    }
    // A field tied to the wrong label would pass the loop above, so a few names are compared
    // exactly.
    QCOMPARE(AccessibleName(form1.Edit3), QString("Password"));
    QCOMPARE(AccessibleName(form1.ListBox1), QString("Changes List"));
    QCOMPARE(AccessibleName(form1.AdvSpinEdit1), QString("Creation Time"));
    QCOMPARE(AccessibleName(form4.Edit1), QString("Enter Password to Open the Base"));
}

void AccessibilityTest::HistoryPageTabsThroughItsFields() {
    TForm1 form;
    form.show();
    // Key presses and focus changes need a window that is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // ListBox1 cannot hold the focus while its page is hidden, so the page is chosen first. The
    // index counts from 0, making this the fifth page.
    form.PageControl1->setCurrentIndex(4);
    form.ListBox1->setFocus();
    // Nothing may lie between these: each Tab must land exactly on the next field, which is
    // stricter than DialogsTabInTheOrderShown.
    const QList<QWidget*> expected = {form.Edit2, form.Edit3, form.Memo1};
    for (QWidget* next : expected) {
        // Sent to whichever widget has the focus, so each step goes on from the last. Memo1 ends
        // the list and is sent no Tab itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

// Tab from the first field visits the fields in the order they are shown (other controls may lie between).
void AccessibilityTest::DialogsTabInTheOrderShown() {
    TScriptedPrompts prompts;
    TForm2 form2;
    TForm4 form4;
    TForm5 form5(prompts);
    TForm5 masterPassword(prompts);
    // The same dialog class is tried in both arrangements. In this one Edit1 is not among the
    // fields expected, and the round starts at Edit2.
    masterPassword.ArrangeForPasswordOnly();
    TGeneratorDialog generator(true);
    TGeneratorDialog passphrase(true);
    // Done before the dialog is shown, so that Words and Separator can take the focus, unlike in
    // the other generator.
    passphrase.PassphraseKind->setChecked(true);
    const struct {
        QDialog* dialog;
        QStringList order;
    } cases[] = {
        {&form2, {"Edit4", "Edit5", "Memo1", "Button1", "Button2"}},
        {&form4, {"Edit1", "Button1", "Button2"}},
        {&form5, {"Edit1", "Edit2", "Edit3", "Button1", "Button2", "CheckBox1"}},
        {&masterPassword, {"Edit2", "Edit3", "Button1", "Button2", "CheckBox1"}},
        // The passphrase's fields are disabled while a password is chosen.
        {&generator,
         {"PasswordKind", "Length", "Upper", "Lower", "Digits", "Symbols", "NoLookAlikes", "Result",
          "ShowResult", "RegenerateButton", "OkButton", "CancelButton"}},
        {&passphrase, {"PassphraseKind", "Words", "Separator", "Result", "ShowResult", "RegenerateButton"}},
    };
    // A spin box's focus is in its line edit.
    const auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        return qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ? w->parentWidget()->objectName()
                                                                  : w->objectName();
    };
    for (const auto& [dialog, order] : cases) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Fixes the start of the round, as a dialog may open with the focus elsewhere.
        dialog->findChild<QWidget*>(order.front())->setFocus();
        // One round, until the focus is back on the first field.
        QStringList visited = {focused()};
        // Ends the round even if the focus gets stuck or never returns to the first field. A
        // dialog with more than 20 stops would be cut short and need a higher limit.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (focused() == order.front()) break;
            visited << focused();
        }
        // Moves on when the awaited name turns up, so extra controls are passed over but a wrong
        // order is not. For form4, visiting Edit1, Button2, Button1 leaves next at 2 of 3, because
        // Button2 came before it was awaited, and the check fails.
        qsizetype next = 0;
        for (const QString& name : visited)
            if (next < order.size() && name == order[next]) ++next;
        QVERIFY2(next == order.size(), qPrintable(dialog->objectName() + ": " + visited.join(' ')));
        // Takes the dialog off the screen so that it does not compete with the next one for the
        // focus.
        dialog->hide();
    }
}

// Creates the QApplication that widgets need and runs the slots. The moc file is included after it
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"

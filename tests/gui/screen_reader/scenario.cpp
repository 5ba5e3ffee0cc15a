// The window on the main paths, for an accessibility client that listens on the bus: create a base, add a
// record with the dialog and the generator, edit its password in place while passwords are hidden, copy it,
// lock and unlock with a wrong and then the right password, close the base, move through the list of bases
// with the keys and open the base again.
// Usage: screen_reader_scenario MASTER RECORD_PASSWORD EDITED_PASSWORD
// Between the steps a marker object takes the name "step:NAME"; the client answers each marker with a line
// on stdin, so it has read everything that step sent before the next one starts. Passwords the client
// cannot know (the generated one) are printed as "secret: TEXT" lines, and the node a step leaves under the
// keyboard focus, where the client should hear it, as "focused: STEP=NAME".
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "gui/platform/settings.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr int kAnswerWait = 30000;

bool LineOnStdin() {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return false;
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
    return true;
}

class TScenario {
public:
    TScenario(TMainForm& form, QLabel& marker) : form_(form), marker_(marker) {}

    // Names the step and waits until the client has read it; the first one is repeated until the client
    // has connected.
    void Step(const char* name, bool repeat = false) {
        const QString text = QString("step:%1").arg(name);
        QTest::qWait(
            100);  // what the step left for the event loop (deferred deletes, shows, focus) is done first
        int round = 0;
        bool answered = QTest::qWaitFor(
            [&] {
                if (round++ % 20 == 0 && (repeat || round == 1)) {
                    marker_.setAccessibleName(QString());
                    marker_.setAccessibleName(text);
                }
                return LineOnStdin();
            },
            kAnswerWait);
        if (!answered) qFatal("the accessibility client did not answer step %s", name);
    }

    void Type(QWidget* field, const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(field, c.toLatin1());
            QTest::qWait(5);
        }
    }

    TMainForm& form_;
    QLabel& marker_;
};

void Shown(QWidget* window) {
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the window %s was not shown", qPrintable(window->objectName()));
}

// Waits until the key moved the focus to the list's row, and tells the client which base that is.
void Focused(const char* step, TMainForm& form, int row) {
    const TNode* node = form.Tree().TopLevel(row);
    if (!QTest::qWaitFor([&] { return form.FocusedNode() == node; }))
        qFatal("the focus did not move to row %d of the list", row);
    std::printf("focused: %s=%s\n", step, node->Record.Name.c_str());
    std::fflush(stdout);
}

void Secret(const QString& text) {
    std::printf("secret: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 4) qFatal("usage: screen_reader_scenario MASTER RECORD_PASSWORD EDITED_PASSWORD");
    const QString master = QString::fromUtf8(argv[1]);
    const QString recordPassword = QString::fromUtf8(argv[2]);
    const QString edited = QString::fromUtf8(argv[3]);

    TTestEnvironment env;
    TScriptedPrompts prompts;
    // A base listed already, so the list the new one joins has two.
    WriteCatalogue(env, {{"Home", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", SampleBaseText(2), master.toStdString());
    QSettings(kSettingsOrganisation, kSettingsApplication).setValue("ClipboardClearSeconds", 2);
    std::unique_ptr<TMainForm> form = MakeForm(env, prompts);
    auto* marker = new QLabel(form.get());
    marker->setObjectName("ScenarioMarker");
    form->show();
    Shown(form.get());
    form->activateWindow();
    TScenario s(*form, *marker);
    s.Step("start", true);

    // Create: a retype that differs is refused first, then the base is made.
    prompts.AnswerDialog([&](QDialog& dialog) {
        dialog.show();
        Shown(&dialog);
        auto* name = dialog.findChild<QLineEdit*>("Edit1");
        name->setFocus();
        s.Type(name, "Alpha");
        QTest::keyClick(name, Qt::Key_Tab);
        s.Type(dialog.findChild<QLineEdit*>("Edit2"), master);
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
        s.Type(dialog.findChild<QLineEdit*>("Edit3"), master + "x");
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        auto* retype = dialog.findChild<QLineEdit*>("Edit3");
        retype->setFocus();
        // Emptied rather than selected: a focus change the refusal's box leaves behind would drop a
        // selection, and the keys would add to the wrong text.
        retype->clear();
        s.Type(retype, master);
        s.Step("new base dialog shown");
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        dialog.hide();
        return dialog.result();
    });
    Click(*form, "SpeedButton12");
    if (form->ProgramMode() != 1)
        qFatal("the base was not made: %s", qPrintable(prompts.MessageTexts().join(" | ")));
    s.Step("created");

    // A record, its password from the generator, the dialog shown with the passwords hidden.
    FocusRow(*form, 0);  // the base's root
    Click(*form, "SpeedButton6");
    s.Step("record added");
    QString generated;
    prompts.AnswerDialog([&](QDialog& dialog) {
        dialog.show();
        Shown(&dialog);
        auto* edit = dialog.findChild<QLineEdit*>("Edit5");
        edit->setFocus();
        s.Type(edit, recordPassword);
        prompts.AnswerDialog([&](QDialog& generator) {
            generator.show();
            Shown(&generator);
            QTest::mouseClick(generator.findChild<QPushButton*>("RegenerateButton"), Qt::LeftButton);
            generated = generator.findChild<QLineEdit*>("Result")->text();
            Secret(generated);
            s.Step("generator shown");
            QTest::mouseClick(generator.findChild<QPushButton*>("OkButton"), Qt::LeftButton);
            generator.hide();
            return generator.result();
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("GenerateButton"), Qt::LeftButton);
        edit->selectAll();
        s.Type(edit, recordPassword);
        s.Step("record dialog shown");
        auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
        pages->setCurrentIndex(pages->count() - 1);  // the history
        s.Step("history page shown");
        pages->setCurrentIndex(1);
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        dialog.hide();
        return dialog.result();
    });
    Click(*form, "SpeedButton8");
    s.Step("record dialog");

    // The password edited in place while only the edited one is shown, then Hide All chosen from the menu
    // over the password cell, the record dialog filled in that mode, the password copied and the clipboard
    // left to clear.
    TVirtualTree* view = View(*form);
    view->setFocus();
    if (!QTest::qWaitFor([&] { return view->hasFocus(); })) qFatal("the tree did not take the focus");
    TNode* record = FindByName(*form, "Caption");
    if (!record) qFatal("the new record is not in the tree");
    form->FocusNode(record, 0);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // from the user name's editor on
    QLineEdit* editor = nullptr;
    if (!QTest::qWaitFor([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && editor->objectName() == "EditBox" && view->currentIndex().column() == 2;
        }))
        qFatal(
            "no editor opened on the password cell: focus on %s, column %d",
            QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing",
            view->currentIndex().column());
    s.Step("editor open");
    editor->selectAll();
    s.Type(editor, edited);
    QTest::keyClick(editor, Qt::Key_Return);
    s.Step("edited");
    // Options > View Mode > Hide All Passwords, with the mouse on the menu bar and then the keys.
    QMenuBar* bar = form->menuBar();
    QAction* options = form->findChild<QAction*>("Options1Action");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(options).center());
    auto openMenu = [](const char* name) {
        QMenu* open = nullptr;
        if (!QTest::qWaitFor([&] {
                open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return open && open->objectName() == name;
            }))
            qFatal("the menu %s did not open", name);
        return open;
    };
    QMenu* optionsMenu = openMenu("Options1");
    QTest::keyClick(optionsMenu, Qt::Key_Down);  // View Mode
    QTest::keyClick(optionsMenu, Qt::Key_Right);
    QMenu* viewModes = openMenu("ViewMode1");
    QTest::keyClick(viewModes, Qt::Key_Return);  // its first item: Hide All Passwords
    if (!QTest::qWaitFor([&] {
            return form->findChild<QAction*>("HideAllPasswords1")->isChecked() &&
                   !QApplication::activePopupWidget();
        }))
        qFatal("Hide All Passwords was not chosen");
    s.Step("hide all");
    prompts.AnswerDialog([&](QDialog& dialog) {
        dialog.show();
        Shown(&dialog);
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button2"), Qt::LeftButton);
        dialog.hide();
        return dialog.result();
    });
    Click(*form, "SpeedButton8");
    s.Step("record dialog hidden");
    Action(*form, "CopyPassword1")->trigger();  // Edit > Copy Password
    s.Step("copied");
    if (!QTest::qWaitFor([&] { return form->statusBar()->currentMessage() == "Clipboard cleared"; }, 10000))
        qFatal("the clipboard was not cleared");
    s.Step("cleared");

    // Lock, a wrong password, then the right one.
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    s.Step("locked");
    s.Step("lock panel shown");
    auto* unlock = form->findChild<QLineEdit*>("UnlockPassword");
    s.Type(unlock, master + "y");
    QTest::keyClick(unlock, Qt::Key_Return);
    s.Step("refused");
    s.Type(unlock, master);
    QTest::keyClick(unlock, Qt::Key_Return);
    s.Step("unlocked");

    // Closed with its changes saved, then opened again through the password prompt.
    prompts.AnswerMessage(mbYes);
    Click(*form, "SpeedButton2");
    if (form->ProgramMode() != 0) qFatal("the base was not closed");
    s.Step("closed");
    // The list of bases read cell by cell, then walked with the keys.
    s.Step("bases listed");
    if (!view->hasFocus()) qFatal("the list of bases does not have the keyboard focus");
    QTest::keyClick(view, Qt::Key_Home);
    Focused("first base", *form, 0);
    s.Step("first base");
    QTest::keyClick(view, Qt::Key_Down);
    Focused("next base", *form, 1);
    s.Step("next base");
    QTest::keyClick(view, Qt::Key_Up);
    Focused("previous base", *form, 0);
    s.Step("previous base");
    prompts.AnswerDialog([&](QDialog& dialog) {
        dialog.show();
        Shown(&dialog);
        auto* edit = dialog.findChild<QLineEdit*>("Edit1");
        edit->setFocus();
        s.Type(edit, master);
        s.Step("password prompt shown");
        QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        dialog.hide();
        return dialog.result();
    });
    TNode* made = FindByName(*form, "Alpha");
    if (!made) qFatal("the new base is not in the list");
    form->FocusNode(made, 0);
    Click(*form, "SpeedButton11");
    if (form->ProgramMode() != 1) qFatal("the base was not opened");
    s.Step("opened");
    s.Step("base listed");

    // A filter that matches nothing, typed key by key.
    auto* find = form->findChild<QLineEdit*>("SearchEdit");
    find->setFocus();
    s.Type(find, "zzqx");
    s.Step("no match");
    s.Step("window shown");
    s.Step("end");
    return 0;
}

/*
 * Builds the surroundings of a window test and drives the window as a user would. An environment
 * comes first, then the files written into its program folder, then the form that reads them.
 * Dialog scripts are only built here; they run when a dialog opens and return its result code,
 * with 0 meaning it is still open.
 */
#include "test_support.h"

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include "common/base_files.h"
#include "core/model/node_tree.h"
#include "core/storage/catalogue.h"
#include "core/storage/file_io.h"
#include "gui/tree/tree_view.h"

namespace tarnwick::test {

TTestEnvironment::TTestEnvironment() {
    // Without the folder the tests could write elsewhere, so the whole program stops.
    if (!dir_.isValid()) qFatal("no temporary folder");
    QDir(dir_.path()).mkpath("program");
    QDir(dir_.path()).mkpath("scratch");
    QDir(dir_.path()).mkpath("settings");
    // Window placement goes to this test's own store.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("settings"));
    // setPath affects only QSettings objects created later, so the environment must exist before
    // the form.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.filePath("settings"));
}

std::filesystem::path TTestEnvironment::Dir() const {
    // encodeName gives the bytes the file system uses, so names outside ASCII survive the change
    // of type.
    return std::filesystem::path(QFile::encodeName(ProgramDir()).toStdString());
}

std::unique_ptr<TMainForm> MakeForm(const TTestEnvironment& env, TScriptedPrompts& prompts) {
    return std::make_unique<TMainForm>(env.ProgramDir(), prompts);
}

void WriteCatalogue(const TTestEnvironment& env, const std::vector<TEntry>& entries) {
    testing::WriteCatalogue(env.Dir(), entries);
}

void WriteBase(const TTestEnvironment& env, const std::string& file, const TStringList& lines,
               const std::string& password) {
    testing::WriteBase(env.File(file), lines, password);
}

std::vector<TEntry> ReadCatalogue(const TTestEnvironment& env) {
    return testing::ReadCatalogue(env.Dir());
}

TDialogScript TypePassword(const QString& password) {
    return [password](QDialog& dialog) {
        TScriptedPrompts::SetText(dialog, "Edit1", password);
        return TScriptedPrompts::ClickButton(dialog, "Button1");
    };
}

TDialogScript TypePasswordAndEnter(const QString& password) {
    return [password](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>("Edit1");
        edit->setText(password);
        // The result is cleared first, so a return of 0 means that Enter did not close the dialog.
        dialog.setResult(0);
        QTest::keyClick(edit, Qt::Key_Return);
        return dialog.result();
    };
}

TDialogScript CancelDialog() {
    return [](QDialog& dialog) { return TScriptedPrompts::ClickButton(dialog, "Button2"); };
}

TDialogScript FillNewBase(const QString& name, const QString& password, const QString& retype) {
    return [=](QDialog& dialog) {
        TScriptedPrompts::SetText(dialog, "Edit1", name);
        TScriptedPrompts::SetText(dialog, "Edit2", password);
        TScriptedPrompts::SetText(dialog, "Edit3", retype);
        const int result = TScriptedPrompts::ClickButton(dialog, "Button1");
        // Still open after a refused OK: the user gives up with Cancel.
        return result != 0 ? result : TScriptedPrompts::ClickButton(dialog, "Button2");
    };
}

TVirtualTree* View(const TMainForm& form) {
    return Control<TVirtualTree>(form, "VST3");
}

void Click(const TMainForm& form, const char* name) {
    QTest::mouseClick(Button(form, name), Qt::LeftButton);
}

QLineEdit* EditBox(const TMainForm& form) {
    // An earlier edit box may still be a child of the form, so the last one found is taken as the
    // newest.
    const QList<QLineEdit*> boxes = form.findChildren<QLineEdit*>("EditBox");
    return boxes.isEmpty() ? nullptr : boxes.back();
}

void FocusRow(TMainForm& form, int row, int column) {
    form.FocusNode(form.Tree().TopLevel(row), column);
}

TNode* FindByName(TMainForm& form, const std::string& name) {
    // The walk follows tree order, so of several nodes with the same name the first is returned,
    // and nullptr if none matches.
    for (TNode* node = form.Tree().GetFirst(); node; node = form.Tree().GetNext(node))
        if (node->Record.Name == name) return node;
    return nullptr;
}

}  // namespace tarnwick::test

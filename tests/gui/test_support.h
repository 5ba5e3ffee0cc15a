#pragma once
// What every GUI test needs: its own program directory and settings store, a main window on them, bases
// and catalogues written with the core, and dialog scripts for the password prompt and the new-base dialog.
#include <QAction>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/sample_bases.h"
#include "core/model/pass_node.h"
#include "gui/main/main_form.h"
#include "scripted_prompts.h"

// A failing QCOMPARE of std::string shows both values, escaped as Qt shows byte arrays.
template <>
inline char* QTest::toString(const std::string& value) {
    return QTest::toString(QByteArray::fromStdString(value));
}

namespace tarnwick::test {

class TTestEnvironment {
public:
    TTestEnvironment();  // a fresh program directory and settings store
    QString ProgramDir() const { return dir_.filePath("program"); }
    std::filesystem::path Dir() const;
    std::filesystem::path File(const std::string& name) const { return Dir() / name; }
    QString Scratch() const { return dir_.filePath("scratch"); }  // a folder for backups and the like

private:
    QTemporaryDir dir_;
};

std::unique_ptr<TMainForm> MakeForm(const TTestEnvironment& env, TScriptedPrompts& prompts);

using TEntry = testing::TCatalogueEntry;
using testing::NestedBaseText;
using testing::SampleBaseText;
void WriteCatalogue(const TTestEnvironment& env, const std::vector<TEntry>& entries);
// Writes an encrypted base file holding lines.
void WriteBase(const TTestEnvironment& env, const std::string& file, const TStringList& lines,
               const std::string& password);
// The catalogue entries as the file users.dat lists them now.
std::vector<TEntry> ReadCatalogue(const TTestEnvironment& env);

// Dialog scripts: the password prompt answered with a password and OK, or Enter in the edit.
TDialogScript TypePassword(const QString& password);
TDialogScript TypePasswordAndEnter(const QString& password);
TDialogScript CancelDialog();
// The new-base dialog filled and OK pressed until it closes; faults are answered by error boxes.
TDialogScript FillNewBase(const QString& name, const QString& password, const QString& retype);

// The window's controls, found by their objectName as a user's tools find them; a missing one ends the
// test program, since every test after it would look at the wrong thing.
template <class T = QWidget>
T* Control(const TMainForm& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("the main window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}
inline QAction* Action(const TMainForm& form, const char* name) {
    return Control<QAction>(form, name);
}
inline QToolButton* Button(const TMainForm& form, const char* name) {
    return Control<QToolButton>(form, name);
}
TVirtualTree* View(const TMainForm& form);
// A click of the named toolbar or side-bar button with the mouse; a disabled button takes none.
void Click(const TMainForm& form, const char* name);
// The line edit of the newest in-place edit, nullptr before the first.
QLineEdit* EditBox(const TMainForm& form);
// The window's one dialog of a type.
template <class T>
T* Dialog(const TMainForm& form) {
    T* found = form.findChild<T*>();
    if (!found) qFatal("the main window has no %s", T::staticMetaObject.className());
    return found;
}

// Focus the top-level node at row, then run the command.
void FocusRow(TMainForm& form, int row, int column = 0);
TNode* FindByName(TMainForm& form, const std::string& name);

}  // namespace tarnwick::test

#pragma once
// A base open in a shown, active main window, for the tests that edit it, and the way back to its file:
// save, close and open again through the window.
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>

#include "common/base_text.h"
#include "gui/main/main_form.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

namespace tarnwick::test {

// Root "Home"; folder Mail (expanded) with Webmail (alice / secret) and Forum (bob / hunter2); folder
// Bank (expanded) with Card (carol / 1234). Without Card the base has five nodes.
inline TStringList EditBaseText(int viewMode = 2, bool withCard = true) {
    testing::TBaseText text(viewMode);
    text.Folder(1, 0, "Mail")
        .Item(2, 1, {"Webmail", "alice", "secret", "7 3 2004 9 5 0"})
        .Item(3, 1, {"Forum", "bob", "hunter2", "8 3 2004 10 0 0"})
        .Folder(4, 0, "Bank");
    if (withCard) text.Item(5, 4, {"Card", "carol", "1234", "9 3 2004 11 0 0"});
    return text;
}

struct TEditFixture {
    TTestEnvironment Env;
    TScriptedPrompts Prompts;
    std::unique_ptr<TMainForm> Form;

    explicit TEditFixture(const TStringList& text = EditBaseText()) {
        WriteCatalogue(Env, {{"Home", "tarnb0.dat"}});
        WriteBase(Env, "tarnb0.dat", text, "pw");
        Form = MakeForm(Env, Prompts);
        // Editors open only in a shown tree, and focus moves only in an active window.
        Form->show();
        Form->activateWindow();
        if (!QTest::qWaitForWindowActive(Form.get())) qWarning("the main window did not become active");
        Open();
    }

    void Open() {
        FocusRow(*Form, 0);
        Prompts.AnswerDialog(TypePassword("pw"));
        Click(*Form, "SpeedButton11");
        Prompts.ClearLog();  // what the tests look at starts after the password prompt
    }
    // What the file holds: the base as the window shows it after saving, closing and opening again.
    void SaveAndReopen() {
        Click(*Form, "SpeedButton1");
        Click(*Form, "SpeedButton2");
        Open();
    }

    TNode* Root() const { return Form->Tree().TopLevel(0); }
    TNode* Node(const std::string& name) const { return FindByName(*Form, name); }
    TPassNode& Record(const std::string& name) const { return Node(name)->Record; }
    QModelIndex Index(const std::string& name, int column = 0) const {
        return View(*Form)->IndexOfNode(Node(name), column);
    }
    // Focuses a cell as a click or a cursor key would; a User Name or Password cell opens its editor.
    void FocusCell(const std::string& name, int column) const { Form->FocusNode(Node(name), column); }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    // Names of a node's children, in order.
    QStringList Children(const std::string& name) const {
        QStringList names;
        const TNode* node = Node(name);
        for (int row = 0; node && row < node->ChildCount(); ++row)
            names << QString::fromStdString(node->Child(row)->Record.Name);
        return names;
    }
};

}  // namespace tarnwick::test

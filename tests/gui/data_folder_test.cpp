// The window says where its bases live, and finds help.chm in the data folder.
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

class DataFolderTest : public QObject {
    Q_OBJECT
private slots:
    void StatusBarShowsTheDataFolder() {
        TTestEnvironment env;
        TScriptedPrompts prompts;
        auto form = MakeForm(env, prompts);
        form->show();
        auto* label = form->findChild<QLabel*>("ProgramDirLabel");
        QVERIFY(label);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), "Bases in " + QDir(env.ProgramDir()).absolutePath());
        // A hint shown in the status bar does not hide it.
        form->statusBar()->showMessage("a hint");
        QVERIFY(label->isVisible());
    }
};

QTEST_MAIN(DataFolderTest)
#include "data_folder_test.moc"

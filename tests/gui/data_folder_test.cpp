// The window says where its bases live and wears the icon that is installed for the desktop.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

// Builds a main window in a fresh test environment for each check and reads it from outside: the
// folder label in its status bar, and its icon, compared pixel for pixel with the PNG files under
// TARNWICK_ICON_DIR.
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
        // A temporary message hides widgets added with QStatusBar::addWidget but not those added
        // with addPermanentWidget, so this fails if the label becomes an ordinary one.
        QVERIFY(label->isVisible());
    }

    void WindowIconIsTheInstalledArtwork() {
        TTestEnvironment env;
        TScriptedPrompts prompts;
        auto form = MakeForm(env, prompts);
        const QList<QSize> sizes = form->windowIcon().availableSizes();
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
            // Both %1 take the size, so 16 reads from "/16x16/".
            const QImage file = QImage(QString(TARNWICK_ICON_DIR "/%1x%1/" TARNWICK_APP_ID ".png").arg(size))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY(!file.isNull());
            // The ratio of 1.0 keeps a high-density screen from returning a larger pixmap than the
            // file.
            const QImage shown = form->windowIcon()
                                     .pixmap(QSize(size, size), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(shown.size(), file.size());
            QCOMPARE(shown, file);
        }
    }
};

QTEST_MAIN(DataFolderTest)
#include "data_folder_test.moc"

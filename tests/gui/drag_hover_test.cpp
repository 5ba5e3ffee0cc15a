// A real drag inside the tree: hovering over a closed folder opens it after a while.
#include <QApplication>
#include <QTest>

#include "edit_fixture.h"
#include "real_drag.h"

using namespace tarnwick;
using namespace tarnwick::test;

// Starts a real drag on one record, holds it over a collapsed folder and waits for the tree to
// expand it, then checks that no record moved.
class DragHoverTest : public QObject {
    Q_OBJECT
private slots:
    void HoveringOverAClosedFolderOpensIt();
};

void DragHoverTest::HoveringOverAClosedFolderOpensIt() {
    TEditFixture f;
    TVirtualTree& tree = *View(*f.Form);
    const QModelIndex bank = f.Index("Bank");
    // The fixture opens with Bank expanded; without this the wait would succeed at once and prove
    // nothing.
    tree.collapse(bank);
    QVERIFY(!tree.isExpanded(bank));
    bool opened = false;
    const bool dragged = WhileDragging(tree, tree.visualRect(f.Index("Forum")).center(), [&] {
        QTest::mouseMove(tree.viewport(), tree.visualRect(bank).center());
        // Returns as soon as the folder opens; the 20 seconds only bound a failing run.
        opened = QTest::qWaitFor([&] { return tree.isExpanded(bank); }, 20000);
    });
    QVERIFY(dragged);
    QVERIFY(opened);
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail", "Forum"}));  // the cancelled drag moved nothing
}

int main(int argc, char** argv) {
    // QApplication picks its platform while it is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    DragHoverTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "drag_hover_test.moc"

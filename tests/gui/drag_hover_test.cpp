// A real drag inside the tree: hovering over a closed folder opens it after a while. Runs on the minimal
// platform: the offscreen one ends every drag the moment it starts, the minimal one runs the drag's own event
// loop, fed here by mouse events.
#include <QApplication>
#include <QDrag>
#include <QTest>
#include <QTimer>
#include <functional>

#include "edit_fixture.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Presses on `from`, moves far enough to start the tree's drag and, once its loop runs, calls `during`;
// the drag ends (Escape) when `during` returns. True when the drag ran.
bool WhileDragging(TVirtualTree& tree, QPoint from, const std::function<void()>& during) {
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ran || !tree.findChild<QDrag*>()) return;  // not yet inside the drag
        ran = true;
        during();
        QTest::keyClick(tree.viewport(), Qt::Key_Escape);
    });
    poll.start(10);
    QCursor::setPos(tree.viewport()->mapToGlobal(from));
    QApplication::processEvents();
    QTest::mousePress(tree.viewport(), Qt::LeftButton, {}, from);
    const int step = QApplication::startDragDistance() + 2;
    for (int i = 1; i <= 3 && !ran; ++i)  // the second move starts the drag, which returns when it ends
        QTest::mouseMove(tree.viewport(), from + QPoint(i * step, 0));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, {}, from);
    return ran;
}

}  // namespace

class DragHoverTest : public QObject {
    Q_OBJECT
private slots:
    void HoveringOverAClosedFolderOpensIt();
};

void DragHoverTest::HoveringOverAClosedFolderOpensIt() {
    TEditFixture f;
    TVirtualTree& tree = *f.Form->VST3;
    const QModelIndex bank = f.Index("Bank");
    tree.collapse(bank);
    QVERIFY(!tree.isExpanded(bank));
    bool opened = false;
    const bool dragged = WhileDragging(tree, tree.visualRect(f.Index("Forum")).center(), [&] {
        QTest::mouseMove(tree.viewport(), tree.visualRect(bank).center());
        opened = QTest::qWaitFor([&] { return tree.isExpanded(bank); }, 20000);
    });
    QVERIFY(dragged);
    QVERIFY(opened);
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail", "Forum"}));  // the cancelled drag moved nothing
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    DragHoverTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "drag_hover_test.moc"

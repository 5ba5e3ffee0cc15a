#pragma once
// Real drags inside the tree, for tests run on the minimal platform: the offscreen one ends every drag the
// moment it starts, the minimal one runs the drag's own event loop, fed here by mouse events.
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gui/tree/tree_view.h"

namespace tarnwick::test {

// Presses on `from`, moves far enough to start the tree's drag and, once its loop runs, calls `during`;
// a drag still running when `during` returns is ended with Escape. True when the drag ran.
inline bool WhileDragging(TVirtualTree& tree, QPoint from, const std::function<void()>& during) {
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ran || !tree.findChild<QDrag*>()) return;  // not yet inside the drag
        ran = true;
        during();
        if (tree.findChild<QDrag*>()) QTest::keyClick(tree.viewport(), Qt::Key_Escape);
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

// Drags from `from` and lets go over `to`, modifiers held at the drop. True when the drag ran.
inline bool DragAndDrop(TVirtualTree& tree, QPoint from, QPoint to, Qt::KeyboardModifiers held = {}) {
    return WhileDragging(tree, from, [&] {
        QTest::mouseMove(tree.viewport(), to);
        QTest::mouseRelease(tree.viewport(), Qt::LeftButton, held, to);
    });
}

}  // namespace tarnwick::test

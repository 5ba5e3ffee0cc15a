// The tree shown through a sorting proxy model: clicks, typing and drags still reach the node under the
// pointer, so a filter or sort model can sit between the tree model and the view.
#include <QApplication>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTest>

#include "edit_fixture.h"
#include "gui/tree/edit_link.h"
#include "real_drag.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Sorted by name, which turns both folders' children and the two folders around.
void SortByName(TEditFixture& f) {
    TVirtualTree& tree = *View(*f.Form);
    auto* proxy = new QSortFilterProxyModel(&tree);
    proxy->setSourceModel(tree.model());
    tree.setModel(proxy);
    proxy->sort(0, Qt::AscendingOrder);
    tree.expandAll();
}

QPoint CellCentre(TEditFixture& f, const std::string& name, int column) {
    return View(*f.Form)->visualRect(f.Index(name, column)).center();
}

}  // namespace

class ProxyViewTest : public QObject {
    Q_OBJECT
private slots:
    void ClickAndTypingEditTheRecordUnderThePointer();
    void DragMovesTheRecordUnderThePointer();
};

void ProxyViewTest::ClickAndTypingEditTheRecordUnderThePointer() {
    TEditFixture f;
    SortByName(f);
    TVirtualTree& tree = *View(*f.Form);
    const QModelIndex home = tree.model()->index(0, 0);
    QCOMPARE(tree.NodeAt(tree.model()->index(0, 0, home)), f.Node("Bank"));  // the view's rows differ
    QCOMPARE(f.Index("Forum").row(), 0);

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, CellCentre(f, "Forum", 1));
    QCOMPARE(f.Form->FocusedNode(), f.Node("Forum"));
    QVERIFY(f.Form->EditLink());
    QCOMPARE(f.Form->EditLink()->Node(), f.Node("Forum"));
    auto* box = qobject_cast<QLineEdit*>(f.Focus());
    QVERIFY(box);
    QCOMPARE(box->text(), QString("bob"));
    QTest::keyClicks(box, "by");
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(f.Record("Forum").UserName, std::string("bobby"));
    QCOMPARE(f.Record("Webmail").UserName, std::string("alice"));
    QVERIFY(f.Form->IsModified());
}

void ProxyViewTest::DragMovesTheRecordUnderThePointer() {
    TEditFixture f;
    SortByName(f);
    TVirtualTree& tree = *View(*f.Form);
    QVERIFY(DragAndDrop(tree, CellCentre(f, "Card", 0), CellCentre(f, "Forum", 0)));
    QCOMPARE(f.Children("Bank"), QStringList());
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail", "Forum", "Card"}));  // after the record dropped on
    QVERIFY(f.Form->IsModified());
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");  // real drags
    QApplication app(argc, argv);
    ProxyViewTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "proxy_view_test.moc"

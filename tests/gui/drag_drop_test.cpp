// Moving records by drag and drop: what may be dragged, where a drop lands (on a record, a folder, the
// root, itself), that a drop with Ctrl held still moves, and that drops from outside the tree change
// nothing. The drops are real drags of the tree's own nodes, so they run on the minimal platform (see
// real_drag.h).
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>
#include <vector>

#include "edit_fixture.h"
#include "real_drag.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The data the tree puts into a drag of the named node, the node pressed and so selected.
std::unique_ptr<QMimeData> DragOf(TEditFixture& f, const std::string& name) {
    f.FocusCell(name, 0);
    return std::unique_ptr<QMimeData>(f.Form->Model()->mimeData({f.Index(name)}));
}

TNode* ByName(TEditFixture& f, const QString& name) {
    return name == "root" ? f.Root() : f.Node(name.toStdString());
}

}  // namespace

class DragDropTest : public QObject {
    Q_OBJECT
private slots:
    void Drop_data();
    void Drop();
    void DropsFromOutsideChangeNothing();
    void WhatMayBeDraggedAndWhere();
};

void DragDropTest::Drop_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("held");  // keys held at the drop
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("children");  // of the parent afterwards
    const int move = Qt::NoModifier;
    QTest::newRow("on the next record: after it")
        << "Webmail"
        << "Forum" << move << "Mail" << QStringList{"Forum", "Webmail"};
    QTest::newRow("on a record in another folder")
        << "Card"
        << "Webmail" << move << "Mail" << QStringList{"Webmail", "Card", "Forum"};
    QTest::newRow("on a folder: its first child")
        << "Card"
        << "Mail" << move << "Mail" << QStringList{"Card", "Webmail", "Forum"};
    QTest::newRow("on its own folder") << "Forum"
                                       << "Mail" << move << "Mail" << QStringList{"Forum", "Webmail"};
    QTest::newRow("on the root: its first child")
        << "Webmail"
        << "root" << move << "root" << QStringList{"Webmail", "Mail", "Bank"};
    QTest::newRow("on itself: stays") << "Webmail"
                                      << "Webmail" << move << "Mail" << QStringList{"Webmail", "Forum"};
    QTest::newRow("Ctrl held: still a move, no copy")
        << "Card"
        << "Mail" << int(Qt::ControlModifier) << "Mail" << QStringList{"Card", "Webmail", "Forum"};
}

void DragDropTest::Drop() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, held);
    QFETCH(QString, parent);
    QFETCH(QStringList, children);
    TEditFixture f;
    TNode* node = f.Node(dragged.toStdString());
    const std::int32_t id = node->Record.ID;
    TVirtualTree& tree = *View(*f.Form);
    auto centre = [&](const QString& name) {
        return tree.visualRect(tree.IndexOfNode(ByName(f, name))).center();
    };
    QVERIFY(DragAndDrop(tree, centre(dragged), centre(target), Qt::KeyboardModifiers(held)));
    QCOMPARE(node->Parent(), ByName(f, parent));
    QCOMPARE(f.Children(parent == "root" ? "\"Home\"" : parent.toStdString()), children);
    QCOMPARE(f.Form->Tree().TotalCount(), 6);
    QCOMPARE(node->Record.ID, id);
    QCOMPARE(node->Record.Changed, 0);
    QVERIFY(f.Form->IsModified());  // also when the record stays where it was
    QCOMPARE(f.Form->Model()->parent(f.Form->Model()->IndexOf(node)),
             f.Form->Model()->IndexOf(node->Parent()));

    f.SaveAndReopen();
    QCOMPARE(f.Node(dragged.toStdString())->Parent(), ByName(f, parent));
    QCOMPARE(f.Children(parent == "root" ? "\"Home\"" : parent.toStdString()), children);
}

void DragDropTest::DropsFromOutsideChangeNothing() {
    TEditFixture f;
    const auto data = DragOf(f, "Card");
    QWidget other;
    auto text = std::make_unique<QMimeData>();
    text->setText("Card");
    text->setUrls({QUrl("file:///etc/passwd")});
    TNode* mail = f.Node("Mail");
    QCOMPARE(f.Form->VST3DragDrop(nullptr, data.get(), mail, Qt::MoveAction), Qt::IgnoreAction);
    QCOMPARE(f.Form->VST3DragDrop(&other, data.get(), mail, Qt::MoveAction), Qt::IgnoreAction);
    QCOMPARE(f.Form->VST3DragDrop(View(*f.Form), text.get(), mail, Qt::MoveAction), Qt::IgnoreAction);
    QCOMPARE(f.Form->VST3DragDrop(View(*f.Form), data.get(), nullptr, Qt::MoveAction), Qt::IgnoreAction);

    // Dragged in from another program: files, text, even this program's own format from another window.
    const QPoint over = View(*f.Form)->visualRect(f.Index("Mail")).center();
    for (const QMimeData* offered : std::vector<const QMimeData*>{text.get(), data.get()}) {
        QDragEnterEvent enter(over, Qt::CopyAction | Qt::MoveAction, offered, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View(*f.Form)->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(over), Qt::CopyAction | Qt::MoveAction, offered, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(View(*f.Form)->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
    }
    QCOMPARE(f.Children("Bank"), QStringList{"Card"});
    QCOMPARE(f.Children("Mail"), QStringList({"Webmail", "Forum"}));
    QVERIFY(!f.Form->IsModified());
}

void DragDropTest::WhatMayBeDraggedAndWhere() {
    TEditFixture f;
    TTreeModel& model = *f.Form->Model();
    QVERIFY(View(*f.Form)->dragEnabled());
    for (const char* record : {"Webmail", "Card"}) {
        QVERIFY(f.Form->VST3DragAllowed(f.Node(record)));
        QVERIFY(model.flags(f.Index(record, 1)) & Qt::ItemIsDragEnabled);
    }
    for (TNode* fixed : {f.Root(), f.Node("Mail")}) {
        QVERIFY(!f.Form->VST3DragAllowed(fixed));
        QVERIFY(!(model.flags(model.IndexOf(fixed)) & Qt::ItemIsDragEnabled));
    }
    QVERIFY(!f.Form->VST3DragAllowed(nullptr));
    for (TNode* target : {f.Root(), f.Node("Mail"), f.Node("Card")}) QVERIFY(f.Form->VST3DragOver(target));
    QVERIFY(!f.Form->VST3DragOver(nullptr));  // empty space below the last row

    // The drag names its node by position; data that names none is nothing.
    const auto data = DragOf(f, "Card");
    QCOMPARE(model.NodeOfMimeData(*data), f.Node("Card"));
    QMimeData forged;
    forged.setData(kNodeMimeType, "garbage");
    QCOMPARE(model.NodeOfMimeData(forged), nullptr);

    Click(*f.Form, "SpeedButton2");  // the catalogue: nothing is dragged there
    QVERIFY(!View(*f.Form)->dragEnabled());
    QVERIFY(!f.Form->VST3DragAllowed(f.Form->Tree().TopLevel(0)));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");  // real drags
    QApplication app(argc, argv);
    DragDropTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "drag_drop_test.moc"

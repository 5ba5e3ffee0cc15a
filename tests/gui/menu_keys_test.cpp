// The menus' letters and the window's keys: in every menu, and in the context menu over every kind of
// node, each item's letter chooses that item alone; no two commands answer the same key where both reach.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "edit_fixture.h"
#include "gui/main/window_actions.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

QChar Letter(const QAction& action) {
    const QString text = action.text();
    for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2))
        if (text[i + 1] != '&') return text[i + 1].toLower();
    return {};
}

// Opens the menu and presses each offered item's letter, as a user would: a letter of one item closes
// the menu to run it, one that several items share only moves the highlight. The commands themselves are
// kept from running. Returns the items a letter did not choose.
QStringList UnreachedByTheirLetters(QMenu& menu, const std::function<void()>& open) {
    QStringList unreached;
    open();
    const QList<QAction*> offered = menu.actions();
    menu.close();
    for (QAction* action : offered) {
        if (!action->isVisible() || !action->isEnabled() || action->isSeparator() || action->menu()) continue;
        const QChar letter = Letter(*action);
        if (letter.isNull()) continue;
        open();
        if (!QTest::qWaitForWindowExposed(&menu) || !action->isVisible()) {
            unreached << action->objectName() + " (not offered again)";
            continue;
        }
        const QSignalBlocker quiet(action);
        QTest::keyClick(&menu, letter.toLatin1());
        if (menu.isVisible()) unreached << action->objectName() + " by " + letter;
        menu.close();
    }
    return unreached;
}

}  // namespace

class MenuKeysTest : public QObject {
    Q_OBJECT
private slots:
    void EveryMenuItemHasALetterOfItsOwn();
    void ContextMenuLetters_data();
    void ContextMenuLetters();
    void NoTwoCommandsShareAKey();
    void TheActionTableNamesItsClashes();
};

void MenuKeysTest::EveryMenuItemHasALetterOfItsOwn() {
    TEditFixture f;  // a base open: the Edit menu's items are enabled
    for (QMenu* menu : f.Form->menuBar()->findChildren<QMenu*>()) {
        if (menu->parent() != f.Form->menuBar()) continue;
        // All its items, shown or not, so a mode that shows other items cannot bring a clash back.
        std::map<QChar, QString> taken;
        for (const QAction* action : menu->actions()) {
            const QChar letter = Letter(*action);
            if (letter.isNull()) continue;
            const auto [at, fresh] = taken.emplace(letter, action->objectName());
            QVERIFY2(fresh, qPrintable(menu->objectName() + ": " + at->second + " and " +
                                       action->objectName() + " share " + letter));
        }
        const auto open = [&f, menu] { menu->popup(f.Form->mapToGlobal(QPoint(20, 20))); };
        const QStringList unreached = UnreachedByTheirLetters(*menu, open);
        QVERIFY2(unreached.isEmpty(), qPrintable(menu->objectName() + ": " + unreached.join(", ")));
    }
}

void MenuKeysTest::ContextMenuLetters_data() {
    QTest::addColumn<QString>("node");  // empty: the root, the base
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("catalogue");
    QTest::newRow("a record") << "Webmail" << 0 << false;
    QTest::newRow("a record being edited") << "Webmail" << 1 << false;
    QTest::newRow("a folder") << "Mail" << 0 << false;
    QTest::newRow("the base") << "" << 0 << false;
    QTest::newRow("a base in the catalogue") << "" << 0 << true;
}

void MenuKeysTest::ContextMenuLetters() {
    QFETCH(QString, node);
    QFETCH(int, column);
    QFETCH(bool, catalogue);
    TEditFixture f;
    if (catalogue) Click(*f.Form, "SpeedButton2");
    if (node.isEmpty())
        FocusRow(*f.Form, 0);
    else
        f.FocusCell(node.toStdString(), column);
    QCOMPARE(f.Form->IsEditing(), column == 1);
    QMenu& menu = *Control<QMenu>(*f.Form, "RxPopupMenu3");
    const auto open = [&f, &menu] { menu.popup(View(*f.Form)->viewport()->mapToGlobal(QPoint(30, 10))); };
    const QStringList unreached = UnreachedByTheirLetters(menu, open);
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(", ")));
}

void MenuKeysTest::NoTwoCommandsShareAKey() {
    TEditFixture f;
    // Where an action's key works: a window-wide key anywhere in the window (nullptr here), a widget's own
    // key only in that widget. A key that only a menu's item has is shown there, for the key that works
    // in the window; items that show the same key are never offered together.
    struct TReach {
        const QAction* Action;
        std::set<const QWidget*> Widgets;
    };
    std::map<QKeySequence, std::vector<TReach>> byKey;
    for (const QAction* action : f.Form->findChildren<QAction*>()) {
        TReach reach{action, {}};
        if (action->shortcutContext() == Qt::WidgetShortcut) {
            for (const QObject* object : action->associatedObjects())
                if (auto* widget = qobject_cast<const QWidget*>(object)) reach.Widgets.insert(widget);
        } else {
            reach.Widgets.insert(nullptr);
        }
        for (const QKeySequence& key : action->shortcuts()) byKey[key].push_back(reach);
    }
    QVERIFY(byKey.count(QKeySequence(Qt::Key_Delete)) &&
            byKey.count(QKeySequence(Qt::CTRL | Qt::Key_F)));  // the keys were found
    auto inWindow = [](const QWidget* widget) { return !widget || !qobject_cast<const QMenu*>(widget); };
    for (const auto& [key, reaches] : byKey) {
        for (std::size_t i = 0; i < reaches.size(); ++i) {
            for (std::size_t j = i + 1; j < reaches.size(); ++j) {
                const TReach &a = reaches[i], &b = reaches[j];
                bool clash = false;
                if (!std::any_of(a.Widgets.begin(), a.Widgets.end(), inWindow) &&
                    !std::any_of(b.Widgets.begin(), b.Widgets.end(), inWindow))
                    continue;
                for (const QWidget* x : a.Widgets)
                    for (const QWidget* y : b.Widgets)
                        clash = clash || x == y || (!x && inWindow(y)) || (!y && inWindow(x));
                QVERIFY2(!clash, qPrintable(a.Action->objectName() + " and " + b.Action->objectName() +
                                            " share " + key.toString()));
            }
        }
    }
}

void MenuKeysTest::TheActionTableNamesItsClashes() {
    QCOMPARE(MenuClashes(WindowMenuRows()), QStringList{});
    const auto run = [](const TCommandTargets&) {};
    const TMenuRow::TKey ctrlL{QKeySequence::UnknownKey, (Qt::CTRL | Qt::Key_L).toCombined(), false};
    const TMenuRow::TKey shownEnter{QKeySequence::UnknownKey, int(Qt::Key_Return), true};
    const TMenuRow rows[] = {
        {"File1", "Save1", "&Save", {}, ctrlL, 0, 0, run},
        {"File1", "Sort1", "&Sort", {}, {}, 0, 0, run},          // the letter of Save1
        {"User1", "Lock2", "&Lock", {}, ctrlL, 0, 0, run},       // the key of Save1
        {"User1", "Open2", "&Open", {}, shownEnter, 0, 0, run},  // a shown key is the tree's
        {"User1", "Open3", "O&pen", {}, shownEnter, 0, 0, run},  // shown twice: no clash
        {"RxPopupMenu3", "Cut1", "&Save", {}, {}, 0, 0, run},    // the context menu shows a subset
        {"RxPopupMenu3", "Copy1", "&Save", {}, {}, 0, 0, run},
        {"File1", "", nullptr, {}, {}, 0, 0, nullptr},  // a separator
    };
    QCOMPARE(MenuClashes(rows), (QStringList{"File1: Save1 and Sort1 share the letter s",
                                             "Save1 and Lock2 share the key Ctrl+L"}));
}

QTEST_MAIN(MenuKeysTest)
#include "menu_keys_test.moc"

// A base of 100,000 records opens through the window without an item per node: the model reads only the
// cells that are painted. The time it takes is printed (no timing is asserted).
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "core/format/password_list.h"
#include "core/session/open_base.h"
#include "gui/platform/malloc_arena.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"
#include "test_support.h"

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

constexpr int kFolders = 100;
constexpr int kRecordsPerFolder = 1000;

TStringList LargeBaseText() {
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    root->Expanded = true;
    for (int f = 0; f < kFolders; ++f) {
        TNode* folder = tree.AddChild(root);
        folder->Record.Kind = nkFolder;
        folder->Record.Name = "Folder " + std::to_string(f);
        folder->Expanded = true;  // every record is a visible row
        for (int r = 0; r < kRecordsPerFolder; ++r) {
            TNode* record = tree.AddChild(folder);
            record->Record.Kind = nkPassword;
            record->Record.Name = "Record " + std::to_string(f) + "." + std::to_string(r);
            record->Record.UserName = "user" + std::to_string(r);
            record->Record.Password = "pass" + std::to_string(r * 7919);
            record->Record.Description = TStringList{"line one", "line two"};
        }
    }
    tree.OrderID();
    return SavePasswords(tree, 2);
}

long MinorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

class LargeBaseTest : public QObject {
    Q_OBJECT
private slots:
    // First, while no thread but the window's has allocated: a thread's heap of its own is new then.
    void OpenReusesTheMemoryTheWindowFreed();
    void HundredThousandRecordsOpenLazily();
    void EventLoopTurnsDuringTheOpen();
};

void LargeBaseTest::HundredThousandRecordsOpenLazily() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Large", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", LargeBaseText(), "pw");
    qInfo("base file: %lld bytes",
          static_cast<long long>(std::filesystem::file_size(env.File("tarnb0.dat"))));

    // The core alone, for comparison. Its text and tree go before the window opens the base, so both
    // start from the same heap and neither pays the other's fresh pages.
    {
        QElapsedTimer core;
        core.start();
        TLockedText text;  // the way the window reads a base
        QVERIFY(TOpenBase::ReadText(env.File("tarnb0.dat"), "pw", text).Decoded);
        const qint64 readMs = core.elapsed();
        TNodeTree tree;
        LoadPasswords(text.View(), "Large", tree, {});
        qInfo("core: read and decrypt %lld ms, build the tree %lld ms", static_cast<long long>(readMs),
              static_cast<long long>(core.elapsed() - readMs));
    }

    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    form->resize(800, 600);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    const std::uint64_t before = form->Model()->TextRequests();

    QElapsedTimer timer;
    timer.start();
    Click(*form, "SpeedButton11");
    const qint64 openMs = timer.elapsed();
    QCoreApplication::processEvents();  // lay out and paint the first screen
    View(*form)->viewport()->repaint();
    const qint64 shownMs = timer.elapsed();
    qInfo("window: open %lld ms, first screen painted after %lld ms", static_cast<long long>(openMs),
          static_cast<long long>(shownMs));

    QCOMPARE(form->ProgramMode(), 1);
    QCOMPARE(form->Tree().TotalCount(), 1 + kFolders + kFolders * kRecordsPerFolder);
    const QModelIndex root = form->Model()->IndexOf(form->Tree().TopLevel(0));
    QCOMPARE(form->Model()->rowCount(root), kFolders);
    QVERIFY(View(*form)->isExpanded(form->Model()->IndexOf(form->Tree().TopLevel(0)->Child(kFolders - 1))));
    // Only the cells on screen were read: a few columns of a few dozen rows, not 100,000.
    const std::uint64_t read = form->Model()->TextRequests() - before;
    qInfo("cell texts read for the first screen: %llu", static_cast<unsigned long long>(read));
    QVERIFY(read > 0);
    QVERIFY2(read < 2000, qPrintable(QString::number(read)));

    // Scrolling to the end stays cheap too.
    timer.restart();
    View(*form)->verticalScrollBar()->setValue(View(*form)->verticalScrollBar()->maximum());
    View(*form)->viewport()->repaint();
    qInfo("scrolled to the last row in %lld ms", static_cast<long long>(timer.elapsed()));
    const TNode* last = form->Tree().TopLevel(0)->Child(kFolders - 1)->Child(kRecordsPerFolder - 1);
    const QRect lastRow = View(*form)->visualRect(form->Model()->IndexOf(last, 1));
    QVERIFY(View(*form)->viewport()->rect().contains(lastRow));
}

void LargeBaseTest::EventLoopTurnsDuringTheOpen() {
    TTestEnvironment env;
    WriteCatalogue(env, {{"Large", "tarnb0.dat"}});
    WriteBase(env, "tarnb0.dat", LargeBaseText(), "pw");
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));

    // Each turn of the window's event loop while the base opens; the window goes on showing the
    // catalogue until the records are whole.
    int ticks = 0;
    bool halfShown = false;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        ++ticks;
        halfShown = halfShown || form->ProgramMode() != 0 || form->Tree().TotalCount() != 1;
    });
    turns.start();
    Click(*form, "SpeedButton11");
    turns.stop();

    QVERIFY(ticks > 0);
    QVERIFY(!halfShown);
    QCOMPARE(form->ProgramMode(), 1);
    QCOMPARE(form->Tree().TotalCount(), 1 + kFolders + kFolders * kRecordsPerFolder);

    // Closed, the catalogue is back at once while the records are wiped and freed aside; opened again
    // at once, the base is whole.
    QElapsedTimer closing;
    closing.start();
    Click(*form, "SpeedButton2");
    qInfo("closing took the window %lld ms", static_cast<long long>(closing.elapsed()));
    QCOMPARE(form->ProgramMode(), 0);
    QCOMPARE(form->Tree().TotalCount(), 1);
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));
    Click(*form, "SpeedButton11");
    QCOMPARE(form->ProgramMode(), 1);
    QCOMPARE(form->Tree().TotalCount(), 1 + kFolders + kFolders * kRecordsPerFolder);
}

void LargeBaseTest::OpenReusesTheMemoryTheWindowFreed() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator keeps freed memory aside, whatever glibc's heap would do");
#endif
    TTestEnvironment env;
    WriteCatalogue(env, {{"Large", "tarnb0.dat"}});
    // Made from a tree of the same records, built and freed on the window's thread: the heap holds
    // about as much free memory as the open needs.
    WriteBase(env, "tarnb0.dat", LargeBaseText(), "pw");
    const auto filePages = static_cast<long>(std::filesystem::file_size(env.File("tarnb0.dat")) / 4096);
    TScriptedPrompts prompts;
    auto form = MakeForm(env, prompts);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    FocusRow(*form, 0);
    prompts.AnswerDialog(TypePassword("pw"));

    // The records are built on the busy indicator's thread. With a heap of that thread's own they would
    // touch fresh pages, about three times the file's; and when more than one such heap's worth is freed
    // on closing, it goes back to the system, so every open of a large base pays for them again.
    const long before = MinorFaults();
    Click(*form, "SpeedButton11");
    const long faults = MinorFaults() - before;
    QCOMPARE(form->ProgramMode(), 1);
    qInfo("page faults of the open: %ld (the file has %ld pages)", faults, filePages);
    QVERIFY2(faults < filePages / 2, qPrintable(QString::number(faults)));
}

// As the window program starts: one heap for every thread, set before any thread runs.
int main(int argc, char* argv[]) {
    UseOneMallocArena();
    QApplication app(argc, argv);
    LargeBaseTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "large_base_test.moc"

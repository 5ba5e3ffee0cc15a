// Opening a base as the window does, up to its first screen painted: the open on the busy indicator's
// thread, the view's model reset, the saved folders expanded and the viewport painted. Each iteration
// also opens the same file through the core alone (untimed), each open right after the other's close
// and from a heap with no free pages, so the ratio of the two comes from the same moments of a loaded
// machine and the same state of the heap; their page faults show it.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "base_fixture.h"
#include "core/session/open_base.h"
#include "gui/platform/busy_work.h"
#include "gui/tree/tree_model.h"
#include "gui/tree/tree_view.h"
#include "gui_application.h"

namespace tarnwick::bench {
namespace {

long MinorFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Hands the heap's free pages back to the system, as in a program just started. Left to itself the
// heap keeps them after one close and not after another, and the open that finds them skips faulting
// in the records' pages: each open starts from this same heap instead.
void StartColdHeap() {
    ::malloc_trim(0);
}

void FirstScreenRow(benchmark::State& state) {
    EnsureApplication();
    TBenchBase& base = BenchBase(static_cast<std::size_t>(state.range(0)));
    const std::filesystem::path& file = BenchBaseFile(base.Records, TLineEnds::CrLf);
    TNodeTree tree;
    QWidget window;
    window.resize(800, 600);
    auto* view = new TVirtualTree(&window);
    auto model = std::make_unique<TTreeModel>(tree);
    model->SetProgMode(1);
    view->SetTreeModel(model.get());
    (new QVBoxLayout(&window))->addWidget(view);
    window.show();
    QApplication::processEvents();
    StartColdHeap();
    double windowSeconds = 0;
    double coreSeconds = 0;
    long windowFaults = 0;
    long coreFaults = 0;
    for (auto _ : state) {
        const long faultsBefore = MinorFaults();
        const auto windowStart = std::chrono::steady_clock::now();
        TOpenBase open(tree);
        open.SetOpenRunner(
            [&window](const std::function<void()>& work) { RunWithBusyIndicator(&window, "Opening", work); });
        TDecoded result;
        {
            std::optional<TTreeModel::TReset> reset;
            result = open.Open(file, "Bench", TWipedString(std::string(kBenchPassword)),
                               [&] { reset.emplace(*model); });
        }
        if (!result) state.SkipWithError(result.Reason.c_str());
        for (TNode* node = tree.GetFirst(); node; node = tree.GetNext(node))
            if (node->Expanded) view->setExpanded(view->IndexOfNode(node), true);
        QApplication::processEvents();  // laid out
        view->viewport()->repaint();
        state.PauseTiming();  // closing is not part of opening
        windowSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - windowStart).count();
        windowFaults += MinorFaults() - faultsBefore;
        open.Close();
        {
            TTreeModel::TReset reset(*model);
            tree.Clear();
        }
        QApplication::processEvents();
        // The core alone on the same file, at the same moment of the machine's load.
        {
            StartColdHeap();
            const long coreBefore = MinorFaults();
            const auto start = std::chrono::steady_clock::now();
            TNodeTree coreTree;
            auto core = std::make_unique<TOpenBase>(coreTree);
            if (!core->Open(file, "Bench", TWipedString(std::string(kBenchPassword))))
                state.SkipWithError("the core did not open the base");
            coreSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            coreFaults += MinorFaults() - coreBefore;
            core.reset();
            coreTree.Clear();
        }
        StartColdHeap();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(base.Records);
    state.counters["core_open_ms"] =
        benchmark::Counter(coreSeconds * 1e3, benchmark::Counter::kAvgIterations);
    // Per repetition, so the summary's median ratio pairs each window time with its own core time.
    if (coreSeconds > 0) state.counters["ratio"] = windowSeconds / coreSeconds;
    state.counters["window_faults"] =
        benchmark::Counter(static_cast<double>(windowFaults), benchmark::Counter::kAvgIterations);
    state.counters["core_faults"] =
        benchmark::Counter(static_cast<double>(coreFaults), benchmark::Counter::kAvgIterations);
    delete view;  // before the model it shows
}
BENCHMARK(FirstScreenRow)
    ->Name("window_open/first_screen")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)  // its paired ratio swings by a fifth from one repetition to the next: a median of nine
    ->UseRealTime();

}  // namespace
}  // namespace tarnwick::bench

// The search: finding records in a base of 100,000 through the core, and, with the window built, one
// keystroke in the filter field up to the view laid out and painted anew.
#include <benchmark/benchmark.h>

#include <string>

#include "base_fixture.h"
#include "core/search/tree_search.h"

#ifdef TARNWICK_BENCH_GUI
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "gui/tree/tree_model.h"
#include "gui/tree/tree_search.h"
#include "gui/tree/tree_view.h"
#endif

namespace tarnwick::bench {
namespace {

constexpr std::size_t kSearchRecords = 100'000;

// From the text typed so far to the text with one more key; "narrow" ends with a single match, "broad"
// shows every record.
struct TKeystroke {
    const char* Before;
    const char* After;
};
constexpr TKeystroke kNarrow{"account 4242", "account 42424"}, kBroad{"", "a"};

void SearchRow(benchmark::State& state, TKeystroke keys) {
    TBenchBase& base = BenchBase(kSearchRecords);
    for (auto _ : state) benchmark::DoNotOptimize(SearchTree(base.Tree, keys.After).Matches);
    state.counters["records"] = static_cast<double>(kSearchRecords);
}
BENCHMARK_CAPTURE(SearchRow, narrow, kNarrow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchRow, broad, kBroad)->Unit(benchmark::kMillisecond);

// The floor of a broad search: the same fields lower-cased and searched, every record counted, nothing
// kept for the view.
void BareScanRow(benchmark::State& state) {
    TBenchBase& base = BenchBase(kSearchRecords);
    std::string folded;
    auto contains = [&folded](const std::string& field) {
        folded.assign(field);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return folded.find(kBroad.After) != std::string::npos;
    };
    for (auto _ : state) {
        int matches = 0;
        for (const TNode* node = base.Tree.GetFirst(); node; node = base.Tree.GetNext(node)) {
            const TPassNode& r = node->Record;
            if (r.Kind != nkPassword) continue;
            bool found = contains(r.Name) || contains(r.UserName);
            if (!found && r.Description)
                for (const std::string& line : *r.Description) found = found || contains(line);
            matches += found;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["records"] = static_cast<double>(kSearchRecords);
}
BENCHMARK(BareScanRow)->Name("SearchRow/bare_scan")->Unit(benchmark::kMillisecond);

#ifdef TARNWICK_BENCH_GUI
// A window of the tree and the search bar over the bench base, shown on the offscreen platform.
struct TSearchWindow {
    TSearchWindow() {
        BuildBenchTree(tree, kSearchRecords);
        for (TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) node->Expanded = false;
        tree.TopLevel(0)->Expanded = true;
        window.resize(800, 600);
        view = new TVirtualTree(&window);
        model = std::make_unique<TTreeModel>(tree);
        model->SetProgMode(1);
        view->SetTreeModel(model.get());
        search = new TTreeSearch(*view, *model, &window, {});
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(search->Bar());
        layout->addWidget(view, 1);
        view->expand(view->IndexOfNode(tree.TopLevel(0)));
        window.show();
        edit = search->Bar()->findChild<QLineEdit*>("SearchEdit");
        QApplication::processEvents();
    }
    ~TSearchWindow() {
        delete view;  // before the model it shows
        model.reset();
    }

    TNodeTree tree;
    QWidget window;
    TVirtualTree* view = nullptr;
    std::unique_ptr<TTreeModel> model;
    TTreeSearch* search = nullptr;
    QLineEdit* edit = nullptr;
};

// Made once and never destroyed: Qt's objects must not go with the program's static ones at exit.
void Application() {
    static int argc = 1;
    static char name[] = "tarnwick_bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

void KeystrokeRow(benchmark::State& state, TKeystroke keys) {
    Application();
    TSearchWindow window;
    for (auto _ : state) {
        state.PauseTiming();
        window.edit->setText(keys.Before);
        QApplication::processEvents();
        state.ResumeTiming();
        window.edit->setText(keys.After);  // the keystroke: the filter, the rows and the paint
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.search->Matches());
    }
    state.counters["records"] = static_cast<double>(kSearchRecords);
    state.counters["matches"] = window.search->Matches();
}
BENCHMARK_CAPTURE(KeystrokeRow, narrow, kNarrow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KeystrokeRow, broad, kBroad)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace tarnwick::bench

// Importing another program's export: 100,000 records from CSV and from KeePass 2 XML, read and added to
// an empty base (time per import), and the peak resident size of one import in a fresh process.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base_fixture.h"
#include "bench_registry.h"
#include "core/interchange/csv_records.h"
#include "core/interchange/keepass_xml.h"
#include "core/storage/file_io.h"

namespace tarnwick::bench {
namespace {

constexpr std::size_t kImportRecords = 100'000;

// Any format other than "xml" is handled as CSV, without an error.
bool IsXml(std::string_view format) {
    return format == "xml";
}

// The bench base exported once per format and kept on disk.
const std::filesystem::path& ExportFile(std::string_view format) {
    // Static, so each format is exported once per process; an empty path marks one not written
    // yet.
    static std::filesystem::path files[2];
    std::filesystem::path& file = files[IsXml(format) ? 1 : 0];
    if (file.empty()) {
        TBenchBase& base = BenchBase(kImportRecords);
        std::string text;
        if (IsXml(format))
            WriteKeePassXml(base.Tree, base.Tree.TopLevel(0), "Bench", text);
        else
            WriteCsvRecords(base.Tree, base.Tree.TopLevel(0), text);
        file = BenchFolder() / (std::string("export.") + std::string(format));
        WriteFileAtomic(file, text);
    }
    return file;
}

TImportBatch ReadBatch(std::string_view format, std::string_view text) {
    return IsXml(format) ? ReadKeePassXml(text) : ReadCsvRecords(text);
}

// The tree is destroyed on return and only the count survives, so ImportRow's time includes
// freeing the tree.
std::size_t AddBatch(TImportBatch& batch) {
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    return static_cast<std::size_t>(AddImported(tree, root, batch).Records);
}

void ImportRow(benchmark::State& state, const char* format) {
    // Exported and read before the loop, so neither building the base nor the disk is timed.
    const std::string text = ReadWholeFile(ExportFile(format));
    for (auto _ : state) {
        TImportBatch batch = ReadBatch(format, text);
        benchmark::DoNotOptimize(AddBatch(batch));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["records"] = static_cast<double>(kImportRecords);
}
BENCHMARK_CAPTURE(ImportRow, csv, "csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ImportRow, xml, "xml")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int ImportAndReportRss(const char* argument) {
    const std::string_view request(argument);  // FORMAT:FILE
    // Split at the first colon, so the path may hold more: "csv:/tmp/a:b" gives "csv" and
    // "/tmp/a:b".
    const std::string format(request.substr(0, request.find(':')));
    const std::string file(request.substr(request.find(':') + 1));
    // Taken before the file is read, so the text, the batch and the tree all count above rest.
    const long rest = StatusKiB("VmRSS");
    std::string text = ReadWholeFile(file);
    TImportBatch batch = ReadBatch(format, text);
    const double fileMiB = static_cast<double>(text.size()) / (1 << 20);
    // Swapping with an empty string frees the buffer, which clear() need not do. The batch is used
    // afterwards, so it must not point into the text.
    std::string().swap(text);  // as tarnwick-cli lets go of the file once it is read
    const std::size_t records = AddBatch(batch);
    // VmHWM is the high-water mark, so it still covers the tree AddBatch has already freed.
    const long peak = StatusKiB("VmHWM");
    // With rest 10240 KiB, peak 51200 KiB, a 20 MiB file and 100,000 records this prints 2.00 x
    // the file and 0.41 KiB a record.
    std::printf(
        "import %s: %zu records from %.1f MiB; resident at rest %.1f MiB, peak %.1f MiB, %.2f x the file "
        "above rest, %.2f KiB a record (aim: at most 0.8 KiB)\n",
        format.c_str(), records, fileMiB, static_cast<double>(rest) / 1024.0,
        static_cast<double>(peak) / 1024.0, static_cast<double>(peak - rest) / 1024.0 / fileMiB,
        static_cast<double>(peak - rest) / static_cast<double>(records));
    return 0;
}

int RunImportRss(const char* self) {
    for (const char* format : {"csv", "xml"}) {
        // ExportFile runs in the parent, so the memory for building the base stays out of the
        // child's figures.
        const std::string argument =
            std::string("--import-rss=") + format + ":" + ExportFile(format).string();
        // Flushed so that earlier output comes before the child's.
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0) return 1;
        // execl returns only on failure; _exit then skips the parent's exit handlers, and 127
        // makes the check below fail.
        if (child == 0) {
            ::execl(self, self, argument.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
}

}  // namespace tarnwick::bench

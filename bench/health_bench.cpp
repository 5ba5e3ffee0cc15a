// The password health report of a base of 100,000 records (two old passwords each): in-process through
// the core, as a tarnwick-cli analyze run, and beside keepassxc-cli analyze of the same records where
// keepassxc is installed. keepassxc-cli analyze checks the passwords against a file of leaked SHA-1
// hashes; its db-info row is what opening the database costs it alone.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "base_fixture.h"
#include "core/health/health_report.h"

namespace tarnwick::bench {
namespace {

constexpr std::size_t kHealthRecords = 100'000;

std::string Quote(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Runs a shell command line, output thrown away; false when it fails.
bool RunQuietly(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void HealthAnalyze(benchmark::State& state) {
    TBenchBase& base = BenchBase(kHealthRecords);
    THealthOptions options;
    options.Now = Now();
    for (auto _ : state) {
        THealthReport report = AnalyzeHealth(CollectHealthRecords(base.Tree), options);
        benchmark::DoNotOptimize(report.Findings.data());
    }
    state.counters["records"] = static_cast<double>(kHealthRecords);
    state.counters["threads"] = std::max(1u, std::thread::hardware_concurrency());
}
BENCHMARK(HealthAnalyze)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const std::filesystem::path& PasswordFile() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = BenchFolder() / "health-pw";
        std::ofstream(path) << kBenchPassword << '\n' << kBenchPassword << '\n';
        return path;
    }();
    return file;
}

void HealthCli(benchmark::State& state) {
    const std::filesystem::path& file = BenchBaseFile(kHealthRecords, TLineEnds::CrLf);
    const std::string command = std::string("'") + TARNWICK_CLI_PATH + "' analyze " + Quote(file.filename()) +
                                " --dir " + Quote(file.parent_path()) + " --password-file " +
                                Quote(PasswordFile());
    for (auto _ : state)
        if (!RunQuietly(command)) state.SkipWithError("tarnwick-cli analyze failed");
    state.counters["records"] = static_cast<double>(kHealthRecords);
}
BENCHMARK(HealthCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Base64 of a 16-byte id made from a counter.
std::string Uuid(std::size_t id) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned char bytes[18] = {};
    for (int i = 0; i < 8; ++i) bytes[15 - i] = static_cast<unsigned char>(id >> (8 * i));
    std::string out;
    for (int i = 0; i < 18; i += 3) {
        const unsigned v = (unsigned(bytes[i]) << 16) | (unsigned(bytes[i + 1]) << 8) | bytes[i + 2];
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    out.resize(22);
    return out + "==";
}

void XmlEntry(std::ofstream& xml, std::size_t id, const TPassNode& r, const std::string& user,
              const std::string& password) {
    xml << "<Entry><UUID>" << Uuid(id) << "</UUID><String><Key>Title</Key><Value>" << XmlText(r.Name)
        << "</Value></String><String><Key>UserName</Key><Value>" << XmlText(user)
        << "</Value></String><String><Key>Password</Key><Value>" << XmlText(password) << "</Value></String>";
}

// The bench base's records as a KeePass database, with the same passwords and histories; empty when
// keepassxc-cli is not installed or the import fails.
const std::filesystem::path& KeePassFile() {
    static const std::filesystem::path file = []() -> std::filesystem::path {
        if (!RunQuietly("command -v keepassxc-cli")) return {};
        TBenchBase& base = BenchBase(kHealthRecords);
        const std::filesystem::path xmlPath = BenchFolder() / "health.xml",
                                    kdbx = BenchFolder() / "health.kdbx";
        {
            std::ofstream xml(xmlPath);
            xml << "<?xml version=\"1.0\" encoding=\"utf-8\" "
                   "standalone=\"yes\"?>\n<KeePassFile><Meta><Generator>"
                   "bench</Generator></Meta><Root><Group><UUID>"
                << Uuid(1) << "</UUID><Name>Root</Name>\n";
            std::size_t id = 2;
            for (const TNode* n = base.Tree.GetFirst(); n; n = base.Tree.GetNext(n)) {
                const TPassNode& r = n->Record;
                if (r.Kind != nkPassword) continue;
                const std::size_t entryId = id++;
                XmlEntry(xml, entryId, r, r.UserName, r.Password);
                xml << "<History>";
                for (const THistoryPass& old : r.History) {
                    XmlEntry(xml, entryId, r, old.UserName, old.Password);
                    xml << "</Entry>";
                }
                xml << "</History></Entry>\n";
            }
            xml << "</Group></Root></KeePassFile>\n";
        }
        // A short key derivation, so the rows measure the analysis more than the key.
        if (!RunQuietly("keepassxc-cli import -q -p -t 100 " + Quote(xmlPath) + " " + Quote(kdbx) + " < " +
                        Quote(PasswordFile())))
            return {};
        return kdbx;
    }();
    return file;
}

// 1,000 leaked hashes, none of them of a bench password: every password is looked up, none found.
const std::filesystem::path& HibpFile() {
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = BenchFolder() / "hibp.txt";
        std::ofstream out(path);
        char line[64];
        for (unsigned i = 0; i < 1000; ++i) {
            std::snprintf(line, sizeof line, "%08X%032X:1\n", i * 2654435761u, i);
            out << line;
        }
        return path;
    }();
    return file;
}

void KeePassXCRow(benchmark::State& state, const char* what) {
    const std::filesystem::path& kdbx = KeePassFile();
    if (kdbx.empty()) {
        state.SkipWithError("keepassxc-cli is not installed (Debian package keepassxc)");
        return;
    }
    const std::string verb =
        std::string(what) == "analyze" ? "analyze -q -H " + Quote(HibpFile()) : "db-info -q";
    const std::string command = "keepassxc-cli " + verb + " " + Quote(kdbx) + " < " + Quote(PasswordFile());
    for (auto _ : state)
        if (!RunQuietly(command)) state.SkipWithError("keepassxc-cli failed");
    state.counters["records"] = static_cast<double>(kHealthRecords);
}
BENCHMARK_CAPTURE(KeePassXCRow, analyze, "analyze")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(KeePassXCRow, open, "db-info")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tarnwick::bench

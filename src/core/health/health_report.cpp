/*
 * Turns a node tree into a health report in two steps. CollectHealthRecords copies what is needed
 * out of the tree; AnalyzeHealth then works on those copies, grouping equal passwords by digest,
 * weighing each distinct one across threads, and flagging, counting and sorting the findings.
 * Records are referred to by index, so their order must stay fixed from the digest pass into the
 * finished report.
 */
#include "core/health/health_report.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

#include "core/health/password_digest.h"
#include "core/security/stack_burn.h"

namespace tarnwick {

namespace {

using TDigestIndex = std::unordered_map<TPasswordDigest, std::vector<std::size_t>, TPasswordDigestHash>;

TDateTime Moment(TDateTime date, TDateTime time) {
    return date + time;
}

// Takes the latest dated stamp of the record and its history; entries without a date are passed
// over, and 0 comes back when none has one.
TDateTime LastChangeOf(const TPassNode& record) {
    TDateTime last = record.ChangeDate ? Moment(record.ChangeDate, record.ChangeTime) : 0;
    for (const THistoryPass& old : record.History)
        if (old.ChangeDate) last = std::max(last, Moment(old.ChangeDate, old.ChangeTime));
    return last;
}

void Mention(TRecordMentions& mentions, std::size_t record) {
    ++mentions.Count;
    if (mentions.Named.size() < kNamedRecords) mentions.Named.push_back(record);
}

// zxcvbn for each password in `order`, spread over the cores; the calling thread works too and reports.
bool WeighPasswords(const std::vector<THealthRecord>& records, const std::vector<std::size_t>& order,
                    std::vector<TPasswordStrength>& strengths, const THealthProgress& progress) {
    constexpr std::size_t kChunk = 64;
    // next hands out chunks and done counts finished passwords. Each position in order goes to one
    // thread, and order holds no index twice, so threads write to different elements of strengths
    // without a lock.
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    auto work = [&](bool reporting) {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) break;
            const std::size_t begin = next.fetch_add(kChunk);
            if (begin >= order.size()) break;
            const std::size_t end = std::min(begin + kChunk, order.size());
            for (std::size_t i = begin; i < end; ++i)
                strengths[order[i]] = EstimateStrength(records[order[i]].Password.View());
            // fetch_add returns the count before the addition, so this thread's chunk is added
            // again to get the current total.
            const std::size_t total = done.fetch_add(end - begin) + (end - begin);
            // Setting stop lets the helpers finish the chunk they are on; they see it before
            // taking another.
            if (reporting && progress && !progress(total, order.size())) stop = true;
        }
        // Run by each thread as it leaves the loop, since each has a stack of its own.
        BurnStack(64 * 1024);  // zxcvbn's copies of the passwords in its frames
    };
    // hardware_concurrency may return 0 when the number is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // No more helpers than full chunks: 200 passwords on 8 cores get min(7, 3) = 3 helpers, and
    // fewer than 64 are weighed on the calling thread alone.
    const std::size_t helpers = std::min<std::size_t>(cores - 1, order.size() / kChunk);
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work, false);
    work(true);
    // The helpers use this function's locals by reference, so they must end before it returns,
    // also after a stop.
    for (std::thread& thread : threads) thread.join();
    if (stop) return false;
    if (progress) return progress(order.size(), order.size());
    return true;
}

}  // namespace

std::string RecordPath(const TNode& node) {
    std::vector<const TNode*> chain;
    for (const TNode* at = &node; at; at = at->Parent())
        if (at->Record.Kind != nkBase) chain.push_back(at);  // a base's own node is not part of a path
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        for (char c : (*it)->Record.Name) {
            // Escaping keeps a slash inside a name apart from the separator: "Web" holding "a/b"
            // gives "Web/a\/b".
            if (c == '/') path += '\\';
            path += c;
        }
    }
    return path;
}

bool OlderThanYears(TDateTime moment, int years, TDateTime now) {
    DateParts date = DecodeDate(moment);
    date.Year += years;
    // 29 February 2024 plus one year becomes 28 February 2025.
    if (date.Month == 2 && date.Day == 29 && !IsValidDate(date.Year, 2, 29)) date.Day = 28;
    if (!IsValidDate(date.Year, date.Month, date.Day)) return false;
    // The whole part of a moment is its day and the fraction its time, so 45000.75 leaves 0.75.
    // Adding it back makes the limit fall at the same time of day; a moment exactly on the limit
    // is not yet older.
    const TDateTime timeOfDay = moment - static_cast<TDateTime>(static_cast<long long>(moment));
    return now > EncodeDate(date.Year, date.Month, date.Day) + timeOfDay;
}

std::vector<THealthRecord> CollectHealthRecords(const TNodeTree& tree) {
    std::vector<THealthRecord> records;
    for (const TNode* node = tree.GetFirst(); node; node = tree.GetNext(node)) {
        const TPassNode& record = node->Record;
        if (record.Kind != nkPassword) continue;
        THealthRecord& added = records.emplace_back();
        added.Node = node;
        added.Path = RecordPath(*node);
        added.Password.Append(record.Password);
        added.History.reserve(record.History.size());
        for (const THistoryPass& old : record.History) added.History.emplace_back().Append(old.Password);
        added.LastChange = LastChangeOf(record);
    }
    return records;
}

TNode* FindHealthNode(const TNodeTree& tree, const TNode* node) {
    // The pointer is compared but not dereferenced, because its node may have left the tree since
    // the record was collected.
    for (TNode* at = tree.GetFirst(); at; at = tree.GetNext(at))
        if (at == node) return at;
    return nullptr;
}

THealthReport AnalyzeHealth(std::vector<THealthRecord> records, const THealthOptions& options,
                            const THealthProgress& progress) {
    THealthReport report;
    const std::size_t count = records.size();
    const TPasswordHasher hasher;

    std::vector<TPasswordDigest> digests(count);
    TDigestIndex current, history;
    for (std::size_t i = 0; i < count; ++i) {
        const THealthRecord& record = records[i];
        if (!record.Password.empty()) {
            digests[i] = hasher.Digest(record.Password.View());
            current[digests[i]].push_back(i);
        }
        for (const TWipedString& old : record.History) {
            if (old.empty()) continue;
            std::vector<std::size_t>& holders = history[hasher.Digest(old.View())];
            // Records are visited in rising order, so checking the last holder is enough to list a
            // record once even if its history repeats a password.
            if (holders.empty() || holders.back() != i) holders.push_back(i);
        }
    }

    // Each distinct password is weighed once, by the first record that has it.
    std::vector<std::size_t> firstOfEach;
    firstOfEach.reserve(current.size());
    for (const auto& [digest, holders] : current) firstOfEach.push_back(holders.front());
    // The map yields its entries in no particular order; sorting makes the weighing follow the
    // records.
    std::sort(firstOfEach.begin(), firstOfEach.end());
    std::vector<TPasswordStrength> strengths(count);
    if (!WeighPasswords(records, firstOfEach, strengths, progress)) return report;

    report.Counts.Records = count;
    for (std::size_t i = 0; i < count; ++i) {
        const THealthRecord& record = records[i];
        THealthFinding finding;
        finding.Record = i;
        if (record.Password.empty()) {
            finding.Flags |= hfEmpty;
        } else {
            const std::vector<std::size_t>& same = current.at(digests[i]);
            // Strengths were filled in for the first holder of each password alone, so the others
            // look theirs up there.
            finding.Strength = strengths[same.front()];
            if (IsWeak(finding.Strength)) finding.Flags |= hfWeak;
            for (std::size_t other : same)
                if (other != i) Mention(finding.SharedWith, other);
            if (finding.SharedWith.Count) finding.Flags |= hfReused;
            if (auto old = history.find(digests[i]); old != history.end()) {
                for (std::size_t holder : old->second) Mention(finding.HistoryOf, holder);
                finding.Flags |= hfReusedFromHistory;
            }
        }
        // A last change of 0 means the date is unknown, and such a record is not called old.
        if (record.LastChange && OlderThanYears(record.LastChange, options.MaxAgeYears, options.Now))
            finding.Flags |= hfOld;
        if (!finding.Flags) continue;
        THealthCounts& c = report.Counts;
        c.Empty += (finding.Flags & hfEmpty) != 0;
        c.Weak += (finding.Flags & hfWeak) != 0;
        c.Reused += (finding.Flags & hfReused) != 0;
        c.ReusedFromHistory += (finding.Flags & hfReusedFromHistory) != 0;
        c.Old += (finding.Flags & hfOld) != 0;
        report.Findings.push_back(std::move(finding));
    }
    // Flags compare as numbers, so the highest flag decides: hfReused alone (8) comes before
    // hfReusedFromHistory, hfWeak and hfOld together (4 + 2 + 1 = 7). Among equal flags the
    // easiest to guess comes first, and remaining ties keep the order of the records.
    std::stable_sort(report.Findings.begin(), report.Findings.end(),
                     [](const THealthFinding& a, const THealthFinding& b) {
                         if (a.Flags != b.Flags) return a.Flags > b.Flags;
                         return a.Strength.Guesses < b.Strength.Guesses;
                     });
    // The report names records; the copies of their passwords are not kept with it.
    for (THealthRecord& record : records) {
        record.Password.Wipe();
        record.History.clear();
    }
    report.Records = std::move(records);
    return report;
}

}  // namespace tarnwick

#pragma once
// The password health of a base: for each password record, whether its password is empty, weak, shared
// with another record, an old password of some record that came back, or not changed for years.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/health/password_strength.h"
#include "core/model/node_tree.h"
#include "core/security/wiped_string.h"

namespace tarnwick {

// What the report knows of one record: copies taken on the caller's thread, so the tree may change
// (or close) while the report is computed elsewhere. The passwords are wiped with the record.
struct THealthRecord {
    const TNode* Node = nullptr;  // only an identity: look it up with FindHealthNode before use
    std::string Path;             // captions below the base, "/" between them, a "/" inside one as "\/"
    TWipedString Password;
    std::vector<TWipedString> History;  // the old passwords
    TDateTime LastChange = 0;           // the last password change, else the creation stamp; 0 unknown
};

// Ordered by how bad they are: a finding with a higher flag sorts first.
enum THealthFlag : unsigned {
    hfOld = 1u << 0,
    hfWeak = 1u << 1,
    hfReusedFromHistory = 1u << 2,
    hfReused = 1u << 3,
    hfEmpty = 1u << 4,
};

// Other records named with a finding: a few of them and how many there are in all.
inline constexpr std::size_t kNamedRecords = 3;
struct TRecordMentions {
    std::size_t Count = 0;
    std::vector<std::size_t> Named;  // indexes into the report's Records, at most kNamedRecords
};

struct THealthFinding {
    std::size_t Record = 0;  // index into the report's Records
    unsigned Flags = 0;
    TPasswordStrength Strength;
    TRecordMentions SharedWith;  // the other records whose current password is the same
    TRecordMentions HistoryOf;   // the records (this one too) that had it as an old password
};

struct THealthCounts {
    std::size_t Records = 0, Empty = 0, Weak = 0, Reused = 0, ReusedFromHistory = 0, Old = 0;
};

struct THealthOptions {
    int MaxAgeYears = 2;  // a password older than this many years is old
    TDateTime Now = 0;
};

struct THealthReport {
    std::vector<THealthRecord> Records;    // their passwords already wiped
    std::vector<THealthFinding> Findings;  // worst first; records without a finding are left out
    THealthCounts Counts;
};

// Told how many of the passwords have been weighed; returns false to stop (the report is then empty).
using THealthProgress = std::function<bool(std::size_t done, std::size_t total)>;

std::vector<THealthRecord> CollectHealthRecords(const TNodeTree& tree);
// Captions from the top, as THealthRecord::Path writes them.
std::string RecordPath(const TNode& node);
// Weighs the passwords on every core; progress is called on the calling thread.
THealthReport AnalyzeHealth(std::vector<THealthRecord> records, const THealthOptions& options,
                            const THealthProgress& progress = {});
// The node a record was collected from, when it is still in the tree.
TNode* FindHealthNode(const TNodeTree& tree, const TNode* node);
// true when the moment lies more than `years` calendar years before now.
bool OlderThanYears(TDateTime moment, int years, TDateTime now);

}  // namespace tarnwick

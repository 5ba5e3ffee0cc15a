/*
 * Prints which passwords of a tree are empty, reused, weak or old, as tab-separated text or as one
 * JSON document. PrintHealth settles the age limit, has the records collected and analysed, and
 * hands the finished report to one of the two printers. Findings and mentions hold indexes into
 * the report's Records, so the printers need the whole report and look each path up there. Both
 * printers take flag names and their order from one table. Paths are written through an escaping
 * writer in either form.
 */
#include "cli/analyze_command.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "cli/cli_commands.h"
#include "cli/visible_text.h"
#include "core/health/health_report.h"

namespace tarnwick::cli {
namespace {}  // namespace

// Without the option the default applies. The length and digit tests come before the conversion,
// so stoi meets at most three digits and cannot overflow; "", "-1", "1.5" and "1000" are all
// refused.
int MaxAgeYears(const TOptions& options) {
    if (!options.MaxAgeYears) return kDefaultMaxAgeYears;
    const std::string& value = *options.MaxAgeYears;
    if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("--years needs a whole number from 0 to 999, not " + value);
    return std::stoi(value);
}

namespace {

// Ties one bit of a finding's Flags to the word both outputs print for it.
struct TFlagName {
    unsigned Flag;
    const char* Name;
};
// Worst first, as the findings are sorted.
const TFlagName kFlagNames[] = {{hfEmpty, "empty"},
                                {hfReused, "reused"},
                                {hfReusedFromHistory, "reused-from-history"},
                                {hfWeak, "weak"},
                                {hfOld, "old"}};

// The remainders bound the width of each number, so even an odd date fits the buffer; an ordinary
// one takes ten characters and the closing zero.
std::string DateText(TDateTime moment) {
    const DateParts date = DecodeDate(moment);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year % 10000, date.Month % 100, date.Day % 100);
    return text;
}

// A JSON string; a byte that is not valid UTF-8 becomes U+FFFD, as JSON can carry only Unicode.
void WriteJson(std::ostream& out, std::string_view text) {
    out << '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out << '\\' << static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out << escape;
            ++i;
        } else if (c < 0x80) {
            out << static_cast<char>(c);
            ++i;
        } else {
            std::size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
            // The mask keeps the lead byte's payload bits, and each following byte adds six more:
            // E2 82 AC goes 0x2, 0x82, 0x20AC.
            unsigned code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0fu : c & 0x1fu;
            // The length is tested before the loop reads ahead, so a sequence cut off by the end
            // of the text is invalid and nothing past the end is read.
            bool valid = length != 0 && i + length <= text.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                valid = (next & 0xc0) == 0x80;
                code = (code << 6) | (next & 0x3fu);
            }
            // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
            if (valid && ((length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
                          (length == 4 && (code < 0x10000 || code > 0x10ffff))))
                valid = false;
            if (valid) {
                out.write(text.data() + i, static_cast<std::streamsize>(length));
                i += length;
            } else {
                out << "\\ufffd";
                // Only the one byte is given up; the next is tried afresh, so an E2 followed by a
                // plain A still keeps the A.
                ++i;
            }
        }
    }
    out << '"';
}

// The count is the full number of mentions, while the named paths may be fewer.
void WriteJsonMentions(std::ostream& out, const THealthReport& report, const TRecordMentions& mentions) {
    out << "{\"count\":" << mentions.Count << ",\"named\":[";
    for (std::size_t i = 0; i < mentions.Named.size(); ++i) {
        if (i) out << ',';
        WriteJson(out, report.Records[mentions.Named[i]].Path);
    }
    out << "]}";
}

void PrintJson(const THealthReport& report, int years, std::ostream& out) {
    const THealthCounts& c = report.Counts;
    out << "{\"records\":" << c.Records << ",\"maxAgeYears\":" << years
        << ",\"counts\":{\"empty\":" << c.Empty << ",\"reused\":" << c.Reused
        << ",\"reusedFromHistory\":" << c.ReusedFromHistory << ",\"weak\":" << c.Weak << ",\"old\":" << c.Old
        << "},\"findings\":[";
    for (std::size_t i = 0; i < report.Findings.size(); ++i) {
        const THealthFinding& finding = report.Findings[i];
        const THealthRecord& record = report.Records[finding.Record];
        // The separator goes before each finding but the first, because JSON allows no comma after
        // the last one.
        out << (i ? ",\n" : "\n") << "{\"path\":";
        WriteJson(out, record.Path);
        out << ",\"findings\":[";
        bool first = true;
        for (const TFlagName& flag : kFlagNames) {
            if (!(finding.Flags & flag.Flag)) continue;
            out << (first ? "" : ",") << '"' << flag.Name << '"';
            first = false;
        }
        out << ']';
        // An empty password has no strength to report, so both keys are left out; a reader must
        // not expect them in every finding.
        if (!(finding.Flags & hfEmpty))
            out << ",\"score\":" << finding.Strength.Score << ",\"guesses\":" << finding.Strength.Guesses;
        // A zero stamp means no date is known, and the key is left out too.
        if (record.LastChange) out << ",\"lastChange\":\"" << DateText(record.LastChange) << '"';
        out << ",\"sameAs\":";
        WriteJsonMentions(out, report, finding.SharedWith);
        out << ",\"oldPasswordOf\":";
        WriteJsonMentions(out, report, finding.HistoryOf);
        out << '}';
    }
    out << "\n]}\n";
}

// Writes nothing when there are no mentions. With a count of 5 and three paths named, the line
// ends in "and 2 more".
void PrintMentions(std::ostream& out, const THealthReport& report, const char* label,
                   const TRecordMentions& mentions) {
    if (!mentions.Count) return;
    out << '\t' << label << ": ";
    for (std::size_t i = 0; i < mentions.Named.size(); ++i) {
        if (i) out << ", ";
        WriteVisible(out, report.Records[mentions.Named[i]].Path);
    }
    if (mentions.Count > mentions.Named.size())
        out << " and " << mentions.Count - mentions.Named.size() << " more";
    out << '\n';
}

// One line a record: its findings, the strength score (- for none), the path last, so nothing in a
// path can be taken for a column; lines under it start with a tab.
void PrintText(const THealthReport& report, std::ostream& out) {
    const THealthCounts& c = report.Counts;
    out << c.Records << " records: " << c.Empty << " empty, " << c.Reused << " reused, "
        << c.ReusedFromHistory << " reused from history, " << c.Weak << " weak, " << c.Old << " old\n";
    for (const THealthFinding& finding : report.Findings) {
        const THealthRecord& record = report.Records[finding.Record];
        bool first = true;
        // A record with several flags gets them joined by commas in table order, such as
        // "reused,old".
        for (const TFlagName& flag : kFlagNames) {
            if (!(finding.Flags & flag.Flag)) continue;
            out << (first ? "" : ",") << flag.Name;
            first = false;
        }
        out << '\t';
        if (finding.Flags & hfEmpty)
            out << '-';
        else
            out << finding.Strength.Score;
        out << '\t';
        WriteVisible(out, record.Path);
        out << '\n';
        PrintMentions(out, report, "same password as", finding.SharedWith);
        PrintMentions(out, report, "an old password of", finding.HistoryOf);
        // The date is shown only where age is the finding; the JSON form gives it for every
        // finding with a stamp.
        if (finding.Flags & hfOld) out << "\tlast changed: " << DateText(record.LastChange) << '\n';
    }
}

}  // namespace

// The age limit is read first, so a bad --years throws before anything is collected or printed.
int PrintHealth(const TNodeTree& tree, const TOptions& options, std::ostream& out) {
    THealthOptions health;
    health.MaxAgeYears = MaxAgeYears(options);
    health.Now = Now();
    const THealthReport report = AnalyzeHealth(CollectHealthRecords(tree), health);
    if (options.Json)
        PrintJson(report, health.MaxAgeYears, out);
    else
        PrintText(report, out);
    // Buffered output may fail only when it is really written, so the flush comes before the
    // stream is tested; a full disk then gives the refused status instead of success.
    out.flush();
    return out ? kExitOk : kExitRefused;
}

}  // namespace tarnwick::cli

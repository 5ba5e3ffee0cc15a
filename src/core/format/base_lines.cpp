#include "core/format/base_lines.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "core/format/text_lines.h"
#include "core/security/secure_string.h"
#include "core/security/stack_burn.h"

namespace tarnwick {
namespace {

// Small enough that the lines read ahead stay in the cache until they are handled, large enough that
// handing a piece over costs nothing beside reading it.
constexpr std::size_t kPieceBytes = 64 * 1024;
constexpr int kMostHelpers = 4;  // handling the lines, not reading them, is what takes the time

// Where each piece of the text starts, and the text's end: pieces of about kPieceBytes cut at line
// starts. A piece inside a line longer than that starts where the line's piece ends (it is empty), so
// no byte is searched twice.
std::vector<std::size_t> PieceStarts(std::string_view text) {
    const std::size_t pieces = (text.size() + kPieceBytes - 1) / kPieceBytes;
    std::vector<std::size_t> starts(pieces + 1, 0);
    for (std::size_t piece = 1; piece <= pieces; ++piece) {
        const std::size_t nominal = std::min(piece * kPieceBytes, text.size());
        starts[piece] = nominal <= starts[piece - 1] ? starts[piece - 1] : LineStartFrom(text, nominal);
    }
    return starts;
}

// The lines of the piece-th piece of text into lines; false when the text ends in it (at a zero byte).
bool ReadPiece(std::string_view text, const std::vector<std::size_t>& starts, std::size_t piece,
               std::vector<TBaseLine>& lines) {
    lines.clear();
    const std::size_t begin = starts[piece];
    const std::size_t end = starts[piece + 1];
    std::string_view part = text.substr(begin, end - begin);
    const void* zero = std::memchr(part.data(), '\0', part.size());
    if (zero) part = part.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - part.data()));
    ForEachLine(part, [&lines](std::string_view line) { lines.push_back(ReadBaseLine(line)); });
    return !zero && end < text.size();
}

// Lines hold views into the text and what was read from it: wiped with it.
void WipeLines(std::vector<TBaseLine>& lines) {
    SecureWipe(lines.data(), lines.capacity() * sizeof(TBaseLine));
    lines.clear();
}

// Pieces read by helper threads into a ring of slots, taken in order by the caller. Slot s holds pieces
// s, s + ring, s + 2 ring, ...: a helper fills it with a piece once the caller is done with the one
// before, so the helpers run at most one ring ahead.
class TReadAhead {
public:
    TReadAhead(std::string_view text, const std::vector<std::size_t>& starts, int helpers)
        : text_(text), starts_(starts), pieces_(starts.size() - 1), slots_(2 * static_cast<std::size_t>(helpers)) {
        for (std::size_t s = 0; s < slots_.size(); ++s) slots_[s].Turn.store(s);
        for (int i = 0; i < helpers; ++i) {
            try {
                helpers_.emplace_back([this] {
                    Help();
                    BurnStack(64 * 1024);  // first words of the lines were copied on it
                });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;
    ~TReadAhead() {
        stopping_.store(true);
        for (TSlot& slot : slots_) {
            slot.Turn.store(kStopped);
            slot.Turn.notify_all();
        }
        for (std::thread& helper : helpers_) helper.join();
        for (TSlot& slot : slots_) WipeLines(slot.Lines);
    }

    bool Running() const { return !helpers_.empty(); }

    // The lines of piece, waited for; more is set false when the text ends in it.
    std::span<const TBaseLine> Take(std::size_t piece, bool& more) {
        TSlot& slot = SlotOf(piece);
        for (std::size_t ready = slot.Ready.load(); ready != piece; ready = slot.Ready.load())
            slot.Ready.wait(ready);
        if (slot.Failure) std::rethrow_exception(slot.Failure);
        more = slot.More;
        return slot.Lines;
    }
    // The caller is done with piece: its slot may take the next one.
    void Done(std::size_t piece) {
        TSlot& slot = SlotOf(piece);
        slot.Turn.store(piece + slots_.size());
        slot.Turn.notify_all();
    }

private:
    static constexpr std::size_t kStopped = std::numeric_limits<std::size_t>::max();
    struct TSlot {
        std::vector<TBaseLine> Lines;
        bool More = true;
        std::exception_ptr Failure;
        std::atomic<std::size_t> Turn{0};          // the piece the slot may be filled with next
        std::atomic<std::size_t> Ready{kStopped};  // the piece it holds, once read
    };

    TSlot& SlotOf(std::size_t piece) { return slots_[piece % slots_.size()]; }

    void Help() {
        for (;;) {
            const std::size_t piece = next_.fetch_add(1);
            if (piece >= pieces_) return;
            TSlot& slot = SlotOf(piece);
            for (std::size_t turn = slot.Turn.load(); turn != piece; turn = slot.Turn.load()) {
                if (stopping_.load()) return;
                slot.Turn.wait(turn);
            }
            try {
                slot.More = ReadPiece(text_, starts_, piece, slot.Lines);
            } catch (...) {
                slot.Failure = std::current_exception();
            }
            slot.Ready.store(piece);
            slot.Ready.notify_all();
        }
    }

    std::string_view text_;
    const std::vector<std::size_t>& starts_;
    std::size_t pieces_;
    std::vector<TSlot> slots_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> helpers_;  // last: started once everything they use is there
};

int DefaultHelpers() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, kMostHelpers);
}

}  // namespace

void ForEachBaseLine(std::string_view text, const TBaseLinesVisitor& visit, int helpers) {
    const std::vector<std::size_t> starts = PieceStarts(text);
    const std::size_t pieces = starts.size() - 1;
    if (helpers < 0) helpers = text.size() < kReadAheadBytes ? 0 : DefaultHelpers();
    if (helpers > 0) {
        TReadAhead ahead(text, starts, helpers);
        if (ahead.Running()) {
            bool more = true;
            for (std::size_t piece = 0; more && piece < pieces; ++piece) {
                visit(ahead.Take(piece, more));
                ahead.Done(piece);
            }
            return;
        }
    }
    std::vector<TBaseLine> lines;
    try {
        bool more = true;
        for (std::size_t piece = 0; more && piece < pieces; ++piece) {
            more = ReadPiece(text, starts, piece, lines);
            visit(lines);
        }
    } catch (...) {
        WipeLines(lines);
        throw;
    }
    WipeLines(lines);
}

}  // namespace tarnwick

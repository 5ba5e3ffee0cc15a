#include "core/model/tree_order.h"

#include <limits>
#include <stdexcept>

namespace tarnwick {
namespace {

constexpr int kBits = 62;
constexpr std::uint64_t kSpace = std::uint64_t{1} << kBits;
// A neighbourhood of 2^i numbers is renumbered once it holds fewer than (2 / 1.4)^i marks: thin
// enough that spreading them out leaves room, and the whole space still takes over 2^32 marks.
constexpr double kGrowth = 2.0 / 1.4;

}  // namespace

TTreeOrder::TTreeOrder() {
    marks_.push_back({0, kHead, kTail});
    marks_.push_back({kSpace, kHead, kTail});
}

void TTreeOrder::Reserve(std::size_t nodes) {
    marks_.reserve(2 + 2 * nodes);
}

TTreeOrder::TPlace TTreeOrder::AddTop() {
    return AddBefore(kTail);
}

TTreeOrder::TPlace TTreeOrder::AddLastChild(TPlace parent) {
    return AddBefore(Start(parent) + 1);
}

TTreeOrder::TPlace TTreeOrder::AddBefore(std::uint32_t end) {
    if (marks_.size() > std::numeric_limits<std::uint32_t>::max() - 2)
        throw std::length_error("tree too large");
    const auto place = static_cast<TPlace>((marks_.size() - 2) / 2);
    const auto start = static_cast<std::uint32_t>(marks_.size());
    marks_.push_back({0, 0, 0});
    marks_.push_back({0, 0, 0});
    InsertBefore(end, start);
    InsertBefore(end, start + 1);
    return place;
}

void TTreeOrder::InsertBefore(std::uint32_t at, std::uint32_t mark) {
    ++work_;
    const std::uint32_t before = marks_[at].prev;
    marks_[mark].prev = before;
    marks_[mark].next = at;
    marks_[before].next = mark;
    marks_[at].prev = mark;
    const std::uint64_t low = marks_[before].number;
    const std::uint64_t high = marks_[at].number;
    if (high - low >= 2) {
        marks_[mark].number = low + (high - low) / 2;
        return;
    }
    Renumber(mark);
}

// The smallest aligned block of numbers around the new mark's neighbour that is thin enough gets
// its marks spread evenly, the new one included.
void TTreeOrder::Renumber(std::uint32_t mark) {
    const std::uint64_t anchor = marks_[marks_[mark].prev].number;
    std::uint32_t first = mark;
    std::uint32_t last = mark;
    std::uint64_t count = 1;
    double limit = 1;
    for (int bits = 1;; ++bits) {
        limit *= kGrowth;
        const std::uint64_t size = std::uint64_t{1} << bits;
        const std::uint64_t low = anchor & ~(size - 1);
        const std::uint64_t high = low + size;
        for (std::uint32_t p = marks_[first].prev; p != kHead && marks_[p].number >= low;
             p = marks_[p].prev) {
            first = p;
            ++count;
        }
        for (std::uint32_t n = marks_[last].next; n != kTail && marks_[n].number < high; n = marks_[n].next) {
            last = n;
            ++count;
        }
        if (static_cast<double>(count) < limit || bits == kBits) {
            const std::uint64_t step = size / (count + 1);
            std::uint64_t number = low;
            for (std::uint32_t m = first;; m = marks_[m].next) {
                number += step;
                marks_[m].number = number;
                if (m == last) break;
            }
            work_ += count;
            return;
        }
    }
}

}  // namespace tarnwick

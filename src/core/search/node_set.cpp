/*
 * Keeps node pointers in one table, hashed by address and probed slot by slot. A node sits in its
 * home slot or further along an unbroken run, so a lookup may stop at the first empty slot. Growth
 * keeps at least half the slots empty, which ends each probe, and Erase closes the gap it makes.
 */
#include "core/search/node_set.h"

#include <algorithm>
#include <bit>

namespace tarnwick {

std::size_t TNodeSet::SlotOf(const TNode* node) const {
    // Fibonacci hashing: nodes are allocated at neighbouring addresses, the product spreads them.
    const std::uint64_t hash =
        static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node)) * 0x9E3779B97F4A7C15ull;
    // Needs a table that is not empty and a power of two in size, or the mask would not cover the
    // slots.
    return static_cast<std::size_t>(hash >> 32) & (slots_.size() - 1);
}

void TNodeSet::Rehash(std::size_t capacity) {
    std::vector<const TNode*> old(capacity, nullptr);
    old.swap(slots_);
    for (const TNode* node : old) {
        if (!node) continue;
        std::size_t slot = SlotOf(node);
        while (slots_[slot]) slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = node;
    }
}

void TNodeSet::Reserve(std::size_t count) {
    const std::size_t capacity = std::bit_ceil(count * 2 + 2);
    if (capacity > slots_.size()) Rehash(capacity);
}

bool TNodeSet::Insert(const TNode* node) {
    // Checked before the search, so a duplicate can grow the table too. With 16 slots the eighth
    // node still fits and the ninth doubles them to 32.
    if ((size_ + 1) * 2 > slots_.size()) Rehash(std::max<std::size_t>(16, slots_.size() * 2));
    std::size_t slot = SlotOf(node);
    for (; slots_[slot]; slot = (slot + 1) & (slots_.size() - 1))
        if (slots_[slot] == node) return false;
    slots_[slot] = node;
    ++size_;
    return true;
}

bool TNodeSet::Contains(const TNode* node) const {
    if (slots_.empty()) return false;
    for (std::size_t slot = SlotOf(node); slots_[slot]; slot = (slot + 1) & (slots_.size() - 1))
        if (slots_[slot] == node) return true;
    return false;
}

void TNodeSet::Erase(const TNode* node) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = SlotOf(node);
    while (slots_[hole] != node) {
        if (!slots_[hole]) return;
        hole = (hole + 1) & mask;
    }
    // Later nodes of the same run move back into the hole, so no lookup stops early at it.
    for (std::size_t next = (hole + 1) & mask; slots_[next]; next = (next + 1) & mask) {
        const std::size_t home = SlotOf(slots_[next]);
        // next may fill the hole unless its home lies cyclically in (hole, next].
        const bool homeAfterHole = ((next - home) & mask) < ((next - hole) & mask);
        // With hole 3 and next 5, a node whose home is 4 stays (1 < 2), while one whose home is 3
        // moves (2 < 2 fails).
        if (homeAfterHole) continue;
        slots_[hole] = slots_[next];
        hole = next;
    }
    slots_[hole] = nullptr;
    --size_;
}

bool operator==(const TNodeSet& a, const TNodeSet& b) {
    // With equal sizes and no duplicates, a lying within b is enough.
    if (a.size_ != b.size_) return false;
    bool same = true;
    a.ForEach([&](const TNode* node) { same = same && b.Contains(node); });
    return same;
}

}  // namespace tarnwick

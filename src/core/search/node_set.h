#pragma once
// A set of nodes in one flat table (open addressing, linear probing): a search that shows every record
// of a large base makes one allocation, not one per node.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/model/node_tree.h"

namespace tarnwick {

class TNodeSet {
public:
    TNodeSet() = default;
    TNodeSet(const TNodeSet&) = default;
    TNodeSet& operator=(const TNodeSet&) = default;
    TNodeSet(TNodeSet&& other) noexcept
        : slots_(std::move(other.slots_)), size_(std::exchange(other.size_, 0)) {}
    TNodeSet& operator=(TNodeSet&& other) noexcept {
        slots_ = std::move(other.slots_);
        size_ = std::exchange(other.size_, 0);
        other.slots_.clear();
        return *this;
    }

    void Reserve(std::size_t count);
    // Whether node was not there before.
    bool Insert(const TNode* node);
    void Erase(const TNode* node);
    bool Contains(const TNode* node) const;
    std::size_t Size() const { return size_; }

    // Calls visit for every node, in no particular order.
    template <class TVisit>
    void ForEach(TVisit visit) const {
        for (const TNode* node : slots_)
            if (node) visit(node);
    }

    friend bool operator==(const TNodeSet& a, const TNodeSet& b);

private:
    std::size_t SlotOf(const TNode* node) const;
    void Rehash(std::size_t capacity);

    std::vector<const TNode*> slots_;  // a power of two in size, nullptr where empty, at most half full
    std::size_t size_ = 0;
};

}  // namespace tarnwick

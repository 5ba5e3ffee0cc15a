#pragma once
// Tree order of a tree that grows only by last children and new top-level nodes, answered in
// constant time. Each node holds two marks in one list, where its subtree starts and where it ends;
// a new last child goes just before its parent's end. Marks carry numbers that rise along the list,
// renumbered over a small neighbourhood when a gap runs out, so a run of insertions at one place (a
// chain of folders, each inside the last) costs a logarithmic amount per node, never its depth.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

class TTreeOrder {
public:
    using TPlace = std::uint32_t;  // one per node, in the order the nodes were added

    TTreeOrder();
    void Reserve(std::size_t nodes);
    // A node after everything added so far.
    TPlace AddTop();
    // A node after everything below parent so far.
    TPlace AddLastChild(TPlace parent);
    // a comes before b in tree order: a is an ancestor of b, or a's subtree ends before b starts.
    bool IsBefore(TPlace a, TPlace b) const { return marks_[Start(a)].number < marks_[Start(b)].number; }
    // Marks placed and renumbered so far: the work done, for tests that hold it linear.
    std::size_t Work() const { return work_; }

private:
    struct TMark {
        std::uint64_t number;
        std::uint32_t prev;
        std::uint32_t next;
    };
    static constexpr std::uint32_t kHead = 0;
    static constexpr std::uint32_t kTail = 1;
    static std::uint32_t Start(TPlace p) { return 2 + 2 * p; }

    TPlace AddBefore(std::uint32_t end);
    void InsertBefore(std::uint32_t at, std::uint32_t mark);
    void Renumber(std::uint32_t mark);

    std::vector<TMark> marks_;
    std::size_t work_ = 0;
};

}  // namespace tarnwick

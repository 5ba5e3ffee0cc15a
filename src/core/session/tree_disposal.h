#pragma once
// Wiping and freeing the records of a closed base off the caller's thread: a base of a million records
// takes about a second to go, which a window closing it need not wait for.
#include <thread>

#include "core/model/node_tree.h"

namespace tarnwick {

class TTreeDisposal {
public:
    TTreeDisposal() = default;
    TTreeDisposal(const TTreeDisposal&) = delete;
    TTreeDisposal& operator=(const TTreeDisposal&) = delete;
    ~TTreeDisposal();  // waits until everything it was given is wiped and freed

    // Takes every node of tree, which is left empty (its observer told as for Clear), and wipes and
    // frees them: a large tree on a thread of its own, a small one here.
    void Dispose(TNodeTree& tree);

private:
    std::thread worker_;
};

// From this many nodes a tree goes on a thread of its own.
inline constexpr int kDisposeAsideNodes = 20'000;

}  // namespace tarnwick

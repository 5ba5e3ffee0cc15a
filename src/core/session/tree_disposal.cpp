#include "core/session/tree_disposal.h"

#include <memory>
#include <system_error>

#include "core/security/secure_string.h"

namespace tarnwick {

namespace {

void WipeAndFree(TNodeTree& tree) {
    WipeRecords(tree);
    tree.Clear();
}

}  // namespace

TTreeDisposal::~TTreeDisposal() {
    if (worker_.joinable()) worker_.join();
}

void TTreeDisposal::Dispose(TNodeTree& tree) {
    auto gone = std::make_unique<TNodeTree>();
    tree.Swap(*gone);
    if (worker_.joinable()) worker_.join();  // one tree at a time: memory is given back in order
    if (gone->TotalCount() >= kDisposeAsideNodes) {
        // Handed over only once the thread runs: without one, the tree is still ours to wipe here.
        TNodeTree* handed = gone.get();
        try {
            worker_ = std::thread([handed] {
                const std::unique_ptr<TNodeTree> owned(handed);
                WipeAndFree(*owned);
            });
            gone.release();
            return;
        } catch (const std::system_error&) {
        }
    }
    WipeAndFree(*gone);
}

}  // namespace tarnwick

// Opening, saving and closing a base must leave no copy of a password or of the decrypted text in
// memory given back to the heap: every block freed while the scan runs is searched for the secrets.
#include <gtest/gtest.h>

#include "common/base_files.h"
#include "common/files.h"
#include "common/freed_memory_scan.h"
#include "core/format/password_list.h"
#include "core/security/secure_string.h"
#include "core/session/tree_disposal.h"

namespace tarnwick {
namespace {

TEST(Secrets, OpenSaveAndCloseLeaveNoSecretInFreedMemory) {
    testing::TTempDir dir;
    const std::filesystem::path file = dir / "tarnb0.dat";
    {
        TStringList text = testing::SecretBaseLines();
        testing::WriteBase(file, text, testing::kScanMaster);
        WipeStrings(text);
    }

    testing::StartFreedMemoryScan();
    {
        // What the window does: open, save, close.
        TStringList passList;
        TNodeTree tree;
        ASSERT_TRUE(testing::ReadBase(file, testing::kScanMaster, passList).Decoded);
        LoadPasswords(passList, "Secret", tree, nullptr);
        WipeStrings(passList);
        EXPECT_EQ(tree.TotalCount(), 42);

        passList = SavePasswords(tree, 1);
        testing::WriteBase(file, passList, testing::kScanMaster);
        WipeStrings(passList);

        WipeRecords(tree);
        tree.Clear();
    }
    testing::StopFreedMemoryScan();
    EXPECT_EQ(testing::FreedSecretBlocks(), 0) << "heap blocks freed with a secret in them";
}

// A base large enough to be wiped and freed on a thread of its own leaves nothing there either.
TEST(Secrets, ALargeTreeDisposedAsideLeavesNoSecretInFreedMemory) {
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    for (int i = 0; i < kDisposeAsideNodes; ++i) {
        TNode* node = tree.AddChild(root);
        node->Record.Kind = nkPassword;
        node->Record.Password = testing::kLongSecret;
        node->Record.Description = TStringList{std::string("note ") + testing::kLongSecret};
        node->Record.History.push_back({testing::kLongSecret, "u", {testing::kLongSecret}, 0, 0});
    }
    testing::StartFreedMemoryScan();
    {
        TTreeDisposal disposal;
        disposal.Dispose(tree);
        EXPECT_EQ(tree.TotalCount(), 0);  // at once: the records go meanwhile
    }  // waits for them
    testing::StopFreedMemoryScan();
    EXPECT_EQ(testing::FreedSecretBlocks(), 0) << "heap blocks freed with a secret in them";
}

}  // namespace
}  // namespace tarnwick

#pragma once
// Numbered versions of a base and of a catalogue, different in content and size, so a file read back
// after a crash can be matched against exactly one version.
#include <string>

#include "core/format/password_list.h"
#include "core/model/date_time.h"
#include "core/model/node_tree.h"

namespace tarnwick::testing {

inline constexpr const char* kVersionPassword = "kill-9 master";

// A base whose first record is named "version <k>" and that has 10 to 209 records, so its file size
// crosses several 4096-byte chunks from one version to the next.
inline TStringList BaseVersion(int k) {
    TNodeTree tree;
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    TNode* folder = tree.AddChild(root);
    folder->Record.Kind = nkFolder;
    folder->Record.ID = 1;
    folder->Record.Name = "Folder of version " + std::to_string(k);
    folder->Expanded = k % 2 == 0;
    const int records = 10 + (k % 1000) * 37 % 200;
    for (int i = 0; i < records; ++i) {
        TNode* n = tree.AddChild(i % 3 == 0 ? root : folder);
        TPassNode& r = n->Record;
        r.Kind = nkPassword;
        r.ID = 2 + i;
        r.Name = i == 0 ? "version " + std::to_string(k) : "record " + std::to_string(i);
        // k goes past 2^31 / 1000 in the later rounds of the crash tests.
        r.UserName = "user" + std::to_string(static_cast<long long>(k) * 1000 + i);
        r.Password = "pw-" + std::to_string(k) + "-" + std::to_string(i);
        r.ChangeDate = EncodeDate(2000 + i % 30, 1 + i % 12, 1 + i % 28);
        r.ChangeTime = EncodeTime(i % 24, i % 60, k % 60, 0);
        r.Description = TStringList{"line one of " + std::to_string(i), "", "  indented"};
        if (i % 5 == 0)
            r.History.push_back(
                {"old-" + std::to_string(k), "olduser", {"because"}, r.ChangeDate, r.ChangeTime});
    }
    return SavePasswords(tree, 1 + k % 3);
}

// BaseVersion(k) with a folder of larger records after it, to the view mode 1 + k % 3: some 5 MB of
// text, so a save writes it in many parts and the disk starts on the first parts before the last.
inline void LargeBaseVersion(int k, TNodeTree& tree) {
    LoadPasswords(BaseVersion(k), "Kill", tree, nullptr);
    TNode* folder = tree.AddChild(tree.GetFirst());
    folder->Record.Kind = nkFolder;
    folder->Record.ID = 100000;
    folder->Record.Name = "Filler of version " + std::to_string(k);
    const int records = 4000 + k % 500;
    for (int i = 0; i < records; ++i) {
        TPassNode& r = tree.AddChild(folder)->Record;
        r.Kind = nkPassword;
        r.ID = 100001 + i;
        r.Name = "filler " + std::to_string(i) + " of " + std::to_string(k);
        r.Description = TStringList{std::string(1000, static_cast<char>('a' + (k + i) % 26))};
    }
}

// A catalogue of 1 to 50 entries; the first is named "version <k>".
inline void CatalogueVersion(int k, TNodeTree& tree) {
    tree.Clear();
    const int entries = 1 + (k % 1000) * 13 % 50;
    for (int i = 0; i < entries; ++i) {
        TNode* n = tree.AddChild(nullptr);
        n->Record.Kind = nkBase;
        n->Record.Name =
            i == 0 ? "version " + std::to_string(k) : "Base " + std::to_string(k) + "/" + std::to_string(i);
        n->Record.Password = "tarnb" + std::to_string(i) + ".dat";
    }
}

}  // namespace tarnwick::testing

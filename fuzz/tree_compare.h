#pragma once
// What a base text must keep through a save and a load, checked node by node.
#include <set>

#include "core/format/word_tokenizer.h"
#include "core/model/date_time.h"
#include "core/model/node_tree.h"
#include "fuzz_support.h"

namespace tarnwick::fuzz {

// True when no two nodes share an ID (the root's 0 included). Only then does a parent or history
// number name one node; with repeated numbers the text cannot say which one was meant.
inline bool IDsAreUnique(const TNodeTree& tree) {
    std::set<std::int32_t> seen;
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n))
        if (!seen.insert(n->Record.ID).second) return false;
    return true;
}

// True when a description or reason line of a password record sets the view mode when read.
inline bool BlockLineSetsViewMode(const TNodeTree& tree) {
    auto sets = [](const TStringList& lines) {
        for (const std::string& line : lines)
            if (LowerAscii(GetWord(line, 1)) == "/optionviewmode") return true;
        return false;
    };
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        if (n->Record.Kind != nkPassword) continue;
        if (n->Record.Description && sets(*n->Record.Description)) return true;
        for (const THistoryPass& h : n->Record.History)
            if (sets(h.Reason)) return true;
    }
    return false;
}

inline std::int32_t ParentID(const TNode& n) {
    return n.Parent() ? n.Parent()->Record.ID : 0;
}

// `reloaded` was loaded from the text of `loaded`; both trees have unique IDs. Nodes the loader put at
// the top level beside the root are written with parent 0 and come back as the root's last children,
// so the tree order is the same. The text does not carry a folder's user name, password, dates or
// history, history on the root, or a modification date up to 1900. Two loads of one text with no save
// between (`savedBetween` false) keep even that old stamp.
inline void CheckSameTree(const TNodeTree& loaded, const TNodeTree& reloaded, bool savedBetween = true) {
    Check(loaded.TotalCount() == reloaded.TotalCount(), "every node comes back");
    const TNode* a = loaded.GetFirst();
    const TNode* b = reloaded.GetFirst();
    Check(a && b && a->Record.Kind == nkBase && b->Record.Kind == nkBase, "both trees start with the root");
    Check(a->Record.Name == b->Record.Name && b->Expanded, "the root keeps its name and is expanded");
    for (a = loaded.GetNext(a), b = reloaded.GetNext(b); a && b;
         a = loaded.GetNext(a), b = reloaded.GetNext(b)) {
        const TPassNode& x = a->Record;
        const TPassNode& y = b->Record;
        Check(x.Kind == y.Kind, "kind survives");
        Check(x.ID == y.ID, "ID survives");
        Check(ParentID(*a) == ParentID(*b), "parent survives");
        Check(x.Name == y.Name, "name survives");
        Check(a->Expanded == b->Expanded, "expansion survives");
        Check(y.Changed == 0, "loaded nodes are unchanged");
        if (x.Kind != nkPassword) continue;
        Check(x.UserName == y.UserName && x.Password == y.Password, "user name and password survive");
        Check(x.ChangeDate == y.ChangeDate && x.ChangeTime == y.ChangeTime, "creation stamp survives");
        if (!savedBetween || DecodeDate(x.ModifyDate).Year > 1900)
            Check(x.ModifyDate == y.ModifyDate && x.ModifyTime == y.ModifyTime,
                  "modification stamp survives");
        else
            Check(y.ModifyDate == 0 && y.ModifyTime == 0, "an old modification stamp is not written");
        Check(x.Description == y.Description, "description survives");
        Check(x.History == y.History, "history survives");
    }
}

}  // namespace tarnwick::fuzz

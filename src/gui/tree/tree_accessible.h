#pragma once
// The tree as an accessibility client reads it: Qt's own table of cells over the shown columns only (the
// list of bases hides two), with the open in-place editor as its last child, so a screen reader finds the
// editor under the tree and not only by its focus.
class QTreeView;

namespace tarnwick {

// Once, before the first tree is read; every tree view made after reads this way.
void InstallTreeAccessible();

}  // namespace tarnwick

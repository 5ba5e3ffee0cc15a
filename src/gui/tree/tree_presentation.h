#pragma once
// How the tree shows its nodes: cell text, hint, picture, font and colour, which cells may be edited in
// place, which nodes may collapse, and which context-menu items a node offers. No Qt here.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/node_tree.h"
#include "core/model/pass_node.h"

namespace tarnwick {

// The text a cell keeps when VST3GetText supplies none.
inline constexpr std::string_view kDefaultNodeText = "Node";
inline constexpr std::string_view kMaskedPassword = "*****";

// Indexes into TreeImages.
enum TTreeImage : int {
    tiCopy = 0,
    tiPaste = 1,
    tiNewPage = 2,
    tiDelete = 3,
    tiBaseKey = 4,
    tiRefresh = 5,
    tiPointerPages = 6,
    tiBlankPage = 7,
    tiPageKey = 8,
    tiFolderClosed = 9,
    tiFolderOpen = 10,
    tiBaseLock = 11,
    tiScissors = 12,
    kTreeImageCount = 13,
};

// Cell text; nothing (nullopt) for a column or view mode that supplies none.
std::optional<std::string> VST3GetText(const TPassNode& record, int column, int viewMode);
// Every description line followed by a line feed; empty without description.
std::string VST3GetHint(const TPassNode& record);
// TreeImages index of a node's picture, or -1 for none. Only column 0 has pictures.
int VST3GetImageIndex(const TPassNode& record, bool expanded, int progMode, int column);

enum class TCellColour { Tree, Blue, Red };
struct TCellStyle {
    bool Bold = false;
    TCellColour Colour = TCellColour::Tree;
};
TCellStyle VST3PaintText(const TPassNode& record, bool focusedNode, bool focusedColumn);

// Whether a node may collapse: the expanded root of a base stays open.
bool VST3Collapsing(const TPassNode& record, bool expanded);
// Only the User Name and Password cells of password records below the top level open an editor.
bool VST3Editing(const TNode& node, int column);

// The tree's shade: c * 0.94 to the nearest integer, a tie going to the even one (exact, no floating point).
int ShadeChannel(int channel);

// Context menu: the items shown for the focused node, in menu order, and the default item.
struct TPopupItems {
    std::vector<std::string_view> Shown;
    std::string_view Default;  // empty: the default stays as it was
};
// nullopt when there is no focused node: the items keep their visibility.
std::optional<TPopupItems> RxPopupMenu3Items(const TPassNode* focused, bool expanded, bool editing,
                                             int progMode);

}  // namespace tarnwick

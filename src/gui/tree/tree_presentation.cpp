/*
 * Answers, from a record and the current modes or focus, what a tree cell shows and what may be
 * done with its node: text, picture, style, editing, collapsing and menu items. The functions
 * share no state and change nothing, so a caller asks again whenever a mode, the focus or the
 * expansion changes. The tree's delegate takes font and colour from VST3PaintText and lets
 * VST3Editing decide whether an editor may open.
 */
#include "gui/tree/tree_presentation.h"

namespace tarnwick {

std::optional<std::string> VST3GetText(const TPassNode& record, int column, int viewMode) {
    switch (column) {
        case 0:
            return record.Name;
        case 1:
            return record.UserName;
        case 2:
            // The mask has one fixed length, so it does not tell how long the password is; an
            // empty password stays empty text and can be told from a set one.
            if (viewMode == 1 || viewMode == 2)
                return record.Password.empty() ? std::string() : std::string(kMaskedPassword);
            if (viewMode == 3) return record.Password;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::string VST3GetHint(const TPassNode& record) {
    std::string hint;
    if (record.Description)
        for (const std::string& line : *record.Description) {
            hint += line;
            hint += '\n';
        }
    return hint;
}

int VST3GetImageIndex(const TPassNode& record, bool expanded, int progMode, int column) {
    if (column != 0) return -1;
    switch (record.Kind) {
        case nkFolder:
            return expanded ? tiFolderOpen : tiFolderClosed;
        case nkPassword:
            return tiPageKey;
        case nkBase:
            if (progMode == 0) return tiBaseLock;
            if (progMode == 1) return tiBaseKey;
            return -1;
        default:
            return -1;
    }
}

TCellStyle VST3PaintText(const TPassNode& record, bool focusedNode, bool focusedColumn) {
    TCellStyle style;
    style.Bold = record.Kind == nkFolder;
    const bool focusedCell = focusedNode && focusedColumn;
    if (record.Changed == 1 && !focusedCell) style.Colour = TCellColour::Blue;
    // Coming after blue, red wins: a changed record in focus is red in its other cells, while the
    // focused cell itself keeps the tree's colour.
    if (focusedNode && !focusedColumn) style.Colour = TCellColour::Red;
    return style;
}

bool VST3Collapsing(const TPassNode& record, bool expanded) {
    return !(expanded && record.Kind == nkBase);
}

bool VST3Editing(const TNode& node, int column) {
    return node.Parent() != nullptr && (column == 1 || column == 2) && node.Record.Kind == nkPassword;
}

// Works in hundredths: 255 gives 23970, so 239 with 70 left over, rounded up to 240. Ties go by
// parity: 25 gives 2350 and 23 is odd, so 24; 75 gives 7050 and 70 is even, so 70.
int ShadeChannel(int channel) {
    const int scaled = channel * 94;
    int result = scaled / 100;
    const int rest = scaled % 100;
    if (rest > 50 || (rest == 50 && result % 2 == 1)) ++result;
    return result;
}

std::optional<TPopupItems> RxPopupMenu3Items(const TPassNode* focused, bool expanded, bool editing,
                                             int progMode) {
    if (!focused) return std::nullopt;
    TPopupItems items;
    switch (focused->Kind) {
        case nkFolder:
            items.Shown = {expanded ? "Close1" : "Open1",
                           "N5",
                           "Createnewfolder1",
                           "Createpassword1",
                           "Editfolder1",
                           "Deletefolder1"};
            items.Default = expanded ? "Close1" : "Open1";
            break;
        case nkPassword:
            items.Shown = {"PasswordOptions1",      "N6", "CreatePasswordRecord1",
                           "DeletePasswordRecord1", "N1", "ChangePassword1",
                           "ViewHistory1"};
            if (editing) items.Shown.insert(items.Shown.end(), {"N2", "Cut1", "Copy1", "Paste1"});
            items.Default = "PasswordOptions1";
            break;
        case nkBase:
            if (progMode == 0) {
                items.Shown = {"Open3", "N15", "Create2", "Edit3", "Delete3", "BackUp1"};
                items.Default = "Open3";
            } else if (progMode == 1) {
                items.Shown = {"Save2", "N14", "SetMainPassword1", "BackUp2", "Close3"};
                items.Default = "Save2";
            }
            break;
        default:
            break;
    }
    // A kind or mode without a case gives an empty list here, not nullopt: no item is shown,
    // rather than all being left as they were.
    return items;
}

}  // namespace tarnwick

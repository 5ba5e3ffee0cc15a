#pragma once
// The base text: "/optionviewmode N", then one tagged record per folder and password record in tree
// order, each password record followed by its history records.
#include <functional>
#include <string>
#include <string_view>

#include "core/model/date_time.h"
#include "core/model/node_tree.h"
#include "core/model/pass_node.h"

namespace tarnwick {

// A text whose records nest deeper than kMaxNodeLevel: one more text that does not load, with a reason
// of its own to tell the user.
class ENestedTooDeep : public EConvertError {
public:
    using EConvertError::EConvertError;
};

// Called with the number of every view-mode line the reader meets, in any state.
using TViewModeHandler = std::function<void(int viewMode)>;

// The whole text of the tree. Line breaks and zero bytes inside a single-line value become spaces,
// so no value can break the text.
TStringList SavePasswords(const TNodeTree& tree, int viewMode);

// The same text with every line ended by CR LF, as the file holds it: a bound of its length, then the
// text appended to text, which must have room reserved for the bound (it is never reallocated, and
// std::length_error says the room was too small).
std::size_t PasswordTextBound(const TNodeTree& tree, int viewMode);
void WritePasswordText(const TNodeTree& tree, int viewMode, std::string& text);

// Where the text goes piece by piece, in one pass over the tree: [At, End) is room for its next bytes,
// and Next, called once the room is full, makes new room (the bytes written before stay as they are).
class TTextWindow {
public:
    char* At = nullptr;
    char* End = nullptr;
    virtual void Next() = 0;

protected:
    ~TTextWindow() = default;
};
// The same text into window; returns its length.
std::size_t WritePasswordText(const TNodeTree& tree, int viewMode, TTextWindow& window);

// Clears the tree and rebuilds it: a root named "\"baseName\"", then the nodes of the text.
// A bad number or date throws EConvertError naming the line, a record deeper than kMaxNodeLevel
// ENestedTooDeep; the nodes made so far stay in the tree.
void LoadPasswords(const TStringList& passList, const std::string& baseName, TNodeTree& tree,
                   const TViewModeHandler& onViewMode);
// The same over a whole text, split into lines as SplitLines splits it, without building the list.
// work, when given, is increased by the steps spent keeping the nodes in tree order. read, when given,
// hears now and then how far the text has been read: no byte before that is looked at again.
using TReadProgress = std::function<void(std::size_t read)>;
void LoadPasswords(std::string_view text, const std::string& baseName, TNodeTree& tree,
                   const TViewModeHandler& onViewMode, std::size_t* work = nullptr,
                   const TReadProgress& read = {});

// "d m yyyy h n s" from the date part of date and the time part of time.
std::string FormatDateTimeWords(TDateTime date, TDateTime time);

}  // namespace tarnwick

#pragma once
// The lines of a whole base text, each read by ReadBaseLine, handed over in order on the calling
// thread. The text falls into lines as ForEachLine splits it. A long text's lines are read ahead on
// helper threads while the caller handles those before them, so what the caller does with a line is
// all that stays serial.
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "core/format/base_line.h"

namespace tarnwick {

// Called with the next lines of the text, in order, until the text ends or it throws (which goes out
// of ForEachBaseLine once the helpers have stopped).
using TBaseLinesVisitor = std::function<void(std::span<const TBaseLine> lines)>;

// The text's length from which helper threads read ahead by default: below it one thread is as fast.
inline constexpr std::size_t kReadAheadBytes = std::size_t{4} << 20;

// helpers: how many threads read ahead (0: the caller reads every line itself); by default none for a
// text shorter than kReadAheadBytes, else a few, fewer on a machine with fewer cores.
void ForEachBaseLine(std::string_view text, const TBaseLinesVisitor& visit, int helpers = -1);

}  // namespace tarnwick

#pragma once
// Where record operations read the current moment: the local clock, or a fixed one in tests.
#include <functional>

#include "core/model/date_time.h"

namespace tarnwick {

using TClock = std::function<TDateTime()>;

}  // namespace tarnwick

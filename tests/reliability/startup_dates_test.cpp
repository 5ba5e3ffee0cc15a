// Dates made while the program is still starting up (by static initialisers in any file) must come
// out right: the calendar's constants may not depend on the order in which files are initialised.
#include <gtest/gtest.h>

#include "core/model/date_time.h"

namespace tarnwick {
namespace {

const TDateTime kMadeAtStartUp = EncodeDate(2004, 3, 7);

TEST(StartupDates, DateEncodedBeforeMainIsRight) {
    EXPECT_EQ(kMadeAtStartUp, 38053.0);
    EXPECT_EQ(DecodeDate(kMadeAtStartUp).Year, 2004);
}

}  // namespace
}  // namespace tarnwick

#include "platform/date_time.h"

#include <gtest/gtest.h>

using pelagon::TDateTime;

TEST(TDateTime, OrdersByDayValue)
{
    EXPECT_LT(TDateTime(1.0), TDateTime(2.5));
}

#pragma once
// Date-time values for tests, from their parts; parts that make no date or
// time fail the test. Header-only: it needs GoogleTest.

#include "common/Conversions.h"

#include <gtest/gtest.h>

namespace TestDates {

inline TDateTime DT(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    TDateTime date = 0, time = 0;
    EXPECT_TRUE(TryEncodeDate(y, mo, d, date));
    EXPECT_TRUE(TryEncodeTime(h, mi, s, ms, time));
    return date + time;
}

} // namespace TestDates

// The main of every test program: the local time zone is read once before any
// test starts a thread, as the program itself does.

#include "common/LocalTimeZone.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    ReadLocalTimeZoneOnce();
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

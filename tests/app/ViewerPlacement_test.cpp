// Where new viewer windows go in the main window's area.
#include "app/ViewerPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewerPlacement, DesignedSizeCascadedAndKeptInsideTheArea)
{
    const QSize client(1028, 557), frame(10, 30);
    const struct {
        QSize Area;
        int Open;
        QRect Expected;
    } cases[] = {
        // Room for the whole window: the designed size, cascaded by 20.
        {{1400, 900}, 0, {0, 0, 1038, 587}},
        {{1400, 900}, 1, {20, 20, 1038, 587}},
        {{1400, 900}, 5, {100, 100, 1038, 587}},
        // Room for steps 0..15 (900 - 587 = 313): the 17th window starts over.
        {{1400, 900}, 15, {300, 300, 1038, 587}},
        {{1400, 900}, 16, {0, 0, 1038, 587}},
        {{1400, 900}, 17, {20, 20, 1038, 587}},
        // The narrower side decides: 1078 - 1038 = 40 leaves steps 0..2.
        {{1078, 900}, 3, {0, 0, 1038, 587}},
        // Exactly the window's size: no step fits, every window at the corner.
        {{1038, 587}, 0, {0, 0, 1038, 587}},
        {{1038, 587}, 4, {0, 0, 1038, 587}},
        // A smaller area: the window is fitted into it.
        {{800, 450}, 0, {0, 0, 800, 450}},
        {{800, 450}, 2, {0, 0, 800, 450}},
        {{800, 1000}, 1, {0, 0, 800, 587}},
        // No area at all (hidden): still a window, at the corner.
        {{0, 0}, 3, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        const QRect r = ViewerWindowGeometry(client, frame, c.Area, c.Open, 20);
        EXPECT_EQ(r, c.Expected) << c.Area.width() << "x" << c.Area.height() << ", " << c.Open << " open";
        if (c.Area.width() > 0)
            EXPECT_TRUE(QRect(QPoint(0, 0), c.Area).contains(r)) << c.Open << " open";
    }
    // No step: every window at the corner.
    EXPECT_EQ(ViewerWindowGeometry(client, frame, {1400, 900}, 3, 0), QRect(0, 0, 1038, 587));
}

} // namespace

/*
 * Computes a cascaded child-window rectangle that wraps back to the area's corner once the free
 * room runs out.
 */
#include "app/ViewerPlacement.h"

#include <algorithm>

QRect ViewerWindowGeometry(QSize Client, QSize Frame, QSize Area, int OpenWindows, int Step)
{
    const QSize size = (Client + Frame).boundedTo(Area).expandedTo(QSize(1, 1));
    const int room = std::min(Area.width() - size.width(), Area.height() - size.height());
    // For example, room 100 and step 30 give 4 places (offsets 0, 30, 60, 90), so the fifth window
    // goes back to 0; a step of zero or less gives one place.
    const int places = Step > 0 ? room / Step + 1 : 1;
    const int k = std::max(0, OpenWindows) % std::max(1, places);
    return QRect(QPoint(k * Step, k * Step), size);
}

#pragma once
// Where a new viewer window goes in the main window's area: its designed
// client size plus the frame of a child window, never larger than the area;
// cascaded from the area's top-left corner, one step down and right for each
// window already open, starting at the corner again when the next step would
// reach past the area.

#include <QRect>
#include <QSize>

QRect ViewerWindowGeometry(QSize Client, QSize Frame, QSize Area, int OpenWindows, int Step);

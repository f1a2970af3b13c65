#pragma once
// The highlighted form of a marking colour.

#include <QColor>

// The colour with the same hue and saturation and a luminance of 222 on a
// 0..240 scale.
QColor LightenColor(const QColor& color);

#include "common/gui/LightenColor.h"

QColor LightenColor(const QColor& color)
{
    // The luminance is given on a 0..240 scale; Qt's HSL lightness runs
    // 0..255: 222 of 240, rounded to the nearest step of 255.
    const QColor hsl = color.toHsl();
    const int lightness = (222 * 255 + 120) / 240;
    int hue = hsl.hslHue();
    if (hue < 0)
        hue = 0;
    return QColor::fromHsl(hue, hsl.hslSaturation(), lightness).toRgb();
}

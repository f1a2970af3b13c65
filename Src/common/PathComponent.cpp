/*
 * Checks each UTF-16 unit: C0 controls, DEL, C1 controls and both slashes fail. The limit counts
 * UTF-8 bytes, so 128 two-byte letters (256 bytes) fail.
 */
#include "common/PathComponent.h"

bool IsSafePathComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\')
            return false;
        if (u >= 0x80 && u < 0xA0) // C1 controls
            return false;
    }
    return true;
}

/*
 * Converts raw device bytes to printable notation and back through TConverter's character helpers.
 */
#include "device_link/WireText.h"

#include "common/Conversions.h"

QString BytesToPrintable(const QByteArray& Bytes)
{
    return TConverter::StrToPrintable(TConverter::CharsOf(Bytes, 0, -1, false, false), false);
}

QByteArray PrintableToBytes(const QString& Printable)
{
    return TConverter::CharsToBytes(TConverter::PrintableToStr(Printable));
}

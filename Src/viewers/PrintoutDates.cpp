/*
 * Formats printout dates. Record dates go through FormatFMDateTime with the two patterns.
 * TDateTime values are decoded and assembled here, and a value that does not decode gives an empty
 * text.
 */
#include "viewers/PrintoutDates.h"

#include "common/Conversions.h"

namespace {

const QString DateTimePattern = QStringLiteral("DD-MM-YYYY HH:NN");
const QString DatePattern = QStringLiteral("DD-MM-YYYY");

QString Two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// A date-time value in the printout form; empty when it is no date.
QString Format(TDateTime value, bool withTime)
{
    TDateTimeParts p;
    if (!TryDecodeDateTime(value, p))
        return QString();
    // Day 5 and month 3 become "05" and "03", and the year is zero-padded to four digits, so 987
    // becomes "0987".
    QString s = Two(p.Day) + QLatin1Char('-') + Two(p.Month) + QLatin1Char('-') +
                QString::number(p.Year).rightJustified(4, QLatin1Char('0'));
    if (withTime)
        s += QLatin1Char(' ') + Two(p.Hour) + QLatin1Char(':') + Two(p.Minute);
    return s;
}

} // namespace

namespace PrintoutDate {

QString DateTime(const TFMDateTime& d, const QString& defaultText)
{
    return FormatFMDateTime(d, defaultText, DateTimePattern);
}

QString DateTime(const TFMDateTime2& d, const QString& defaultText)
{
    return FormatFMDateTime2(d, defaultText, DateTimePattern);
}

QString DateTime(TDateTime d)
{
    return Format(d, true);
}

QString Date(const TFMDateTime& d)
{
    // Record dates in the date-only form have no default text.
    return FormatFMDateTime(d, QString(), DatePattern);
}

QString Date(TDateTime d)
{
    return Format(d, false);
}

} // namespace PrintoutDate

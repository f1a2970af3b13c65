/*
 * Turns a TDateTime into text by scanning the pattern from left to right. Each recognised token is
 * replaced by the matching decoded part, zero-padded by AppendPadded, and every other character is
 * copied unchanged.
 */
#include "common/DateTimeText.h"

#include "common/Conversions.h"

namespace {

void AppendPadded(QString& out, int value, int digits)
{
    if (value < 0) {
        out += QString::number(value).rightJustified(digits, QLatin1Char('0'));
        return;
    }
    char buf[12];
    int n = 0;
    // Digits are collected least significant first and emitted in reverse. For example, 7 with 2
    // digits gives "07". Wider values are not cut: 12345 with 4 digits gives "12345".
    unsigned v = unsigned(value);
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < int(sizeof buf));
    for (int i = n; i < digits; ++i)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(buf[--n]);
}

} // namespace

QString FormatDateTimePattern(TDateTime Value, QStringView Pattern)
{
    TDateTimeParts p;
    // A value that does not decode gives an empty result, whatever the pattern.
    if (!TryDecodeDateTime(Value, p))
        return QString();
    QString out;
    out.reserve(Pattern.size());
    for (qsizetype i = 0; i < Pattern.size();) {
        const QStringView rest = Pattern.mid(i);
        auto starts = [&](const char* token) { return rest.startsWith(QLatin1String(token), Qt::CaseInsensitive); };
        // The four-letter token is tested before the others and the tests are case-insensitive, so
        // "yyyy-mm-dd" gives "2016-01-01". Minutes use NN, so MM always means the month.
        if (starts("YYYY")) {
            AppendPadded(out, p.Year, 4);
            i += 4;
        } else if (starts("ZZZ")) {
            AppendPadded(out, p.Millisecond, 3);
            i += 3;
        } else if (starts("MM")) {
            AppendPadded(out, p.Month, 2);
            i += 2;
        } else if (starts("DD")) {
            AppendPadded(out, p.Day, 2);
            i += 2;
        } else if (starts("HH")) {
            AppendPadded(out, p.Hour, 2);
            i += 2;
        } else if (starts("NN")) {
            AppendPadded(out, p.Minute, 2);
            i += 2;
        } else if (starts("SS")) {
            AppendPadded(out, p.Second, 2);
            i += 2;
        } else {
            out += Pattern[i];
            ++i;
        }
    }
    return out;
}

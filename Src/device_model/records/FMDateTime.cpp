/*
 * Converts the 8-byte device date-times to and from TDateTime, formats them, and turns tax-rate
 * codes and amounts into values and text. Both date layouts are read into one set of parts with
 * the full year, so the checks, the fall-backs and the formatting are shared and the layouts
 * differ only in their bytes.
 */
#include "device_model/records/FMDateTime.h"

#include "common/Conversions.h"
#include "common/DateTimeText.h"
#include "common/Format.h"

#include <cmath>

// Bytes come out in field order, the order FromBytes reads, so FromBytes(Bytes().data()) gives
// back an equal value.
std::array<uint8_t, 8> TFMDateTime::Bytes() const
{
    return {Year, Month, Day, DayOfWeek, Hour, Minute, Second, Unused};
}

TFMDateTime TFMDateTime::FromBytes(const uint8_t* p)
{
    TFMDateTime d;
    d.Year = p[0];
    d.Month = p[1];
    d.Day = p[2];
    d.DayOfWeek = p[3];
    d.Hour = p[4];
    d.Minute = p[5];
    d.Second = p[6];
    d.Unused = p[7];
    return d;
}

std::array<uint8_t, 8> TFMDateTime2::Bytes() const
{
    return {Year, Month, Day, Hour, Minute, Second, static_cast<uint8_t>(MSecond & 0xFF),
            static_cast<uint8_t>(MSecond >> 8)};
}

TFMDateTime2 TFMDateTime2::FromBytes(const uint8_t* p)
{
    TFMDateTime2 d;
    d.Year = p[0];
    d.Month = p[1];
    d.Day = p[2];
    d.Hour = p[3];
    d.Minute = p[4];
    d.Second = p[5];
    d.MSecond = static_cast<uint16_t>(p[6] | (p[7] << 8));
    return d;
}

namespace {

struct TParts {
    int Year, Month, Day, Hour, Minute, Second, MSecond;
};

bool ValidDate(const TParts& p)
{
    TDateTime d;
    return TryEncodeDate(p.Year, p.Month, p.Day, d);
}

bool ValidTime(const TParts& p)
{
    TDateTime t;
    return TryEncodeTime(p.Hour, p.Minute, p.Second, p.MSecond, t);
}

// Date with the fall-backs: 2000-01-01 for no date, midnight for no time.
TDateTime ToDateTime(const TParts& p)
{
    // Date and time are encoded apart and then added, so a bad date keeps a good time: month 0 at
    // 10:30 gives 2000-01-01 10:30.
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(p.Year, p.Month, p.Day, date))
        TryEncodeDate(2000, 1, 1, date);
    if (!TryEncodeTime(p.Hour, p.Minute, p.Second, p.MSecond, time))
        time = 0;
    return date + time;
}

TParts PartsOf(const TFMDateTime& d)
{
    // This layout has no milliseconds, so 0 is used; a stored year byte of 25 means 2025, so years
    // run 2000..2255.
    return {d.Year + 2000, d.Month, d.Day, d.Hour, d.Minute, d.Second, 0};
}

TParts PartsOf(const TFMDateTime2& d)
{
    return {d.Year + 2000, d.Month, d.Day, d.Hour, d.Minute, d.Second, d.MSecond};
}

QString Pad(int v, int digits)
{
    return QString::number(v).rightJustified(digits, QLatin1Char('0'));
}

QString FormatWithDefault(const TParts& parts, const QString& defaultText, const QString& pattern)
{
    // The test is on the converted value, so an all-zero date and a real 2000-01-01 00:00:00 both
    // give the default text.
    TDateTime value = ToDateTime(parts);
    TDateTime epoch2000 = 0;
    TryEncodeDate(2000, 1, 1, epoch2000);
    if (value == epoch2000 && !defaultText.isEmpty())
        return defaultText;
    return FormatDateTimePattern(value, pattern);
}

} // namespace

bool IsEmptyFMDateTime(const TFMDateTime& d)
{
    return d == EmptyFMDateTime;
}

bool IsValidFMDateTime(const TFMDateTime& d)
{
    TParts p = PartsOf(d);
    return ValidDate(p) && ValidTime(p);
}

bool IsValidFMDateTime2(const TFMDateTime2& d)
{
    TParts p = PartsOf(d);
    return ValidDate(p) && ValidTime(p);
}

TDateTime FMDateTimeToDateTime(const TFMDateTime& d)
{
    return ToDateTime(PartsOf(d));
}

TDateTime FMDateTime2ToDateTime(const TFMDateTime2& d)
{
    return ToDateTime(PartsOf(d));
}

TFMDateTime DateTimeToFMDateTime(TDateTime dt)
{
    TFMDateTime r;
    TDateTimeParts p;
    if (!TryDecodeDateTime(dt, p))
        return r;
    // Only the low byte of the year offset is kept: 2025 gives 25, 2300 gives 44. DayOfWeek and
    // Unused stay 0.
    r.Year = static_cast<uint8_t>((p.Year - 2000) & 0xFF);
    r.Month = static_cast<uint8_t>(p.Month);
    r.Day = static_cast<uint8_t>(p.Day);
    r.Hour = static_cast<uint8_t>(p.Hour);
    r.Minute = static_cast<uint8_t>(p.Minute);
    r.Second = static_cast<uint8_t>(p.Second);
    return r;
}

TFMDateTime2 DateTimeToFMDateTime2(TDateTime dt)
{
    TFMDateTime2 r;
    TDateTimeParts p;
    if (!TryDecodeDateTime(dt, p))
        return r;
    r.Year = static_cast<uint8_t>((p.Year - 2000) & 0xFF);
    r.Month = static_cast<uint8_t>(p.Month);
    r.Day = static_cast<uint8_t>(p.Day);
    r.Hour = static_cast<uint8_t>(p.Hour);
    r.Minute = static_cast<uint8_t>(p.Minute);
    r.Second = static_cast<uint8_t>(p.Second);
    r.MSecond = static_cast<uint16_t>(p.Millisecond);
    return r;
}

QString FormatFMDateTime(const TFMDateTime& d, const QString& defaultText, const QString& pattern)
{
    return FormatWithDefault(PartsOf(d), defaultText, pattern);
}

QString FormatFMDateTime2(const TFMDateTime2& d, const QString& defaultText, const QString& pattern)
{
    return FormatWithDefault(PartsOf(d), defaultText, pattern);
}

QString FMDateTimeToFileNameStr(const TFMDateTime& d)
{
    // No default text is passed, so an empty date still yields a name, built from 2000-01-01
    // 00:00:00.
    return TConverter::DateTimeStrToFileNameStr(FormatFMDateTime(d, QString(), QString::fromLatin1(FMDateTimePattern)));
}

uint16_t TaxRateValue(uint16_t code)
{
    // Both reserved codes count as a zero rate; any other code is already the rate in hundredths
    // of a percent, e.g. 2300 for 23%.
    return (code == TaxRateExempt || code == TaxRateNotUsed) ? 0 : code;
}

QString TaxRateToText(uint16_t code)
{
    if (code == TaxRateExempt)
        return QStringLiteral("Zwolniona");
    if (code == TaxRateNotUsed)
        return QString::fromUtf8("Nieużywana");
    // Exact: a 16-bit code in hundredths needs no floating point.
    QString s = QString::number(code / 100) + GetDecimalSeparator() + Pad(code % 100, 2);
    // Padded to five characters before the percent sign: 500 gives " 5,00%" and 2300 gives
    // "23,00%" with a comma separator.
    return s.rightJustified(5, QLatin1Char(' ')) + QLatin1Char('%');
}

bool IsTaxRateUsed(uint16_t code)
{
    return code != TaxRateNotUsed;
}

bool IsTaxRateExempt(uint16_t code)
{
    return code == TaxRateExempt;
}

int64_t RoundAmount(double value)
{
    // The 1e-8 nudge away from zero sends exact halves outward (2.5 to 3, -2.5 to -3) instead of
    // to the even neighbour nearbyint's default mode picks.
    value += value > 0 ? 1e-8 : -1e-8;
    double r = std::nearbyint(value);
    // Values beyond the 64-bit range (never amounts) are kept at its ends.
    if (!(r < 9223372036854775807.0))
        return INT64_MAX;
    if (!(r >= -9223372036854775808.0))
        return INT64_MIN;
    return static_cast<int64_t>(r);
}

int64_t TaxFromGross(int64_t gross, uint16_t rate)
{
    // The product is taken in 128 bits: gross amounts near the 64-bit limit
    // must not wrap.
    __int128 product = static_cast<__int128>(gross) * rate;
    // Tax is gross × rate / (10000 + rate): gross 12300 at rate 2300 gives 28290000 / 12300 =
    // 2300.
    return RoundAmount(static_cast<double>(product) / (static_cast<double>(rate) + 10000.0));
}

/*
 * Converts between TDateTime day numbers, Qt dates and fixed-layout date-time texts, and also
 * handles integers, amounts, hex, Base64, byte arrays, Polish letter tables and zlib or raw
 * deflate data. A TDateTime counts days from 1899-12-30 and keeps the time of day as the magnitude
 * of its fraction. The file-local civil-day arithmetic underlies encoding, decoding and
 * formatting, and every text parser goes through FieldInt and the TryEncode functions. Failures
 * that a bool result can't report throw EConvertError, EInvalidDateTimeText, EInvalidUTCTimeStr or
 * EZDecompressionError with the message texts below. The functions hold no state between calls.
 */
#include "common/Conversions.h"

#include "common/DateTimeText.h"
#include "common/UnitText.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <zlib.h>

TUnitText rstrDateTimeTextConversionFailedFormat{
    "Common.Conversions", "Nie powiodła się konwersja tekstu \"%s\" do daty i czasu w formacie %s."};
TUnitText rstrDateTimeTextConversionFailed{"Common.Conversions",
                                           "Nie powiodła się konwersja tekstu \"%s\" do daty i czasu."};
TUnitText rstrInvalidHexValue{"Common.Conversions", "Nieprawidłowa wartość heksadecymalna (%s)."};
TUnitText rstrHexTextTooLongForData{"Common.Conversions",
                                    "Tekst heksadecymalny (%s) nie mieści się w %d bajtach danych."};
TUnitText rstrDecompressedDataChecksumError{"Common.Conversions", "Błąd sumy kontrolnej rozpakowanych danych."};
TUnitText rstrDecompressedDataTooLarge{"Common.Conversions",
                                       "Rozpakowane dane są większe niż dopuszczalne %s bajtów."};

namespace {

// Milliseconds in a day, 24 × 60 × 60 × 1000; a time of day is its milliseconds divided by this.
constexpr int64_t MSecsPerDay = 86400000;
// 1899-12-30 as a Julian day.
constexpr int64_t JulianDayOfZero = 2415019;
// Values further than this from day 0 are no date (about 2.7 million years).
constexpr double MaxDays = 1.0e9;

// Day 0 counted from 1970-01-01.
constexpr int64_t UnixDayOfZero = -25569;

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar with
// astronomical years (year 0 is 1 BC), and back; as QDate counts, but
// without its calendar lookups (reports convert hundreds of thousands).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counting years from March makes February the last month, so a leap day falls at the end of
    // the shifted year and needs no special case; January and February belong to the year before.
    y -= m <= 2;
    // An era is 400 years, exactly 146097 days; subtracting 399 first makes the division round
    // down for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the shifted year from 1 March: month index 0 is March, and (153 × index + 2) / 5
    // gives the days before that month, e.g. index 10 (January) gives 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // era × 146097 + doe counts days from 0000-03-01, which lies 719468 days before 1970-01-01.
    // Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 +
    // 135080 − 719468 is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Inverse of DaysFromCivil: move the origin to 0000-03-01, split into 400-year eras (rounded
    // down for negative days), then find year, month and day inside the era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections at day 1460 of each four-year cycle, every 36524 days and day 146096 take
    // out the leap days, so dividing by 365 gives the year of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Back from the March-based year: January and February belong to the next calendar year.
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeapYear(int Year)
{
    // Gregorian rule: every fourth year, except century years not divisible by 400 (1900 is no
    // leap year, 2000 is).
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

// Used only to name the expected layout in StrToDateTime's error messages; parsing itself goes by
// fixed positions in ParseDateTimeFields.
const QString DateTimeFormatMs = QStringLiteral("YYYY-MM-DD HH:NN:SS,ZZZ");
const QString DateTimeFormat = QStringLiteral("YYYY-MM-DD HH:NN:SS");

// Copy(s, pos, len) of 1-based positions, cut at the end of the text.
QStringView Field(const QString& s, int pos, int len)
{
    // A start past the end gives an empty view, which FieldInt treats as failure; a field cut by
    // the end of the text comes back shorter than len.
    const qsizetype start = pos - 1;
    if (start >= s.size())
        return {};
    return QStringView(s).mid(start, std::min<qsizetype>(len, s.size() - start));
}

// A field of decimal digits only; empty or anything else fails.
bool FieldInt(const QString& s, int pos, int len, int& value)
{
    // No sign, blank or separator is accepted, but a field cut short by the end of the text passes
    // with fewer digits, e.g. Field("2024-5", 6, 2) gives "5". Callers read at most four digits,
    // so v cannot overflow.
    const QStringView f = Field(s, pos, len);
    if (f.isEmpty())
        return false;
    int v = 0;
    for (QChar c : f) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    // value is written only on success, so the caller's variable keeps its old content on failure.
    value = v;
    return true;
}

TDateTime Combine(TDateTime date, TDateTime time)
{
    // For a day before day 0 the time is subtracted so that the fraction's magnitude stays the
    // time of day: day −1 at 06:00 is −1.25, not −0.75, and TryDecodeDateTime reads it back as day
    // −1 and 0.25.
    return date < 0 ? date - time : date + time;
}

bool ParseDateTimeFields(const QString& s, bool withMs, TDateTime& result)
{
    // Positions of "YYYY-MM-DD HH:NN:SS[,ZZZ]": year 1–4, month 6–7, day 9–10, hour 12–13, minute
    // 15–16, second 18–19, milliseconds 21–23. Only these positions are read; the characters
    // between them are not.
    TDateTimeParts p;
    p.Millisecond = 0;
    if (!FieldInt(s, 1, 4, p.Year) || !FieldInt(s, 6, 2, p.Month) || !FieldInt(s, 9, 2, p.Day) ||
        !FieldInt(s, 12, 2, p.Hour) || !FieldInt(s, 15, 2, p.Minute) || !FieldInt(s, 18, 2, p.Second))
        return false;
    // Without milliseconds the value stays at the 0 set above; range checks are left to
    // TryEncodeDateTime.
    if (withMs && !FieldInt(s, 21, 3, p.Millisecond))
        return false;
    return TryEncodeDateTime(p, result);
}

} // namespace

// ---------------------------------------------------------------------------
// Calendar helpers

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date)
{
    // February's 28 gains one day in leap years through the bool added in the test below.
    static constexpr int DaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years outside 1..9999 fail even though TryDecodeDateTime yields a far wider range, so not
    // every decoded value encodes again.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
        Day > DaysInMonth[Month - 1] + (Month == 2 && IsLeapYear(Year)))
        return false;
    // Shift from the 1970 origin to day 0: 1970-01-01 becomes 0 − (−25569) = 25569.
    Date = static_cast<double>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) -
                               UnixDayOfZero);
    return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int Millisecond, TDateTime& Time)
{
    // Each part must lie in its own range; 24:00:00 or a second of 60 fail rather than carry into
    // the next unit.
    if (Hour < 0 || Hour >= 24 || Minute < 0 || Minute >= 60 || Second < 0 || Second >= 60 || Millisecond < 0 ||
        Millisecond >= 1000)
        return false;
    const int64_t ms = ((int64_t(Hour) * 60 + Minute) * 60 + Second) * 1000 + Millisecond;
    // 12:00:00,000 gives 43200000 / 86400000 = 0.5.
    Time = static_cast<double>(ms) / MSecsPerDay;
    return true;
}

bool TryEncodeDateTime(const TDateTimeParts& Parts, TDateTime& DateTime)
{
    TDateTime d, t;
    if (!TryEncodeDate(Parts.Year, Parts.Month, Parts.Day, d) ||
        !TryEncodeTime(Parts.Hour, Parts.Minute, Parts.Second, Parts.Millisecond, t))
        return false;
    DateTime = Combine(d, t);
    return true;
}

bool TryDecodeDateTime(TDateTime DateTime, TDateTimeParts& Parts)
{
    // NaN, infinities and values beyond MaxDays fail, which also keeps the int64 conversions and
    // the year below in range.
    if (!std::isfinite(DateTime) || std::fabs(DateTime) > MaxDays)
        return false;
    // The integral part is the day (also for values before 1899-12-30); the
    // magnitude of the fraction is the time of day, rounded to milliseconds.
    int64_t day = static_cast<int64_t>(std::trunc(DateTime));
    int64_t ms = std::llround(std::fabs(DateTime - std::trunc(DateTime)) * MSecsPerDay);
    // For 1.99999999999 the fraction rounds to 86400000 ms, a whole day, which is carried here to
    // day 2 at midnight.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        ++day;
    }
    int64_t year = 0;
    unsigned month = 0, dayOfMonth = 0;
    // The day is moved to the 1970 origin that CivilFromDays counts from.
    CivilFromDays(day + UnixDayOfZero, year, month, dayOfMonth);
    // QDate's years: no year 0, 1 BC is -1.
    Parts.Year = static_cast<int>(year <= 0 ? year - 1 : year);
    Parts.Month = static_cast<int>(month);
    Parts.Day = static_cast<int>(dayOfMonth);
    // The milliseconds of the day are split into milliseconds, seconds, minutes and hours by
    // successive division.
    Parts.Millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    Parts.Second = static_cast<int>(ms % 60);
    ms /= 60;
    Parts.Minute = static_cast<int>(ms % 60);
    Parts.Hour = static_cast<int>(ms / 60);
    return true;
}

TDateTime QDateTimeToDateTime(const QDateTime& DateTime)
{
    // Date and time are taken as the QDateTime shows them in its own time spec; no conversion to
    // local time happens.
    const QDate d = DateTime.date();
    const QTime t = DateTime.time();
    // QDate counts Julian days, so day 0 of TDateTime is JulianDayOfZero.
    TDateTime date = static_cast<double>(d.toJulianDay() - JulianDayOfZero);
    TDateTime time = static_cast<double>(t.msecsSinceStartOfDay()) / MSecsPerDay;
    return Combine(date, time);
}

QDateTime DateTimeToQDateTime(TDateTime DateTime)
{
    TDateTimeParts p;
    if (!TryDecodeDateTime(DateTime, p))
        return {};
    // The parts are read as local time; values that TryDecodeDateTime rejects give a default,
    // invalid QDateTime.
    return QDateTime(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.Millisecond),
                     Qt::LocalTime);
}

TDateTime NowDateTime()
{
    // Current local wall-clock time as a day number.
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

// ---------------------------------------------------------------------------
// Date-time texts

QString TConverter::DateTimeToStr(TDateTime DateTime, bool WithMilliseconds, bool UnknownDateTimeIfZero)
{
    // 32 characters hold the longest text MaxDays allows, a negative seven-digit year with
    // milliseconds, 27 characters.
    char buf[32];
    return QString::fromLatin1(buf, DateTimeToChars(DateTime, WithMilliseconds, UnknownDateTimeIfZero, buf));
}

qsizetype TConverter::DateTimeToChars(TDateTime DateTime, bool WithMilliseconds, bool UnknownDateTimeIfZero,
                                      char (&buf)[32])
{
    TDateTimeParts p;
    // Zero is day 0 and counts as unknown only when UnknownDateTimeIfZero is set; a value that
    // can't be decoded always gives the unknown text.
    if ((UnknownDateTimeIfZero && DateTime == 0) || !TryDecodeDateTime(DateTime, p)) {
        const qsizetype n = static_cast<qsizetype>(std::strlen(UnknownDateTimeText));
        std::memcpy(buf, UnknownDateTimeText, static_cast<size_t>(n));
        return n;
    }
    // Written into one buffer: reports format hundreds of thousands of these.
    char* o = buf;
    // put writes v in decimal, a minus sign first and then zeros up to width: −1 with width 4
    // gives "-0001". The magnitude is taken in unsigned arithmetic, so the smallest int64 cannot
    // overflow.
    auto put = [&o](int64_t v, int width) {
        char digits[24];
        int n = 0;
        uint64_t m = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do {
            digits[n++] = char('0' + m % 10);
            m /= 10;
        } while (m != 0);
        if (v < 0)
            *o++ = '-';
        for (int i = n; i < width; ++i)
            *o++ = '0';
        while (n > 0)
            *o++ = digits[--n];
    };
    // Two digits at a time for the fields of two digits and a year of four.
    auto two = [&o](int v) {
        TConverter::PutDigitPair(o + 2, static_cast<uint64_t>(v));
        o += 2;
    };
    // Year 0 never arrives (TryDecodeDateTime turns it into −1), so this branch writes years
    // 1..9999 as two pairs; negative years and those of five or more digits go through put.
    if (p.Year >= 0 && p.Year <= 9999) {
        two(p.Year / 100);
        two(p.Year % 100);
    } else {
        put(p.Year, 4);
    }
    *o++ = '-';
    two(p.Month);
    *o++ = '-';
    two(p.Day);
    *o++ = ' ';
    two(p.Hour);
    *o++ = ':';
    two(p.Minute);
    *o++ = ':';
    two(p.Second);
    if (WithMilliseconds) {
        *o++ = ',';
        // Milliseconds always take three digits, e.g. 7 as "007".
        put(p.Millisecond, 3);
    }
    // Length written; no terminating NUL is added.
    return o - buf;
}

TDateTime TConverter::StrToDateTime(const QString& Str)
{
    const QString unknown = QString::fromLatin1(UnknownDateTimeText);
    // The unknown text, with or without a trailing full stop, reads back as 0.
    if (Str == unknown || Str == unknown + QLatin1Char('.'))
        return 0;
    TDateTime result = 0;
    // Only the length chooses the layout: 23 characters need milliseconds, 19 have none, and any
    // other length fails with the millisecond layout named in the message.
    if (Str.size() == 23) {
        if (ParseDateTimeFields(Str, true, result))
            return result;
        throw EInvalidDateTimeText(
            Format(rstrDateTimeTextConversionFailedFormat, StrToPrintable(Str, false), DateTimeFormatMs));
    }
    if (Str.size() == 19) {
        if (ParseDateTimeFields(Str, false, result))
            return result;
        throw EInvalidDateTimeText(
            Format(rstrDateTimeTextConversionFailedFormat, StrToPrintable(Str, false), DateTimeFormat));
    }
    throw EInvalidDateTimeText(
        Format(rstrDateTimeTextConversionFailedFormat, StrToPrintable(Str, false), DateTimeFormatMs));
}

bool TConverter::TryStrToDate(const QString& DateStr, TDateTime& Date)
{
    // Reads "YYYY-MM-DD" from the start; anything after the day is ignored.
    int y, m, d;
    if (!FieldInt(DateStr, 1, 4, y) || !FieldInt(DateStr, 6, 2, m) || !FieldInt(DateStr, 9, 2, d))
        return false;
    return TryEncodeDate(y, m, d, Date);
}

bool TConverter::TryCompressedStrToDate(const QString& DateStr, TDateTime& Date)
{
    int y, m, d;
    if (!FieldInt(DateStr, 1, 2, y) || !FieldInt(DateStr, 3, 2, m) || !FieldInt(DateStr, 5, 2, d))
        return false;
    // Two-digit years always fall in 2000..2099: "240506" gives 2024-05-06.
    return TryEncodeDate(2000 + y, m, d, Date);
}

bool TConverter::TryStrToTime(const QString& TimeStr, TDateTime& Time)
{
    // Layout "HH:NN:SS,ZZZ" with milliseconds required; the separator positions are not read.
    int h, n, s, z;
    if (!FieldInt(TimeStr, 1, 2, h) || !FieldInt(TimeStr, 4, 2, n) || !FieldInt(TimeStr, 7, 2, s) ||
        !FieldInt(TimeStr, 10, 3, z))
        return false;
    return TryEncodeTime(h, n, s, z, Time);
}

bool TConverter::TryCompressedStrToTime(const QString& TimeStr, TDateTime& Time)
{
    int h, n, s, z = 0;
    if (!FieldInt(TimeStr, 1, 2, h) || !FieldInt(TimeStr, 3, 2, n) || !FieldInt(TimeStr, 5, 2, s))
        return false;
    // Exactly six characters mean no milliseconds; otherwise the characters from position 7 must
    // start with a digit, so "1230455" gives 12:30:45,005.
    if (TimeStr.size() != 6 && !FieldInt(TimeStr, 7, 3, z))
        return false;
    return TryEncodeTime(h, n, s, z, Time);
}

QString TConverter::DateTimeStrToFileNameStr(const QString& DateTimeStr)
{
    QString s = DateTimeStr;
    // Each colon becomes U+00B7 and FileNameStrToDateTimeStr turns it back; any U+00B7 already in
    // the text also becomes a colon there.
    return s.replace(QLatin1Char(':'), QChar(0x00B7));
}

QString TConverter::FileNameStrToDateTimeStr(const QString& FileNameStr)
{
    QString s = FileNameStr;
    return s.replace(QChar(0x00B7), QLatin1Char(':'));
}

TDateTime TConverter::UTCToSystemTime(TDateTime UTC)
{
    TDateTimeParts p;
    // Every failure, in decoding or an invalid Qt value, returns the input unchanged instead of
    // raising.
    if (!TryDecodeDateTime(UTC, p))
        return UTC;
    const QDateTime utc(QDate(p.Year, p.Month, p.Day), QTime(p.Hour, p.Minute, p.Second, p.Millisecond), Qt::UTC);
    if (!utc.isValid())
        return UTC;
    // toLocalTime applies the system time zone rules, daylight saving included, for that instant.
    const QDateTime local = utc.toLocalTime();
    if (!local.isValid())
        return UTC;
    return QDateTimeToDateTime(local);
}

TDateTime TConverter::UTCStrToLocalTime(const QString& UTCStr)
{
    TDateTime result = 0;
    // Reads the millisecond layout by position and returns the value as written;
    // UTCStrToSystemTime adds the zone conversion.
    if (!ParseDateTimeFields(UTCStr, true, result))
        throw EInvalidUTCTimeStr(Format(rstrDateTimeTextConversionFailed, UTCStr));
    return result;
}

TDateTime TConverter::UTCStrToSystemTime(const QString& UTCStr)
{
    return UTCToSystemTime(UTCStrToLocalTime(UTCStr));
}

// ---------------------------------------------------------------------------
// Numbers and fixed-width texts

QString TConverter::IntToStrSep(int64_t Int)
{
    const bool negative = Int < 0;
    // Magnitude without signed overflow (also for the smallest value).
    const uint64_t mag = negative ? uint64_t(0) - static_cast<uint64_t>(Int) : static_cast<uint64_t>(Int);
    const QString digits = QString::number(mag);
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A space goes before each digit that starts a group of three counted from the right:
        // 1234567 gives "1 234 567", −1000 gives "-1 000".
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(' ');
        out += digits[i];
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString TConverter::IntToStrLen(int64_t Value, int len, QChar Fill)
{
    // Padding goes in front of any minus sign, and a longer number is never cut: (−5, 4, '0')
    // gives "00-5".
    return StrToStrLen(QString::number(Value), len, TAlignment::taRightJustify, Fill, false);
}

QString TConverter::StrToStrLen(const QString& s, int len, TAlignment Alignment, QChar Fill, bool CutIfLonger)
{
    QString r = s;
    // A text already len or longer is left as it is before the optional cut; a negative len never
    // pads or cuts.
    if (r.size() < len) {
        const qsizetype missing = len - r.size();
        switch (Alignment) {
        case TAlignment::taLeftJustify:
            r.append(QString(missing, Fill));
            break;
        case TAlignment::taRightJustify:
            r.prepend(QString(missing, Fill));
            break;
        case TAlignment::taCenter: {
            // One fill on each side per round; an odd amount puts the extra
            // fill on the right.
            const qsizetype left = missing / 2;
            // Worked: "ab" to length 5 misses 3, so 1 fill goes to the left and 2 to the right.
            r = QString(left, Fill) + r + QString(missing - left, Fill);
            break;
        }
        }
    }
    if (CutIfLonger && len >= 0 && r.size() > len)
        r.truncate(len);
    return r;
}

void TConverter::AppendAmountStr(QString& Out, int64_t Value)
{
    char buf[24];
    // AmountToChars gets the end of buf and returns where its text starts, so the length is the
    // distance to that end.
    const char* start = AmountToChars(Value, '.', buf + sizeof buf);
    const qsizetype n = buf + sizeof buf - start;
    Out.append(QLatin1StringView(start, n));
    // The '.' asked of AmountToChars, three characters from the end ahead of two decimals, is
    // replaced by the current decimal separator.
    Out[Out.size() - 3] = GetDecimalSeparator();
}

QString TConverter::IntValueToAmountStr(int64_t Value)
{
    QString s;
    AppendAmountStr(s, Value);
    return s;
}

int64_t TConverter::AmountStrToIntValueDef(const QString& Amount, int64_t DefaultValue)
{
    // Exact decimal reading: [blanks][sign]digits[sep digits][E[sign]digits][blanks],
    // then hundredths rounded half to even.
    const QString s = Amount.trimmed();
    // Only the current decimal separator is accepted; a '.' where the separator is ',' stops the
    // reading and gives the default.
    const QChar sep = GetDecimalSeparator();
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    QString digits;      // all mantissa digits
    qsizetype intDigits = 0;
    bool any = false;
    // Only ASCII digits count; isDigit alone would also accept digits of other scripts.
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        digits += s[i++];
        ++intDigits;
        any = true;
    }
    if (i < n && s[i] == sep) {
        ++i;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            digits += s[i++];
            any = true;
        }
    }
    // A sign or separator without any digit, or an empty text, gives the default.
    if (!any)
        return DefaultValue;
    int64_t exponent = 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            expNegative = s[i++] == QLatin1Char('-');
        bool expAny = false;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
            // The exponent stops growing at 100000, beyond any value that fits, so it cannot
            // overflow while the result still fails or rounds to zero.
            if (exponent < 100000)
                exponent = exponent * 10 + (s[i].unicode() - '0');
            ++i;
            expAny = true;
        }
        if (!expAny)
            return DefaultValue;
        if (expNegative)
            exponent = -exponent;
    }
    // Any trailing character, a second separator included, makes the whole text invalid.
    if (i != n)
        return DefaultValue;
    // Position of the decimal point in hundredths.
    const int64_t point = intDigits + exponent + 2;
    unsigned __int128 whole = 0;
    // limit is 2^63, the magnitude of the smallest int64; anything above it fits neither sign, so
    // the loop stops as soon as it is passed.
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1;
    for (int64_t k = 0; k < point; ++k) {
        const int d = k < digits.size() ? digits[k].unicode() - '0' : 0;
        whole = whole * 10 + d;
        if (whole > limit)
            return DefaultValue;
    }
    // Rounding from the discarded digits.
    int first = -1;
    bool restNonZero = false;
    // first is the digit just below the hundredths; restNonZero tells whether any later digit is
    // nonzero.
    for (qsizetype k = std::max<int64_t>(point, 0); k < digits.size(); ++k) {
        const int d = digits[k].unicode() - '0';
        if (k == std::max<int64_t>(point, 0) && point >= 0)
            first = d;
        else if (d != 0)
            restNonZero = true;
    }
    if (point < 0) {
        // Every digit lies below the hundredths: the value is below one half.
        first = -1;
        restNonZero = false;
        whole = 0;
    }
    // Half to even: "12,345" stays 1234 because 1234 is even, "12,355" becomes 1236, "12,3451"
    // becomes 1235.
    if (first > 5 || (first == 5 && (restNonZero || (whole & 1))))
        ++whole;
    // 2^63 is allowed only as a negative value, giving the smallest int64; rounding up can also
    // push a value onto or over the limit.
    if (whole > limit || (!negative && whole == limit))
        return DefaultValue;
    return negative ? static_cast<int64_t>(uint64_t(0) - static_cast<uint64_t>(whole))
                    : static_cast<int64_t>(whole);
}

QString TConverter::LeadingSpacesOf(const QString& Text)
{
    qsizetype k = 0;
    // An all-space text counts wholly as leading and wholly as trailing spaces.
    while (k < Text.size() && Text[k] == QLatin1Char(' '))
        ++k;
    return QString(k, QLatin1Char(' '));
}

QString TConverter::TrailingSpacesOf(const QString& Text)
{
    qsizetype k = 0;
    while (k < Text.size() && Text[Text.size() - 1 - k] == QLatin1Char(' '))
        ++k;
    return QString(k, QLatin1Char(' '));
}

QString TConverter::TrimNUL(const QString& s)
{
    qsizetype end = s.size();
    // NUL characters are stripped from both ends; NULs between other characters stay.
    while (end > 0 && s[end - 1] == QChar(0))
        --end;
    qsizetype start = 0;
    while (start < end && s[start] == QChar(0))
        ++start;
    return s.mid(start, end - start);
}

QString TConverter::GetToNUL(const QString& s)
{
    // Everything from the first NUL on is dropped; without one the text comes back whole.
    const qsizetype k = s.indexOf(QChar(0));
    return k < 0 ? s : s.left(k);
}

// ---------------------------------------------------------------------------
// Printable notation

namespace {

// One row of the notation table: a character code and the bracketed name that stands for it.
struct TPrintableName {
    char16_t Code;
    const char* Name;
};

// StrToPrintable looks rows up by code, PrintableToStr by name.
constexpr TPrintableName PrintableNames[33] = {
    {0, "<NUL>"},  {1, "<SOH>"},  {2, "<STX>"},  {3, "<ETX>"},  {4, "<EOT>"},  {5, "<ENQ>"},  {6, "<ACK>"},
    {7, "<BEL>"},  {8, "<BS>"},   {9, "<WCK>"},  {10, "<LF>"},  {11, "<VT>"},  {12, "<FF>"},  {13, "<CR>"},
    {14, "<SO>"},  {15, "<SI>"},  {16, "<DLE>"}, {17, "<DC1>"}, {18, "<DC2>"}, {19, "<DC3>"}, {20, "<DC4>"},
    {21, "<NAK>"}, {22, "<SYN>"}, {23, "<ETB>"}, {24, "<CAN>"}, {25, "<EM>"},  {26, "<SUB>"}, {27, "<ESC>"},
    {28, "<FS>"},  {29, "<GS>"},  {30, "<RS>"},  {31, "<US>"},  {64, "<RVI>"},
};

QString HexDigits(uint32_t code, int minDigits)
{
    // Upper-case hex, zero-padded to at least minDigits; larger values keep all their digits.
    return QString::number(code, 16).toUpper().rightJustified(minDigits, QLatin1Char('0'));
}

} // namespace

QString TConverter::StrToPrintable(const QString& Text, bool Masked)
{
    QString out;
    out.reserve(Text.size());
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        // Characters 32 to 122 pass unchanged; 123 to 126, DEL and everything above become hex
        // codes, e.g. '{' gives "<#$7B>" and U+0141 gives "<#$141>".
        if (u >= 32 && u <= 122) {
            out += c;
            continue;
        }
        // Masked turns control characters into a space, so that part of the result can't be turned
        // back.
        if (u < 32 && Masked) {
            out += QLatin1Char(' ');
            continue;
        }
        const char* name = nullptr;
        for (const TPrintableName& row : PrintableNames)
            if (row.Code == u) {
                name = row.Name;
                break;
            }
        if (name)
            out += QLatin1String(name);
        else
            out += QLatin1String("<#$") + HexDigits(u, 2) + QLatin1Char('>');
    }
    return out;
}

QString TConverter::PrintableToStr(const QString& Text)
{
    QString r = Text;
    // Every table name in the text becomes its character, whether StrToPrintable wrote it or it
    // was in the text before.
    for (const TPrintableName& row : PrintableNames)
        r.replace(QLatin1String(row.Name), QString(QChar(row.Code)));
    const QLatin1String codeStart("<#$");
    // Each pass searches from the start again, since the text has changed at the position just
    // handled.
    for (qsizetype at = r.indexOf(codeStart); at >= 0; at = r.indexOf(codeStart)) {
        r.remove(at, 3);
        const qsizetype close = r.indexOf(QLatin1Char('>'), at);
        if (close < 0) {
            // An unclosed code drops everything from it to the end.
            r.truncate(at);
            break;
        }
        const QString digits = r.mid(at, close - at);
        int64_t code = 0;
        // TryHexToInt accepts a leading '-' and any length, and only the low 16 bits become the
        // character; text between the brackets that isn't hex removes the whole code.
        if (TryHexToInt(digits, code))
            r.replace(at, close - at + 1, QString(QChar(static_cast<char16_t>(code & 0xFFFF))));
        else
            r.remove(at, close - at + 1);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Polish letters

namespace {

constexpr char16_t PolishLetters[18] = {0x0105, 0x0107, 0x0119, 0x0142, 0x0144, 0x00F3, 0x015B, 0x017A, 0x017C,
                                        0x0104, 0x0106, 0x0118, 0x0141, 0x0143, 0x00D3, 0x015A, 0x0179, 0x017B};
constexpr char16_t ISOChars[18] = {0x00B1, 0x0107, 0x0119, 0x0142, 0x0144, 0x00F3, 0x00B6, 0x013D, 0x017C,
                                   0x02C7, 0x0106, 0x0118, 0x0141, 0x0143, 0x00D3, 0x00A6, 0x00AC, 0x017B};
constexpr char16_t MazoviaChars[18] = {0x2020, 0x0164, 0x2018, 0x2019, 0x00A4, 0x02D8, 0x017E, 0x00A6, 0x00A7,
                                       0x0179, 0x2022, 0x0090, 0x015B, 0x0104, 0x0141, 0x0098, 0x00A0, 0x02C7};

// The tables are parallel, from[k] becoming to[k]. Each character is replaced at most once, so a
// result that also appears in from is not swapped again; characters in neither table stay.
QString Swap(const QString& text, const char16_t (&from)[18], const char16_t (&to)[18])
{
    QString r = text;
    for (QChar& c : r) {
        for (int k = 0; k < 18; ++k)
            if (c.unicode() == from[k]) {
                c = QChar(to[k]);
                break;
            }
    }
    return r;
}

} // namespace

// The four conversions share the same 18-entry tables in opposite directions.
QString TConverter::WinToISO8859_2(const QString& Text) { return Swap(Text, PolishLetters, ISOChars); }
QString TConverter::ISO8859_2ToWin(const QString& Text) { return Swap(Text, ISOChars, PolishLetters); }
QString TConverter::WinToMazovia(const QString& Text) { return Swap(Text, PolishLetters, MazoviaChars); }
QString TConverter::MazoviaToWin(const QString& Text) { return Swap(Text, MazoviaChars, PolishLetters); }

// ---------------------------------------------------------------------------
// Hexadecimal

namespace {

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII digits and letters count; full-width and other forms give −1.
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// One byte from two hex digits: anything else, a sign included, is no hex
// pair and raises with the pair in the message.
uint8_t HexPairValue(const QString& text, qsizetype at)
{
    // at + 1 must lie inside text; both callers step in pairs that stay below the size.
    const int hi = HexDigitValue(text[at]);
    const int lo = HexDigitValue(text[at + 1]);
    if (hi < 0 || lo < 0)
        throw EConvertError(Format(rstrInvalidHexValue, text.mid(at, 2)));
    return static_cast<uint8_t>((hi << 4) | lo);
}

} // namespace

bool TConverter::TryHexToInt(const QString& Hex, int64_t& Value)
{
    // Value is 0 after every failure.
    Value = 0;
    QStringView s(Hex);
    bool negative = false;
    if (!s.isEmpty() && s[0] == QLatin1Char('-')) {
        negative = true;
        s = s.mid(1);
    }
    // An empty text or a lone '-' fails; a prefix such as "0x" or "$" fails at its first non-hex
    // character.
    if (s.isEmpty())
        return false;
    // Unsigned arithmetic: digits beyond the 64 bits fall out without
    // overflow, sixteen digits from 8000000000000000 up give a negative value.
    uint64_t v = 0;
    for (QChar c : s) {
        const int d = HexDigitValue(c);
        if (d < 0)
            return false;
        // Examples: "FF" gives 255, "-FF" gives −255, "FFFFFFFFFFFFFFFF" gives −1, and
        // "1FFFFFFFFFFFFFFFF" keeps only the low 64 bits, also −1.
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    if (negative)
        v = uint64_t(0) - v;
    Value = static_cast<int64_t>(v);
    return true;
}

int64_t TConverter::HexToInt(const QString& Hex)
{
    int64_t v = 0;
    if (!TryHexToInt(Hex, v))
        throw EConvertError(Format(rstrInvalidHexValue, Hex));
    return v;
}

QString TConverter::StrToHexStr(const QString& Str)
{
    QString out;
    out.reserve(Str.size() * 2);
    // Characters up to U+00FF give two digits each; higher ones give three or four, which
    // HexStrToStr, reading pairs, does not take back.
    for (QChar c : Str)
        out += HexDigits(c.unicode(), 2);
    return out;
}

QString TConverter::HexStrToStr(const QString& HexStr)
{
    QString out;
    // A final odd digit is ignored; an invalid pair throws, and what was read before it is lost.
    for (qsizetype i = 0; i + 1 < HexStr.size(); i += 2)
        out += QChar(static_cast<char16_t>(HexPairValue(HexStr, i)));
    return out;
}

QString TConverter::DataToHexStr(const void* Data, int64_t SizeInBytes, bool CapitalLetters, bool InvertByteOrder)
{
    if (SizeInBytes <= 0 || !Data)
        return {};
    const char* digits = CapitalLetters ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto* p = static_cast<const uint8_t*>(Data);
    QString out(static_cast<qsizetype>(SizeInBytes * 2), Qt::Uninitialized);
    QChar* d = out.data();
    for (int64_t i = 0; i < SizeInBytes; ++i) {
        // With InvertByteOrder the last byte comes first: bytes 01 02 give "0201", a little-endian
        // number written most significant digit first.
        const uint8_t b = InvertByteOrder ? p[SizeInBytes - 1 - i] : p[i];
        d[2 * i] = QLatin1Char(digits[b >> 4]);
        d[2 * i + 1] = QLatin1Char(digits[b & 0xF]);
    }
    return out;
}

void TConverter::HexStrToData(const QString& HexStr, void* Data, int64_t DataSize)
{
    // An odd trailing digit is ignored.
    const qsizetype count = HexStr.size() / 2;
    // More pairs than DataSize throw before anything is written; fewer leave the rest of Data
    // untouched, and an invalid pair throws after the bytes before it have been written.
    if (count > DataSize || (count > 0 && !Data))
        throw EConvertError(Format(rstrHexTextTooLongForData, HexStr, std::max<int64_t>(DataSize, 0)));
    auto* p = static_cast<uint8_t*>(Data);
    for (qsizetype i = 0; i < count; ++i)
        p[i] = HexPairValue(HexStr, 2 * i);
}

QString TConverter::BytesToHexStr(const QByteArray& Bytes, bool CapitalLetters, bool InvertByteOrder)
{
    return DataToHexStr(Bytes.constData(), Bytes.size(), CapitalLetters, InvertByteOrder);
}

QByteArray TConverter::HexStrToBytes(const QString& HexStr)
{
    // The buffer has exactly one byte per hex pair, so the size check in HexStrToData always
    // passes.
    QByteArray out(HexStr.size() / 2, '\0');
    HexStrToData(HexStr, out.data(), out.size());
    return out;
}

// ---------------------------------------------------------------------------
// Base64

namespace {

constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(uint8_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

QByteArray Base64Encode(const uint8_t* p, int64_t n)
{
    QByteArray out;
    if (n <= 0)
        return out;
    // Four characters for each started group of three bytes.
    out.reserve(static_cast<qsizetype>((n + 2) / 3 * 4));
    int64_t i = 0;
    for (; i + 2 < n; i += 3) {
        // Three bytes make 24 bits, read as four 6-bit indexes from the top.
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        out += Base64Alphabet[v >> 18];
        out += Base64Alphabet[(v >> 12) & 63];
        out += Base64Alphabet[(v >> 6) & 63];
        out += Base64Alphabet[v & 63];
    }
    // One or two bytes left over are padded with zero bits and '=' to four characters: "Ma" gives
    // "TWE=".
    if (n - i == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        out += Base64Alphabet[v >> 18];
        out += Base64Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (n - i == 2) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        out += Base64Alphabet[v >> 18];
        out += Base64Alphabet[(v >> 12) & 63];
        out += Base64Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

} // namespace

QByteArray TConverter::BytesToBase64Bytes(const QByteArray& Input)
{
    return Base64Encode(reinterpret_cast<const uint8_t*>(Input.constData()), Input.size());
}

QByteArray TConverter::Base64BytesToBytes(const QByteArray& Input)
{
    QByteArray out;
    out.reserve(Input.size() / 4 * 3 + 3);
    uint32_t acc = 0;
    int bits = 0;
    // Every character outside the alphabet, '=' padding, line breaks and the URL-safe '-' and '_'
    // included, is skipped without error.
    for (char ch : Input) {
        const int v = Base64Value(static_cast<uint8_t>(ch));
        if (v < 0)
            continue;
        // Only the low bits matter: at most 13 are pending, so high bits shifting out of acc lose
        // nothing.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // A byte is emitted once eight bits are pending; fewer than eight left at the end are
        // dropped, so missing padding changes nothing and "TWE" also gives "Ma".
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

QString TConverter::BytesToBase64Str(const QByteArray& Bytes)
{
    return QString::fromLatin1(BytesToBase64Bytes(Bytes));
}

QByteArray TConverter::Base64StrToBytes(const QString& Base64Str)
{
    // A character outside the alphabet is skipped as a whole: its low byte
    // alone could pass for a letter of the alphabet ("\u0141" for "A").
    QByteArray ascii;
    ascii.reserve(Base64Str.size());
    for (QChar c : Base64Str)
        if (c.unicode() < 0x80)
            ascii += static_cast<char>(c.unicode());
    return Base64BytesToBytes(ascii);
}

QString TConverter::DataToBase64Str(const void* Data, int64_t SizeInBytes)
{
    if (!Data)
        return {};
    // A null pointer gives an empty text, and so does a size of zero or less, through
    // Base64Encode.
    return QString::fromLatin1(Base64Encode(static_cast<const uint8_t*>(Data), SizeInBytes));
}

QString TConverter::Base64StrToStr(const QString& Base64Str)
{
    const QByteArray b = Base64StrToBytes(Base64Str);
    // Each decoded byte becomes one Latin-1 character over the whole range, spaces kept.
    return CharsOf(b, 0, -1, false, false);
}

QString TConverter::StrToBase64Str(const QString& Str)
{
    // Only the low byte of each character is encoded, so characters above U+00FF do not survive
    // the round trip.
    return BytesToBase64Str(CharsToBytes(Str));
}

QByteArray TConverter::Base64URLToBase64(const QByteArray& Base64URL)
{
    // Only the two URL-safe characters are mapped; no padding is added, which Base64BytesToBytes
    // does not need.
    QByteArray r = Base64URL;
    for (char& c : r) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    return r;
}

// ---------------------------------------------------------------------------
// Bytes and characters

QByteArray TConverter::DataToBytes(const void* Data, int64_t SizeInBytes)
{
    if (!Data || SizeInBytes <= 0)
        return {};
    return QByteArray(static_cast<const char*>(Data), static_cast<qsizetype>(SizeInBytes));
}

QByteArray TConverter::CharsToBytes(const QString& Chars)
{
    QByteArray out(Chars.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Chars.size(); ++i)
        out[i] = static_cast<char>(Chars[i].unicode() & 0xFF);
    return out;
}

QByteArray TConverter::AnsiCharsToBytes(const QByteArray& Chars)
{
    return Chars;
}

QByteArray TConverter::AnsiCharsOf(const QByteArray& Bytes, qsizetype Offset, qsizetype Len,
                                   bool WithoutLeadingSpaces, bool WithoutTrailingSpaces)
{
    // A negative Offset starts at 0 and a negative or too large Len reaches the end; only ' '
    // counts as a space when trimming.
    if (Offset < 0)
        Offset = 0;
    if (Offset >= Bytes.size())
        return {};
    qsizetype available = Bytes.size() - Offset;
    if (Len < 0 || Len > available)
        Len = available;
    qsizetype start = Offset, end = Offset + Len;
    if (WithoutLeadingSpaces)
        while (start < end && Bytes[start] == ' ')
            ++start;
    if (WithoutTrailingSpaces)
        while (end > start && Bytes[end - 1] == ' ')
            --end;
    return Bytes.mid(start, end - start);
}

QString TConverter::CharsOf(const QByteArray& Bytes, qsizetype Offset, qsizetype Len, bool WithoutLeadingSpaces,
                            bool WithoutTrailingSpaces)
{
    return QString::fromLatin1(AnsiCharsOf(Bytes, Offset, Len, WithoutLeadingSpaces, WithoutTrailingSpaces));
}

QByteArray TConverter::ConcatBytes(const QByteArray& Bytes1, const QByteArray& Bytes2)
{
    QByteArray r;
    r.reserve(Bytes1.size() + Bytes2.size());
    r += Bytes1;
    r += Bytes2;
    return r;
}

QByteArray TConverter::DeleteBytes(const QByteArray& Bytes, qsizetype Index, qsizetype Count)
{
    // An Index outside the array or a Count of zero or less returns the bytes unchanged; Count is
    // cut at the end.
    if (Index < 0 || Index >= Bytes.size() || Count <= 0)
        return Bytes;
    Count = std::min(Count, Bytes.size() - Index);
    QByteArray r = Bytes;
    r.remove(Index, Count);
    return r;
}

QByteArray TConverter::ExtractBytes(const QByteArray& Bytes, qsizetype Index, qsizetype Count)
{
    // An Index outside the array or a Count of zero or less gives an empty array; Count is cut at
    // the end.
    if (Index < 0 || Index >= Bytes.size() || Count <= 0)
        return {};
    Count = std::min(Count, Bytes.size() - Index);
    return Bytes.mid(Index, Count);
}

qsizetype TConverter::IndexOfByte(uint8_t AByte, const QByteArray& Bytes, qsizetype FromIndex)
{
    if (FromIndex < 0)
        FromIndex = 0;
    if (FromIndex >= Bytes.size())
        return -1;
    // A negative FromIndex searches from 0; −1 means not found.
    return Bytes.indexOf(static_cast<char>(AByte), FromIndex);
}

// ---------------------------------------------------------------------------
// Decompression

namespace {

[[noreturn]] void RaiseZ(const char* message)
{
    throw EZDecompressionError(QString::fromLatin1(message));
}

// Inflates the whole input. A data error of zlib ends the stream; input
// left over after the end, or used up before it, raises "buffer error".
// Zlib streams: a check-value mismatch (or a data error at the very end of
// the input) is reported through checkMatched for the caller to act on.
// Raw deflate: a data error always raises, so truncated or corrupt data never
// pass as whole.
QByteArray Inflate(const QByteArray& input, bool zlibStream, int64_t maxOutput, bool* checkMatched = nullptr)
{
    if (input.isEmpty())
        RaiseZ("buffer error");
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    // MAX_WBITS expects a zlib header and Adler-32 trailer; the negative value selects raw deflate
    // with neither.
    int rc = inflateInit2(&zs, zlibStream ? MAX_WBITS : -MAX_WBITS);
    if (rc != Z_OK)
        RaiseZ(zs.msg ? zs.msg : zError(rc));
    // inflateEnd runs on every exit after a successful init, throws included.
    struct TEnd {
        z_stream* s;
        ~TEnd() { inflateEnd(s); }
    } end{&zs};

    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    // avail_in is a uInt, so larger input is fed in pieces; inputLeft counts what has not yet been
    // handed to zlib.
    zs.avail_in = static_cast<uInt>(std::min<qsizetype>(input.size(), std::numeric_limits<uInt>::max()));
    qsizetype inputLeft = input.size() - zs.avail_in;

    QByteArray out;
    // A first guess of the size, grown by doubling (large blocks are
    // reallocated in place by the allocator).
    int64_t capacity = std::min<int64_t>(std::max<int64_t>(int64_t(input.size()) * 4, 64 * 1024), maxOutput);
    capacity = std::max<int64_t>(capacity, 0);
    out.resize(static_cast<qsizetype>(capacity));
    int64_t produced = 0;
    unsigned char probe = 0;
    for (;;) {
        // Next piece of input once zlib has taken the current one.
        if (zs.avail_in == 0 && inputLeft > 0) {
            const uInt more = static_cast<uInt>(std::min<qsizetype>(inputLeft, std::numeric_limits<uInt>::max()));
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData())) + (input.size() - inputLeft);
            zs.avail_in = more;
            inputLeft -= more;
        }
        if (produced == capacity && capacity < maxOutput) {
            capacity = std::min<int64_t>(std::max<int64_t>(capacity * 2, 64 * 1024), maxOutput);
            out.resize(static_cast<qsizetype>(capacity));
        }
        // Reaching the bound is an error only if the stream has more to give, so inflate gets a
        // one-byte scratch buffer instead of failing at once.
        const bool probing = produced == capacity;
        if (probing) {
            // Full at the bound: one more byte would be too many.
            zs.next_out = &probe;
            zs.avail_out = 1;
        } else {
            zs.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
            zs.avail_out =
                static_cast<uInt>(std::min<int64_t>(capacity - produced, std::numeric_limits<uInt>::max()));
        }
        const uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (probing) {
            // Any byte written into probe would exceed maxOutput.
            if (zs.avail_out == 0)
                throw EZDecompressionError(
                    Format(rstrDecompressedDataTooLarge, TConverter::IntToStrSep(maxOutput)));
        } else {
            produced += before - zs.avail_out;
        }
        if (rc == Z_STREAM_END) {
            // zlib has compared the stream's Adler-32 with that of the data.
            if (checkMatched)
                *checkMatched = true;
            break;
        }
        if (rc == Z_DATA_ERROR) {
            // A data error of zlib (a wrong check value, or corrupt data)
            // counts as the end of a zlib stream: input left over then raises
            // "buffer error" below, and a stream that took all its input has
            // failed its check. Raw deflate data end before the check value
            // that would follow them, so a data error always leaves input
            // over.
            if (!zlibStream)
                RaiseZ("buffer error");
            if (checkMatched)
                *checkMatched = false;
            break;
        }
        // Z_BUF_ERROR means no progress was possible in this call and is not fatal by itself; the
        // check below catches input that has run out.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            RaiseZ(zs.msg ? zs.msg : zError(rc));
        // All input taken while output room is left: the stream ends early.
        if (zs.avail_in == 0 && inputLeft == 0 && zs.avail_out != 0)
            RaiseZ("buffer error");
    }
    if (zs.avail_in != 0 || inputLeft != 0)
        RaiseZ("buffer error"); // data left over after the end of the stream
    // Shrinks the buffer to the bytes actually inflated.
    out.resize(static_cast<qsizetype>(produced));
    return out;
}

} // namespace

QByteArray TConverter::ZDecompress(const QByteArray& CompressedData, bool CheckAdler32, bool RaiseOnError,
                                   bool ResetOnError, int64_t MaxOutputSize)
{
    // Without the check the data are raw deflate, with no zlib header or trailer.
    if (!CheckAdler32)
        return Inflate(CompressedData, false, MaxOutputSize);
    // The check value is the last four bytes of the input (nothing may follow
    // the stream), most significant first; zlib compares it with the Adler-32
    // of the inflated data as it reaches it.
    bool checkMatched = false;
    QByteArray result = Inflate(CompressedData, true, MaxOutputSize, &checkMatched);
    // checkMatched is false only after a zlib data error that used up all the input; other
    // failures have already thrown whatever RaiseOnError says.
    if (!checkMatched) {
        if (RaiseOnError)
            throw EZDecompressionError(rstrDecompressedDataChecksumError.Text());
        // With neither flag set, the bytes inflated before the error are returned.
        if (ResetOnError)
            result.clear();
    }
    return result;
}

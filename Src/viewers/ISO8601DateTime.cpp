/*
 * Parses ISO 8601 date-time text into a UTC TDateTime counted in days from 1899-12-30, then
 * converts it to local time. The conversion goes through the innermost TLocalTimeZoneScope of the
 * thread when one exists, otherwise through the system conversion. One parser template serves both
 * UTF-16 and byte text, so plain ASCII bytes skip the QString conversion.
 */
#include "viewers/ISO8601DateTime.h"

#include "common/Conversions.h"
#include "common/UnitText.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <limits>

namespace {

// The characters of a text: UTF-16 (QStringView) or ASCII bytes
// (std::string_view).
char16_t At(QStringView s, qsizetype i)
{
    return s[i].unicode();
}
char16_t At(std::string_view s, qsizetype i)
{
    // The cast to uint8_t keeps bytes of 0x80 and above from turning negative; they then never
    // match a digit.
    return static_cast<uint8_t>(s[static_cast<size_t>(i)]);
}
qsizetype SizeOf(QStringView s)
{
    return s.size();
}
qsizetype SizeOf(std::string_view s)
{
    return static_cast<qsizetype>(s.size());
}

// Exactly `count` ASCII digits at `pos`.
template <class TText> bool Digits(TText s, qsizetype pos, int count, int& value)
{
    // Text that is too short fails here instead of being read past its end.
    if (pos + count > SizeOf(s))
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = At(s, pos + i);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

template <class TText> bool Is(TText s, qsizetype pos, char c)
{
    return pos < SizeOf(s) && At(s, pos) == char16_t(c);
}

template <class TText> bool IsDigitAt(TText s, qsizetype i)
{
    return i < SizeOf(s) && At(s, i) >= u'0' && At(s, i) <= u'9';
}

// The UTC instant of a text without blanks around it.
template <class TText> bool TryTrimmedISO8601ToUTC(TText s, TDateTime& UTC)
{
    TDateTimeParts p;
    // The date is fixed-width, YYYY-MM-DD in exactly 10 characters; "2-3" style short fields fail.
    if (!Digits(s, 0, 4, p.Year) || !Is(s, 4, '-') || !Digits(s, 5, 2, p.Month) || !Is(s, 7, '-') ||
        !Digits(s, 8, 2, p.Day))
        return false;
    const qsizetype size = SizeOf(s);
    qsizetype i = 10;
    p.Hour = p.Minute = p.Second = p.Millisecond = 0;
    int64_t fractionMs = 0; // may round up to a whole second
    // The time is optional and may follow 'T', 't' or a space; seconds are optional, and a
    // fraction is read only after seconds.
    if (Is(s, i, 'T') || Is(s, i, 't') || Is(s, i, ' ')) {
        ++i;
        if (!Digits(s, i, 2, p.Hour) || !Is(s, i + 2, ':') || !Digits(s, i + 3, 2, p.Minute))
            return false;
        i += 5;
        if (Is(s, i, ':')) {
            if (!Digits(s, i + 1, 2, p.Second))
                return false;
            i += 3;
            if (Is(s, i, '.') || Is(s, i, ',')) {
                ++i;
                double frac = 0, scale = 0.1;
                const qsizetype start = i;
                // Any number of fraction digits is accepted, but at least one is required: ".5"
                // gives 500 ms, and ".9996" rounds to 1000 ms, a whole second. That is why the
                // fraction is added after encoding and not stored in Millisecond.
                while (IsDigitAt(s, i)) {
                    frac += (At(s, i) - u'0') * scale;
                    scale /= 10;
                    ++i;
                }
                if (i == start)
                    return false;
                fractionMs = std::llround(frac * 1000);
            }
        }
    }
    int offsetMinutes = 0;
    if (i < size) {
        if (Is(s, i, 'Z') || Is(s, i, 'z')) {
            ++i;
        } else if (Is(s, i, '+') || Is(s, i, '-')) {
            const int sign = Is(s, i, '-') ? -1 : 1;
            int h = 0, m = 0;
            if (!Digits(s, i + 1, 2, h))
                return false;
            i += 3;
            if (Is(s, i, ':')) {
                if (!Digits(s, i + 1, 2, m))
                    return false;
                i += 3;
            } else if (i < size) {
                if (!Digits(s, i, 2, m))
                    return false;
                i += 2;
            }
            if (h > 23 || m > 59)
                return false;
            // "+01:30" gives 90 minutes, which is subtracted to reach UTC.
            offsetMinutes = sign * (h * 60 + m);
        } else {
            return false;
        }
    }
    // Trailing characters reject the whole text.
    if (i != size)
        return false;
    TDateTime local = 0;
    if (!TryEncodeDateTime(p, local))
        return false;
    // Dates after 1899-12-30 only (the values this program stores), so the
    // shift is plain addition.
    if (local < 0)
        return false;
    // "T12:00:00+02:00" subtracts 7200000 ms, which is 1/12 day, and leaves 10:00 UTC.
    UTC = local + (static_cast<double>(fractionMs) - offsetMinutes * 60000.0) / 86400000.0;
    return UTC >= 0;
}

} // namespace

bool TryISO8601ToUTC(const QString& Text, TDateTime& UTC)
{
    // Blanks are trimmed here so that the parser never sees them.
    return TryTrimmedISO8601ToUTC(QStringView(Text).trimmed(), UTC);
}

namespace {
// The innermost live scope of this thread; scopes form a stack through FPrevious, so they must be
// destroyed in reverse order of creation.
thread_local TLocalTimeZoneScope* gScope = nullptr;
}

TLocalTimeZoneScope::TLocalTimeZoneScope() : FZone(QTimeZone::systemTimeZone()), FPrevious(gScope)
{
    gScope = this;
}

TLocalTimeZoneScope::~TLocalTimeZoneScope()
{
    gScope = FPrevious;
}

TDateTime TLocalTimeZoneScope::FromUTC(TDateTime UTC) const
{
    // Days since 1899-12-30 -> milliseconds since 1970-01-01.
    constexpr double UnixEpochDays = 25569;
    // 25569 is the number of days between the two epochs.
    const double ms = std::round((UTC - UnixEpochDays) * 86400000.0);
    // An invalid zone, or a value out of range, falls back to the system conversion.
    if (!FZone.isValid() || !std::isfinite(ms) || std::fabs(ms) > 8.0e15)
        return TConverter::UTCToSystemTime(UTC);
    const qint64 t = static_cast<qint64>(ms);
    if (t < FFrom || t >= FTo) {
        // Documents of a report come in time order, mostly between the same
        // two changes: the zone is asked again only outside them.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC);
        FOffset = FZone.offsetFromUtc(at);
        // An empty range (from 1 to 0) forces a fresh lookup next time unless real bounds are
        // found below.
        FFrom = 1;
        FTo = 0;
        if (FZone.hasTransitions()) {
            // Asking from at+1 ms lets a transition exactly at t count as the start of its range.
            const QDateTime before = FZone.previousTransition(at.addMSecs(1)).atUtc;
            const QDateTime after = FZone.nextTransition(at).atUtc;
            const qint64 from = before.isValid() ? before.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            const qint64 to = after.isValid() ? after.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
            if (from <= t && t < to) {
                FFrom = from;
                FTo = to;
            }
        }
    }
    // offsetFromUtc is in seconds, and dividing by 86400 turns it into days.
    return UTC + FOffset / 86400.0;
}

TDateTime ISO8601ToLocalTime(const QString& Text)
{
    TDateTime utc = 0;
    if (!TryISO8601ToUTC(Text, utc))
        throw EInvalidUTCTimeStr(Format(rstrDateTimeTextConversionFailed, Text));
    return gScope ? gScope->FromUTC(utc) : TConverter::UTCToSystemTime(utc);
}

TDateTime ISO8601ToLocalTime(QByteArrayView Utf8)
{
    // ASCII without blanks at either end, as JPKs write it, is read as it
    // is; any other text as text.
    const auto ascii = [](char c) { return static_cast<uint8_t>(c) < 0x80; };
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // Empty text, non-ASCII text or text with blanks at either end takes the QString path, which
    // trims and decodes it.
    if (Utf8.isEmpty() || blank(Utf8.front()) || blank(Utf8.back()) || !std::all_of(Utf8.begin(), Utf8.end(), ascii))
        return ISO8601ToLocalTime(QString::fromUtf8(Utf8));
    TDateTime utc = 0;
    if (!TryTrimmedISO8601ToUTC(std::string_view(Utf8.data(), static_cast<size_t>(Utf8.size())), utc))
        throw EInvalidUTCTimeStr(Format(rstrDateTimeTextConversionFailed, QString::fromUtf8(Utf8)));
    return gScope ? gScope->FromUTC(utc) : TConverter::UTCToSystemTime(utc);
}

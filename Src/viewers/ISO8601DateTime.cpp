#include "viewers/ISO8601DateTime.h"

#include "common/Conversions.h"
#include "common/UnitText.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace {

// Exactly `count` ASCII digits at `pos`.
bool Digits(const QString& s, qsizetype pos, int count, int& value)
{
    if (pos + count > s.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

bool Is(const QString& s, qsizetype pos, char c)
{
    return pos < s.size() && s[pos] == QLatin1Char(c);
}

} // namespace

bool TryISO8601ToUTC(const QString& Text, TDateTime& UTC)
{
    const QString s = Text.trimmed();
    TDateTimeParts p;
    if (!Digits(s, 0, 4, p.Year) || !Is(s, 4, '-') || !Digits(s, 5, 2, p.Month) || !Is(s, 7, '-') ||
        !Digits(s, 8, 2, p.Day))
        return false;
    qsizetype i = 10;
    p.Hour = p.Minute = p.Second = p.Millisecond = 0;
    int64_t fractionMs = 0; // may round up to a whole second
    if (i < s.size() && (s[i] == QLatin1Char('T') || s[i] == QLatin1Char('t') || s[i] == QLatin1Char(' '))) {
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
                while (i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9')) {
                    frac += (s[i].unicode() - '0') * scale;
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
    if (i < s.size()) {
        if (s[i] == QLatin1Char('Z') || s[i] == QLatin1Char('z')) {
            ++i;
        } else if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) {
            const int sign = s[i] == QLatin1Char('-') ? -1 : 1;
            int h = 0, m = 0;
            if (!Digits(s, i + 1, 2, h))
                return false;
            i += 3;
            if (Is(s, i, ':')) {
                if (!Digits(s, i + 1, 2, m))
                    return false;
                i += 3;
            } else if (i < s.size()) {
                if (!Digits(s, i, 2, m))
                    return false;
                i += 2;
            }
            if (h > 23 || m > 59)
                return false;
            offsetMinutes = sign * (h * 60 + m);
        } else {
            return false;
        }
    }
    if (i != s.size())
        return false;
    TDateTime local = 0;
    if (!TryEncodeDateTime(p, local))
        return false;
    // Dates after 1899-12-30 only (the values this program stores), so the
    // shift is plain addition.
    if (local < 0)
        return false;
    UTC = local + (static_cast<double>(fractionMs) - offsetMinutes * 60000.0) / 86400000.0;
    return UTC >= 0;
}

namespace {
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
    const double ms = std::round((UTC - UnixEpochDays) * 86400000.0);
    if (!FZone.isValid() || !std::isfinite(ms) || std::fabs(ms) > 8.0e15)
        return TConverter::UTCToSystemTime(UTC);
    const qint64 t = static_cast<qint64>(ms);
    if (t < FFrom || t >= FTo) {
        // Documents of a report come in time order, mostly between the same
        // two changes: the zone is asked again only outside them.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC);
        FOffset = FZone.offsetFromUtc(at);
        FFrom = 1;
        FTo = 0;
        if (FZone.hasTransitions()) {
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
    return UTC + FOffset / 86400.0;
}

TDateTime ISO8601ToLocalTime(const QString& Text)
{
    TDateTime utc = 0;
    if (!TryISO8601ToUTC(Text, utc))
        throw EInvalidUTCTimeStr(Format(rstrDateTimeTextConversionFailed, Text));
    return gScope ? gScope->FromUTC(utc) : TConverter::UTCToSystemTime(utc);
}

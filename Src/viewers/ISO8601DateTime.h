#pragma once
// ISO 8601 date-time texts of JPK documents ("2024-05-06T12:34:56Z",
// "2024-05-06T14:34:56.789+02:00"): a calendar date, "T" (or a blank) and a
// time of hours and minutes with optional seconds and fraction, then "Z", an
// offset "+HH:MM", "+HHMM" or "+HH", or nothing, which is read as UTC. A date
// alone is midnight UTC. Fractions are rounded to whole milliseconds.

#include "common/Types.h"

#include <QByteArrayView>
#include <QString>
#include <QTimeZone>

// The UTC instant of the text; false when it is no such date-time.
bool TryISO8601ToUTC(const QString& Text, TDateTime& UTC);

// The instant as local wall-clock time of the system time zone (its
// daylight-saving rule for that day). Raises EInvalidUTCTimeStr.
TDateTime ISO8601ToLocalTime(const QString& Text);
// The same for the UTF-8 bytes of the text.
TDateTime ISO8601ToLocalTime(QByteArrayView Utf8);

// While one lives on a thread, ISO8601ToLocalTime there converts with the
// system time zone as it was when the scope began: a report reads it once for
// all its documents instead of once per document.
class TLocalTimeZoneScope {
public:
    TLocalTimeZoneScope();
    ~TLocalTimeZoneScope();
    TLocalTimeZoneScope(const TLocalTimeZoneScope&) = delete;
    TLocalTimeZoneScope& operator=(const TLocalTimeZoneScope&) = delete;

    TDateTime FromUTC(TDateTime UTC) const;

private:
    QTimeZone FZone;
    TLocalTimeZoneScope* FPrevious;
    // The UTC milliseconds [FFrom, FTo) between two changes of the zone's
    // offset around the last instant converted, and that offset in seconds.
    mutable qint64 FFrom = 1;
    mutable qint64 FTo = 0;
    mutable int FOffset = 0;
};

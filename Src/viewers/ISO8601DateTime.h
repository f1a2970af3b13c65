#pragma once
// ISO 8601 date-time texts of JPK documents ("2024-05-06T12:34:56Z",
// "2024-05-06T14:34:56.789+02:00"): a calendar date, "T" (or a blank) and a
// time of hours and minutes with optional seconds and fraction, then "Z", an
// offset "+HH:MM", "+HHMM" or "+HH", or nothing, which is read as UTC. A date
// alone is midnight UTC. Fractions are rounded to whole milliseconds.

#include "common/Types.h"

#include <QString>

// The UTC instant of the text; false when it is no such date-time.
bool TryISO8601ToUTC(const QString& Text, TDateTime& UTC);

// The instant as local wall-clock time of the system time zone (its
// daylight-saving rule for that day). Raises EInvalidUTCTimeStr.
TDateTime ISO8601ToLocalTime(const QString& Text);

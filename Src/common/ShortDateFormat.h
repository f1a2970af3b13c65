#pragma once
// The user's short date format, as data files that keep their dates in the
// regional settings' form write and read them ("*.dane", "Serwisant.ini").
//
// The format is a pattern of DD, MM and YYYY with one separator character
// between them (for example "DD.MM.YYYY"); it is taken from the system locale
// on first use, with the year always written in four digits, and tests set it.
// The long time format is "HH:NN:SS".
//
// Reading takes the day, month and year as numbers of one or more digits
// separated by the pattern's separator (a two-digit year is 1950..2049), then
// optionally a blank and a time of "H:N" or "H:N:S"; it also accepts
// "YYYY-MM-DD" with the same optional time, so a file keeps its dates when the
// regional settings change.

#include "common/Types.h"

#include <QString>

QString GetShortDateFormat();
void SetShortDateFormat(const QString& pattern);

// The date alone in the short date format; time of day ignored.
QString DateToShortDateText(TDateTime value);
// The short date, a blank and the long time.
QString DateTimeToShortDateTimeText(TDateTime value);
// False (value unchanged) for text that is no date in either form.
bool TryShortDateTextToDateTime(const QString& text, TDateTime& value);

// Pattern of a Qt date format ("dd.MM.yy" -> "DD.MM.YYYY"); "YYYY-MM-DD" when
// the format has no usable day, month and year.
QString ShortDatePatternOfQtFormat(const QString& qtFormat);

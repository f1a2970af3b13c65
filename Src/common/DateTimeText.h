#pragma once
// Date and time as text by a pattern: YYYY, MM, DD, HH, NN, SS and ZZZ (in
// any case) stand for the year, month, day, hour, minute, second and
// millisecond with leading zeros; every other character stands for itself.
// The one formatter of date texts: record texts, list lines, file names.

#include "common/Types.h"

#include <QString>
#include <QStringView>

// Empty for a value that is no date (see TryDecodeDateTime).
QString FormatDateTimePattern(TDateTime Value, QStringView Pattern);

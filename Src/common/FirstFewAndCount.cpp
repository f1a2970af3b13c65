/*
 * Builds at most Named lines from Entry, then one line counting the rest.
 */
#include "common/FirstFewAndCount.h"

#include "common/Format.h"
#include "common/UnitText.h"

#include <cstdint>

QStringList FirstFewAndCount(qsizetype Count, qsizetype Named, const std::function<QString(qsizetype)>& Entry,
                             const TUnitText& More)
{
    QStringList lines;
    for (qsizetype i = 0; i < Count && i < Named; ++i)
        lines << Entry(i);
    // With Count 13 and Named 10, this gives ten entries and then More formatted with 3.
    if (Count > Named)
        lines << Format(More, int64_t(Count - Named));
    return lines;
}

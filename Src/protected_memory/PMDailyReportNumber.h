#pragma once
// The number of the daily report a document's JPK part describes: "nrRap" of
// the daily report ("rapDob") in its "content"; for a source that tells no
// daily-report count of its own (a software cash register's file).

#include <QByteArray>
#include <QList>
#include <cstdint>

class TJSONValue;

// The "nrRap" members (numbers or strings) of the daily reports in the
// "content" of the JPK object, in their order; none when it has no content.
QList<const TJSONValue*> DailyReportNumberValues(const TJSONValue& JPK);

// The number, or 0 when the part is no daily report, cannot be read or names
// none (a number outside 1..2147483647 included).
int32_t PMDailyReportNumber(const QByteArray& JPKPart);

#pragma once
// Field-by-field comparison of a daily report as the protected memory holds
// it (read from its JPK) with the same report of the fiscal memory. The first
// difference is described in the program log, followed by the report number.

#include "device_model/records/DailyReportRecords.h"

#include <QString>
#include <functional>

using TLogLine = std::function<void(const QString&)>;

// Whole seconds between two date-times, as a clock counts them.
int64_t SecondsBetween(TDateTime a, TDateTime b);

// True when every compared field agrees; otherwise exactly two lines go to
// Log: the differing field with both values, then "Found in daily report
// number N". TicketMachine3: the device counts abroad tickets apart from
// full-fare ones (otherwise the fiscal memory's abroad tickets count among
// the protected memory's full-fare tickets).
bool DailyReportsAreTheSame(const TDailyReportDataRecord& PM, const TDailyReportDataRecord& FM, bool TicketMachine3,
                            const TLogLine& Log);

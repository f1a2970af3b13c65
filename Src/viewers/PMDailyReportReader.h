#pragma once
// The totals of a daily report as its protected-memory document carries them
// (the "rapDob" content of the JPK), in the form of the fiscal-memory daily
// report, so that the two can be compared field by field.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "device_model/records/DailyReportRecords.h"

class TJSONValue;

ORM_DECLARE_EXCEPTION(EDailyReportContentError, Exception);

extern TUnitText rstrDailyReportAmountInvalid;   // %s member name
extern TUnitText rstrDailyReportTaxRateInvalid;  // %s value
extern TUnitText rstrDailyReportDateTimeInvalid; // %s text

// Fills Data (zeroed first) from every "rapDob" object of the JPK's "content"
// array, in order. Amounts that are not integer numbers, a tax-rate value
// that is neither "ZW" nor an integer, and a date-time that is not ISO 8601
// raise EDailyReportContentError. A tax-rate letter outside A..G is skipped
// and named in the program log. Date-times are stored as local time.
void ReadDailyReportFromJPK(const TJSONValue& JPK, TDailyReportDataRecord& Data);

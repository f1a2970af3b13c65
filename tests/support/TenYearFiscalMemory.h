#pragma once
// The fiscal memory of a device ten years in use, as the benchmarks of the
// periodical report meet it: fiscal mode started, tax rates set, one daily
// report a day with sales in four rates, the rates changed twice.

#include <QString>

namespace TenYearFiscalMemory {

constexpr int DailyReportCount = 3650;

// Writes the records into an index-and-data store in the folder.
void Write(const QString& folder);

} // namespace TenYearFiscalMemory

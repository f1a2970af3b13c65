#pragma once
// The periodical report as printout lines: header (tax number, title,
// fiscalisation date, technical inspections, the range asked for and the
// range found), a section per record in record order (tax-rate changes,
// currency changes, the body of every daily report), then the summary part
// (SummarySections.h).

#include "common/Types.h"
#include "viewers/PeriodicalReportParameters.h"
#include "viewers/PrintoutLines.h"
#include "viewers/SummarySections.h"

#include <cstdint>
#include <functional>
#include <vector>

class TCurrencyChange;
class TDailyReport;
class TDeviceInfo;
class TFiscalMemoryObject;
class TTaxRatesChange;

// The clock of the printout's date line.
using TPrintoutClock = std::function<TDateTime()>;

// Options of a tax-rate change section.
namespace TaxRatesChangeOption {
enum : uint8_t {
    FirstChange = 0x04, // the first printed change: "STAWKI PTU"
};
} // namespace TaxRatesChangeOption

// Records: the collected records of the range in record order (daily reports,
// tax-rate and currency changes, fiscal-mode starts, technical inspections;
// other records print nothing), not owned and not changed; at least one daily
// report. NewLayoutDailyReports: a daily report of ID 8, 9 or 10 was met.
// Clock: the current local date and time (NowDateTime when empty). A shown
// progress window follows the records (Esc stops).
void BuildPeriodicalReportPrintout(const TDeviceInfo& DeviceInfo,
                                   const std::vector<const TFiscalMemoryObject*>& Records,
                                   const TPeriodicalReportParameters& Parameters, bool NewLayoutDailyReports,
                                   TPrintoutLines& Lines, const TPrintoutClock& Clock = {});

void AddTaxRatesChangeSection(TPrintoutLines& Lines, int Width, const TTaxRatesChange& Change, uint8_t Options);
void AddCurrencyChangeSection(TPrintoutLines& Lines, int Width, const TCurrencyChange& Change);

// A new summary (a copy of the report started as a summary of itself) when
// NewGroup is set or there is none yet; otherwise the report is added into
// the last summary.
void AddToSummaries(TSummaries& Summaries, const TDailyReport& Report, bool NewGroup);
// For each letter whose new code is in use and differs from the last
// summary's: 0xFFFF when the summary's code was in use, else the new code.
// Nothing without a summary.
void ApplyTaxRatesChangeToSummary(TSummaries& Summaries, const TTaxRatesChange& Change);

#pragma once
// The summary part of the periodical report: for each accounting currency the
// sale summed over the period (a TDailyReport into which the period's daily
// reports were added with Sum), and the event counters summed over all
// currencies.
//
// In a summary a letter whose code changed within the period carries the
// mixed code 0xFFFF: it counts as in use and not exempt, its per-letter lines
// show the part sold while it was taxed, and the sale made while it was
// exempt stands on the exempt line together with the other exempt letters.

#include "device_model/records/FMDateTime.h"
#include "viewers/PrintoutLines.h"

#include <cstdint>
#include <memory>
#include <vector>

class TDailyReport;
class TDeviceInfo;

// The code of a letter whose code changed within the summed period.
inline constexpr uint16_t MixedTaxRateCode = 0xFFFF;

enum class TSummarySectionMode : int {
    Full = 0,      // net sale, invoice net sale, tax, invoice tax, totals, charges
    Sale = 1,      // the same, with the totals only when asked
    Tax = 2,       // the tax total, then the tax per letter (receipts and invoices together)
    AmountDue = 3, // the amount due with the currency
};

using TSummaries = std::vector<std::unique_ptr<TDailyReport>>;

void AddSummarySection(TPrintoutLines& Lines, int Width, const TDailyReport& Summary, const TDeviceInfo& DeviceInfo,
                       bool WithTotals, TSummarySectionMode Mode);
// The summed counters of all summaries, with one cancelled-receipt and one
// cancelled-invoice line per summary that has such documents.
void AddPeriodEventsSection(TPrintoutLines& Lines, int Width, const TSummaries& Summaries,
                            const TDeviceInfo& DeviceInfo);

// The letters that were exempt in any summed report, joined by "," in the
// order they were first met (for example "A,E"); empty when none.
QString ExemptLettersText(const TDailyReport& Summary);
int64_t SumOverLetters(const FMArray<int64_t>& Values);

// The exempt line: nothing without letters; template Template with the
// letters and the amount; when longer than the width, the letters line and
// the amount on a line of its own (both with the Attrs of Template).
void AddExemptLine(TPrintoutLines& Lines, int Width, int Template, const QString& Letters, int64_t Amount);

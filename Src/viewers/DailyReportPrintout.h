#pragma once
// The picture of a daily report as the device prints it, as printout lines:
// header with the tax number and title, the report body (number, sale
// period, tax rates, sale per letter, totals, pharmacy charges, accounting
// currency), the events, the report's date and, for fiscal devices, the
// first signature digits and the unique number. The body and the events are
// also sections of the periodical report.

#include "device_model/records/FMDateTime.h"
#include "viewers/PrintoutLines.h"

#include <QStringList>
#include <cstdint>

class TDailyReport;
class TDeviceInfo;
class TFM;
class TFMIndexItem;

// Options of the report body and of its tax-rate section.
namespace DailyReportBodyOption {
enum : uint8_t {
    TaxRates = 0x01,        // print the tax-rate section
    TaxRatesChanged = 0x02, // head it with "ZMIANA STAWEK PTU"
    DateAndNumber = 0x10,   // date-and-number line instead of the number line
};
} // namespace DailyReportBodyOption

// For a store of index and data files: Item is the report's index entry; the
// store tells whether a tax-rate change precedes the report.
void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              const TFM& FM, const TFMIndexItem* Item);
// For a store of record files: FileNames are the names of all records of the
// store in store order, Index the position of the report's own name (-1 when
// it is not there).
void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              const QStringList& FileNames, int Index);
// For the record at a position of the store's filtered list, whichever kind
// of store it is: the index entry or the record file name of that position
// is looked up for one of the two above.
void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              const TFM& FM, int64_t Position);
// The common part, with the answer to "does a tax-rate change precede the
// report" already known.
void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              bool TaxRatesChangeBefore);

// The first lines of both reports: the tax number, then "## NIEFISKALNY ##",
// a separator and NonFiscalTitle in non-fiscal mode, else a separator,
// "RAPORT" and FiscalTitle.
void AddReportTitle(TPrintoutLines& Lines, int Width, const TDeviceInfo& DeviceInfo, int FiscalTitle,
                    int NonFiscalTitle);
// "PLF" and the device's unique number.
void AddUniqueNumberLine(TPrintoutLines& Lines, int Width, const TDeviceInfo& DeviceInfo);

void AddDailyReportBody(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo,
                        uint8_t Options);
void AddTaxRatesSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, uint8_t Options);
void AddSaleSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo);
// Pharmacy devices only; nothing for others.
void AddChargeSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo);
void AddEventsSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo);

// The event counters of a report, or summed over several.
struct TEventCounts {
    int64_t Faults = 0, LocalProgramming = 0, OnlineProgramming = 0, PLUDBChanges = 0, Receipts = 0, Invoices = 0,
            NonFiscalPrintouts = 0, FullFareTickets = 0, SubsidyTickets = 0, ReducedFareTickets = 0;
    static TEventCounts Of(const TDailyReport& Report);
    void Add(const TEventCounts& Counts);
};
// The events section in two parts around the cancelled-document lines: the
// heading, faults, programming, database changes, receipts and invoices
// (only when above 0); then non-fiscal documents, the ticket lines of ticket
// devices and the separator.
void AddEventsHead(TPrintoutLines& Lines, int Width, const TEventCounts& Counts);
void AddEventsTail(TPrintoutLines& Lines, int Width, const TEventCounts& Counts, const TDeviceInfo& DeviceInfo);

// Walking back from the record before Index: false at a daily report or a
// start of fiscal mode, true at a tax-rate change, false at the start of the
// list; the kinds are taken from the record file names.
bool TaxRatesChangeOccuredBefore(const QStringList& FileNames, int Index);

// One line per letter whose code is in use: "×…SP.ZW.PTU" for an exempt
// code, else "PTU  ×…" with the rate.
void AddTaxRateLines(TPrintoutLines& Lines, int Width, const FMArray<uint16_t>& Rates);


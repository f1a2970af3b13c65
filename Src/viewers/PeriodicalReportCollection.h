#pragma once
// The records a periodical report is built from, collected from a record
// store in record order: the daily reports of the range, with the latest
// tax-rate change before the range and the tax-rate changes, currency
// changes, fiscal-mode starts and ends and technical inspections between
// them; records after the last daily report of the range are dropped.

#include "device_model/FMRecordCatalogue.h"

#include <memory>
#include <vector>

class TDailyReport;
class TFM;
class TFiscalMemoryObject;
class TPeriodicalReportParameters;

class TPeriodicalReportCollection {
public:
    // The kinds collected: daily reports (IDs 1, 8, 9, 10), tax-rate and
    // currency changes, fiscal-mode starts (IDs 17, 60) and ends, technical
    // inspections.
    static constexpr uint64_t RecordTypesMask = 0x800008000035d2ull;

    explicit TPeriodicalReportCollection(const TPeriodicalReportParameters& Parameters);
    ~TPeriodicalReportCollection();
    TPeriodicalReportCollection(const TPeriodicalReportCollection&) = delete;
    TPeriodicalReportCollection& operator=(const TPeriodicalReportCollection&) = delete;

    // Empties the collection and collects from the store: an index-and-data
    // store through its filtered positions, a separate-files store through
    // every file of its folder in name order (record order). Load failures
    // pass on. A shown progress window follows the records (Esc stops).
    void Collect(const TFM& FM);

    static bool IsPeriodicalReportRecordType(TFMRecordType Kind);
    // By report number, else by date, else by month (in that order of the
    // parameters' switches); false when none is on.
    bool DailyReportIsInRange(const TDailyReport& Report) const;

    int DailyCount() const { return FDailyCount; }
    // A daily report of ID 8, 9 or 10 was met, in the range or not.
    bool NewLayoutDailyReports() const { return FNewLayoutDailyReports; }
    // The collected records in record order (owned here).
    std::vector<const TFiscalMemoryObject*> Records() const;

private:
    // One loaded record: its object (none for another kind and a daily
    // report outside the range) is added, pruning what lies before the range.
    void Add(const TFiscalMemoryObject& Record);
    std::unique_ptr<TFiscalMemoryObject> CreatePeriodicalReportObject(const TFiscalMemoryObject& Record);
    void AddPeriodicalReportObject(std::unique_ptr<TFiscalMemoryObject> Object, TFMRecordType Kind);
    void DropTrailingRecords();

    const TPeriodicalReportParameters& FParameters;
    std::vector<std::unique_ptr<TFiscalMemoryObject>> FObjects;
    int FDailyCount = 0;
    bool FNewLayoutDailyReports = false;
};

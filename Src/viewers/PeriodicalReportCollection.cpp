/*
 * Collects, in record order, the records a periodical report is built from, keeping in-range daily
 * reports and the other kinds set in RecordTypesMask. Collect walks the store either by its
 * filtered index positions or by the files of its folder in name order. Each record of a selected
 * kind goes through Add, which makes a typed object through CreatePeriodicalReportObject and hands
 * it to AddPeriodicalReportObject for pruning. After the walk, DropTrailingRecords cuts whatever
 * follows the last daily report. FObjects, FDailyCount and FNewLayoutDailyReports are reset by
 * every Collect and read afterwards through the accessors.
 */
#include "viewers/PeriodicalReportCollection.h"

#include "common/ProgressInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/records/CurrencyChangeRecords.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/records/FMDateTime.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/SettingsRecords.h"
#include "viewers/PeriodicalReportParameters.h"

#include <QDir>

TPeriodicalReportCollection::TPeriodicalReportCollection(const TPeriodicalReportParameters& Parameters)
    : FParameters(Parameters)
{
}

TPeriodicalReportCollection::~TPeriodicalReportCollection() = default;

// Bit Ord(Kind) of the mask selects the kind. Ordinals below 0 or from 64 up are rejected before
// the shift, because shifting a 64-bit value by 64 or more is undefined.
bool TPeriodicalReportCollection::IsPeriodicalReportRecordType(TFMRecordType Kind)
{
    const int bit = Ord(Kind);
    return bit >= 0 && bit < 64 && (RecordTypesMask >> bit & 1) != 0;
}

// The switches are tested in the order number, date, month, so when several are on the first one
// wins.
bool TPeriodicalReportCollection::DailyReportIsInRange(const TDailyReport& Report) const
{
    if (FParameters.UseReportNumber)
        return FParameters.RecordNumberIsInRange(Report.Data().No);
    const TDateTime when = FMDateTimeToDateTime(Report.Data().Date);
    if (FParameters.UseReportDateAndTime)
        return FParameters.DateAndTimeIsInRange(when);
    if (FParameters.PrepareMonthlyReport)
        return FParameters.YearAndMonthIsInRange(when);
    return false;
}

// The pointers are non-owning: they stay valid only while this collection lives and until the next
// Collect clears FObjects.
std::vector<const TFiscalMemoryObject*> TPeriodicalReportCollection::Records() const
{
    std::vector<const TFiscalMemoryObject*> records;
    records.reserve(FObjects.size());
    for (const auto& o : FObjects)
        records.push_back(o.get());
    return records;
}

void TPeriodicalReportCollection::Collect(const TFM& FM)
{
    FObjects.clear();
    FDailyCount = 0;
    FNewLayoutDailyReports = false;
    if (FM.StorageType() == TFMStorageType::IndexAndData) {
        const int64_t count = FM.GetFilteredIndexCount();
        ProgressInfoRange(count);
        for (int64_t i = 0; i < count; ++i) {
            ProgressInfoStep(i);
            if (!IsPeriodicalReportRecordType(FM.GetRecordType(i)))
                continue;
            Add(*FM.LoadObject(i));
        }
    } else {
        // Name order is record order: the names begin with the 8-digit record
        // number, and the pruning before the range needs record order.
        const QStringList files = QDir(FM.StorageFolderName()).entryList(QDir::Files, QDir::Name);
        ProgressInfoRange(files.size());
        int64_t position = 0;
        for (const QString& name : files) {
            ProgressInfoStep(position++);
            if (!IsPeriodicalReportRecordType(FMInfo().GetTypeByFileName(name)))
                continue;
            // An empty object with index and ID -1, which LoadObject then fills from the named
            // file.
            auto record = TFiscalMemoryObject::Create(-1, -1, {});
            FM.LoadObject(*record, name);
            Add(*record);
        }
    }
    DropTrailingRecords();
}

void TPeriodicalReportCollection::Add(const TFiscalMemoryObject& Record)
{
    // The kind is looked up again from the ID because AddPeriodicalReportObject counts daily
    // reports by kind, not by object type.
    const TFMRecordType kind = FMInfo().GetTypeByID(Record.Id());
    AddPeriodicalReportObject(CreatePeriodicalReportObject(Record), kind);
}

std::unique_ptr<TFiscalMemoryObject>
TPeriodicalReportCollection::CreatePeriodicalReportObject(const TFiscalMemoryObject& Record)
{
    const TBytes& data = Record.BinaryData();
    switch (FMInfo().GetTypeByID(Record.Id())) {
    case TFMRecordType::DailyReport08:
    case TFMRecordType::DailyReport09:
    case TFMRecordType::DailyReport10:
        // The flag is set as soon as such a report is met, even when it then proves to be outside
        // the range.
        FNewLayoutDailyReports = true;
        [[fallthrough]];
    case TFMRecordType::DailyReport01: {
        auto report = TDailyReport::Create(Record.Index(), data);
        // An out-of-range report yields no object, and AddPeriodicalReportObject takes that null
        // as its cue to prune.
        if (!DailyReportIsInRange(*report))
            return nullptr;
        return report;
    }
    case TFMRecordType::TaxRatesChange:
        return TTaxRatesChange::Create(Record.Index(), data);
    case TFMRecordType::CurrencyChange:
        return TCurrencyChange::Create(Record.Index(), data);
    case TFMRecordType::FiscalModeBeg17:
    case TFMRecordType::FiscalModeBeg60:
        return TFiscalModeBeg::Create(Record.Id(), Record.Index(), data);
    case TFMRecordType::FiscalModeEnd:
        return TFiscalModeEnd::Create(Record.Index(), data);
    case TFMRecordType::ServiceInspection:
        return TServiceInspection::Create(Record.Index(), data);
    // A kind set in the mask but without a case here also gives null, so it also prunes before the
    // range.
    default:
        return nullptr;
    }
}

void TPeriodicalReportCollection::AddPeriodicalReportObject(std::unique_ptr<TFiscalMemoryObject> Object,
                                                            TFMRecordType Kind)
{
    if (Object) {
        FObjects.push_back(std::move(Object));
        if (TFMInfo::IsDailyReport(Kind))
            ++FDailyCount;
        return;
    }
    // Example: tax change T1, currency change C, tax change T2, then a daily report outside the
    // range leaves just [T2]. Once an in-range daily report has been counted, a null changes
    // nothing.
    if (FDailyCount > 0)
        return; // after the range: the trailing step removes what follows
    // Before the range: only the latest tax-rate change seen so far stays.
    std::unique_ptr<TFiscalMemoryObject> latest;
    for (auto it = FObjects.rbegin(); it != FObjects.rend(); ++it)
        if (dynamic_cast<const TTaxRatesChange*>(it->get())) {
            latest = std::move(*it);
            break;
        }
    FObjects.clear();
    if (latest)
        FObjects.push_back(std::move(latest));
}

void TPeriodicalReportCollection::DropTrailingRecords()
{
    // Example: [T, D5, C, D6, F] becomes [T, D5, C, D6]. When no daily report was collected, the
    // whole vector is emptied, including a kept tax-rate change.
    while (!FObjects.empty() && !dynamic_cast<const TDailyReport*>(FObjects.back().get()))
        FObjects.pop_back();
}

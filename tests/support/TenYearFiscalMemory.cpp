/*
 * Writes a fixed ten-year fiscal memory into an index-and-data store. Records are numbered 1, 2,
 * 3… in the order they are appended: one opening record, a tax-rates record, then one daily report
 * a day for DailyReportCount days. Two more rates records are placed before the reports of days
 * 1200 and 2400. Every value is fixed, so each call writes the same records.
 */
#include "support/TenYearFiscalMemory.h"

#include "device_model/FMRecordStore.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreBuilder.h"

#include <QDate>

using namespace FMRecordBuilder;

void TenYearFiscalMemory::Write(const QString& folder)
{
    TFM writer(TFMStorageType::IndexAndData, folder);
    int32_t number = 1;
    // Record number 1, the only record before the first rates change.
    writer.Append(number++, FMStoreBuilder::DateTime(2016, 1, 1, 8), 17, true, true, false, MinimalRecord(17), false);
    // Appends a rates record at 09:00 on 1 January of the given year, taking the next record
    // number.
    const auto rates = [&](int year) {
        writer.Append(number++, FMStoreBuilder::DateTime(year, 1, 1, 9), 4, true, true, false,
                      TaxRatesChange(FMDate(year, 1, 1, 9), {2300, 800, 500, 0, 9899, 9999, 9999}, {}), false);
    };
    rates(2016);
    const QDate first(2016, 1, 1);
    for (int day = 0; day < DailyReportCount; ++day) {
        const QDate d = first.addDays(day);
        // A rates change goes in just before that day's report, so it falls between the reports of
        // days 1199 and 1200 (counted from 0).
        if (day == 1200 || day == 2400)
            rates(d.year());
        TDailyReportFields f;
        f.No = static_cast<uint16_t>(day + 1);
        f.Date = FMDate(d.year(), d.month(), d.day(), 23, 0);
        f.ReceiptSaleArray = {123000u + day, 45600, 7890, 1200, 300, 0, 0};
        f.TaxArray = {23000, 3378, 376, 0, 0, 0, 0};
        f.NetsArray = {100000, 42222, 7514, 1200, 300, 0, 0};
        // The totals match their arrays: 123000 + 45600 + 7890 + 1200 + 300 = 177990 (plus day),
        // the taxes 23000 + 3378 + 376 = 26754, and the nets sum to 151236.
        f.ReceiptSale = 177990u + day;
        f.Tax = 26754;
        f.Netto = 151236;
        f.ReceiptCount = 57;
        f.PrintoutCount = 60;
        // 57 receipts a day, counted from the start: day 0 ends at receipt 57, day 3649 at 207993.
        f.LastReceiptNo = static_cast<uint32_t>(57 * (day + 1));
        writer.Append(number++, FMStoreBuilder::DateTime(d.year(), d.month(), d.day(), 23), 10, true, true, false,
                      DailyReport(10, f), false);
    }
}

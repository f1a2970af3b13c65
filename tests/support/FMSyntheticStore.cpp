/*
 * Builds the whole FM.IDX and FM.BIN in memory and writes each file once. Each index item's offset
 * is the data file's length before its record is appended, so items and records stay in step.
 */
#include "support/FMSyntheticStore.h"

#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"

#include <QDir>

namespace FMSyntheticStore {

void WriteIndexAndData(const QString& folder, int count, int recordsPerDay)
{
    QDir().mkpath(folder);
    QByteArray idx, bin;
    idx.reserve(qsizetype(count) * 31);
    const QByteArray daily = FMRecordBuilder::MinimalRecord(1);
    const QByteArray receipt = FMRecordBuilder::MinimalRecord(20);
    const double day0 = FMStoreBuilder::DateTime(2019, 1, 1);
    for (int n = 1; n <= count; ++n) {
        const bool isDaily = n % 50 == 0;
        const QByteArray& d = isDaily ? daily : receipt;
        // With recordsPerDay 4, record 6 is dated day0 + 1.5, which is noon on 2 January 2019;
        // with count 100, records 50 and 100 are the daily reports.
        FMStoreBuilder::TItem item{
            n, day0 + double(n) / recordsPerDay, isDaily ? 1 : 20, true, true, false, bin.size(), int32_t(d.size())};
        idx += FMStoreBuilder::IndexItem(item);
        bin += d;
    }
    FMStoreBuilder::WriteFile(folder + "/FM.IDX", idx);
    FMStoreBuilder::WriteFile(folder + "/FM.BIN", bin);
}

} // namespace FMSyntheticStore

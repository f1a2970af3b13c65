#pragma once
// A large index-and-data store for benchmarks: records numbered 1..Count,
// every 50th a daily report (ID 1), the others receipts (ID 20), each of the
// minimal size of its kind, dated from 2019-01-01 on, RecordsPerDay a day.

#include <QString>

namespace FMSyntheticStore {

void WriteIndexAndData(const QString& folder, int count, int recordsPerDay);

} // namespace FMSyntheticStore

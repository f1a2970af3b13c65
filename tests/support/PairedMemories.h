#pragma once
// A device's fiscal and protected memory written for the pairing tests and
// benchmark: each entry is a record, a document or both, with signatures and
// daily-report totals that agree unless a test overrides them.

#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <vector>

namespace PairedMemories {

struct TEntry {
    enum TKind { Receipt, Invoice, CancelledReceipt, DailyReport, FiscalReport } Kind;
    int N;   // signature seed; the number of a daily report
    int Day; // day of May 2024, or any day count from 2014-01-01 when above 31
    int Hour;
    bool InFM = true;
    bool InPM = true;
};

// The signature of entry n: its first 20 bytes (a sale document) or all 256
// (a daily report) are the record's sign.
QByteArray Signature(int n, int size);
// The date-time of an entry's day and hour.
double Time(int day, int hour, int minute = 0, int second = 0, int msec = 0);
int32_t TypeBit(TPMDocumentType t);

struct TOverrides {
    QHash<int, QByteArray> FMSign;  // a record's own sign where it differs
    QHash<int, QByteArray> PMDaily; // a daily report document's sign where it differs
    QSet<int> JWSOnly;              // sale documents signed only in their JWS
};

// Writes both stores (index and data) into the device's folders.
void Write(const TDeviceInfo& Info, const std::vector<TEntry>& Entries, const TOverrides& Overrides = {});

} // namespace PairedMemories

#pragma once
// What a record store of a fiscal-memory folder holds, as (number, ID, data)
// in index order, for comparing a read with the records an image was built
// from; and the record kinds a test device serves alike in every mode.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <ostream>

struct TStoredRecord {
    int32_t Number;
    int32_t Id;
    QByteArray Data;
    bool operator==(const TStoredRecord&) const = default;
};
std::ostream& operator<<(std::ostream& os, const TStoredRecord& r);

// The index-and-data store of the folder.
QList<TStoredRecord> StoredRecords(const QString& FMFolder);
// Every known kind but service actions (a run of closings walks as one) and
// device certificates (they write files of their own).
QList<int> KindsServedAlike();

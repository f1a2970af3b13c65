/*
 * Reads a fiscal-memory folder back through the store's own classes. StoredRecords loads the index
 * first, then each record the index lists, in index order. KindsServedAlike walks the record-info
 * catalogue FMInfo() and keeps the IDs of every kind not excluded.
 */
#include "support/FMStoreContents.h"

#include "device_model/FMRecordStore.h"
#include "device_model/FMRecordIndex.h"
#include "device_model/FMRecordCatalogue.h"

std::ostream& operator<<(std::ostream& os, const TStoredRecord& r)
{
    // Prints, for instance, 7/20/64B: the number, the ID and the data size, but not the bytes
    // themselves.
    return os << r.Number << "/" << r.Id << "/" << r.Data.size() << "B";
}

QList<TStoredRecord> StoredRecords(const QString& FMFolder)
{
    TFM store(TFMStorageType::IndexAndData, FMFolder);
    store.LoadIndex();
    QList<TStoredRecord> out;
    for (int64_t i = 0; i < store.GetLoadedIndexCount(); ++i) {
        TFMStoredRecord rec;
        store.Load(*store.GetLoadedIndexItem(i), rec);
        out.append({rec.RecordNumber, rec.RecordType, rec.BinaryData});
    }
    return out;
}

QList<int> KindsServedAlike()
{
    QList<int> ids;
    for (int i = 0; i < FMInfo().Count(); ++i) {
        const TFMRecordInfo* info = FMInfo().Item(i);
        const TFMRecordType type = info->RecordType();
        if (type == TFMRecordType::Unknown || type == TFMRecordType::ServiceAction ||
            type == TFMRecordType::DeviceCertificates43 || type == TFMRecordType::DeviceCertificates53)
            continue;
        ids << info->ID();
    }
    return ids;
}

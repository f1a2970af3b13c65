// The store both many-files benchmarks save from (many_files_bench.cpp,
// many_files_run_bench.cpp): documents written directly in the store's file
// formats, without the program's readers, so that an earlier build can be
// given the same store.
#pragma once

#include "device_model/DeviceInfo.h"
#include "protected_memory/PMIndex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>

namespace ManyFilesStore {

// The index record of document I (JPK id I + 1, a receipt a minute apart) whose
// JPK and printout follow each other at Offset, which moves past them.
inline TPMIndexItemRec DocumentRecord(int64_t I, int64_t& Offset, qsizetype JPKSize, qsizetype PRNSize)
{
    TPMIndexItemRec r;
    r.JPKId = I + 1;
    r.DateAndTime = 45000 + double(I) / 1440;
    r.DocumentType = 2;
    r.JPKOffset = Offset;
    r.JPKSize = int32_t(JPKSize);
    r.JWSOffset = Offset + JPKSize;
    r.PRNOffset = r.JWSOffset;
    r.PRNSize = int32_t(PRNSize);
    r.MTDOffset = r.PRNOffset + PRNSize;
    Offset = r.MTDOffset;
    return r;
}

// A store of Count documents written directly in its file formats; each
// carries a JPK and a printout of a few records.
inline bool WriteStore(const TDeviceInfo& Device, int64_t Count)
{
    const QString f = Device.GetProtectedMemoryStorageFolder(true);
    QDir().mkpath(Device.GetPrintoutGraphicsFolder(false));
    QFile idx(f + QStringLiteral("PM.IDX"));
    QFile bin(f + QStringLiteral("PM.BIN"));
    if (!idx.open(QIODevice::WriteOnly) || !bin.open(QIODevice::WriteOnly))
        return false;
    QByteArray prn;
    for (const char* line : {"PARAGON FISKALNY", "CHLEB 1 x 4,50 4,50A", "MLEKO 2 x 3,20 6,40B", "SUMA PLN 10,90"}) {
        QByteArray record("\x40\0\0\0\x2A\0", 6);
        record += QByteArray(line).leftJustified(54, ' ');
        prn += record;
    }
    int64_t offset = 0;
    for (int64_t i = 0; i < Count; ++i) {
        const QByteArray jpk = "{\"content\":[{\"paragon\":{\"nrDok\":" + QByteArray::number(i) +
                               ",\"wartosc\":\"10.90\",\"pozycje\":[\"CHLEB\",\"MLEKO\"]}}]}\r\n";
        const TPMIndexItemRec r = DocumentRecord(i, offset, jpk.size(), prn.size());
        idx.write(r.ToBytes());
        bin.write(jpk + prn);
    }
    return idx.flush() && bin.flush();
}

} // namespace ManyFilesStore

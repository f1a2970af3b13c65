#pragma once
// What a store holds of the test device's documents once they are read whole:
// the JPK text, the JWS when the device serves one, the printout and the
// metadata; Pass, when given, picks the documents the read keeps.

#include "support/PMStoreContents.h"
#include "support/TestDeviceProtectedMemory.h"

#include <functional>

inline QList<TStoredDocument> DeviceDocumentsAsStored(
    const QList<TTestDeviceProtectedMemory::TDocument>& Docs,
    const std::function<bool(const TTestDeviceProtectedMemory::TDocument&)>& Pass = {})
{
    QList<TStoredDocument> out;
    for (const TTestDeviceProtectedMemory::TDocument& d : Docs)
        if (!Pass || Pass(d))
            out.append({d.JPKId, d.Type, d.JSON, d.JPK == d.JSON ? QByteArray() : d.JPK, d.PRN, d.MTD});
    return out;
}

#pragma once
// A document store in a temporary folder whose filtered list shows every
// document in the order appended. Header-only.

#include "protected_memory/PM.h"
#include "protected_memory/PMFilter.h"
#include "protected_memory/PMViewerParameters.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>

class TFilteredPMStore {
public:
    TFilteredPMStore() : FPM(TPMStorageType::IndexAndData, FDir.path() + QStringLiteral("/PM")) { FPM.LoadIndex(); }
    // A document of that type bit; the date goes up a little with every one.
    void Add(int32_t TypeBit, const QByteArray& JPK, const QByteArray& JWS = {}, const QByteArray& PRN = {},
             const QByteArray& MTD = {})
    {
        ++FId;
        FPM.Append(FId, 45000 + FId / 1000.0, TypeBit, JPK, JWS, PRN, MTD, false);
    }
    TPM& Filtered()
    {
        TProtectedMemoryViewerParameters all;
        TPMFilter::Filter(FPM, all);
        return FPM;
    }

private:
    QTemporaryDir FDir;
    TPM FPM;
    int64_t FId = 0;
};

/*
 * Declares the packed printout layout and one record class that copies and shows it. Four thin
 * subclasses differ only in their class name and in the ID their Create passes on.
 */
#pragma once
// Fiscal printout records (receipt, cancelled receipt, invoice, cancelled
// invoice): one 32-byte layout with the printout's signature and gross total.

#include "device_model/records/FiscalMemoryObject.h"

#include <array>

#pragma pack(push, 1)
// Matches the device bytes as they are: an 8-byte date, then 20 signature bytes, then a
// little-endian 32-bit total, with packing and the static check holding the width at 32.
struct TFiscalPrintoutRecord {
    TFMDateTime Date;
    uint8_t Sign[20];
    uint32_t Value; // gross total in hundredths
};
#pragma pack(pop)
static_assert(sizeof(TFiscalPrintoutRecord) == 32);

class TFiscalPrintoutObject : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TFiscalPrintoutObject)
public:
    const TFiscalPrintoutRecord& Data() const { return FData; }
    // A copy of the 20 signature bytes.
    std::array<uint8_t, 20> Sign() const;
    TAmount Value() const { return FData.Value; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    // Zero until the writer runs; CopyLayout fills it only when the data is exactly 32 bytes.
    alignas(8) TFiscalPrintoutRecord FData{};
};

// Like the other three subclasses it adds no fields or writer of its own, so its size test and
// text come from TFiscalPrintoutObject.
class TReceipt : public TFiscalPrintoutObject {
    ORM_FM_RECORD_CLASS(TReceipt)
public:
    static std::unique_ptr<TReceipt> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TCancelledReceipt : public TFiscalPrintoutObject {
    ORM_FM_RECORD_CLASS(TCancelledReceipt)
public:
    static std::unique_ptr<TCancelledReceipt> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TInvoice : public TFiscalPrintoutObject {
    ORM_FM_RECORD_CLASS(TInvoice)
public:
    static std::unique_ptr<TInvoice> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TCancelledInvoice : public TFiscalPrintoutObject {
    ORM_FM_RECORD_CLASS(TCancelledInvoice)
public:
    static std::unique_ptr<TCancelledInvoice> Create(int32_t AIndex, const TBytes& ABinaryData);
};

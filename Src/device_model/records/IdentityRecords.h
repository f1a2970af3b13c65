#pragma once
// Records that identify the device and its owner: producer data (ID 16),
// start of fiscal mode (IDs 17 and 60) and end of fiscal mode (ID 18).

#include "device_model/records/FiscalMemoryObject.h"

#include <cstddef>

#pragma pack(push, 1)
struct TProducerDataRecord {
    TFMDateTime Date;
    uint32_t Attrs;
    char UniqueNo[13];
    char ProductionNumber[15];
    uint8_t MACAddress[6];
    uint8_t Unused[2];
};
// IDs 17 and 60 share this layout; byte 59 is unused on ID 17.
struct TFiscalModeBegRecord {
    TFMDateTime Date;
    char TaxIdNo[13];
    char RegNo[15];
    char ProtectedMemoryId[20];
    uint8_t DeviceType;
    uint8_t ReceiptNumberingType;
    uint8_t OwnershipType;
    uint8_t UseType;
};
using TFiscalModeBeg17Record = TFiscalModeBegRecord;
using TFiscalModeBeg60Record = TFiscalModeBegRecord;
struct TFiscalModeEndRecord {
    TFMDateTime Date;
    uint8_t Reason;
    uint8_t Unused[3];
};
#pragma pack(pop)
static_assert(sizeof(TProducerDataRecord) == 48 && offsetof(TProducerDataRecord, MACAddress) == 40);
static_assert(sizeof(TFiscalModeBegRecord) == 60 && offsetof(TFiscalModeBegRecord, DeviceType) == 56);
static_assert(sizeof(TFiscalModeEndRecord) == 12);

// Texts of the coded bytes of a fiscal-mode start.
QString DeviceTypeToText(uint8_t value);
QString NumberingTypeToText(uint8_t value);
QString OwnershipTypeToText(uint8_t value);
QString UseTypeToText(uint8_t value);

class TProducerData : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TProducerData)
public:
    static std::unique_ptr<TProducerData> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TProducerDataRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TProducerDataRecord FData{};
};

class TFiscalModeBeg : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TFiscalModeBeg)
public:
    // AId is 17 or 60.
    static std::unique_ptr<TFiscalModeBeg> Create(int32_t AId, int32_t AIndex, const TBytes& ABinaryData);
    // The normalised record (layout of ID 60; UseType 0 on ID 17).
    const TFiscalModeBegRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    // Raises EUnknownRecordType for an ID other than 17 or 60 and
    // EInvalidBinaryDataSize for data other than 60 bytes.
    void SetBinaryData(const TBytes& value) override;
    void ClearData();
    void FillData();

    alignas(8) TFiscalModeBeg17Record Data17{};
    alignas(8) TFiscalModeBeg60Record Data60{};
    alignas(8) TFiscalModeBegRecord FData{};
};

class TFiscalModeEnd : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TFiscalModeEnd)
public:
    static std::unique_ptr<TFiscalModeEnd> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TFiscalModeEndRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TFiscalModeEndRecord FData{};
};

/*
 * Declares packed device layouts whose sizes and key offsets are pinned by static_assert, and the
 * record classes that decode them. Three classes keep one FData each; TApplicationChange reuses
 * TApplicationDataObject and adds only a factory.
 */
#pragma once
// Fiscal-memory program data (ID 38), application change (IDs 39 and 58),
// general parameter (ID 47) and taximeter data (ID 56) records.

#include "device_model/records/ApplicationDataRecords.h"
#include "device_model/records/FiscalMemoryObject.h"

#include <cstddef>

#pragma pack(push, 1)
// Version starts at offset 12 and ChecksumType at 18; the last 25 bytes (Unused and Filler) are
// never shown.
struct TFMApplicationDataRecord {
    TFMDateTime Date;
    uint32_t Checksum;
    uint8_t Version[6]; // unsigned 48-bit little-endian, hundredths
    uint8_t ChecksumType;
    uint8_t Unused;
    uint8_t Filler[24];
};
// 272 bytes: the date, then two 16-bit fields at offsets 8 and 10, then 260 bytes of data.
struct TGeneralParameterRecord {
    TFMDateTime Date;
    uint16_t Identifier;
    uint16_t DataSize;
    char Data[260];
};
// Two padding bytes after the 13-byte text fields place PreviousRecordIndex at offset 36.
struct TTaximeterDataRecord {
    TFMDateTime Date;
    char TaximeterType[13];
    char SerialNumber[13];
    uint8_t Unused1[2];
    int32_t PreviousRecordIndex;
};
#pragma pack(pop)
// A change to any field or to the packing fails to compile here instead of misreading device
// bytes.
static_assert(sizeof(TFMApplicationDataRecord) == 44 && offsetof(TFMApplicationDataRecord, ChecksumType) == 18);
static_assert(sizeof(TGeneralParameterRecord) == 272);
static_assert(sizeof(TTaximeterDataRecord) == 40 && offsetof(TTaximeterDataRecord, PreviousRecordIndex) == 36);

class TFMApplicationData : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TFMApplicationData)
public:
    static std::unique_ptr<TFMApplicationData> Create(int32_t AIndex, const TBytes& ABinaryData);
    // The 48-bit version number.
    uint64_t Version() const;
    // Decimal digits of a version in hundredths: "0.07", "0.42", "123.45".
    static QString VersionText(uint64_t version);
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TFMApplicationDataRecord FData{};
};

// Declares no fields or overrides of its own; decoding and text come from TApplicationDataObject.
class TApplicationChange : public TApplicationDataObject {
    ORM_FM_RECORD_CLASS(TApplicationChange)
public:
    // 44 bytes give ID 39, 76 bytes ID 58.
    static std::unique_ptr<TApplicationChange> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TGeneralParameter : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TGeneralParameter)
public:
    static std::unique_ptr<TGeneralParameter> Create(int32_t AIndex, const TBytes& ABinaryData);
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TGeneralParameterRecord FData{};
};

class TTaximeterData : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TTaximeterData)
public:
    static std::unique_ptr<TTaximeterData> Create(int32_t AIndex, const TBytes& ABinaryData);
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TTaximeterDataRecord FData{};
};

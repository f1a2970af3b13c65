/*
 * Declares the packed layouts of the three settings records, with compile-time size and offset
 * checks, and the TFiscalMemoryObject subclasses that decode and show them.
 */
#pragma once
// Tax-rate change (ID 4), date-time change (ID 27) and repository server
// configuration (ID 28) records.

#include "device_model/records/FiscalMemoryObject.h"

#include <cstddef>

#pragma pack(push, 1)
// Rate codes, then attributes. With Attrs fixed at offset 22 after the 8-byte date, Rates takes 14
// bytes (seven uint16), and the whole record is 36.
struct TTaxRatesChangeRecord {
    TFMDateTime Date;
    FMArray<uint16_t> Rates; // tax-rate codes A..G
    FMArray<uint16_t> Attrs; // rate attributes A..G
};
// Two dates in 16 bytes, so TFMDateTime2 is 8 bytes like TFMDateTime.
struct TDateTimeChangeRecord {
    TFMDateTime Date;
    TFMDateTime2 NewDateTime;
};
// 8 + 257 + 3 + 4 = 272 bytes; Unused fills the gap so that Kind sits at 268.
struct TRepositoryServerConfigRecord {
    TFMDateTime Date;
    char Data[257];
    uint8_t Unused[3];
    uint32_t Kind;
};
#pragma pack(pop)
static_assert(sizeof(TTaxRatesChangeRecord) == 36 && offsetof(TTaxRatesChangeRecord, Attrs) == 22);
static_assert(sizeof(TDateTimeChangeRecord) == 16);
static_assert(sizeof(TRepositoryServerConfigRecord) == 272 && offsetof(TRepositoryServerConfigRecord, Kind) == 268);

class TTaxRatesChange : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TTaxRatesChange)
public:
    static std::unique_ptr<TTaxRatesChange> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TTaxRatesChangeRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    // Zeroed until SetBinaryData copies the record in; aligned to 8 within the object although the
    // struct itself is packed.
    alignas(8) TTaxRatesChangeRecord FData{};
};

class TDateTimeChange : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TDateTimeChange)
public:
    static std::unique_ptr<TDateTimeChange> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TDateTimeChangeRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TDateTimeChangeRecord FData{};
};

class TRepositoryServerConfig : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TRepositoryServerConfig)
public:
    static std::unique_ptr<TRepositoryServerConfig> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TRepositoryServerConfigRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TRepositoryServerConfigRecord FData{};
};

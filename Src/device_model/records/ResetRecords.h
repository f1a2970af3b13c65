/*
 * Declares the packed reset layout and a base class that decodes and prints it, with three
 * subclasses that differ only in the ID their Create passes.
 */
#pragma once
// Reset records (RAM reset, goods-database reset, reset): one 20-byte layout.

#include "device_model/records/FiscalMemoryObject.h"

#pragma pack(push, 1)
// After the date come one Reason byte and one unused byte, so the six 16-bit fields fill offsets
// 10 to 19.
struct TResetRecord {
    TFMDateTime Date;
    uint8_t Reason;
    uint8_t Unused;
    uint16_t No;
    uint16_t RcpFlag;
    uint16_t ResetType;
    uint16_t DataID;
    uint16_t DailyReportNo;
};
#pragma pack(pop)
static_assert(sizeof(TResetRecord) == 20);

class TResetObject : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TResetObject)
public:
    const TResetRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TResetRecord FData{};
};

class TRAMReset : public TResetObject {
    ORM_FM_RECORD_CLASS(TRAMReset)
public:
    static std::unique_ptr<TRAMReset> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TPLUDBReset : public TResetObject {
    ORM_FM_RECORD_CLASS(TPLUDBReset)
public:
    static std::unique_ptr<TPLUDBReset> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TReset : public TResetObject {
    ORM_FM_RECORD_CLASS(TReset)
public:
    static std::unique_ptr<TReset> Create(int32_t AIndex, const TBytes& ABinaryData);
};

#pragma once
// Currency-change records (prepared change, change): one 28-byte layout.

#include "device_model/records/FiscalMemoryObject.h"

#pragma pack(push, 1)
struct TCurrencyChangeRecord {
    TFMDateTime Date;
    TFMDateTime2 DateTime;
    char CurrencyName[4];
    int64_t CurrencyRate; // the rate times 10^8
};
#pragma pack(pop)
static_assert(sizeof(TCurrencyChangeRecord) == 28);

class TCurrencyChangeObject : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TCurrencyChangeObject)
public:
    const TCurrencyChangeRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TCurrencyChangeRecord FData{};
};

class TPrepareCurrencyChange : public TCurrencyChangeObject {
    ORM_FM_RECORD_CLASS(TPrepareCurrencyChange)
public:
    static std::unique_ptr<TPrepareCurrencyChange> Create(int32_t AIndex, const TBytes& ABinaryData);
};

class TCurrencyChange : public TCurrencyChangeObject {
    ORM_FM_RECORD_CLASS(TCurrencyChange)
public:
    static std::unique_ptr<TCurrencyChange> Create(int32_t AIndex, const TBytes& ABinaryData);
};

// A fixed-point value with `scaleDigits` decimals shown with `decimals`
// decimals (exact, halves away from zero; process decimal separator).
QString FormatScaledDecimal(int64_t value, int scaleDigits, int decimals);

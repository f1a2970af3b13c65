#pragma once
// Relief tables: relief rates (IDs 24 and 59), relief groups (ID 25) and the
// settlement of reliefs (ID 26). Each is a 12-byte head (date, item count,
// table number) followed by `ItemsCount` fixed-size items; the count is
// checked against the data length and against the room of the layout.

#include "device_model/records/FiscalMemoryObject.h"

#include <cstddef>

#pragma pack(push, 1)
struct TReductionRateItem24 {
    char RateName[44];
    uint8_t RateIndex;
    uint8_t GroupIndex;
    uint16_t RateValue; // hundredths of a percent
};
struct TReductionRateItem59 {
    char RateName[44];
    uint8_t RateIndex;
    uint8_t GroupIndex;
    uint8_t Unused[2];
    uint32_t RateValue; // top bit set: low 31 bits are an amount in hundredths of złoty
};
struct TReductionGroupItem {
    char GroupName[43];
    uint8_t GroupIndex;
};
struct TReductionItem {
    uint8_t ReductionIndex;
    uint8_t Unused;
    uint16_t ReductionCount;
    uint32_t ReductionValue; // hundredths
};

inline constexpr int ReductionHeadSize = 12;
inline constexpr int MaxReductionRateItems = 20;
inline constexpr int MaxReductionGroupItems = 10;
inline constexpr int MaxReductionItems = 100;

struct TReductionRateItems24Record {
    TFMDateTime Date;
    uint16_t ItemsCount;
    uint16_t No;
    TReductionRateItem24 Items[MaxReductionRateItems];
};
struct TReductionRateItems59Record {
    TFMDateTime Date;
    uint16_t ItemsCount;
    uint16_t No;
    TReductionRateItem59 Items[MaxReductionRateItems];
};
struct TReductionGroupItemsRecord {
    TFMDateTime Date;
    uint16_t ItemsCount;
    uint16_t No;
    TReductionGroupItem Items[MaxReductionGroupItems];
};
struct TReductionItemsRecord {
    TFMDateTime Date;
    uint16_t ItemsCount;
    uint16_t No;
    TReductionItem Items[MaxReductionItems];
};
#pragma pack(pop)

// The normalised form of both relief-rate layouts (32-bit values). It is no
// device layout, so its fields keep their natural alignment.
struct TReductionRateItem {
    char RateName[44];
    uint8_t RateIndex;
    uint8_t GroupIndex;
    uint32_t RateValue;
};
struct TReductionRateItemsRecord {
    TFMDateTime Date;
    uint16_t ItemsCount;
    uint16_t No;
    TReductionRateItem Items[MaxReductionRateItems];
};

static_assert(sizeof(TReductionRateItem24) == 48 && sizeof(TReductionRateItem59) == 52);
static_assert(sizeof(TReductionGroupItem) == 44 && sizeof(TReductionItem) == 8);
static_assert(sizeof(TReductionRateItems24Record) == 972 && sizeof(TReductionRateItems59Record) == 1052);
static_assert(sizeof(TReductionGroupItemsRecord) == 452 && sizeof(TReductionItemsRecord) == 812);
static_assert(offsetof(TReductionRateItems24Record, Items) == ReductionHeadSize);

class TReductionRateItems : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TReductionRateItems)
public:
    // The ID follows the data: 24 or 59 (see GetDataRecordType).
    static std::unique_ptr<TReductionRateItems> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TReductionRateItemsRecord& Data() const { return FData; }
    QString ToString() const override;

    // ReductionRateItems24, ReductionRateItems59 or Unknown for data that
    // fits neither layout (including counts beyond the 20 items of a layout).
    static TFMRecordType GetDataRecordType(const TBytes& data);
    static bool FitsLayout24(const TBytes& data);
    static bool FitsLayout59(const TBytes& data);

protected:
    void SetBinaryData(const TBytes& value) override;
    void ClearData();
    void FillData();

    // The layout the data was read as; the fields come from it whatever the
    // record's ID (an ID-59 table without items reads as layout 24).
    TFMRecordType FLayout = TFMRecordType::Unknown;
    alignas(8) TReductionRateItems24Record Data24{};
    alignas(8) TReductionRateItems59Record Data59{};
    alignas(8) TReductionRateItemsRecord FData{};
};

class TReductionGroupItems : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TReductionGroupItems)
public:
    static std::unique_ptr<TReductionGroupItems> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TReductionGroupItemsRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TReductionGroupItemsRecord FData{};
};

class TReductionItems : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TReductionItems)
public:
    static std::unique_ptr<TReductionItems> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TReductionItemsRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TReductionItemsRecord FData{};
};

/*
 * Decodes the relief tables, whose length must match the item count held in their head. The
 * helpers read that count and test the exact length. TReductionRateItems uses them to tell its two
 * layouts apart, copies the bytes into the matching packed record, then normalises it into FData
 * with 32-bit rate values. The group and settlement tables use the same check and copy straight
 * into their record. Each ToString prints the date and table number, then one block per item, up
 * to the room of the layout.
 */
#include "device_model/records/ReductionRecords.h"

#include "common/Format.h"

#include <algorithm>

namespace {

TUnitText rstrElement{"FiscalMemory", "  Element %d:"};
TUnitText rstrRateName{"FiscalMemory", "    Nazwa stawki: %s"};
TUnitText rstrRateIndex{"FiscalMemory", "    Indeks stawki: %d"};
TUnitText rstrGroupIndex{"FiscalMemory", "    Indeks grupy: %d"};
TUnitText rstrRateValueAmount{"FiscalMemory", "    Wartość stawki: %5.2fzł"};
TUnitText rstrRateValuePercent{"FiscalMemory", "    Wartość stawki: %5.2f%%"};
TUnitText rstrGroupName{"FiscalMemory", "    Nazwa grupy: %s"};
TUnitText rstrReductionIndex{"FiscalMemory", "    Indeks ulgi: %d"};
TUnitText rstrReductionCount{"FiscalMemory", "    Ilość ulg: %d"};
TUnitText rstrReductionValue{"FiscalMemory", "    Wartość ulgi: %10.2f"};

// These are the full record sizes, 972 and 1052 bytes, quoted when data fits neither layout.
constexpr int Size24 = sizeof(TReductionRateItems24Record);
constexpr int Size59 = sizeof(TReductionRateItems59Record);

// The item count of the head; -1 when the data has no count.
int ItemsCountOf(const TBytes& data)
{
    // The count sits at offset 8, right after the 8-byte date, so data shorter than 10 bytes
    // cannot hold one.
    if (data.size() < 10)
        return -1;
    return FMBytes::U16(reinterpret_cast<const uint8_t*>(data.constData()) + 8);
}

// Data of exactly 12 + itemSize × count bytes with count within the room of
// the layout.
bool FitsItems(const TBytes& data, int itemSize, int maxItems)
{
    // A missing count (−1) fails here. So does a count above the room of the layout, even if the
    // length matches it, which keeps every later memcpy inside its record. For example, rate items
    // of 48 bytes with count 3 need exactly 12 + 144 = 156 bytes.
    const int count = ItemsCountOf(data);
    if (count < 0 || count > maxItems)
        return false;
    return data.size() == ReductionHeadSize + static_cast<qsizetype>(itemSize) * count;
}

QString Name(const char* p, int width)
{
    return FMText::AnsiField(reinterpret_cast<const uint8_t*>(p), width);
}

QString HeadText(const TFMDateTime& date, uint16_t no)
{
    using namespace FMText;
    return Line(rstrLabelDateTime, Date(date)) + Line(rstrLabelNumber, QString::number(no));
}

} // namespace

// ---- TReductionRateItems ----------------------------------------------------

std::unique_ptr<TReductionRateItems> TReductionRateItems::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // The ID comes from the bytes and not from the caller; data that fits neither layout is
    // rejected, and the message quotes both full sizes.
    int32_t id = 0;
    switch (GetDataRecordType(ABinaryData)) {
    case TFMRecordType::ReductionRateItems24: id = 24; break;
    case TFMRecordType::ReductionRateItems59: id = 59; break;
    default:
        throw EInvalidBinaryDataSize(
            Format(rstrInvalidBinaryDataSize2, "TReductionRateItems", Size24, Size59, ABinaryData.size()));
    }
    return CreateAs<TReductionRateItems>(id, AIndex, ABinaryData);
}

bool TReductionRateItems::FitsLayout24(const TBytes& data)
{
    return FitsItems(data, sizeof(TReductionRateItem24), MaxReductionRateItems);
}

bool TReductionRateItems::FitsLayout59(const TBytes& data)
{
    // Also bounded by the 20 items of the layout (1052 bytes), so nothing is
    // ever copied past it.
    return FitsItems(data, sizeof(TReductionRateItem59), MaxReductionRateItems);
}

TFMRecordType TReductionRateItems::GetDataRecordType(const TBytes& data)
{
    // Order matters only for a count of 0, when both layouts need exactly 12 bytes, so such a
    // table becomes layout 24. For any other count the lengths differ: count 3 needs 156 bytes as
    // layout 24 and 168 as layout 59.
    if (FitsLayout24(data))
        return TFMRecordType::ReductionRateItems24;
    if (FitsLayout59(data))
        return TFMRecordType::ReductionRateItems59;
    return TFMRecordType::Unknown;
}

void TReductionRateItems::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    // The layout is worked out again from the bytes, so it does not depend on the ID that Create
    // chose.
    const TFMRecordType layout = GetDataRecordType(value);
    switch (layout) {
    case TFMRecordType::ReductionRateItems24:
        // The record is zeroed first because the copy covers only the head and the counted items;
        // all later items stay zero.
        Data24 = TReductionRateItems24Record{};
        std::memcpy(&Data24, value.constData(), static_cast<size_t>(value.size()));
        break;
    case TFMRecordType::ReductionRateItems59:
        Data59 = TReductionRateItems59Record{};
        std::memcpy(&Data59, value.constData(), static_cast<size_t>(value.size()));
        break;
    default:
        RaiseSize({Size24, Size59});
    }
    FLayout = layout;
    // FData is rebuilt from nothing each time, so items left from an earlier, longer table do not
    // remain.
    ClearData();
    FillData();
}

void TReductionRateItems::ClearData()
{
    FData = TReductionRateItemsRecord{};
    // An empty table carries EmptyFMDateTime rather than zeroed date bytes.
    FData.Date = EmptyFMDateTime;
}

void TReductionRateItems::FillData()
{
    // One generic lambda serves both packed layouts because their field names match; only the
    // width of RateValue differs.
    auto fill = [this](const auto& src) {
        FData.Date = src.Date;
        FData.ItemsCount = src.ItemsCount;
        FData.No = src.No;
        // This clamp repeats the FitsItems bound, so the loop never indexes past the 20 items.
        const int count = std::min<int>(src.ItemsCount, MaxReductionRateItems);
        for (int i = 0; i < count; ++i) {
            std::memcpy(FData.Items[i].RateName, src.Items[i].RateName, sizeof(FData.Items[i].RateName));
            FData.Items[i].RateIndex = src.Items[i].RateIndex;
            FData.Items[i].GroupIndex = src.Items[i].GroupIndex;
            FData.Items[i].RateValue = src.Items[i].RateValue; // 16 bits widened with zeros on ID 24
        }
    };
    // With FLayout Unknown, neither branch runs and FData stays cleared.
    if (FLayout == TFMRecordType::ReductionRateItems24)
        fill(Data24);
    else if (FLayout == TFMRecordType::ReductionRateItems59)
        fill(Data59);
}

QString TReductionRateItems::ToString() const
{
    using namespace FMText;
    QString s = TFiscalMemoryObject::ToString() + HeadText(FData.Date, FData.No);
    const int count = std::min<int>(FData.ItemsCount, MaxReductionRateItems);
    for (int i = 0; i < count; ++i) {
        const TReductionRateItem& item = FData.Items[i];
        const int rateIndex = item.RateIndex;
        const int groupIndex = item.GroupIndex;
        const uint32_t value = item.RateValue;
        // The top bit selects the unit, and the low 31 bits are hundredths: 0x800004E2 shows 12.50
        // zł and 2300 shows 23.00%. Values widened from layout 24 never have the top bit set, so
        // they always show as percent.
        const double shown = static_cast<double>(value & 0x7FFFFFFFu) / 100.0;
        s += FormatLine(rstrElement, i) + FormatLine(rstrRateName, Name(item.RateName, sizeof(item.RateName))) +
             FormatLine(rstrRateIndex, rateIndex) + FormatLine(rstrGroupIndex, groupIndex) +
             FormatLine((value & 0x80000000u) ? rstrRateValueAmount : rstrRateValuePercent, shown);
    }
    return s;
}

// ---- TReductionGroupItems ---------------------------------------------------

std::unique_ptr<TReductionGroupItems> TReductionGroupItems::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TReductionGroupItems>(25, AIndex, ABinaryData);
}

void TReductionGroupItems::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    // This is the same length rule as for the rate tables, with 44-byte items and room for 10.
    if (!FitsItems(value, sizeof(TReductionGroupItem), MaxReductionGroupItems)) {
        // The length the count asks for; a count beyond the layout's room
        // names the largest record instead.
        const int count = std::max(ItemsCountOf(value), 0);
        // For a wrong length: count 3 reports 12 + 3 × 44 = 144 bytes, count 11 reports the full
        // 452, and data under 10 bytes counts as 0 and reports 12.
        RaiseSize({count > MaxReductionGroupItems ? static_cast<int>(sizeof(TReductionGroupItemsRecord))
                                                  : ReductionHeadSize + count * static_cast<int>(sizeof(TReductionGroupItem))});
    }
    // Zeroed first because the copy fills only the head and the counted items.
    FData = TReductionGroupItemsRecord{};
    std::memcpy(&FData, value.constData(), static_cast<size_t>(value.size()));
}

QString TReductionGroupItems::ToString() const
{
    using namespace FMText;
    QString s = TFiscalMemoryObject::ToString() + HeadText(FData.Date, FData.No);
    const int count = std::min<int>(FData.ItemsCount, MaxReductionGroupItems);
    for (int i = 0; i < count; ++i) {
        const TReductionGroupItem& item = FData.Items[i];
        const int groupIndex = item.GroupIndex;
        s += FormatLine(rstrElement, i) + FormatLine(rstrGroupName, Name(item.GroupName, sizeof(item.GroupName))) +
             FormatLine(rstrGroupIndex, groupIndex);
    }
    return s;
}

// ---- TReductionItems --------------------------------------------------------

std::unique_ptr<TReductionItems> TReductionItems::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TReductionItems>(26, AIndex, ABinaryData);
}

void TReductionItems::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    // Same rule with 8-byte items and room for 100; the full record is 812 bytes.
    if (!FitsItems(value, sizeof(TReductionItem), MaxReductionItems)) {
        const int count = std::max(ItemsCountOf(value), 0);
        RaiseSize({count > MaxReductionItems ? static_cast<int>(sizeof(TReductionItemsRecord))
                                             : ReductionHeadSize + count * static_cast<int>(sizeof(TReductionItem))});
    }
    FData = TReductionItemsRecord{};
    std::memcpy(&FData, value.constData(), static_cast<size_t>(value.size()));
}

QString TReductionItems::ToString() const
{
    using namespace FMText;
    QString s = TFiscalMemoryObject::ToString() + HeadText(FData.Date, FData.No);
    const int count = std::min<int>(FData.ItemsCount, MaxReductionItems);
    for (int i = 0; i < count; ++i) {
        const TReductionItem& item = FData.Items[i];
        const int index = item.ReductionIndex;
        const int reductions = item.ReductionCount;
        // The unsigned 32-bit value is widened to int64_t before Amount, so it is never read as
        // negative.
        const int64_t value = item.ReductionValue;
        s += FormatLine(rstrElement, i) + FormatLine(rstrReductionIndex, index) +
             FormatLine(rstrReductionCount, reductions) +
             FormatLine(AmountFormat(rstrReductionValue), Amount(value));
    }
    return s;
}

// Both rate-table IDs map to one class, whose Create decides from the bytes which one applies.
ORM_REGISTER_FM_RECORD_CLASS(TReductionRateItems, TFMRecordType::ReductionRateItems24,
                             TFMRecordType::ReductionRateItems59)
ORM_REGISTER_FM_RECORD_CLASS(TReductionGroupItems, TFMRecordType::ReductionGroupItems)
ORM_REGISTER_FM_RECORD_CLASS(TReductionItems, TFMRecordType::ReductionItems)

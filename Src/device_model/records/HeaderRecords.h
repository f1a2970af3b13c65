/*
 * Declares the packed device layouts of the point-of-sale address and printout header records, the
 * normalised header form, and the two record classes over them. The three header layouts are one
 * template over name width and line count. Static size and offset checks pin each layout to its
 * byte count, so a change to a field width fails to compile.
 */
#pragma once
// Printout header (IDs 48, 50 and 55) and point-of-sale address (ID 46)
// records.

#include "device_model/records/FiscalMemoryObject.h"

#include <QString>
#include <cstddef>

inline constexpr int PrintoutHeaderFieldsPerLine = 7;
inline constexpr int PrintoutHeaderMaxLines = 10;
inline constexpr int PrintoutHeaderFieldTextSize = 84;

#pragma pack(push, 1)
// 272 bytes: an 8-byte date followed by six fixed-width character fields whose widths sum to 264.
struct TPointOfSaleAddressRecord {
    TFMDateTime Date;
    char PostalCode[16];
    char City[71];
    char Building[16];
    char Flat[16];
    char PostOffice[71];
    char Street[74];
};

// Layouts 48, 50 (8 lines) and 55 (10 lines).
template <int NameSize, int Lines>
struct TPrintoutHeaderLayout {
    TFMDateTime Date;
    char Name[NameSize];
    char PostalCode[20];
    char City[200];
    char Building[20];
    char Flat[20];
    char PostOffice[200];
    char Street[200];
    // The count and the per-line tables are kept as read; ToString clamps LineCount and each
    // FieldCount before indexing.
    int32_t LineCount;
    int32_t LineFormat[Lines];
    int32_t LineFont[Lines];
    int32_t FieldCount[Lines];
    int32_t FieldType[Lines][PrintoutHeaderFieldsPerLine];
    char FieldText[Lines][PrintoutHeaderFieldsPerLine][PrintoutHeaderFieldTextSize];
};
using TPrintoutHeader48Record = TPrintoutHeaderLayout<200, 8>;
using TPrintoutHeader50Record = TPrintoutHeaderLayout<256, 8>;
using TPrintoutHeader55Record = TPrintoutHeaderLayout<256, 10>;
#pragma pack(pop)
static_assert(sizeof(TPointOfSaleAddressRecord) == 272 && offsetof(TPointOfSaleAddressRecord, Street) == 198);
// E.g. for ID 48: 868 bytes of date and texts, 4 for the count, 96 for three 8-entry tables and
// 224 for field types put FieldText at 1192, and 8 × 7 × 84 = 4704 text bytes make 5896.
static_assert(sizeof(TPrintoutHeader48Record) == 5896 && offsetof(TPrintoutHeader48Record, FieldText) == 1192);
static_assert(sizeof(TPrintoutHeader50Record) == 5952 && offsetof(TPrintoutHeader50Record, FieldType) == 1024);
static_assert(sizeof(TPrintoutHeader55Record) == 7208 && offsetof(TPrintoutHeader55Record, FieldText) == 1328);

// The normalised header: texts decoded, 10 lines of 7 fields (lines beyond
// those of the layout are zero and empty).
struct TPrintoutHeaderRecord {
    TFMDateTime Date;
    QString Name;
    QString PostalCode;
    QString City;
    QString Building;
    QString Flat;
    QString PostOffice;
    QString Street;
    int32_t LineCount = 0;
    int32_t LineFormat[PrintoutHeaderMaxLines] = {};
    int32_t LineFont[PrintoutHeaderMaxLines] = {};
    int32_t FieldCount[PrintoutHeaderMaxLines] = {};
    int32_t FieldType[PrintoutHeaderMaxLines][PrintoutHeaderFieldsPerLine] = {};
    QString FieldText[PrintoutHeaderMaxLines][PrintoutHeaderFieldsPerLine];
};

class TPointOfSaleAddress : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TPointOfSaleAddress)
public:
    static std::unique_ptr<TPointOfSaleAddress> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TPointOfSaleAddressRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TPointOfSaleAddressRecord FData{};
};

class TPrintoutHeader : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TPrintoutHeader)
public:
    // 5896 bytes give ID 48, 5952 bytes ID 50, 7208 bytes ID 55.
    static std::unique_ptr<TPrintoutHeader> Create(int32_t AIndex, const TBytes& ABinaryData);
    const TPrintoutHeaderRecord& Data() const { return FData; }
    // Clears the normalised form.
    void Reset();
    // Shows at most the 10 lines and 7 fields per line that the form holds.
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;

    // One buffer per layout; the writer copies into only the one matching the data size, so the
    // other two keep what they held.
    alignas(8) TPrintoutHeader48Record Data48{};
    alignas(8) TPrintoutHeader50Record Data50{};
    alignas(8) TPrintoutHeader55Record Data55{};
    // Rebuilt on each write from the layout chosen by FId; it is the only part ToString reads.
    TPrintoutHeaderRecord FData;
};

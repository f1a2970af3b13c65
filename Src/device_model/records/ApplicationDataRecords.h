#pragma once
// Application data and application change records: a 44-byte layout (IDs 19,
// 39) and a 76-byte layout with the application's name (IDs 57, 58), kept in
// one normalised form.

#include "device_model/records/FiscalMemoryObject.h"

#pragma pack(push, 1)
struct TApplicationData19Record {
    TFMDateTime Date;
    uint8_t Sha256[32];
    uint32_t Version;
};
struct TApplicationData57Record {
    TFMDateTime Date;
    uint8_t Sha256[32];
    char Name[31];
    uint8_t Unused1;
    uint32_t Version;
};
#pragma pack(pop)
static_assert(sizeof(TApplicationData19Record) == 44);
static_assert(sizeof(TApplicationData57Record) == 76);

class TApplicationDataObject : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TApplicationDataObject)
public:
    // The normalised form (76-byte layout).
    const TApplicationData57Record& Data() const { return FData; }
    QString ToString() const override;

    // "0.05", "0.42", "1.23", "12.34": the version with two decimals.
    static QString VersionText(uint32_t version);

protected:
    void SetBinaryData(const TBytes& value) override;
    // Raises the two-size message (44 or 76) for any other length.
    static void CheckCreateSize(const char* className, const TBytes& data);

    alignas(8) TApplicationData19Record Data19{};
    alignas(8) TApplicationData57Record Data57{};
    alignas(8) TApplicationData57Record FData{};
};

class TApplicationData : public TApplicationDataObject {
    ORM_FM_RECORD_CLASS(TApplicationData)
public:
    // 44 bytes give ID 19, 76 bytes ID 57.
    static std::unique_ptr<TApplicationData> Create(int32_t AIndex, const TBytes& ABinaryData);
};

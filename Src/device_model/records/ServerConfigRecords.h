#pragma once
// Server configuration records (update source): date and 260 characters.
// The record classes of those kinds derive from TServerConfigObject.

#include "device_model/records/FiscalMemoryObject.h"

#pragma pack(push, 1)
struct TServerConfigRecord {
    TFMDateTime Date;
    char Data[260];
};
#pragma pack(pop)
static_assert(sizeof(TServerConfigRecord) == 268);

class TServerConfigObject : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TServerConfigObject)
public:
    const TServerConfigRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TServerConfigRecord FData{};
};

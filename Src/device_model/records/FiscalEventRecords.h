#pragma once
// Records that carry only their date (online mode on and off, sale unlock).
// The record classes of those kinds derive from TFiscalEventObject.

#include "device_model/records/FiscalMemoryObject.h"

#pragma pack(push, 1)
struct TFiscalEventRecord {
    TFMDateTime Date;
};
#pragma pack(pop)
static_assert(sizeof(TFiscalEventRecord) == 8);

class TFiscalEventObject : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TFiscalEventObject)
public:
    const TFiscalEventRecord& Data() const { return FData; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TFiscalEventRecord FData{};
};

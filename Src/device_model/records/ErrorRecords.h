#pragma once
// Error records (protected-memory error, sale lock, update error, counters
// error): date, error or reason code and the current daily report number.
// Each record class of those kinds sets IdLabel in its own SetBinaryData
// (after calling TErrorObject::SetBinaryData).

#include "device_model/records/FiscalMemoryObject.h"

#pragma pack(push, 1)
struct TErrorRecord {
    TFMDateTime Date;
    uint16_t Id;
    uint16_t DailyReportNo;
};
#pragma pack(pop)
static_assert(sizeof(TErrorRecord) == 12);

class TErrorObject : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TErrorObject)
public:
    const TErrorRecord& Data() const { return FData; }
    const QString& IdLabel() const { return FIdLabel; }
    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;
    alignas(8) TErrorRecord FData{};
    QString FIdLabel;
};

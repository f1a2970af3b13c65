/*
 * Decodes a date followed by 260 characters: base handling, then CopyLayout into FData, which
 * ToString prints whole.
 */
#include "device_model/records/ServerConfigRecords.h"

TUnitText rstrServerConfigData{"FiscalMemory", "  Dane: "};

void TServerConfigObject::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TServerConfigObject::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrServerConfigData, AnsiField(reinterpret_cast<const uint8_t*>(FData.Data), 260));
}

/*
 * Copies a date-only record's bytes into its layout and shows that date as one labelled line.
 */
#include "device_model/records/FiscalEventRecords.h"

void TFiscalEventObject::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TFiscalEventObject::ToString() const
{
    return TFiscalMemoryObject::ToString() + FMText::Line(rstrLabelDateTime, FMText::Date(FData.Date));
}

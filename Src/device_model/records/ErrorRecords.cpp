/*
 * Fills an error record from its bytes after the base class stores them, then shows its date, the
 * IdLabel-named code and the daily report number.
 */
#include "device_model/records/ErrorRecords.h"

void TErrorObject::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TErrorObject::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(QStringLiteral("  ") + FIdLabel + QStringLiteral(": "), QString::number(FData.Id)) +
           Line(rstrLabelCurrentDailyReportNo, QString::number(FData.DailyReportNo));
}

/*
 * Decodes the 20-byte record shared by three reset kinds. TResetObject runs the base handling,
 * fills FData and prints every field, while each subclass adds only a factory with a fixed ID.
 */
#include "device_model/records/ResetRecords.h"

TUnitText rstrResetReason{"FiscalMemory", "  Powód: "};
TUnitText rstrResetRcpFlag{"FiscalMemory", "  Zarejestrowano sprzedaż (flaga): "};
TUnitText rstrResetType{"FiscalMemory", "  Typ: "};
TUnitText rstrResetDataID{"FiscalMemory", "  Identyfikator danych: "};

void TResetObject::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TResetObject::ToString() const
{
    using namespace FMText;
    // Every field is printed as a bare number; Reason, ResetType and DataID are not turned into
    // text.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrResetReason, QString::number(FData.Reason)) + Line(rstrLabelNumber, QString::number(FData.No)) +
           Line(rstrResetRcpFlag, QString::number(FData.RcpFlag)) +
           Line(rstrResetType, QString::number(FData.ResetType)) +
           Line(rstrResetDataID, QString::number(FData.DataID)) +
           Line(rstrLabelCurrentDailyReportNo, QString::number(FData.DailyReportNo));
}

// ID 2; IDs 3 and 7 below follow the same pattern over the same layout.
std::unique_ptr<TRAMReset> TRAMReset::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TRAMReset>(2, AIndex, ABinaryData);
}

std::unique_ptr<TPLUDBReset> TPLUDBReset::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TPLUDBReset>(3, AIndex, ABinaryData);
}

std::unique_ptr<TReset> TReset::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TReset>(7, AIndex, ABinaryData);
}

// One registration per reset type; TResetObject itself gets none here.
ORM_REGISTER_FM_RECORD_CLASS(TRAMReset, TFMRecordType::RAMReset)
ORM_REGISTER_FM_RECORD_CLASS(TPLUDBReset, TFMRecordType::PLUDBReset)
ORM_REGISTER_FM_RECORD_CLASS(TReset, TFMRecordType::Reset)

/*
 * Decodes service, protected-memory, power-fail, inspection, error and online-mode records from
 * fiscal memory and renders them as labelled text lines. Each class's static Create passes its
 * record number, as listed in the header, to CreateAs. Classes with a layout of their own fill a
 * packed FData struct in SetBinaryData, and their ToString appends one label and value line per
 * field after the base class text. Error records reuse TErrorObject and only choose the label of
 * their code. The remaining classes take everything from their base, and the registration macros
 * at the end pair each class with its TFMRecordType.
 */
#include "device_model/records/ServiceRecords.h"

#include "common/Format.h"

namespace {

// Field labels for the records below; two leading blanks indent each field line.
TUnitText rstrLabelTechnicianName{"FiscalMemory", "  Nazwa serwisanta: "};
TUnitText rstrLabelActionType{"FiscalMemory", "  Typ interwencji: "};
TUnitText rstrLabelVerificationMethod{"FiscalMemory", "  Metoda weryfikacji: "};
TUnitText rstrLabelOperationType{"FiscalMemory", "  Rodzaj interwencji: "};
TUnitText rstrLabelMemoryId{"FiscalMemory", "  Identyfikator pamięci chronionej: "};
TUnitText rstrLabelServicerId{"FiscalMemory", "  Identyfikator serwisanta: "};

// Action texts in the order of action types 1 to 9. ServiceActionTypeToText indexes them by type
// minus one, so this order must not change.
TUnitText rstrActionServiceRight{"FiscalMemory", "Weryfikacja prawa serwisowego"};
TUnitText rstrActionServiceOpen{"FiscalMemory", "Otwarcie trybu serwisowego"};
TUnitText rstrActionServiceClose{"FiscalMemory", "Zamknięcie trybu serwisowego"};
TUnitText rstrActionProducerRight{"FiscalMemory", "Weryfikacja prawa producenta"};
TUnitText rstrActionProducerOpen{"FiscalMemory", "Otwarcie trybu producenta"};
TUnitText rstrActionProducerClose{"FiscalMemory", "Zamknięcie trybu producenta"};
TUnitText rstrActionAdminRight{"FiscalMemory", "Weryfikacja prawa administratora"};
TUnitText rstrActionAdminOpen{"FiscalMemory", "Otwarcie trybu administratora"};
TUnitText rstrActionAdminClose{"FiscalMemory", "Zamknięcie trybu administratora"};

// Labels for the code of an error record, put into FIdLabel by the error classes below. Sale locks
// use the second one.
TUnitText rstrErrorIdLabel{"FiscalMemory", "Identyfikator błędu"};
TUnitText rstrSaleLockIdLabel{"FiscalMemory", "Powód blokady"};

} // namespace

QString ServiceActionTypeToText(uint8_t actionType)
{
    static const TUnitText* const texts[] = {&rstrActionServiceRight,  &rstrActionServiceOpen, &rstrActionServiceClose,
                                             &rstrActionProducerRight, &rstrActionProducerOpen,
                                             &rstrActionProducerClose, &rstrActionAdminRight,  &rstrActionAdminOpen,
                                             &rstrActionAdminClose};
    // Only 1 to 9 have a text: type 4 reads texts[3], the producer-right check. Types 0 or 10 fall
    // through and come back as "0" or "10".
    if (actionType >= 1 && actionType <= 9)
        return texts[actionType - 1]->Text();
    return QString::number(actionType);
}

// ---- Records with a layout of their own --------------------------------------

std::unique_ptr<TServiceAction> TServiceAction::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // 29 is the service-action number given in the header; every Create below passes its own
    // class's number in the same way.
    return CreateAs<TServiceAction>(29, AIndex, ABinaryData);
}

void TServiceAction::SetBinaryData(const TBytes& value)
{
    // The base takes the bytes first, and CopyLayout then fills FData. ToString reads only FData,
    // so until this runs it shows the zeroed FData.
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TServiceAction::ToString() const
{
    using namespace FMText;
    // Each field becomes one Line after the base text. The name is read through AnsiField, bounded
    // by its 24-byte field. The action type goes through ServiceActionTypeToText, while the two
    // other codes print as plain numbers.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelTechnicianName,
                FMText::AnsiField(FData.ServiceTechnicianName, sizeof(FData.ServiceTechnicianName))) +
           Line(rstrLabelActionType, ServiceActionTypeToText(FData.ActionType)) +
           Line(rstrLabelVerificationMethod, QString::number(FData.VerificationMethod)) +
           Line(rstrLabelOperationType, QString::number(FData.OperationType));
}

std::unique_ptr<TProtectedMemoryChange> TProtectedMemoryChange::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TProtectedMemoryChange>(30, AIndex, ABinaryData);
}

void TProtectedMemoryChange::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TProtectedMemoryChange::ToString() const
{
    using namespace FMText;
    // MemoryId is bounded by its 24 bytes, as the technician name is.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelMemoryId, FMText::AnsiField(FData.MemoryId, sizeof(FData.MemoryId)));
}

std::unique_ptr<TPowerFail> TPowerFail::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TPowerFail>(34, AIndex, ABinaryData);
}

void TPowerFail::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TPowerFail::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelCurrentDailyReportNo, QString::number(FData.DailyReportNo));
}

std::unique_ptr<TServiceInspection> TServiceInspection::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TServiceInspection>(40, AIndex, ABinaryData);
}

void TServiceInspection::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TServiceInspection::ToString() const
{
    using namespace FMText;
    // ServicerId is an 18-byte field, bounded the same way.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelNumber, QString::number(FData.No)) +
           Line(rstrLabelServicerId, FMText::AnsiField(FData.ServicerId, sizeof(FData.ServicerId)));
}

// ---- Records over the shared kinds ----------------------------------------------

std::unique_ptr<TUpdateServerConfig> TUpdateServerConfig::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // No SetBinaryData or ToString of its own: layout and text come from TServerConfigObject.
    return CreateAs<TUpdateServerConfig>(31, AIndex, ABinaryData);
}

std::unique_ptr<TProtectedMemoryError> TProtectedMemoryError::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TProtectedMemoryError>(33, AIndex, ABinaryData);
}

void TProtectedMemoryError::SetBinaryData(const TBytes& value)
{
    // The label is set after the base call, so the label chosen here is what FIdLabel holds once
    // decoding ends.
    TErrorObject::SetBinaryData(value);
    FIdLabel = rstrErrorIdLabel.Text();
}

std::unique_ptr<TSaleLock> TSaleLock::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TSaleLock>(35, AIndex, ABinaryData);
}

void TSaleLock::SetBinaryData(const TBytes& value)
{
    TErrorObject::SetBinaryData(value);
    // Sale locks show their code under rstrSaleLockIdLabel instead of the error-id label used by
    // the other error records.
    FIdLabel = rstrSaleLockIdLabel.Text();
}

std::unique_ptr<TApplicationUpdateError> TApplicationUpdateError::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TApplicationUpdateError>(36, AIndex, ABinaryData);
}

void TApplicationUpdateError::SetBinaryData(const TBytes& value)
{
    TErrorObject::SetBinaryData(value);
    FIdLabel = rstrErrorIdLabel.Text();
}

std::unique_ptr<TCountersError> TCountersError::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TCountersError>(37, AIndex, ABinaryData);
}

void TCountersError::SetBinaryData(const TBytes& value)
{
    TErrorObject::SetBinaryData(value);
    FIdLabel = rstrErrorIdLabel.Text();
}

std::unique_ptr<TOnlineModeActivation> TOnlineModeActivation::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // Online-mode and sale-unlock records add nothing to TFiscalEventObject but their number.
    return CreateAs<TOnlineModeActivation>(41, AIndex, ABinaryData);
}

std::unique_ptr<TOnlineModeDeactivation> TOnlineModeDeactivation::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TOnlineModeDeactivation>(42, AIndex, ABinaryData);
}

std::unique_ptr<TSaleUnlock> TSaleUnlock::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TSaleUnlock>(45, AIndex, ABinaryData);
}

// One registration per class, pairing it with its TFMRecordType value.
ORM_REGISTER_FM_RECORD_CLASS(TServiceAction, TFMRecordType::ServiceAction)
ORM_REGISTER_FM_RECORD_CLASS(TProtectedMemoryChange, TFMRecordType::ProtectedMemoryChange)
ORM_REGISTER_FM_RECORD_CLASS(TUpdateServerConfig, TFMRecordType::UpdateServerConfig)
ORM_REGISTER_FM_RECORD_CLASS(TProtectedMemoryError, TFMRecordType::ProtectedMemoryError)
ORM_REGISTER_FM_RECORD_CLASS(TPowerFail, TFMRecordType::PowerFail)
ORM_REGISTER_FM_RECORD_CLASS(TSaleLock, TFMRecordType::SaleLock)
ORM_REGISTER_FM_RECORD_CLASS(TApplicationUpdateError, TFMRecordType::ApplicationUpdateError)
ORM_REGISTER_FM_RECORD_CLASS(TCountersError, TFMRecordType::CountersError)
ORM_REGISTER_FM_RECORD_CLASS(TServiceInspection, TFMRecordType::ServiceInspection)
ORM_REGISTER_FM_RECORD_CLASS(TOnlineModeActivation, TFMRecordType::OnlineModeActivation)
ORM_REGISTER_FM_RECORD_CLASS(TOnlineModeDeactivation, TFMRecordType::OnlineModeDeactivation)
ORM_REGISTER_FM_RECORD_CLASS(TSaleUnlock, TFMRecordType::SaleUnlock)

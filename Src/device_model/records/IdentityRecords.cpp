/*
 * Decodes the producer-data, fiscal-mode start and fiscal-mode end records and turns their coded
 * bytes into labelled text. Producer data and mode end each copy one packed layout. Mode start
 * accepts two 60-byte layouts, IDs 17 and 60, copies the one matching its ID and merges it into
 * one normalised record, taking a use type only for ID 60. Four lookup functions map device,
 * numbering, ownership and use codes to fixed texts, with a fallback text for codes they do not
 * list.
 */
#include "device_model/records/IdentityRecords.h"

#include "common/Format.h"

namespace {

// Raised by the mode-start writer when its ID is neither 17 nor 60; the class name and ID fill the
// two placeholders.
TUnitText rstrInvalidRecordTypeForObject{"FiscalMemory", "Nieprawidłowy typ rekordu dla obiektu %s (ID = %d)."};

TUnitText rstrLabelAttrs{"FiscalMemory", "  Atrybuty: "};
TUnitText rstrLabelUniqueNo{"FiscalMemory", "  Numer unikatowy: "};
TUnitText rstrLabelSerialNo{"FiscalMemory", "  Numer seryjny: "};
TUnitText rstrLabelMAC{"FiscalMemory", "  Adres sieciowy MAC: "};
TUnitText rstrLabelTaxIdNo{"FiscalMemory", "  Numer NIP: "};
TUnitText rstrLabelRegNo{"FiscalMemory", "  Numer ewidencyjny: "};
TUnitText rstrLabelProtectedMemoryId{"FiscalMemory", "  Identyfikator pamięci chronionej: "};
TUnitText rstrLabelDeviceType{"FiscalMemory", "  Opcja konstrukcyjna kasy: "};
TUnitText rstrLabelNumberingType{"FiscalMemory", "  Typ numeracji paragonów: "};
TUnitText rstrLabelOwnershipType{"FiscalMemory", "  Typ własności: "};
TUnitText rstrLabelUseType{"FiscalMemory", "  Typ użytkowania: "};
TUnitText rstrLabelReason{"FiscalMemory", "  Powód: "};

TUnitText rstrDeviceTypeStandard{"FiscalMemory", "Standardowa odmiana urządzenia"};
TUnitText rstrDeviceTypeTaxi{"FiscalMemory", "Taksówkowa odmiana urządzenia"};
TUnitText rstrDeviceTypePharmacy{"FiscalMemory", "Apteczna odmiana urządzenia"};
TUnitText rstrDeviceTypeTicket{"FiscalMemory", "Biletowa odmiana urządzenia"};
TUnitText rstrDeviceTypeGastronomy{"FiscalMemory", "Gastronomiczna odmiana urządzenia"};
TUnitText rstrDeviceTypeVending{"FiscalMemory", "Odmiana urządzenia do automatów"};
TUnitText rstrDeviceTypeDutyFree{"FiscalMemory", "Wolnocłowa odmiana urządzenia"};
TUnitText rstrDeviceTypeTicketVending{"FiscalMemory", "Biletowa odmiana urządzenia do automatów"};
TUnitText rstrDeviceTypeOther{"FiscalMemory", "Inna odmiana urządzenia"};

TUnitText rstrNumberingGlobal{"FiscalMemory", "Globalna"};
TUnitText rstrNumberingDaily{"FiscalMemory", "Dobowa"};
TUnitText rstrNumberingUnknown{"FiscalMemory", "Nieznana"};

TUnitText rstrOwnershipOwn{"FiscalMemory", "Własna"};
TUnitText rstrOwnershipLeased{"FiscalMemory", "Dzierżawiona"};
TUnitText rstrOwnershipLeasing{"FiscalMemory", "Leasing"};
TUnitText rstrOwnershipRental{"FiscalMemory", "Wynajem"};
TUnitText rstrOwnershipOther{"FiscalMemory", "Inny"};
TUnitText rstrOwnershipUnknown{"FiscalMemory", "Nieznany"};

TUnitText rstrUseFixed{"FiscalMemory", "Stała"};
TUnitText rstrUseReserve{"FiscalMemory", "Rezerwowa"};
TUnitText rstrUseMobile{"FiscalMemory", "Mobilna"};
TUnitText rstrUseOther{"FiscalMemory", "Inny"};
TUnitText rstrUseUnknown{"FiscalMemory", "Nieznany"};

} // namespace

QString DeviceTypeToText(uint8_t value)
{
    // Codes 0 to 6 and 10 have their own texts; 7, 8, 9 and anything above 10 fall to the default
    // text.
    switch (value) {
    case 0: return rstrDeviceTypeStandard.Text();
    case 1: return rstrDeviceTypeTaxi.Text();
    case 2: return rstrDeviceTypePharmacy.Text();
    case 3: return rstrDeviceTypeTicket.Text();
    case 4: return rstrDeviceTypeGastronomy.Text();
    case 5: return rstrDeviceTypeVending.Text();
    case 6: return rstrDeviceTypeDutyFree.Text();
    case 10: return rstrDeviceTypeTicketVending.Text();
    default: return rstrDeviceTypeOther.Text();
    }
}

QString NumberingTypeToText(uint8_t value)
{
    // Only 0 and 1 are listed; 2 to 255 give the unknown text.
    switch (value) {
    case 0: return rstrNumberingGlobal.Text();
    case 1: return rstrNumberingDaily.Text();
    default: return rstrNumberingUnknown.Text();
    }
}

QString OwnershipTypeToText(uint8_t value)
{
    // Code 4 has its own listed text, so only codes above 4 give the unknown text.
    switch (value) {
    case 0: return rstrOwnershipOwn.Text();
    case 1: return rstrOwnershipLeased.Text();
    case 2: return rstrOwnershipLeasing.Text();
    case 3: return rstrOwnershipRental.Text();
    case 4: return rstrOwnershipOther.Text();
    default: return rstrOwnershipUnknown.Text();
    }
}

QString UseTypeToText(uint8_t value)
{
    // As with ownership, 3 is a listed code and only 4 and above give the unknown text.
    switch (value) {
    case 0: return rstrUseFixed.Text();
    case 1: return rstrUseReserve.Text();
    case 2: return rstrUseMobile.Text();
    case 3: return rstrUseOther.Text();
    default: return rstrUseUnknown.Text();
    }
}

// ---- TProducerData ----------------------------------------------------------

std::unique_ptr<TProducerData> TProducerData::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // ID 16 is fixed here; the writer then requires the data to be exactly the producer layout's
    // size.
    return CreateAs<TProducerData>(16, AIndex, ABinaryData);
}

void TProducerData::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TProducerData::ToString() const
{
    using namespace FMText;
    // The unique and serial numbers are decoded over their full field widths up to the first zero
    // byte; the MAC bytes are shown as upper-case hex in stored order.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelAttrs, QString::number(FData.Attrs)) +
           Line(rstrLabelUniqueNo, FMText::AnsiField(FData.UniqueNo, sizeof(FData.UniqueNo))) +
           Line(rstrLabelSerialNo, FMText::AnsiField(FData.ProductionNumber, sizeof(FData.ProductionNumber))) +
           Line(rstrLabelMAC, HexUpper(FData.MACAddress, sizeof(FData.MACAddress)));
}

// ---- TFiscalModeBeg ---------------------------------------------------------

std::unique_ptr<TFiscalModeBeg> TFiscalModeBeg::Create(int32_t AId, int32_t AIndex, const TBytes& ABinaryData)
{
    // Unlike the other Create functions the caller passes the ID, because two IDs share this
    // class; the writer refuses any ID but 17 and 60.
    return CreateAs<TFiscalModeBeg>(AId, AIndex, ABinaryData);
}

void TFiscalModeBeg::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    // FId is already set when Construct calls the writer, so this check sees the ID given to
    // Create or the factory; the bytes are stored in the base before it throws.
    if (FId != 17 && FId != 60)
        throw EUnknownRecordType(Format(rstrInvalidRecordTypeForObject, ClassName(), FId));
    // Both layouts are 60 bytes; anything else is refused rather than copied
    // partly or past the layout.
    if (FId == 17)
        CopyLayout(Data17);
    else
        CopyLayout(Data60);
    ClearData();
    FillData();
}

void TFiscalModeBeg::ClearData()
{
    FData = TFiscalModeBegRecord{};
    FData.Date = EmptyFMDateTime;
}

void TFiscalModeBeg::FillData()
{
    // Copies the layout chosen by the ID whole into FData; the use type is then set to 0 for ID
    // 17, so only ID 60 carries one.
    const TFiscalModeBegRecord& src = FId == 17 ? Data17 : Data60;
    FData = src;
    FData.UseType = FId == 60 ? Data60.UseType : 0;
}

QString TFiscalModeBeg::ToString() const
{
    using namespace FMText;
    QString s =
        TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
        Line(rstrLabelTaxIdNo, FMText::AnsiField(FData.TaxIdNo, sizeof(FData.TaxIdNo))) +
        Line(rstrLabelRegNo, FMText::AnsiField(FData.RegNo, sizeof(FData.RegNo))) +
        Line(rstrLabelProtectedMemoryId, FMText::AnsiField(FData.ProtectedMemoryId, sizeof(FData.ProtectedMemoryId))) +
        Line(rstrLabelDeviceType, DeviceTypeToText(FData.DeviceType)) +
        Line(rstrLabelNumberingType, NumberingTypeToText(FData.ReceiptNumberingType)) +
        Line(rstrLabelOwnershipType, OwnershipTypeToText(FData.OwnershipType));
    // Shown only for ID 60, matching FillData, which keeps a use type only from that layout.
    if (FId == 60)
        s += Line(rstrLabelUseType, UseTypeToText(FData.UseType));
    return s;
}

// ---- TFiscalModeEnd ---------------------------------------------------------

std::unique_ptr<TFiscalModeEnd> TFiscalModeEnd::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TFiscalModeEnd>(18, AIndex, ABinaryData);
}

void TFiscalModeEnd::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    // The same pattern as the producer record: bytes kept first, then an exact-size copy into the
    // layout, raising on any other size.
    CopyLayout(FData);
}

QString TFiscalModeEnd::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelReason, QString::number(FData.Reason));
}

// TFiscalModeBeg is registered for both mode-start kinds, so the factory builds either through
// this one class.
ORM_REGISTER_FM_RECORD_CLASS(TProducerData, TFMRecordType::ProducerData)
ORM_REGISTER_FM_RECORD_CLASS(TFiscalModeBeg, TFMRecordType::FiscalModeBeg17, TFMRecordType::FiscalModeBeg60)
ORM_REGISTER_FM_RECORD_CLASS(TFiscalModeEnd, TFMRecordType::FiscalModeEnd)

/*
 * Decodes four kinds of fiscal-memory program records from raw bytes and renders them as labelled
 * text. Each Create fixes the record ID and passes the bytes to CreateAs. SetBinaryData runs the
 * base handling, then CopyLayout into the packed FData, which ToString reads field by field after
 * the base text. TApplicationChange adds only a factory that takes its ID from the data length,
 * and the registrations at the end bind each class to its record types.
 */
#include "device_model/records/ProgramDataRecords.h"

#include "common/Format.h"

namespace {

TUnitText rstrLabelChecksum{"FiscalMemory", "  Suma kontrolna: "};
TUnitText rstrLabelAppVersion{"FiscalMemory", "  Wersja aplikacji: "};
TUnitText rstrLabelChecksumType{"FiscalMemory", "  Typ sumy kontrolnej: "};
TUnitText rstrLabelParameterId{"FiscalMemory", "  Identyfikator parametru: "};
TUnitText rstrLabelParameter{"FiscalMemory", "  Parametr: "};
TUnitText rstrTimeServer1{"FiscalMemory", "Adres serwera czasu nr 1"};
TUnitText rstrTimeServer2{"FiscalMemory", "Adres serwera czasu nr 2"};
TUnitText rstrLabelTaximeterType{"FiscalMemory", "  Typ taksometru: "};
TUnitText rstrLabelTaximeterSerial{"FiscalMemory", "  Numer seryjny: "};
TUnitText rstrLabelPreviousTaximeterIndex{"FiscalMemory", "  Indeks poprzedniego wpisu danych taksometru: "};

} // namespace

// ---- TFMApplicationData -------------------------------------------------------

std::unique_ptr<TFMApplicationData> TFMApplicationData::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TFMApplicationData>(38, AIndex, ABinaryData);
}

// Same two steps as the other records here: the base handling first, then FData is filled, and
// FData is the only source for Version and ToString.
void TFMApplicationData::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

// Builds the number from the most significant byte (index 5) down, shifting eight bits each step.
// For example, bytes 39 30 00 00 00 00 (hex) give 0x3039 = 12345, and the result never exceeds
// 2^48 − 1.
uint64_t TFMApplicationData::Version() const
{
    uint64_t v = 0;
    for (int i = 5; i >= 0; --i)
        v = (v << 8) | FData.Version[i];
    return v;
}

// Puts a point before the last two digits and pads short numbers with zeros: 7 gives "0.07", 12345
// gives "123.45". QString::number never returns an empty string, so one branch always applies.
QString TFMApplicationData::VersionText(uint64_t version)
{
    const QString d = QString::number(version);
    if (d.size() == 1)
        return QStringLiteral("0.0") + d;
    if (d.size() == 2)
        return QStringLiteral("0.") + d;
    return d.left(d.size() - 2) + QLatin1Char('.') + d.right(2);
}

QString TFMApplicationData::ToString() const
{
    using namespace FMText;
    // Read into a plain local so Format gets an unsigned value rather than a packed member; "%.4x"
    // prints at least four hex digits.
    const uint32_t checksum = FData.Checksum;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelChecksum, Format(QStringLiteral("%.4x"), checksum)) +
           Line(rstrLabelAppVersion, VersionText(Version())) +
           Line(rstrLabelChecksumType, QString::number(FData.ChecksumType));
}

// ---- TApplicationChange -------------------------------------------------------

std::unique_ptr<TApplicationChange> TApplicationChange::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    // Only the length picks the ID: exactly 44 bytes give 39, and any other length that
    // CheckCreateSize lets through gives 58.
    CheckCreateSize("TApplicationChange", ABinaryData);
    return CreateAs<TApplicationChange>(ABinaryData.size() == 44 ? 39 : 58, AIndex, ABinaryData);
}

// ---- TGeneralParameter --------------------------------------------------------

std::unique_ptr<TGeneralParameter> TGeneralParameter::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TGeneralParameter>(47, AIndex, ABinaryData);
}

void TGeneralParameter::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TGeneralParameter::ToString() const
{
    using namespace FMText;
    QString name;
    // Identifiers 0 and 1 get the names of the two time-server addresses; any other identifier is
    // printed as its number.
    switch (FData.Identifier) {
    case 0: name = rstrTimeServer1.Text(); break;
    case 1: name = rstrTimeServer2.Text(); break;
    default: name = QString::number(FData.Identifier); break;
    }
    // The value is shown over its whole field; DataSize is not consulted.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelParameterId, name) +
           Line(rstrLabelParameter, FMText::AnsiField(FData.Data, sizeof(FData.Data)));
}

// ---- TTaximeterData -----------------------------------------------------------

std::unique_ptr<TTaximeterData> TTaximeterData::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TTaximeterData>(56, AIndex, ABinaryData);
}

void TTaximeterData::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TTaximeterData::ToString() const
{
    using namespace FMText;
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelTaximeterType, FMText::AnsiField(FData.TaximeterType, sizeof(FData.TaximeterType))) +
           Line(rstrLabelTaximeterSerial, FMText::AnsiField(FData.SerialNumber, sizeof(FData.SerialNumber))) +
           Line(rstrLabelPreviousTaximeterIndex, QString::number(FData.PreviousRecordIndex));
}

// TApplicationChange is registered under both 39 and 58, the two IDs its Create can choose.
ORM_REGISTER_FM_RECORD_CLASS(TFMApplicationData, TFMRecordType::FMApplicationData)
ORM_REGISTER_FM_RECORD_CLASS(TApplicationChange, TFMRecordType::ApplicationChange39,
                             TFMRecordType::ApplicationChange58)
ORM_REGISTER_FM_RECORD_CLASS(TGeneralParameter, TFMRecordType::GeneralParameter)
ORM_REGISTER_FM_RECORD_CLASS(TTaximeterData, TFMRecordType::TaximeterData)

/*
 * Decodes tax-rate change, date-time change and repository server configuration records into
 * packed structs and renders them as labelled text. Each Create passes its record number to
 * CreateAs. SetBinaryData runs the base decoding and then fills FData with CopyLayout. ToString
 * adds one line per field, or per rate, to the base text.
 */
#include "device_model/records/SettingsRecords.h"

#include "common/Format.h"

namespace {
// Takes the rate letter, the rate text and the attribute as %d; one such line is written per rate.
TUnitText rstrTaxRateLine{"FiscalMemory", "  Stawka %s: %s, Atrybut: %d"};
TUnitText rstrLabelNewDateTime{"FiscalMemory", "  Nowa data i czas: "};
TUnitText rstrLabelData{"FiscalMemory", "  Dane: "};
TUnitText rstrLabelKind{"FiscalMemory", "  Typ: "};
} // namespace

// ---- TTaxRatesChange --------------------------------------------------------

std::unique_ptr<TTaxRatesChange> TTaxRatesChange::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TTaxRatesChange>(4, AIndex, ABinaryData);
}

void TTaxRatesChange::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TTaxRatesChange::ToString() const
{
    using namespace FMText;
    QString s = TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date));
    // One line per slot, FMArraySize in all: slot 0 pairs FMRateLetters[0] with Rates[0] and
    // Attrs[0], and so on up the array.
    for (int i = 0; i < FMArraySize; ++i)
        s += FormatLine(rstrTaxRateLine, QString(QLatin1Char(FMRateLetters[i])), TaxRateToText(FData.Rates[i]),
                        FData.Attrs[i]);
    return s;
}

// ---- TDateTimeChange --------------------------------------------------------

std::unique_ptr<TDateTimeChange> TDateTimeChange::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TDateTimeChange>(27, AIndex, ABinaryData);
}

void TDateTimeChange::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TDateTimeChange::ToString() const
{
    using namespace FMText;
    // The new date-time is a TFMDateTime2, so it goes through Date2 rather than Date.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelNewDateTime, Date2(FData.NewDateTime));
}

// ---- TRepositoryServerConfig ------------------------------------------------

std::unique_ptr<TRepositoryServerConfig> TRepositoryServerConfig::Create(int32_t AIndex, const TBytes& ABinaryData)
{
    return CreateAs<TRepositoryServerConfig>(28, AIndex, ABinaryData);
}

void TRepositoryServerConfig::SetBinaryData(const TBytes& value)
{
    TFiscalMemoryObject::SetBinaryData(value);
    CopyLayout(FData);
}

QString TRepositoryServerConfig::ToString() const
{
    using namespace FMText;
    // Data's 257 chars are handed to AnsiField as bytes. Unused is not shown, and Kind prints as a
    // number.
    return TFiscalMemoryObject::ToString() + Line(rstrLabelDateTime, Date(FData.Date)) +
           Line(rstrLabelData, AnsiField(reinterpret_cast<const uint8_t*>(FData.Data), sizeof(FData.Data))) +
           Line(rstrLabelKind, QString::number(FData.Kind));
}

ORM_REGISTER_FM_RECORD_CLASS(TTaxRatesChange, TFMRecordType::TaxRatesChange)
ORM_REGISTER_FM_RECORD_CLASS(TDateTimeChange, TFMRecordType::DateTimeChange)
ORM_REGISTER_FM_RECORD_CLASS(TRepositoryServerConfig, TFMRecordType::RepositoryServerConfig)

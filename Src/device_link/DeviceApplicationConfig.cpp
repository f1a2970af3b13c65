/*
 * Collects fiscal-memory records into one list per record class and turns the newest of each into
 * the text the information box shows. Add sorts each record by its dynamic type. AsString reads
 * only the last element of every list and leaves a value empty when its list is empty; for the
 * application name it falls back to the device information. Reset empties the lists, so a new read
 * starts from nothing. The device information pointer may be null.
 */
#include "device_link/DeviceApplicationConfig.h"

#include "common/CodePages.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "device_model/records/ApplicationDataRecords.h"
#include "device_model/DeviceInfo.h"
#include "device_model/records/FMDateTime.h"
#include "device_model/records/HeaderRecords.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/SettingsRecords.h"

// Text of the exception declared in the header for a configuration object that was not assigned.
TUnitText rstrDeviceApplicationConfigObjectNotAssigned{
    "DeviceApplicationConfig", "Obiekt przechowujący konfigurację programu pracy kasy nie został przypisany."};

namespace {

const char* const ConfigUnit = "DeviceApplicationConfig";
TUnitText rstrCaption{ConfigUnit, "Konfiguracja programu pracy kasy"};
// This label ends in a line break and an indent, so AsString adds no Indent after it. The other
// section labels end in a line break alone.
TUnitText rstrUniqueNo{ConfigUnit, "Numer unikatowy: \r\n  "};
TUnitText rstrTaxpayerName{ConfigUnit, "Imię i nazwisko lub nazwa podatnika: \r\n"};
TUnitText rstrTaxId{ConfigUnit, "Numer identyfikacji podatkowej (NIP) podatnika: \r\n"};
TUnitText rstrChecksum{ConfigUnit, "Suma kontrolna programu pracy kasy: \r\n"};
TUnitText rstrInstallDate{ConfigUnit, "Data instalacji programu pracy kasy: \r\n"};
TUnitText rstrApplicationName{ConfigUnit, "Nazwa programu pracy kasy: \r\n"};
TUnitText rstrApplicationVersion{ConfigUnit, "Wersja programu pracy kasy: \r\n"};
TUnitText rstrTaxRates{ConfigUnit, "Oznaczenia stawek podatku: \r\n"};
TUnitText rstrTaxRateLine{ConfigUnit, "  Stawka %s: %s"};
TUnitText rstrRegNo{ConfigUnit, "Numer ewidencyjny: \r\n"};
TUnitText rstrAddress{ConfigUnit, "Adresu punktu sprzedaży: \r\n"};
// The address labels carry their own two-space indent, so AsString adds none to them.
TUnitText rstrPostalCode{ConfigUnit, "  Kod pocztowy: "};
TUnitText rstrCity{ConfigUnit, "  Miejscowość: "};
TUnitText rstrBuilding{ConfigUnit, "  Numer budynku: "};
TUnitText rstrFlat{ConfigUnit, "  Numer lokalu: "};
TUnitText rstrPostOffice{ConfigUnit, "  Nazwa urzędu pocztowego: "};
TUnitText rstrStreet{ConfigUnit, "  Nazwa ulicy: "};

const QString CRLF = QStringLiteral("\r\n");
const QString Indent = QStringLiteral("  ");

// Reads up to the first zero byte, or the whole array when there is none, so a field filled to its
// last byte keeps every character. For example, a char[8] holding "AB" and then zeros gives 2
// bytes, which CodePages::Win1250ToText then decodes.
template <size_t N>
QString Fixed(const char (&Text)[N])
{
    size_t n = 0;
    while (n < N && Text[n] != 0)
        ++n;
    return CodePages::Win1250ToText(QByteArrayView(Text, qsizetype(n)));
}

// Null for an empty list, which AsString shows as a label with an empty value.
template <class T>
const T* Last(const std::vector<std::unique_ptr<T>>& List)
{
    return List.empty() ? nullptr : List.back().get();
}

// On a match, ownership moves from Record into List. Otherwise Record keeps the object and false
// lets Add try the next list.
template <class T>
bool Take(std::unique_ptr<TFiscalMemoryObject>& Record, std::vector<std::unique_ptr<T>>& List)
{
    if (auto* typed = dynamic_cast<T*>(Record.get())) {
        Record.release();
        List.emplace_back(typed);
        return true;
    }
    return false;
}

} // namespace

TDeviceApplicationConfig::TDeviceApplicationConfig(TDeviceInfo* DeviceInfo) : FDeviceInfo(DeviceInfo)
{
    Reset();
}

TDeviceApplicationConfig::~TDeviceApplicationConfig() = default;

void TDeviceApplicationConfig::Reset()
{
    FProducerData.clear();
    FPrintoutHeader.clear();
    FFiscalModeBeg.clear();
    FApplicationChange.clear();
    FTaxRatesChange.clear();
    FPointOfSaleAddress.clear();
}

void TDeviceApplicationConfig::Add(std::unique_ptr<TFiscalMemoryObject> Record)
{
    // A null record is ignored.
    if (!Record)
        return;
    // The || chain stops at the first list that takes the record. A record no list takes stays in
    // Record and is destroyed when Add returns.
    Take(Record, FProducerData) || Take(Record, FPrintoutHeader) || Take(Record, FFiscalModeBeg) ||
        Take(Record, FApplicationChange) || Take(Record, FTaxRatesChange) || Take(Record, FPointOfSaleAddress);
}

QString TDeviceApplicationConfig::AsString() const
{
    const TProducerData* producer = Last(FProducerData);
    const TPrintoutHeader* header = Last(FPrintoutHeader);
    const TFiscalModeBeg* fiscal = Last(FFiscalModeBeg);
    const TApplicationDataObject* application = Last(FApplicationChange);
    const TTaxRatesChange* rates = Last(FTaxRatesChange);
    const TPointOfSaleAddress* address = Last(FPointOfSaleAddress);

    QString checksum, date, name, version;
    if (application) {
        const auto& d = application->Data();
        // The 32 bytes of Sha256 become 64 hex characters.
        checksum = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d.Sha256), 32).toHex());
        date = FormatFMDateTime(d.Date, QString(), QString::fromLatin1(FMDateTimePattern));
        name = Fixed(d.Name);
        version = TApplicationDataObject::VersionText(d.Version);
    }
    // The device's name stands in when there is no application record or its name field is empty.
    if (name.isEmpty() && FDeviceInfo)
        name = FDeviceInfo->NazwaUrzadzenia();

    QString text;
    text += rstrUniqueNo.Text() + (producer ? Fixed(producer->Data().UniqueNo) : QString()) + CRLF;
    text += rstrTaxpayerName.Text() + Indent + (header ? header->Data().Name : QString()) + CRLF;
    text += rstrTaxId.Text() + Indent + (fiscal ? Fixed(fiscal->Data().TaxIdNo) : QString()) + CRLF;
    text += rstrChecksum.Text() + Indent + checksum + CRLF;
    text += rstrInstallDate.Text() + Indent + date + CRLF;
    // The name line appears only for a virtual cash register; other device types get no name line.
    if (FDeviceInfo && FDeviceInfo->TypUrzadzenia() == TTypUrzadzenia::TypKasaWirtualna)
        text += rstrApplicationName.Text() + Indent + name + CRLF;
    text += rstrApplicationVersion.Text() + Indent + version + CRLF;
    text += rstrTaxRates.Text();
    // Writes seven rate lines lettered A to G (i of 0 gives 'A', i of 6 gives 'G'). Without a
    // tax-rate record only the label is written.
    if (rates)
        for (int i = 0; i < 7; ++i)
            text += Format(rstrTaxRateLine, QString(QChar(u'A' + i)), TaxRateToText(rates->Data().Rates[size_t(i)])) +
                    CRLF;
    text += rstrRegNo.Text() + Indent + (fiscal ? Fixed(fiscal->Data().RegNo) : QString()) + CRLF;
    text += rstrAddress.Text();
    if (address) {
        const auto& a = address->Data();
        text += rstrPostalCode.Text() + Fixed(a.PostalCode) + CRLF;
        text += rstrCity.Text() + Fixed(a.City) + CRLF;
        text += rstrBuilding.Text() + Fixed(a.Building) + CRLF;
        text += rstrFlat.Text() + Fixed(a.Flat) + CRLF;
        text += rstrPostOffice.Text() + Fixed(a.PostOffice) + CRLF;
        text += rstrStreet.Text() + Fixed(a.Street) + CRLF;
    }
    return text;
}

void TDeviceApplicationConfig::Show() const
{
    TDialog::ShowRTFInfo(rstrCaption.Text(), AsString());
}

// The configuration read over the test device, its text, and the choice of
// reader by protocol.
#include "common/Common.h"
#include "common/Format.h"
#include "device_link/DeviceApplicationConfig.h"
#include "device_link/FiscalMemoryReader.h"
#include "device_link/FiscalPrinterFMReader.h"
#include "device_model/records/ApplicationDataRecords.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceFiscalMemory.h"

#include <gtest/gtest.h>

namespace {

using namespace FMRecordBuilder;

// Tests reading the application configuration from a simulated device's fiscal memory, rendering
// it as text, and choosing a reader by protocol. The fixture sets the device identity in SetUp.
// Serve then fills the simulated memory with records, installs it on the test device and records
// the last record number in Info. A test calls Serve before building a TFiscalMemoryReader, which
// reads into a TDeviceApplicationConfig over Link's channel. The device's request log then shows
// which ranges were asked for.
int Id(TFMRecordType t)
{
    return FMInfo().GetIDByType(t);
}

QByteArray Sha(char c)
{
    return QByteArray(32, c);
}

class AppConfig : public TTempFolderTest {
protected:
    void SetUp() override
    {
        // The comma separator is why the rates print as "23,00%" rather than with a point.
        SetDecimalSeparator(QLatin1Char(','));
        Info.SetNumerUnikatowy("ABC1234567890");
        Info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        Info.SetNazwaUrzadzenia("DEVICE NAME");
    }
    // WithApplication false leaves out both application records, so a test can check how the text
    // fills those fields when none exist.
    void Serve(bool WithApplication)
    {
        const QByteArray date = FMDate(2024, 5, 17, 13, 45, 30);
        FM.Add(Id(TFMRecordType::ProducerData), ProducerData(date, 0, "ABC1234567890", "P", "MACMAC"));
        TPrintoutHeaderFields h;
        h.Name = "Firma Test";
        FM.Add(Id(TFMRecordType::PrintoutHeader48), PrintoutHeader(48, h));
        FM.Add(Id(TFMRecordType::FiscalModeBeg17),
               FiscalModeBeg(date, "5261040828", "ABC12345678901X", "PM", 0, 0, 0, 0));
        if (WithApplication) {
            FM.Add(Id(TFMRecordType::ApplicationChange39), ApplicationData44(date, Sha('\x11'), 5));
            // Two records of one kind let the test check that the text uses the second one: its
            // 0xAB checksum and version 10203, shown as 102.03.
            FM.Add(Id(TFMRecordType::ApplicationChange39),
                   ApplicationData44(FMDate(2024, 6, 1, 8, 0, 1), Sha('\xAB'), 10203));
        }
        FM.Add(Id(TFMRecordType::TaxRatesChange),
               TaxRatesChange(date, {2300, 800, 500, 0, 9899, 9999, 9999}, {0, 0, 0, 0, 0, 0, 0}));
        FM.Add(Id(TFMRecordType::PointOfSaleAddress),
               PointOfSaleAddress(date, "00-950", "Warszawa", "12a", "3", "Warszawa 1", "Prosta"));
        FM.Add(Id(TFMRecordType::FiscalModeEnd), FiscalModeEnd(date, 1)); // not asked for
        FM.Install(*Link.Device);
        Info.SetLiczbaRekordow(FM.Records().last().Number);
    }
    // The time-out only guards against a hang: a busy machine never turns a
    // slow answer into a retry.
    TTestDeviceChannel Link{0, 60000};
    TTestDeviceFiscalMemory FM;
    TDeviceInfo Info{"StorageFolderName=" + Tmp.path() + ";"};
};

TEST_F(AppConfig, ReadsTheRecordsAndShowsTheLastOfEachKind)
{
    Serve(true);
    TDeviceApplicationConfig config(&Info);
    TFiscalMemoryReader reader(&Link.Channel, &Info, false);
    // Both counts below are taken before formatting: every record of a kind is kept, and only the
    // text picks the last one.
    ASSERT_TRUE(reader.ReadDeviceApplicationConfig(&config));
    EXPECT_EQ(config.ProducerData().size(), 1u);
    EXPECT_EQ(config.ApplicationChange().size(), 2u);
    // Per this text, 9899 prints as "Zwolniona" and 9999 as "Nieużywana", and rates under ten are
    // padded with a space so the columns line up.
    const QString expected = QString::fromUtf8(
        "Numer unikatowy: \r\n  ABC1234567890\r\n"
        "Imię i nazwisko lub nazwa podatnika: \r\n  Firma Test\r\n"
        "Numer identyfikacji podatkowej (NIP) podatnika: \r\n  5261040828\r\n"
        "Suma kontrolna programu pracy kasy: \r\n  "
        "abababababababababababababababababababababababababababababababab\r\n"
        "Data instalacji programu pracy kasy: \r\n  2024-06-01 08:00:01\r\n"
        "Wersja programu pracy kasy: \r\n  102.03\r\n"
        "Oznaczenia stawek podatku: \r\n"
        "  Stawka A: 23,00%\r\n  Stawka B:  8,00%\r\n  Stawka C:  5,00%\r\n  Stawka D:  0,00%\r\n"
        "  Stawka E: Zwolniona\r\n  Stawka F: Nieużywana\r\n  Stawka G: Nieużywana\r\n"
        "Numer ewidencyjny: \r\n  ABC12345678901X\r\n"
        "Adresu punktu sprzedaży: \r\n"
        "  Kod pocztowy: 00-950\r\n  Miejscowość: Warszawa\r\n  Numer budynku: 12a\r\n  Numer lokalu: 3\r\n"
        "  Nazwa urzędu pocztowego: Warszawa 1\r\n  Nazwa ulicy: Prosta\r\n");
    EXPECT_EQ(config.AsString(), expected);
    // One range per kind of the configuration, by record numbers with the ID.
    const QList<QByteArray> requests = Link.Device->Requests();
    const QByteArray last = QByteArray::number(Info.LiczbaRekordow());
    EXPECT_TRUE(requests.contains("14$o1/" + last + "/" + QByteArray::number(Id(TFMRecordType::ProducerData)) + "/"));
    EXPECT_TRUE(
        requests.contains("14$o1/" + last + "/" + QByteArray::number(Id(TFMRecordType::PointOfSaleAddress)) + "/"));
    // Twelve range requests in total is the exact count for this data; changing which kinds the
    // reader asks for changes this number.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const QByteArray& r) { return r.startsWith("14$o"); }),
              12);
    // Nothing is stored by a configuration read.
    EXPECT_TRUE(TempFolder::Tree(Tmp.path()).isEmpty());

    // Show goes through the injected dialog service, so the test checks that exactly one dialog
    // opens, and its caption, without any real window.
    config.Show();
    ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Services.Dialogs->Calls[0].caption, "Konfiguracja programu pracy kasy");
}

TEST_F(AppConfig, WithoutApplicationRecordsTheVirtualRegisterShowsItsName)
{
    Serve(false);
    // The type changes after Serve, so only the text formatting sees the virtual register. The
    // name line then comes from the device name set in SetUp.
    Info.SetTypUrzadzenia(TTypUrzadzenia::TypKasaWirtualna);
    TDeviceApplicationConfig config(&Info);
    TFiscalMemoryReader reader(&Link.Channel, &Info, false);
    ASSERT_TRUE(reader.ReadDeviceApplicationConfig(&config));
    const QString text = config.AsString();
    EXPECT_TRUE(text.contains("Suma kontrolna programu pracy kasy: \r\n  \r\n"));
    EXPECT_TRUE(text.contains("Data instalacji programu pracy kasy: \r\n  \r\n"));
    EXPECT_TRUE(text.contains("Nazwa programu pracy kasy: \r\n  DEVICE NAME\r\n"));
    EXPECT_TRUE(text.contains("Wersja programu pracy kasy: \r\n  \r\n"));
}

TEST(ApplicationVersionText, DigitsAndPoint)
{
    const struct {
        uint32_t v;
        const char* text;
    } cases[] = {{5, "0.05"}, {42, "0.42"}, {123, "1.23"}, {0, "0.00"}, {10203, "102.03"}};
    // Each case reads the value as hundredths: 123 gives "1.23", and 5 pads to "0.05".
    for (const auto& c : cases)
        EXPECT_EQ(TApplicationDataObject::VersionText(c.v), c.text);
}

TEST_F(AppConfig, ProtocolsDecideTheReader)
{
    // Installs an empty memory, so any request a reader sent would still be logged by the device.
    FM.Install(*Link.Device);
    TDeviceApplicationConfig config(&Info);
    // These protocols throw from both entry points instead of returning a result.
    for (const TRodzajProtokolu p : {TRodzajProtokolu::ProtokolECR, TRodzajProtokolu::ProtokolTAXI}) {
        Info.SetRodzajProtokolu(p);
        TFiscalMemoryReader reader(&Link.Channel, &Info, true);
        EXPECT_THROW(reader.Execute(), ENotImplementedYet);
        EXPECT_THROW(reader.ReadDeviceApplicationConfig(&config), ENotImplementedYet);
    }
    // These protocols return false from both entry points without raising an error.
    for (const TRodzajProtokolu p : {TRodzajProtokolu::ProtokolXML, TRodzajProtokolu::ProtokolNieznany}) {
        Info.SetRodzajProtokolu(p);
        TFiscalMemoryReader reader(&Link.Channel, &Info, true);
        EXPECT_FALSE(reader.Execute());
        EXPECT_FALSE(reader.ReadDeviceApplicationConfig(&config));
    }
    // None of the four protocols reached the device: each one was rejected before any request was
    // sent.
    EXPECT_TRUE(Link.Device->Requests().isEmpty());

    Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    TFiscalPrinterFMReader fm(&Link.Channel, &Info);
    // A null config is rejected with its own exception type, not a false return.
    EXPECT_THROW(fm.ReadDeviceApplicationConfig(nullptr), EDeviceApplicationConfigObjectNotAssigned);
}

} // namespace

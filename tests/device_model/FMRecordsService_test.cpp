// Service, error and event records; application, parameter and taximeter
// records; point-of-sale address and printout header records.

#include "support/FMRecordBuilderMore.h"
#include "support/FMRecordTest.h"
#include "common/Format.h"
#include "device_model/records/ProgramDataRecords.h"
#include "device_model/records/HeaderRecords.h"
#include "device_model/records/ServiceRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

using namespace FMRecordBuilder;

namespace {

// Tests the service, error and event records, the application, parameter and taximeter records,
// the point-of-sale address and the printout header. Most tests build bytes with the
// FMRecordBuilder helpers, create the object through the class's own Create and compare its exact
// ToString text, which always starts with DateLine. The fixture, Date, DateLine and U come from
// the shared FMRecordTest support, and literals with Polish letters go through U. Each group also
// feeds data of a wrong size and expects EInvalidBinaryDataSize. Some tests check the exact
// message, which names the class, its ID where it has one, and the accepted sizes.
class FMRecordsServiceTest : public FMRecordTest::TFMRecordTest {};

using FMRecordTest::Date;
using FMRecordTest::DateLine;
using FMRecordTest::U;

TEST_F(FMRecordsServiceTest, ServiceActionTypes)
{
    // Index t holds the expected text for action type t. Types 0 and 10 lie outside the named
    // range 1 to 9, so they are shown as plain numbers.
    const char* const texts[] = {"0",
                                 "Weryfikacja prawa serwisowego",
                                 "Otwarcie trybu serwisowego",
                                 "Zamknięcie trybu serwisowego",
                                 "Weryfikacja prawa producenta",
                                 "Otwarcie trybu producenta",
                                 "Zamknięcie trybu producenta",
                                 "Weryfikacja prawa administratora",
                                 "Otwarcie trybu administratora",
                                 "Zamknięcie trybu administratora",
                                 "10"};
    for (int t = 0; t <= 10; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(ServiceActionTypeToText(static_cast<uint8_t>(t)), U(texts[t]));
    }
    // After the 24-byte name come the action type, the verification method and the intervention
    // kind. The expected text shows them in that order, with 65535 printed as is.
    auto r = TServiceAction::Create(3, ServiceAction(Date, QByteArray(24, 'S'), 2, 7, 65535));
    EXPECT_EQ(r->Id(), 29);
    EXPECT_EQ(r->Data().ActionType, 2);
    EXPECT_EQ(r->ToString(), DateLine + "  Nazwa serwisanta: " + QString(24, 'S') +
                                 U("\r\n  Typ interwencji: Otwarcie trybu serwisowego\r\n"
                                   "  Metoda weryfikacji: 7\r\n"
                                   "  Rodzaj interwencji: 65535\r\n"));
    // A name whose first byte is zero is shown empty, so the text after the zero is dropped.
    // Action type 0 falls back to its number.
    auto blank = TServiceAction::Create(3, ServiceAction(Date, QByteArray("\0Jan", 4), 0, 0, 0));
    EXPECT_TRUE(blank->ToString().contains("  Nazwa serwisanta: \r\n  Typ interwencji: 0\r\n"));
    EXPECT_THROW(TServiceAction::Create(1, QByteArray(35, '\0')), EInvalidBinaryDataSize);
}

TEST_F(FMRecordsServiceTest, MemoryChangePowerFailInspection)
{
    auto m = TProtectedMemoryChange::Create(1, ProtectedMemoryChange(Date, "PM-\xA3\xD3\x44\xA3"));
    EXPECT_EQ(m->Id(), 30);
    EXPECT_EQ(m->ToString(), DateLine + U("  Identyfikator pamięci chronionej: PM-ŁÓDŁ\r\n"));
    // 0xFFFFFFFF must print as 4294967295, so the report number is read as unsigned.
    auto p = TPowerFail::Create(1, PowerFail(Date, 0xFFFFFFFFu));
    EXPECT_EQ(p->Id(), 34);
    EXPECT_EQ(p->ToString(), DateLine + U("  Numer bieżącego raportu dobowego: 4294967295\r\n"));
    auto i = TServiceInspection::Create(1, ServiceInspection(Date, 65535, QByteArray(18, '7')));
    EXPECT_EQ(i->Id(), 40);
    EXPECT_EQ(i->ToString(), DateLine + "  Numer: 65535\r\n  Identyfikator serwisanta: " + QString(18, '7') + "\r\n");
    // The try block checks the message as well as the exception type. FAIL() is reached only if
    // Create does not throw.
    try {
        TPowerFail::Create(1, QByteArray(11, '\0'));
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        // The message names the class and its ID, the required size of 12 and the size given, 11.
        EXPECT_EQ(e.Message(), U("Nieprawidłowy rozmiar danych dla obiektu TPowerFail (ID = 34). Wymagana ilość "
                                 "bajtów: 12, wstawiana ilość bajtów: 11."));
    }
}

TEST_F(FMRecordsServiceTest, ErrorRecordsLabelTheirCodeHoweverMade)
{
    // 513 is the code and 42 the daily report number. The same bytes go to four classes that share
    // this layout and differ only in ID and in the label of the first field.
    const QByteArray data = Error(Date, 513, 42);
    struct Case {
        TFMRecordType Type;
        std::function<std::unique_ptr<TFiscalMemoryObject>()> Create;
        int Id;
        const char* Label;
    };
    const Case cases[] = {
        {TFMRecordType::ProtectedMemoryError, [&] { return TProtectedMemoryError::Create(1, data); }, 33,
         "Identyfikator błędu"},
        {TFMRecordType::SaleLock, [&] { return TSaleLock::Create(1, data); }, 35, "Powód blokady"},
        {TFMRecordType::ApplicationUpdateError, [&] { return TApplicationUpdateError::Create(1, data); }, 36,
         "Identyfikator błędu"},
        {TFMRecordType::CountersError, [&] { return TCountersError::Create(1, data); }, 37, "Identyfikator błędu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        const QString expected =
            DateLine + "  " + U(c.Label) + U(": 513\r\n  Numer bieżącego raportu dobowego: 42\r\n");
        auto own = c.Create();
        EXPECT_EQ(own->Id(), c.Id);
        EXPECT_EQ(own->ToString(), expected);
        // The factory path must produce the same text as the class's own Create for the same
        // bytes.
        EXPECT_EQ(GetFMObject(c.Type, 1, data, true, true, false)->ToString(), expected);
    }
    EXPECT_THROW(TSaleLock::Create(1, QByteArray(13, '\0')), EInvalidBinaryDataSize);
}

TEST_F(FMRecordsServiceTest, KindsOverSharedLayouts)
{
    // The update-server record shows its text under the label Dane. An empty text still yields ID
    // 31.
    EXPECT_EQ(TUpdateServerConfig::Create(1, ServerConfig(Date, "http://upd"))->ToString(),
              DateLine + "  Dane: http://upd\r\n");
    EXPECT_EQ(TUpdateServerConfig::Create(1, ServerConfig(Date, ""))->Id(), 31);
    // Online-mode activation, online-mode deactivation and sale unlock are all built from
    // FiscalEvent bytes and are told apart only by class. Sale unlock's text is the date line
    // alone.
    EXPECT_EQ(TOnlineModeActivation::Create(1, FiscalEvent(Date))->Id(), 41);
    EXPECT_EQ(TOnlineModeDeactivation::Create(1, FiscalEvent(Date))->Id(), 42);
    auto u = TSaleUnlock::Create(1, FiscalEvent(Date));
    EXPECT_EQ(u->Id(), 45);
    EXPECT_EQ(u->ToString(), DateLine);
    EXPECT_THROW(TSaleUnlock::Create(1, QByteArray(9, '\0')), EInvalidBinaryDataSize);
}

// ---- Application, parameter, taximeter ------------------------------------------

TEST_F(FMRecordsServiceTest, FMApplicationDataVersionTextTable)
{
    // Versions print as the value divided by 100 with two decimals, computed over the whole 64-bit
    // value. For example, 12345 gives 123.45 and 0xFFFFFFFFFFFF gives 2814749767106.55.
    struct Case {
        uint64_t Version;
        const char* Text;
    };
    const Case cases[] = {
        {0, "0.00"},         {7, "0.07"},       {42, "0.42"},     {99, "0.99"},
        {100, "1.00"},       {999, "9.99"},     {1000, "10.00"},  {1234, "12.34"},
        {12345, "123.45"},   {0xFFFFFFFFull, "42949672.95"},      {0xFFFFFFFFFFFFull, "2814749767106.55"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        EXPECT_EQ(TFMApplicationData::VersionText(c.Version), c.Text);
        auto r = TFMApplicationData::Create(1, FMApplicationData(Date, 0x1A, c.Version, 3));
        EXPECT_EQ(r->Version(), c.Version);
        EXPECT_EQ(r->ToString(), DateLine + "  Suma kontrolna: 001A\r\n  Wersja aplikacji: " + c.Text +
                                     "\r\n  Typ sumy kontrolnej: 3\r\n");
    }
    // The version bytes 39 30 00 00 00 00 are 12345.
    QByteArray data = FMApplicationData(Date, 0x12345678, 0, 0);
    // Writing bytes 12 and 13 of a record built with version 0 sets the version directly, without
    // the builder, and checks where the field sits. The checksum 0x12345678 prints as the hex text
    // 12345678.
    data[12] = 0x39;
    data[13] = 0x30;
    auto r = TFMApplicationData::Create(1, data);
    EXPECT_EQ(r->Id(), 38);
    EXPECT_EQ(r->ToString(), DateLine + "  Suma kontrolna: 12345678\r\n  Wersja aplikacji: 123.45\r\n"
                                        "  Typ sumy kontrolnej: 0\r\n");
    EXPECT_THROW(TFMApplicationData::Create(1, QByteArray(45, '\0')), EInvalidBinaryDataSize);
}

TEST_F(FMRecordsServiceTest, ApplicationChangeLayouts)
{
    // The 32 bytes of 0xAB must print as 64 lower-case hex digits. The expected string is made by
    // turning each aa pair into ab.
    const QByteArray sha(32, '\xAB');
    auto a39 = TApplicationChange::Create(1, ApplicationData44(Date, sha, 42));
    EXPECT_EQ(a39->Id(), 39);
    EXPECT_EQ(a39->ToString(), DateLine + "  Suma kontrolna programu pracy kasy: " + QString(64, 'a').replace("aa", "ab") +
                                   "\r\n  Wersja aplikacji: 0.42\r\n");
    // The 76-byte layout adds a name. Its version, 123, prints as 1.23 after the name.
    auto a58 = TApplicationChange::Create(1, ApplicationData76(Date, sha, "APP", 123));
    EXPECT_EQ(a58->Id(), 58);
    EXPECT_TRUE(a58->ToString().endsWith(" Nazwa i numer aplikacji: APP 1.23\r\n"));
    // Versions up to 999 of the shared layouts read like those of ID 38.
    for (uint32_t v : {5u, 7u, 10u, 100u, 999u})
        EXPECT_TRUE(TApplicationChange::Create(1, ApplicationData44(Date, sha, v))
                        ->ToString()
                        .endsWith("  Wersja aplikacji: " + TFMApplicationData::VersionText(v) + "\r\n"))
            << v;
    try {
        TApplicationChange::Create(1, QByteArray(45, '\0'));
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        // The message gives no ID, because this class covers both 39 and 58. It lists both
        // accepted sizes.
        EXPECT_EQ(e.Message(), U("Nieprawidłowy rozmiar danych dla obiektu TApplicationChange. Wymagana ilość bajtów "
                                 "to 44 albo 76, wstawiana ilość bajtów: 45."));
    }
}

TEST_F(FMRecordsServiceTest, GeneralParameterAndTaximeter)
{
    // The third argument is the value's data size, 12 here. Parameter IDs 0 and 1 have names,
    // while other IDs, like 2 below, print as numbers.
    auto p0 = TGeneralParameter::Create(1, GeneralParameter(Date, 0, 12, "time.example"));
    EXPECT_EQ(p0->Id(), 47);
    EXPECT_EQ(p0->ToString(), DateLine + "  Identyfikator parametru: Adres serwera czasu nr 1\r\n"
                                         "  Parametr: time.example\r\n");
    EXPECT_TRUE(TGeneralParameter::Create(1, GeneralParameter(Date, 1, 0, ""))
                    ->ToString()
                    .contains("  Identyfikator parametru: Adres serwera czasu nr 2\r\n  Parametr: \r\n"));
    // DataSize is not consulted: a value filling all 260 bytes is shown whole.
    auto full = TGeneralParameter::Create(1, GeneralParameter(Date, 2, 3, QByteArray(260, 'v')));
    EXPECT_EQ(full->ToString(), DateLine + "  Identyfikator parametru: 2\r\n  Parametr: " + QString(260, 'v') + "\r\n");

    // The last field, -1, must print as negative, so the previous-entry index is read as signed.
    auto t = TTaximeterData::Create(1, TaximeterData(Date, QByteArray(13, 'T'), "SN-1", -1));
    EXPECT_EQ(t->Id(), 56);
    EXPECT_EQ(t->ToString(), DateLine + "  Typ taksometru: " + QString(13, 'T') +
                                 "\r\n  Numer seryjny: SN-1\r\n"
                                 "  Indeks poprzedniego wpisu danych taksometru: -1\r\n");
    EXPECT_THROW(TTaximeterData::Create(1, QByteArray(41, '\0')), EInvalidBinaryDataSize);
    EXPECT_THROW(TGeneralParameter::Create(1, QByteArray(271, '\0')), EInvalidBinaryDataSize);
}

// ---- Point of sale and printout header ------------------------------------------

TEST_F(FMRecordsServiceTest, PointOfSaleAddress)
{
    // The address parts follow the order postal code, city, building, flat, post office and
    // street, as the expected text confirms. The empty post office still prints its label.
    auto r = TPointOfSaleAddress::Create(
        1, PointOfSaleAddress(Date, "00-950", "Warszawa", "12A", "3", "", "ul. D\xB3uga"));
    EXPECT_EQ(r->Id(), 46);
    EXPECT_EQ(r->ToString(), DateLine + U("  Kod pocztowy: 00-950\r\n"
                                          "  Miejscowość: Warszawa\r\n"
                                          "  Numer budynku: 12A\r\n"
                                          "  Numer lokalu: 3\r\n"
                                          "  Nazwa urzędu pocztowego: \r\n"
                                          "  Nazwa ulicy: ul. Długa\r\n"));
    EXPECT_THROW(TPointOfSaleAddress::Create(1, QByteArray(273, '\0')), EInvalidBinaryDataSize);
}

TEST_F(FMRecordsServiceTest, PrintoutHeaderLayoutsAndSizes)
{
    // Each tuple gives a layout ID, that layout's name size and how many header lines it holds: 8
    // for layouts 48 and 50, 10 for layout 55.
    for (auto [id, nameSize, lines] : {std::tuple{48, 200, 8}, std::tuple{50, 256, 8}, std::tuple{55, 256, 10}}) {
        SCOPED_TRACE(id);
        TPrintoutHeaderFields f;
        f.Name = QByteArray(nameSize, 'N');
        for (int i = 0; i < 10; ++i)
            f.Lines << THeaderLine{i + 1, 100 + i, std::nullopt, {{i, "F" + QByteArray::number(i)}}};
        // Data() still holds the lines although LineCount is 0, so the count is not used when the
        // fields are filled.
        f.LineCount = 0;
        auto r = TPrintoutHeader::Create(1, PrintoutHeader(id, f));
        EXPECT_EQ(r->Id(), id);
        EXPECT_EQ(r->Data().Name, QString(nameSize, 'N'));
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            const bool held = i < lines;
            EXPECT_EQ(r->Data().LineFormat[i], held ? i + 1 : 0);
            EXPECT_EQ(r->Data().LineFont[i], held ? 100 + i : 0);
            EXPECT_EQ(r->Data().FieldCount[i], held ? 1 : 0);
            EXPECT_EQ(r->Data().FieldText[i][0], held ? "F" + QString::number(i) : QString());
        }
    }
    try {
        TPrintoutHeader::Create(1, QByteArray(5900, '\0'));
        FAIL();
    } catch (const EInvalidBinaryDataSize& e) {
        // The three sizes belong to layouts 48, 50 and 55. Layouts 48 and 50 differ only in name
        // size, and 256 minus 200 gives the 56 bytes between 5896 and 5952.
        EXPECT_EQ(e.Message(), U("Nieprawidłowy rozmiar danych dla obiektu TPrintoutHeader. Wymagana ilość bajtów "
                                 "to 5896, 5952 albo 7208, wstawiana ilość bajtów: 5900."));
    }
    auto r = TPrintoutHeader::Create(1, PrintoutHeader(48, {}));
    // Assigning data of a wrong size to an existing record also throws. Reset then returns the
    // date to EmptyFMDateTime.
    EXPECT_THROW(r->SetBinaryDataValue(QByteArray(7, '\0')), EInvalidBinaryDataSize);
    r->Reset();
    EXPECT_EQ(r->Data().Date, EmptyFMDateTime);
}

TEST_F(FMRecordsServiceTest, PrintoutHeaderText)
{
    TPrintoutHeaderFields f;
    f.Date = Date;
    f.Name = "Sklep \xA3\xB9\x6B\x61";
    f.PostalCode = "30-001";
    f.City = "Krak\xF3w";
    f.Building = "1";
    f.Flat = "";
    f.PostOffice = "";
    f.Street = "Rynek";
    // Each field is a type and a text. A line with format -1 and no fields prints only its format
    // and font.
    f.Lines = {THeaderLine{2, 1, std::nullopt, {{10, "NIP 123"}, {11, QByteArray(84, 'x')}, {12, ""}}},
               THeaderLine{-1, 0, std::nullopt, {}}};
    auto r = TPrintoutHeader::Create(1, PrintoutHeader(50, f));
    EXPECT_EQ(r->ToString(), DateLine + U("  Nazwa: Sklep Łąka\r\n"
                                          "  Kod pocztowy: 30-001\r\n"
                                          "  Miejscowość: Kraków\r\n"
                                          "  Nr budynku: 1\r\n"
                                          "  Nr lokalu: \r\n"
                                          "  Poczta: \r\n"
                                          "  Ulica: Rynek\r\n"
                                          "  Linia nr 1: \r\n"
                                          "    Format: 2\r\n"
                                          "    Czcionka: 1\r\n"
                                          "    Pole nr 1: \r\n"
                                          "      Typ: 10\r\n"
                                          "      Tekst: NIP 123\r\n"
                                          "    Pole nr 2: \r\n"
                                          "      Typ: 11\r\n"
                                          "      Tekst: ") +
                                 QString(84, 'x') +
                                 U("\r\n"
                                   "    Pole nr 3: \r\n"
                                   "      Typ: 12\r\n"
                                   "      Tekst: \r\n"
                                   "  Linia nr 2: \r\n"
                                   "    Format: -1\r\n"
                                   "    Czcionka: 0\r\n"));

    // Counts from the record beyond what the form holds show what it holds:
    // at most 10 lines and 7 fields; lines 9 and 10 of an 8-line layout are empty.
    TPrintoutHeaderFields big;
    big.LineCount = 1000;
    big.Lines = {THeaderLine{0, 0, 99, {}}};
    const QString text = TPrintoutHeader::Create(1, PrintoutHeader(48, big))->ToString();
    EXPECT_EQ(text.count("  Linia nr "), 10);
    EXPECT_EQ(text.count("    Pole nr "), 7);
    EXPECT_TRUE(text.endsWith("  Linia nr 10: \r\n    Format: 0\r\n    Czcionka: 0\r\n"));
    // A negative line count shows no lines at all, even for the 10-line layout 55.
    big.LineCount = -5;
    EXPECT_FALSE(TPrintoutHeader::Create(1, PrintoutHeader(55, big))->ToString().contains("Linia"));
}

} // namespace

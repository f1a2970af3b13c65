// Tax-rate change, clock change, repository configuration, producer data and
// fiscal-mode records, and the relief tables.

#include "support/FMRecordBuilderMore.h"
#include "support/FMRecordTest.h"
#include "common/Format.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ReductionRecords.h"
#include "device_model/records/SettingsRecords.h"

#include <gtest/gtest.h>

using namespace FMRecordBuilder;

namespace {

// Adds nothing to the shared record-test base. The tests use the base's Date and DateLine, and
// every expected text starts with DateLine.
class FMRecordsSettingsTest : public FMRecordTest::TFMRecordTest {};

using FMRecordTest::Date;
using FMRecordTest::DateLine;
using FMRecordTest::U;

// Runs create and returns the message of the EInvalidBinaryDataSize it throws. If nothing is
// thrown it returns "no exception", so an equality check fails with readable text instead of
// passing silently. Any other exception type propagates and fails the test.
template <class F>
QString SizeErrorOf(F&& create)
{
    try {
        create();
    } catch (const EInvalidBinaryDataSize& e) {
        return e.Message();
    }
    return "no exception";
}

// Rates are stored in hundredths of a percent, so 2300 prints as 23.00% and 12345 as 123.45%. The
// expected text shows 9899 as "Zwolniona" and 9999 as "Nieużywana". Values are right-aligned, so
// 800 prints as " 8.00%". The first Create argument does not set Id(), which stays 4.
TEST_F(FMRecordsSettingsTest, TaxRatesChangeLines)
{
    auto r = TTaxRatesChange::Create(3, TaxRatesChange(Date, {2300, 800, 0, 500, 9899, 9999, 12345},
                                                       {1, 0, 2, 65535, 0, 0, 7}));
    EXPECT_EQ(r->Id(), 4);
    EXPECT_EQ(r->ToString(), DateLine + U("  Stawka A: 23.00%, Atrybut: 1\r\n"
                                          "  Stawka B:  8.00%, Atrybut: 0\r\n"
                                          "  Stawka C:  0.00%, Atrybut: 2\r\n"
                                          "  Stawka D:  5.00%, Atrybut: 65535\r\n"
                                          "  Stawka E: Zwolniona, Atrybut: 0\r\n"
                                          "  Stawka F: Nieużywana, Atrybut: 0\r\n"
                                          "  Stawka G: 123.45%, Atrybut: 7\r\n"));
    // The stored field keeps the raw 9899; only ToString replaces it with a word.
    EXPECT_EQ(r->Data().Rates[4], 9899);
    // The formatted percentage follows the decimal separator set here, so 2300 now prints as
    // "23,00%".
    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_TRUE(r->ToString().contains("  Stawka A: 23,00%, Atrybut: 1\r\n"));
    // 35 and 37 sit on either side of the required 36 bytes. Both too short and too long give the
    // same message, naming 36 and the size that was passed.
    for (int n : {35, 37})
        EXPECT_EQ(SizeErrorOf([n] { TTaxRatesChange::Create(1, QByteArray(n, '\0')); }),
                  U("Nieprawidłowy rozmiar danych dla obiektu TTaxRatesChange (ID = 4). Wymagana ilość bajtów: 36, "
                    "wstawiana ilość bajtów: %1.")
                      .arg(n));
}

TEST_F(FMRecordsSettingsTest, DateTimeChangeAndRepositoryConfiguration)
{
    // The new time prints with a comma before three-digit milliseconds, so 45 ms appears as
    // ",045". The ID is 27 whatever the first argument is.
    auto c = TDateTimeChange::Create(1, DateTimeChange(Date, FMDate2(2024, 5, 18, 1, 2, 3, 45)));
    EXPECT_EQ(c->Id(), 27);
    EXPECT_EQ(c->ToString(), DateLine + "  Nowa data i czas: 2024-05-18 01:02:03,045\r\n");
    // An invalid new date shows the fall-back date, not a default text.
    auto bad = TDateTimeChange::Create(1, DateTimeChange(Date, FMDate2(2024, 2, 30, 25, 0, 0, 0)));
    EXPECT_EQ(bad->ToString(), DateLine + "  Nowa data i czas: 2000-01-01 00:00:00,000\r\n");

    // 257 text bytes without a zero byte, ending in Windows-1250 letters.
    QByteArray text(255, 'x');
    text += "\xB9\xEA"; // ą ę
    // A type of 0xFFFFFFFF prints as 4294967295, so the type field is read unsigned rather than as
    // -1.
    auto r = TRepositoryServerConfig::Create(2, RepositoryServerConfig(Date, text, 0xFFFFFFFFu));
    EXPECT_EQ(r->Id(), 28);
    EXPECT_EQ(r->ToString(), DateLine + "  Dane: " + QString(255, 'x') + U("ąę") + "\r\n  Typ: 4294967295\r\n");
    // The expected text ends before the zero byte, so nothing after "repo" is shown.
    auto shortText = TRepositoryServerConfig::Create(2, RepositoryServerConfig(Date, "https://repo\0junk", 1));
    EXPECT_EQ(shortText->ToString(), DateLine + "  Dane: https://repo\r\n  Typ: 1\r\n");
    // Records of these lengths are refused for both classes.
    EXPECT_THROW(TDateTimeChange::Create(1, QByteArray(17, '\0')), EInvalidBinaryDataSize);
    EXPECT_THROW(TRepositoryServerConfig::Create(1, QByteArray(271, '\0')), EInvalidBinaryDataSize);
}

TEST_F(FMRecordsSettingsTest, ProducerData)
{
    // 4000000000 is above the signed 32-bit maximum of 2147483647, and it prints unchanged, so the
    // attribute field is read unsigned. The six MAC bytes print as twelve upper-case hex digits
    // with no separators.
    auto p = TProducerData::Create(1, ProducerData(Date, 4000000000u, "ABC1234567890", "PN-12345",
                                                   QByteArray::fromHex("001A2B3C4D5E")));
    EXPECT_EQ(p->Id(), 16);
    EXPECT_EQ(p->ToString(), DateLine + U("  Atrybuty: 4000000000\r\n"
                                          "  Numer unikatowy: ABC1234567890\r\n"
                                          "  Numer seryjny: PN-12345\r\n"
                                          "  Adres sieciowy MAC: 001A2B3C4D5E\r\n"));
    // A shorter unique number and an empty serial number print without padding, and the serial
    // line stays present even when empty.
    auto shorter = TProducerData::Create(1, ProducerData(Date, 0, "ABC12345678", "", QByteArray(6, '\0')));
    EXPECT_TRUE(shorter->ToString().contains("  Numer unikatowy: ABC12345678\r\n  Numer seryjny: \r\n"));
    // 47 bytes is one short of the 48 that TProducerData requires.
    EXPECT_EQ(SizeErrorOf([] { TProducerData::Create(1, QByteArray(47, '\0')); }),
              U("Nieprawidłowy rozmiar danych dla obiektu TProducerData (ID = 16). Wymagana ilość bajtów: 48, "
                "wstawiana ilość bajtów: 47."));
}

TEST_F(FMRecordsSettingsTest, FiscalModeStartLayoutsAndCodes)
{
    // The same 60-byte data is read under two IDs. The ID 17 layout has no use-type field, so
    // UseType stays 0 and no "Typ użytkowania" line is printed. Under ID 60 the stored 2 is read
    // and shown as "Mobilna".
    const QByteArray data = FiscalModeBeg(Date, "5260001234", "AB1234567890123", "PM-ID-0001", 0, 1, 3, 2);
    auto r17 = TFiscalModeBeg::Create(17, 4, data);
    const QString common = DateLine + U("  Numer NIP: 5260001234\r\n"
                                        "  Numer ewidencyjny: AB1234567890123\r\n"
                                        "  Identyfikator pamięci chronionej: PM-ID-0001\r\n"
                                        "  Opcja konstrukcyjna kasy: Standardowa odmiana urządzenia\r\n"
                                        "  Typ numeracji paragonów: Dobowa\r\n"
                                        "  Typ własności: Wynajem\r\n");
    EXPECT_EQ(r17->ToString(), common);
    EXPECT_EQ(r17->Data().UseType, 0);
    auto r60 = TFiscalModeBeg::Create(60, 4, data);
    EXPECT_EQ(r60->ToString(), common + U("  Typ użytkowania: Mobilna\r\n"));
    EXPECT_EQ(r60->Data().UseType, 2);

    struct Code {
        int Value;
        const char *Device, *Numbering, *Ownership, *Use;
    };
    // For each code, the expected text of the four converters. Codes without their own text fall
    // back to a generic one. Numbering knows only 0 and 1, ownership 0 to 4 and use 0 to 3. Device
    // types 7 and 255 both give "Inna odmiana urządzenia", while 10 has its own text.
    const Code codes[] = {
        {0, "Standardowa odmiana urządzenia", "Globalna", "Własna", "Stała"},
        {1, "Taksówkowa odmiana urządzenia", "Dobowa", "Dzierżawiona", "Rezerwowa"},
        {2, "Apteczna odmiana urządzenia", "Nieznana", "Leasing", "Mobilna"},
        {3, "Biletowa odmiana urządzenia", "Nieznana", "Wynajem", "Inny"},
        {4, "Gastronomiczna odmiana urządzenia", "Nieznana", "Inny", "Nieznany"},
        {5, "Odmiana urządzenia do automatów", "Nieznana", "Nieznany", "Nieznany"},
        {6, "Wolnocłowa odmiana urządzenia", "Nieznana", "Nieznany", "Nieznany"},
        {7, "Inna odmiana urządzenia", "Nieznana", "Nieznany", "Nieznany"},
        {10, "Biletowa odmiana urządzenia do automatów", "Nieznana", "Nieznany", "Nieznany"},
        {255, "Inna odmiana urządzenia", "Nieznana", "Nieznany", "Nieznany"},
    };
    for (const Code& c : codes) {
        SCOPED_TRACE(c.Value);
        // The values are byte-sized, so 255 passes through the cast unchanged.
        const uint8_t v = static_cast<uint8_t>(c.Value);
        EXPECT_EQ(DeviceTypeToText(v), U(c.Device));
        EXPECT_EQ(NumberingTypeToText(v), U(c.Numbering));
        EXPECT_EQ(OwnershipTypeToText(v), U(c.Ownership));
        EXPECT_EQ(UseTypeToText(v), U(c.Use));
        // All four fields are set to v, so the record's own text must carry the same device
        // wording as DeviceTypeToText.
        auto r = TFiscalModeBeg::Create(60, 1, FiscalModeBeg(Date, "", "", "", v, v, v, v));
        EXPECT_TRUE(r->ToString().contains(U("  Opcja konstrukcyjna kasy: ") + U(c.Device) + "\r\n"));
    }
}

TEST_F(FMRecordsSettingsTest, FiscalModeStartRefusesOtherIdsAndSizes)
{
    const QByteArray data = FiscalModeBeg(Date, "1", "2", "3", 0, 0, 0, 0);
    try {
        // ID 18 is not one of the IDs TFiscalModeBeg accepts. The type error is raised before any
        // size check and names the rejected ID.
        TFiscalModeBeg::Create(18, 1, data);
        FAIL();
    } catch (const EUnknownRecordType& e) {
        EXPECT_EQ(e.Message(), U("Nieprawidłowy typ rekordu dla obiektu TFiscalModeBeg (ID = 18)."));
    }
    // Longer or shorter data never reaches the 60-byte layouts.
    EXPECT_EQ(SizeErrorOf([&] { TFiscalModeBeg::Create(60, 1, data + "x"); }),
              U("Nieprawidłowy rozmiar danych dla obiektu TFiscalModeBeg (ID = 60). Wymagana ilość bajtów: 60, "
                "wstawiana ilość bajtów: 61."));
    // 30 bytes under ID 17 are refused as well.
    EXPECT_THROW(TFiscalModeBeg::Create(17, 1, data.left(30)), EInvalidBinaryDataSize);
    // A later bad write keeps the earlier normalised record.
    auto r = TFiscalModeBeg::Create(60, 1, FiscalModeBeg(Date, "111", "", "", 1, 0, 0, 1));
    // The 5-byte write throws before any field is replaced, so the record still reads DeviceType 1
    // afterwards.
    EXPECT_THROW(r->SetBinaryDataValue(QByteArray(5, '\0')), EInvalidBinaryDataSize);
    EXPECT_EQ(r->Data().DeviceType, 1);
}

TEST_F(FMRecordsSettingsTest, FiscalModeEnd)
{
    // The reason is printed as a plain number. The ID is 18 whatever the first argument is, and
    // the record needs exactly 12 bytes.
    auto r = TFiscalModeEnd::Create(9, FiscalModeEnd(Date, 200));
    EXPECT_EQ(r->Id(), 18);
    EXPECT_EQ(r->ToString(), DateLine + U("  Powód: 200\r\n"));
    EXPECT_EQ(SizeErrorOf([] { TFiscalModeEnd::Create(1, QByteArray(13, '\0')); }),
              U("Nieprawidłowy rozmiar danych dla obiektu TFiscalModeEnd (ID = 18). Wymagana ilość bajtów: 12, "
                "wstawiana ilość bajtów: 13."));
}

// ---- Relief tables --------------------------------------------------------------

const QString TwoSizeRates = U("Nieprawidłowy rozmiar danych dla obiektu TReductionRateItems. Wymagana ilość bajtów "
                               "to 972 albo 1052, wstawiana ilość bajtów: %1.");

// The two sizes in TwoSizeRates are 12 + 20 × 48 = 972 and 12 + 20 × 52 = 1052. That means a
// 12-byte header, then items of 48 bytes in layout 24 or 52 bytes in layout 59, each with room for
// 20 items.
TEST_F(FMRecordsSettingsTest, ReliefRateLayoutFollowsLengthAndCount)
{
    QList<TRateItem> three{{"A", 1, 1, 100}, {"B", 2, 1, 200}, {"C", 3, 2, 300}};
    // 168 = 12 + 3 × 52. Three items of layout 24 would be 12 + 3 × 48 = 156, so only layout 59
    // fits this length.
    const QByteArray d168 = ReductionRateItems59(Date, 5, three);
    ASSERT_EQ(d168.size(), 168);
    EXPECT_EQ(TReductionRateItems::GetDataRecordType(d168), TFMRecordType::ReductionRateItems59);
    EXPECT_EQ(TReductionRateItems::Create(1, d168)->Id(), 59);
    // With a count of 4, the expected lengths are 12 + 4 × 52 = 220 or 12 + 4 × 48 = 204. Neither
    // equals 168, so the record is refused even though 168 bytes fit three items.
    const QByteArray d168count4 = ReductionRateItems59(Date, 5, three, 4);
    EXPECT_EQ(SizeErrorOf([&] { TReductionRateItems::Create(1, d168count4); }), TwoSizeRates.arg(168));

    // 636 bytes are 12 + 13 × 48 and 12 + 12 × 52: the count decides.
    QList<TRateItem> thirteen, twelve;
    for (int i = 0; i < 13; ++i)
        thirteen << TRateItem{"R", static_cast<uint8_t>(i), 0, 1000};
    for (int i = 0; i < 12; ++i)
        twelve << TRateItem{"R", static_cast<uint8_t>(i), 0, 1000};
    // Both tables are 636 bytes long. Thirteen items give ID 24 and twelve give ID 59, because
    // only that count matches each item size.
    EXPECT_EQ(TReductionRateItems::Create(1, ReductionRateItems24(Date, 1, thirteen))->Id(), 24);
    EXPECT_EQ(TReductionRateItems::Create(1, ReductionRateItems59(Date, 1, twelve))->Id(), 59);
    // A table without items is an ID 24 record.
    EXPECT_EQ(TReductionRateItems::Create(1, ReductionRateItems24(Date, 1, {}))->Id(), 24);

    // Counts beyond the 20 items of a layout and data without a count are refused.
    QList<TRateItem> many;
    // 21 items give 12 + 21 × 52 = 1104 bytes. The type reads as Unknown, and the message quotes
    // that actual size.
    for (int i = 0; i < 21; ++i)
        many << TRateItem{"R", 0, 0, 0};
    const QByteArray d59x21 = ReductionRateItems59(Date, 1, many);
    EXPECT_EQ(TReductionRateItems::GetDataRecordType(d59x21), TFMRecordType::Unknown);
    EXPECT_EQ(SizeErrorOf([&] { TReductionRateItems::Create(1, d59x21); }), TwoSizeRates.arg(d59x21.size()));
    // None of these lengths holds the 12-byte header, so the count cannot be read and the same
    // two-size message is given.
    for (int n : {0, 9, 10, 11})
        EXPECT_EQ(SizeErrorOf([n] { TReductionRateItems::Create(1, QByteArray(n, '\0')); }), TwoSizeRates.arg(n));
    // The factory keeps its catalogue ID; the size test is the same.
    EXPECT_THROW(GetFMObject(TFMRecordType::ReductionRateItems59, 1, d59x21, true, true, false),
                 EInvalidBinaryDataSize);
}

TEST_F(FMRecordsSettingsTest, ReliefRateTexts)
{
    auto r59 = TReductionRateItems::Create(
        1, ReductionRateItems59(Date, 7, {{QByteArray(44, 'N'), 1, 2, 0x80000000u | 1000}, {"Ulga \xB3", 3, 4, 1000}}));
    EXPECT_EQ(r59->ToString(), DateLine + U("  Numer: 7\r\n"
                                            "  Element 0:\r\n"
                                            "    Nazwa stawki: ") +
                                   QString(44, 'N') +
                                   U("\r\n"
                                     "    Indeks stawki: 1\r\n"
                                     "    Indeks grupy: 2\r\n"
                                     "    Wartość stawki: 10.00zł\r\n"
                                     "  Element 1:\r\n"
                                     "    Nazwa stawki: Ulga ł\r\n"
                                     "    Indeks stawki: 3\r\n"
                                     "    Indeks grupy: 4\r\n"
                                     "    Wartość stawki: 10.00%\r\n"));
    // The 16-bit value of layout 24 is always a percentage, widened with zeros.
    auto r24 = TReductionRateItems::Create(1, ReductionRateItems24(Date, 1, {{"X", 0, 0, 0xFFFF}}));
    // 0xFFFF is 65535 hundredths, which prints as 655.35%.
    EXPECT_TRUE(r24->ToString().endsWith(U("    Wartość stawki: 655.35%\r\n")));
    EXPECT_EQ(r24->Data().Items[0].RateValue, 0xFFFFu);
    // A table with no items prints only the number line after the date.
    auto empty = TReductionRateItems::Create(1, ReductionRateItems24(Date, 3, {}));
    EXPECT_EQ(empty->ToString(), DateLine + "  Numer: 3\r\n");
}

// A record keeps the ID it was stored under, but its fields come from the
// layout its data reads as: an ID-59 table without items is 12 bytes of the
// layout 24, and 168 bytes under ID 24 are three items of the layout 59.
TEST_F(FMRecordsSettingsTest, ReliefRateFieldsFollowTheLayoutOfTheData)
{
    // The last item's value is 300 with the amount bit set. It prints right-aligned as " 3.00zł",
    // which is why two spaces follow the colon in the expected text.
    const QList<TRateItem> three{{"A", 1, 1, 100}, {"B", 2, 1, 200}, {"C", 3, 2, 0x80000000u | 300}};
    const struct {
        TFMRecordType Kind;
        QByteArray Data;
        int Id;
        int Items;
    } cases[] = {
        {TFMRecordType::ReductionRateItems59, ReductionRateItems24(Date, 9, {}), 59, 0},
        {TFMRecordType::ReductionRateItems24, ReductionRateItems24(Date, 9, {}), 24, 0},
        {TFMRecordType::ReductionRateItems24, ReductionRateItems59(Date, 9, three), 24, 3},
        {TFMRecordType::ReductionRateItems59, ReductionRateItems59(Date, 9, three), 59, 3},
    };
    // In each case the ID follows the catalogue kind passed to GetFMObject, while the item count
    // and the No field follow the layout that the data length and count select.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ID " << c.Id << ", " << c.Data.size() << " bytes");
        auto record = GetFMObject(c.Kind, 1, c.Data, true, false, false);
        EXPECT_EQ(record->Id(), c.Id);
        const QString text = record->ToString();
        EXPECT_TRUE(text.contains(DateLine + "  Numer: 9\r\n")) << text.toStdString();
        EXPECT_EQ(text.count("  Element "), c.Items);
        if (c.Items == 3)
            EXPECT_TRUE(text.endsWith(U("    Wartość stawki:  3.00zł\r\n"))) << text.toStdString();
        // The object is read as a TReductionRateItems for both kinds, so its parsed fields can be
        // checked directly.
        auto& rates = static_cast<TReductionRateItems&>(*record);
        EXPECT_EQ(rates.Data().No, 9);
        EXPECT_EQ(rates.Data().ItemsCount, c.Items);
    }
}

TEST_F(FMRecordsSettingsTest, ReliefGroupsAndSettlement)
{
    // The group table has ID 25, and a 43-byte group name is shown in full.
    auto g = TReductionGroupItems::Create(1, ReductionGroupItems(Date, 2, {{QByteArray(43, 'G'), 9}}));
    EXPECT_EQ(g->Id(), 25);
    EXPECT_EQ(g->ToString(), DateLine + "  Numer: 2\r\n  Element 0:\r\n    Nazwa grupy: " + QString(43, 'G') +
                                 "\r\n    Indeks grupy: 9\r\n");

    // 28 = 12 + 2 × 8, so each settlement item here takes 8 bytes. Values are in hundredths: 12345
    // prints as 123.45 padded on the left, and 0xFFFFFFFF as 42949672.95, so the value is read
    // unsigned.
    const QByteArray s28 = ReductionItems(Date, 1, {{1, 2, 12345}, {2, 65535, 0xFFFFFFFFu}});
    ASSERT_EQ(s28.size(), 28);
    auto s = TReductionItems::Create(1, s28);
    EXPECT_EQ(s->Id(), 26);
    EXPECT_EQ(s->ToString(), DateLine + U("  Numer: 1\r\n"
                                          "  Element 0:\r\n"
                                          "    Indeks ulgi: 1\r\n"
                                          "    Ilość ulg: 2\r\n"
                                          "    Wartość ulgi:     123.45\r\n"
                                          "  Element 1:\r\n"
                                          "    Indeks ulgi: 2\r\n"
                                          "    Ilość ulg: 65535\r\n"
                                          "    Wartość ulgi: 42949672.95\r\n"));
    // The count of 2 fixes the required size at 28, so one extra byte is refused.
    EXPECT_EQ(SizeErrorOf([&] { TReductionItems::Create(1, s28 + "x"); }),
              U("Nieprawidłowy rozmiar danych dla obiektu TReductionItems (ID = 26). Wymagana ilość bajtów: 28, "
                "wstawiana ilość bajtów: 29."));
    // A settlement table with no items prints only its number line.
    EXPECT_EQ(TReductionItems::Create(1, ReductionItems(Date, 4, {}))->ToString(), DateLine + "  Numer: 4\r\n");

    // Counts beyond the room of the layouts (10 groups, 100 settlement items)
    // are refused naming the largest record, even when the length agrees.
    QList<TGroupItem> groups(11, TGroupItem{"G", 0});
    // 11 groups give 496 = 12 + 11 × 44 bytes. The message names 452 = 12 + 10 × 44, the largest
    // group record.
    EXPECT_EQ(SizeErrorOf([&] { TReductionGroupItems::Create(1, ReductionGroupItems(Date, 1, groups)); }),
              U("Nieprawidłowy rozmiar danych dla obiektu TReductionGroupItems (ID = 25). Wymagana ilość bajtów: "
                "452, wstawiana ilość bajtów: 496."));
    // 101 items is one past the 100 allowed. After removing one, exactly 100 items are accepted.
    QList<TSettlementItem> items(101, TSettlementItem{});
    EXPECT_THROW(TReductionItems::Create(1, ReductionItems(Date, 1, items)), EInvalidBinaryDataSize);
    items.removeLast();
    EXPECT_EQ(TReductionItems::Create(1, ReductionItems(Date, 1, items))->Data().ItemsCount, 100);
    // 9 bytes cannot hold the 12-byte header.
    EXPECT_THROW(TReductionGroupItems::Create(1, QByteArray(9, '\0')), EInvalidBinaryDataSize);
}

} // namespace

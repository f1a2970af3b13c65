// Sales documents: article and packaging lines, quantities, the tax table and
// totals of receipts and invoices, payments, the sale date in local time, the
// name and tax-letter selection, aggregation and the printout and metadata
// scans.
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "support/PolishLocaleTest.h"
#include "support/Python.h"
#include "viewers/ISO8601DateTime.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportCells.h"
#include "viewers/SalesDocument.h"
#include "viewers/SalesDocumentJSON.h"
#include "viewers/SalesDocuments.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>
#include <vector>

using C = TSalesDocumentContent;

namespace {

// Parses the text and reports any result that is no JSON object, with the text; the caller still
// gets what ParseJSON returned.
std::unique_ptr<TJSONValue> Json(const char* text)
{
    auto v = ParseJSON(QByteArray(text));
    EXPECT_TRUE(v && v->IsObject()) << text;
    return v;
}

using SalesTest = TPolishLocaleTest;

// A receipt JPK without JWS: the body under "paragon" in "content".
QByteArray Receipt(const QByteArray& body, const QByteArray& rest = QByteArray())
{
    // body goes under paragon inside content; rest is spliced in after content, inside the top
    // object, for top-level members such as daneOpak or platnosc.
    return "{\"JPKID\":1,\"content\":[{\"paragon\":" + body + "}]" + rest + "}";
}

} // namespace

// QuantityToFloat reads a leading number with an optional minus, blanks allowed around it and
// after the minus, ignores a unit after a blank, and reads a text without digits as 0.
TEST_F(SalesTest, QuantityTexts)
{
    struct {
        const char* text;
        double value;
    } ok[] = {{"2 szt", 2}, {"-2 szt", -2}, {"", 0}, {"abc", 0}, {"0,5", 0.5}, {" 3 ", 3}, {"-1,25", -1.25},
              {"1,5 kg", 1.5}, {"- 4", -4}};
    for (const auto& c : ok)
        EXPECT_DOUBLE_EQ(QuantityToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
    // A point in a comma locale, a second comma or a trailing dot after the unit make the text
    // invalid instead of being cut off.
    for (const char* bad : {"2 szt.", "1,2,3", "0.5"})
        EXPECT_THROW(QuantityToFloat(QString::fromUtf8(bad)), EInvalidQuantity) << bad;
    // The message quotes the whole text as given.
    try {
        QuantityToFloat(QStringLiteral("2 szt."));
    } catch (const EInvalidQuantity& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nieprawidłowa ilość \"2 szt.\""));
    }
    // QuantityDigits gives "0" when no digits are found, and otherwise the characters taken as the
    // number: from "-2 szt." the unit letters drop and the dot stays, which is what makes that
    // text fail.
    EXPECT_EQ(QuantityDigits(QStringLiteral("abc")), QStringLiteral("0"));
    EXPECT_EQ(QuantityDigits(QStringLiteral("-2 szt.")), QStringLiteral("-2."));
    // A point locale reads points.
    SetDecimalSeparator(QLatin1Char('.'));
    // The separator follows the locale setting, so after switching to a point "0.5" reads as one
    // half.
    EXPECT_DOUBLE_EQ(QuantityToFloat(QStringLiteral("0.5")), 0.5);
}

TEST_F(SalesTest, ReceiptArticlesAndReturns)
{
    const TProtectedMemorySaleReportParameters p;
    TSalesDocument d(TPMDocumentType::Receipt, p);
    // oper true marks a return: the first line's quantity "2" and gross 1250 both turn negative,
    // while the second, already at -1250, keeps a single minus; the numeric ilosc 3 becomes the
    // text "3".
    const auto json = Json(Receipt("{\"pozycja\":[{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"A\",\"ilosc\":\"2\","
                                   "\"cena\":625,\"brutto\":1250,\"oper\":true,\"rabat\":{\"wart\":-10}}},"
                                   "{\"towar\":{\"nazwa\":\"Bu\\u0142ka\",\"idStPTU\":\"B\",\"ilosc\":\"2\","
                                   "\"brutto\":-1250,\"oper\":true}},"
                                   "{\"towar\":{\"nazwa\":\"Mleko\",\"idStPTU\":\"C\",\"ilosc\":3,\"brutto\":"
                                   "99999999999,\"rabat\":5}},"
                                   "{\"towar\":{\"nazwa\":\"Bez stawki\",\"ilosc\":\"1\",\"brutto\":1}},"
                                   "\"tekst\",{\"inne\":{}}]}")
                               .constData());
    // The plain string and the object without towar give no lines, leaving four.
    d.Get(*json, false, {C::Lines});
    const TSalesDocumentLines& l = d.Lines();
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[0].Gross, -1250);
    EXPECT_EQ(l[0].Quantity, QStringLiteral("-2"));
    EXPECT_EQ(l[0].Price, 625);
    EXPECT_EQ(l[0].DiscountValue, -10);
    EXPECT_EQ(l[0].TaxRate, QLatin1Char('A'));
    EXPECT_EQ(l[1].Gross, -1250);
    EXPECT_EQ(l[1].Quantity, QStringLiteral("-2"));
    EXPECT_EQ(l[1].Name, QStringLiteral("Bułka"));
    EXPECT_EQ(l[2].Gross, int64_t(99999999999));
    EXPECT_EQ(l[2].Quantity, QStringLiteral("3"));
    EXPECT_EQ(l[2].DiscountValue, 0) << "\"rabat\" that is no object";
    // No idStPTU leaves the letter null, which prints as an empty cell.
    EXPECT_TRUE(l[3].TaxRate.isNull());
    // Price 625 prints as 6,25, discount -10 as -0,10 and gross -1250 as -12,50, each cell ended
    // by a tab.
    EXPECT_EQ(l[0].AsCSVString(), QStringLiteral("Chleb\tA\t6,25\t-2\t-0,10\t-12,50\t"));
    // Without cena the price is 0,00; 99999999999 hundredths print as 999999999,99.
    EXPECT_EQ(l[2].AsCSVString(), QStringLiteral("Mleko\tC\t0,00\t3\t0,00\t999999999,99\t"));
    EXPECT_EQ(l[3].AsCSVString(), QStringLiteral("Bez stawki\t\t0,00\t1\t0,00\t0,01\t"));
}

TEST_F(SalesTest, PackagingValuesRoundHalvesToEven)
{
    TProtectedMemorySaleReportParameters p;
    p.AddPackages = true;
    // Halves: 33 x 0,5 = 16.5 rounds to 16, 35 x 0,5 = 17.5 to 18, 7 x 1,5 = 10.5 to 10, 3 x -2,5
    // = -7.5 to -8 and 1 x 2,5 = 2.5 to 2.
    struct {
        int64_t price;
        const char* quantity;
    } cases[] = {{-50, "3"}, {33, "0,5"}, {35, "0,5"}, {7, "1,5"}, {3, "-2,5"}, {1, "2,5"}, {-20, "-2 szt"}};
    QByteArray elements;
    QStringList pyCases;
    for (const auto& c : cases) {
        // All cases go into one daneOpak array of a single receipt, so their order is the line
        // order.
        elements += (elements.isEmpty() ? "" : ",") + QByteArray("{\"nazwa\":\"Butelka\",\"cena\":") +
                    QByteArray::number(qlonglong(c.price)) + ",\"ilosc\":\"" + c.quantity + "\"}";
        // Each case goes to the script as price:quantity, split back at the first colon.
        pyCases << QString::number(c.price) + QLatin1Char(':') + QString::fromUtf8(c.quantity);
    }
    // Python's round() rounds halves to even; the sign of the price makes the
    // quantity negative.
    const QStringList expected =
        TestPython::Run(QStringLiteral("import sys\n"
                                       "for a in sys.argv[1:]:\n"
                                       "  p, q = a.split(':', 1)\n"
                                       "  p = int(p); q = float(q.split()[0].replace(',', '.'))\n"
                                       "  print(round(abs(p) * (-abs(q) if p < 0 else q)))\n"),
                        pyCases)
            .split(u'\n', Qt::SkipEmptyParts);
    // One printed line per case; fewer lines mean the script failed.
    ASSERT_EQ(expected.size(), int(std::size(cases)));
    TSalesDocument d(TPMDocumentType::Receipt, p);
    const auto json = Json(Receipt("{}", ",\"daneOpak\":[" + elements + "]").constData());
    d.Get(*json, false, {C::Lines});
    ASSERT_EQ(d.Lines().Count(), int(std::size(cases)));
    // For each case the gross matches Python's and the price is stored as its magnitude.
    for (int i = 0; i < d.Lines().Count(); ++i) {
        const TSalesDocumentLine& l = d.Lines()[i];
        EXPECT_EQ(l.Gross, expected[i].toLongLong()) << cases[i].price << " x " << cases[i].quantity;
        EXPECT_EQ(l.Price, std::abs(cases[i].price));
        EXPECT_TRUE(l.IsPackage());
    }
    EXPECT_EQ(d.Lines()[0].Gross, -150);
    EXPECT_EQ(d.Lines()[0].Quantity, QStringLiteral("-3"));
    EXPECT_EQ(d.Lines()[1].Gross, 16);
    EXPECT_EQ(d.Lines()[6].Quantity, QStringLiteral("-2 szt")) << "one minus only";
    // The negative price makes the quantity negative whatever its own sign: 20 x -2 = -40.
    EXPECT_EQ(d.Lines()[6].Gross, -40);
    EXPECT_EQ(d.Lines()[0].AsCSVString(), QStringLiteral("Butelka\t\t0,50\t-3\t\t-1,50\t"));

    // Without the option no packaging is read; a bad quantity ends the reading.
    TProtectedMemorySaleReportParameters off;
    // Without AddPackages daneOpak is ignored.
    TSalesDocument none(TPMDocumentType::Receipt, off);
    none.Get(*json, false, {C::Lines});
    EXPECT_EQ(none.Lines().Count(), 0);
    const auto bad = Json(Receipt("{}", ",\"daneOpak\":[{\"cena\":5,\"ilosc\":\"1,2,3\"}]").constData());
    // The bad packaging quantity throws from Get itself, while lines are read.
    EXPECT_THROW(d.Get(*bad, false, {C::Lines}), EInvalidQuantity);
}

TEST_F(SalesTest, InvoiceLinesAndTaxTable)
{
    const TProtectedMemorySaleReportParameters p;
    TSalesDocument d(TPMDocumentType::Invoice, p);
    const auto json = Json(
        "{\"content\":[{\"faktura\":{\"nrDok\":77,\"nrFaPC\":\"FV 1/2024\",\"nrKasy\":\"K1\",\"kasjer\":\"Ala\","
        "\"nabywca\":{\"NIP\":\"5260250274\"},\"podsum\":{\"sumaBrutto\":12300,\"sprzedNO\":0,\"sumaOpust\":-5,"
        "\"waluta\":\"PLN\"}}}],"
        "\"stPTU\":[{\"id\":\"A\",\"wart\":2300},{\"id\":\"E\",\"wart\":\"zw\"},{\"id\":\"X\",\"wart\":1},"
        "{\"id\":\"AB\",\"wart\":5}],"
        "\"sumaNetto\":[{\"idStPTU\":\"A\",\"netto\":10000,\"vat\":2300,\"brutto\":99999},"
        "{\"idStPTU\":\"E\",\"netto\":-100,\"vat\":0}],"
        "\"towar\":[{\"nazwa\":\"Us\\u0142uga\",\"idStPTU\":\"A\",\"ilosc\":\"1\",\"jm\":\"szt\",\"cenaBrutto\":12300,"
        "\"netto\":10000,\"vat\":2300,\"brutto\":12300,\"cena\":1}],"
        "\"platnosc\":[{\"forma\":1,\"wart\":12300}]}");
    // For an invoice nrDok becomes the printout number, nrFaPC the document number, and the buyer
    // number comes from nabywca.
    d.Get(*json, false, {C::Summary, C::Lines});
    const TSalesDocumentSummary& s = d.Summary();
    EXPECT_EQ(s.PrintoutNumber, QStringLiteral("77"));
    EXPECT_EQ(s.Number, QStringLiteral("FV 1/2024"));
    EXPECT_EQ(s.CashDesk, QStringLiteral("K1"));
    EXPECT_EQ(s.Cashier, QStringLiteral("Ala"));
    EXPECT_EQ(s.CustomerTaxPayerId, QStringLiteral("5260250274"));
    EXPECT_EQ(s.GrossTotal, 12300);
    EXPECT_EQ(s.DiscountTotal, -5);
    EXPECT_EQ(s.Currency, QStringLiteral("PLN"));
    // 10000 + 2300 = 12300, while the brutto of 99999 is not used.
    EXPECT_EQ(s.Gross[0], 12300) << "netto plus vat, not brutto";
    // Letters map to indexes in order, A to 0 and E to 4; E's gross is -100 + 0.
    EXPECT_EQ(s.Gross[4], -100);
    EXPECT_EQ(s.VAT[0], 2300);
    EXPECT_EQ(s.VATTotal, 2300);
    // Rates are kept as their texts and only turned into cells by TaxRateCell.
    EXPECT_EQ(s.TaxRates[0], QStringLiteral("2300"));
    EXPECT_EQ(s.TaxRates[4], QStringLiteral("zw"));
    EXPECT_TRUE(s.PaymentForms.empty()) << "invoices read no payments";
    // The invoice has no zakSprzed, so its date stays 0.
    EXPECT_EQ(s.Date, 0);
    ASSERT_EQ(d.Lines().Count(), 1);
    const TSalesDocumentLine& l = d.Lines()[0];
    // The line price comes from cenaBrutto, 12300, not from cena.
    EXPECT_EQ(l.Price, 12300);
    EXPECT_EQ(l.Net, 10000);
    EXPECT_EQ(l.Vat, 2300);
    EXPECT_EQ(l.QuantityUnit, QStringLiteral("szt"));
    // Cells of the rates.
    EXPECT_EQ(TaxRateCell(QStringLiteral("2300")), QStringLiteral("23,00\t"));
    // A numeric rate is in hundredths of a percent, 2300 printing as 23,00; N prints as NO and an
    // empty rate gives just the tab.
    EXPECT_EQ(TaxRateCell(QStringLiteral("zw")), QStringLiteral("zw\t"));
    EXPECT_EQ(TaxRateCell(QStringLiteral("N")), QStringLiteral("NO\t"));
    EXPECT_EQ(TaxRateCell(QString()), QStringLiteral("\t"));
    // Control characters of a text would break the row: blanks instead.
    EXPECT_EQ(TextCell(QStringLiteral("a\tb\r\n\u007Fc\u0080")), QStringLiteral("a b   c\u0080\t"));
    // TextCell turns each tab, CR, LF and DEL into one blank and keeps U+0080, so tabs and line
    // ends stay the row's only separators; an empty text gives just the tab.
    EXPECT_EQ(TextCell(QString()), QStringLiteral("\t"));
    // The most negative 64-bit amount prints in full, with no overflow where its sign is handled.
    EXPECT_EQ(AmountCell(std::numeric_limits<int64_t>::min()), QStringLiteral("-92233720368547758,08\t"));
}

TEST_F(SalesTest, ReceiptSummaryPaymentsAndPackaging)
{
    const TProtectedMemorySaleReportParameters p;
    TSalesDocument d(TPMDocumentType::Receipt, p);
    // nrParag given as a number becomes the text "5"; payment forms 0, 11 and a missing form are
    // Unknown, 1 is Cash, 10 is Other, and the bare 7, no object, is passed over, leaving five.
    const auto json = Json(
        Receipt("{\"nrDok\":\"12\",\"nrParag\":5,\"nrKasy\":\"K-2\",\"NIP\":\"123\",\"kasjer\":\"Ola\","
                "\"podsum\":{\"sprzedNO\":-7,\"sumaBrutto\":3000000000000,\"sumaOpust\":0,\"waluta\":\"PLN\"},"
                "\"opak\":{\"wart\":-150}}",
                ",\"platnosc\":[{\"forma\":0,\"wart\":1},{\"forma\":11,\"nazwa\":\"x\",\"wart\":2},{\"wart\":3},"
                "{\"forma\":1,\"nazwa\":\"Got\\u00f3wka\",\"wart\":3000000000000},{\"forma\":10,\"wart\":4},7]")
            .constData());
    d.Get(*json, false, {C::Summary});
    const TSalesDocumentSummary& s = d.Summary();
    EXPECT_EQ(s.Number, QStringLiteral("5"));
    EXPECT_EQ(s.GrossNO, -7);
    EXPECT_EQ(s.GrossTotal, int64_t(3000000000000));
    EXPECT_EQ(s.PackagesTotal, -150);
    ASSERT_EQ(s.PaymentForms.size(), 5u);
    for (int i : {0, 1, 2})
        EXPECT_EQ(s.PaymentForms[size_t(i)].Kind, TPaymentFormKind::Unknown) << i;
    EXPECT_EQ(s.PaymentForms[3].Kind, TPaymentFormKind::Cash);
    EXPECT_EQ(s.PaymentForms[4].Kind, TPaymentFormKind::Other);
    EXPECT_EQ(QString::fromUtf8(PaymentFormKindNames[0]), QStringLiteral("Nieznana"));
    // Payment amounts keep the full 64-bit value.
    EXPECT_EQ(s.PaymentForms[3].Amount, int64_t(3000000000000));
    // No zakSprzed: date 0.
    EXPECT_EQ(DateCell(s.Date), QStringLiteral("1899-12-30 00:00:00\t"));
    // A later body in "content" overwrites an earlier one.
    const auto two = Json("{\"content\":[{\"paragon\":{\"nrParag\":\"1\",\"kasjer\":\"A\"}},"
                          "{\"paragon\":{\"nrParag\":\"2\"},\"paragon\":{\"nrParag\":\"3\"}}]}");
    // The last paragon met wins, giving 3.
    d.Get(*two, false, {C::Summary});
    EXPECT_EQ(d.Summary().Number, QStringLiteral("3"));
    // A member that is no integer is an error, not a wrong amount.
    const auto bad = Json(Receipt("{\"podsum\":{\"sumaBrutto\":12.5}}").constData());
    EXPECT_THROW(d.Get(*bad, false, {C::Summary}), ESalesDocumentValueError);
    // The whole 64-bit range, as numbers or texts of digits, and nothing past it.
    struct {
        const char* value;
        int64_t total;
    } totals[] = {
        {"9223372036854775807", INT64_MAX}, {"\"-9223372036854775808\"", INT64_MIN}, {"-0", 0}, {"\"007\"", 7}};
    // Integers are accepted as JSON numbers or as strings of digits with an optional leading
    // minus, across the whole int64 range; "-0" gives 0 and "007" gives 7.
    for (const auto& t : totals) {
        d.Get(*Json(Receipt(QByteArray("{\"podsum\":{\"sumaBrutto\":") + t.value + "}}").constData()), false,
              {C::Summary});
        EXPECT_EQ(d.Summary().GrossTotal, t.total) << t.value;
    }
    // Refused: one past either end of int64, a lone minus, an empty string, a plus sign, a leading
    // blank, an exponent, trailing letters and a boolean.
    for (const char* value : {"9223372036854775808", "\"-9223372036854775809\"", "\"-\"", "\"\"", "\"+5\"", "\" 5\"",
                              "1e3", "\"12a\"", "true"})
        EXPECT_THROW(d.Get(*Json(Receipt(QByteArray("{\"podsum\":{\"sumaBrutto\":") + value + "}}").constData()), false,
                           {C::Summary}),
                     ESalesDocumentValueError)
            << value;
}

TEST_F(SalesTest, EReceiptIsFoundAnywhereCancelledReceiptOnlyInContent)
{
    const TProtectedMemorySaleReportParameters p;
    // One receipt nested outside content and one inside it, beside a cancelled receipt.
    const auto json = Json("{\"a\":{\"b\":{\"paragon\":{\"nrParag\":\"JWS\"}}},"
                           "\"content\":[{\"paragon\":{\"nrParag\":\"C\"},\"paragAnul\":{\"nrParag\":\"X\"}}]}");
    TSalesDocument receipt(TPMDocumentType::Receipt, p);
    // With the second argument true the whole document is searched and the nested receipt is
    // taken; with false only content is searched.
    receipt.Get(*json, true, {C::Summary});
    EXPECT_EQ(receipt.Summary().Number, QStringLiteral("JWS"));
    receipt.Get(*json, false, {C::Summary});
    EXPECT_EQ(receipt.Summary().Number, QStringLiteral("C"));
    TSalesDocument cancelled(TPMDocumentType::CancelledReceipt, p);
    // A cancelled receipt is still read from content with the argument true.
    cancelled.Get(*json, true, {C::Summary});
    EXPECT_EQ(cancelled.Summary().Number, QStringLiteral("X"));
}

TEST_F(SalesTest, SaleDateIsLocalTimeAcrossBothDaylightSavingChanges)
{
    // Times around both daylight-saving changes, with offsets written as Z, +01:00, +0100 and -02,
    // one with no zone, and fractions of up to four digits; .9996 rounds to 1000 ms and carries
    // into the next second and day.
    const QStringList texts = {
        QStringLiteral("2024-03-31T00:59:59Z"),      QStringLiteral("2024-03-31T01:00:00Z"),
        QStringLiteral("2024-03-31T02:30:00+01:00"), QStringLiteral("2024-10-27T00:59:59.999Z"),
        QStringLiteral("2024-10-27T01:00:00Z"),      QStringLiteral("2024-10-27T02:30:00+0100"),
        QStringLiteral("2024-10-26T23:30:00-02"),    QStringLiteral("2024-07-01T10:00:00"),
        QStringLiteral("2024-01-15T23:59:59.9996Z"), QStringLiteral("2023-12-31T23:30:00.5-00:45"),
    };
    // Python's own ISO 8601 reader and the Warsaw zone of its zoneinfo; no zone
    // means UTC.
    const QStringList expected =
        TestPython::Run(
            QStringLiteral(
                "import sys, datetime, zoneinfo\n"
                "w = zoneinfo.ZoneInfo('Europe/Warsaw')\n"
                "for t in sys.argv[1:]:\n"
                "  t = t.replace('Z', '+00:00')\n"
                "  if t.endswith('+0100'): t = t[:-2] + ':00'\n"
                "  if t.endswith('-02'): t += ':00'\n"
                "  frac = ''\n"
                "  if '.' in t:\n"
                "    head, rest = t.split('.', 1)\n"
                "    i = 0\n"
                "    while i < len(rest) and rest[i].isdigit(): i += 1\n"
                "    frac, t = rest[:i], head + rest[i:]\n"
                "  d = datetime.datetime.fromisoformat(t)\n"
                "  if d.tzinfo is None: d = d.replace(tzinfo=datetime.timezone.utc)\n"
                "  us = round(float('0.' + (frac or '0')) * 1000) * 1000\n"
                "  d = d + datetime.timedelta(microseconds=us)\n"
                "  print(d.astimezone(w).strftime('%Y-%m-%d %H:%M:%S,') + '%03d' % (d.microsecond // 1000))\n"),
            texts)
            .split(u'\n', Qt::SkipEmptyParts);
    // One expected line per text; fewer mean the script failed.
    ASSERT_EQ(expected.size(), texts.size());
    // DateTimeToStr with milliseconds gives the form the script prints: date, time, a comma and
    // three digits.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(TConverter::DateTimeToStr(ISO8601ToLocalTime(texts[i]), true, false), expected[i]) << texts[i].toStdString();
    {
        // A report reads the zone once for all its documents: the same times.
        const TLocalTimeZoneScope zone;
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_EQ(TConverter::DateTimeToStr(ISO8601ToLocalTime(texts[i]), true, false), expected[i])
                << "scoped " << texts[i].toStdString();
    }
    {
        // Half-hour steps over three years, taken in order and then jumping
        // back and forth: each instant as the system zone converts it alone.
        std::vector<TDateTime> instants;
        // Steps of 1/48 of a day, 3 x 365 x 48 = 52560 of them.
        TDateTime from = 0;
        ASSERT_TRUE(TryEncodeDate(2023, 1, 1, from));
        for (int i = 0; i < 3 * 365 * 48; ++i)
            instants.push_back(from + i / 48.0);
        const size_t inOrder = instants.size();
        // A fixed seed makes the 2000 extra instants the same on each run; each is a listed
        // instant moved by -1, 0 or +1 millisecond, 1/86400000 of a day.
        std::mt19937 random(45);
        for (size_t i = 0; i < 2000; ++i)
            instants.push_back(instants[random() % inOrder] + ((random() % 3) - 1.0) / 86400000.0);
        const TLocalTimeZoneScope zone;
        // ASSERT stops at the first mismatch instead of reporting thousands.
        for (TDateTime utc : instants)
            ASSERT_EQ(TConverter::DateTimeToStr(zone.FromUTC(utc), true, false),
                      TConverter::DateTimeToStr(TConverter::UTCToSystemTime(utc), true, false))
                << TConverter::DateTimeToStr(utc, true, false).toStdString();
    }
    // One second apart in UTC, yet an hour and a second apart in local time, as the spring change
    // skips the local hour from 02:00.
    EXPECT_EQ(expected[0], QStringLiteral("2024-03-31 01:59:59,000"));
    EXPECT_EQ(expected[1], QStringLiteral("2024-03-31 03:00:00,000"));

    // Refused: empty, month 13, a blank separator with hour 25, an offset of 25 hours, day-first
    // order, trailing letters and a dot with no digits; the text and the byte-view overloads must
    // both throw.
    for (const char* bad : {"", "2024-13-01T00:00:00Z", "2024-03-31 25:00", "2024-03-31T10:00:00+25:00", "31.03.2024",
                            "2024-03-31T10:00:00Zx", "2024-03-31T10:00:00."}) {
        EXPECT_THROW(ISO8601ToLocalTime(QString::fromLatin1(bad)), EInvalidUTCTimeStr) << bad;
        EXPECT_THROW(ISO8601ToLocalTime(QByteArrayView(bad)), EInvalidUTCTimeStr) << bad;
    }
    // The UTF-8 bytes of a text read as the text, also with blanks around it
    // and characters other than ASCII.
    QStringList around = texts;
    // Blanks around the text, a no-break space and U+2000 included, are ignored and a date with no
    // time is read; for each text the byte view must equal the QString form.
    around << QStringLiteral(" 2024-03-31T01:00:00Z ") << QStringLiteral("\t2024-10-27T00:30:00.5Z\r\n")
           << QStringLiteral("2024-10-27T00:30:00Z\u00a0") << QStringLiteral("\u20002024-05-06");
    for (const QString& t : around) {
        const QByteArray utf8 = t.toUtf8();
        EXPECT_EQ(ISO8601ToLocalTime(QByteArrayView(utf8)), ISO8601ToLocalTime(t)) << t.toStdString();
    }

    const TProtectedMemorySaleReportParameters p;
    TSalesDocument d(TPMDocumentType::Receipt, p);
    // 01:00 UTC at the autumn change is 02:00 local, the clocks having just gone back.
    d.Get(*Json(Receipt("{\"zakSprzed\":\"2024-10-27T01:00:00Z\"}").constData()), false, {C::Summary});
    EXPECT_EQ(DateCell(d.Summary().Date), QStringLiteral("2024-10-27 02:00:00\t"));
    // A sale date that is no ISO 8601 text makes Get throw EInvalidUTCTimeStr.
    EXPECT_THROW(d.Get(*Json(Receipt("{\"zakSprzed\":\"wczoraj\"}").constData()), false, {C::Summary}),
                 EInvalidUTCTimeStr);
}

TEST_F(SalesTest, NameAndTaxLetterSelection)
{
    TProtectedMemorySaleReportParameters p;
    p.AddPackages = true;
    QByteArray items;
    // One article per letter A to G and N, plus a packaging line: nine lines while no letter
    // selection applies.
    for (const char* l : {"A", "B", "C", "D", "E", "F", "G", "N"})
        items += QByteArray(items.isEmpty() ? "" : ",") + "{\"towar\":{\"nazwa\":\"T" + l + "\",\"idStPTU\":\"" + l +
                 "\",\"ilosc\":\"1\",\"brutto\":1}}";
    const auto json = Json(
        Receipt("{\"pozycja\":[" + items + "]}", ",\"daneOpak\":[{\"nazwa\":\"Butelka\",\"cena\":50,\"ilosc\":\"1\"}]")
            .constData());
    TSalesDocument d(TPMDocumentType::Receipt, p);
    d.Get(*json, false, {C::Lines});
    EXPECT_EQ(d.Lines().Count(), 9);
    // Only lines whose letter is in TaxRates stay; the packaging line, having no letter, goes too.
    p.TaxRates = QStringLiteral("AN");
    d.Get(*json, false, {C::Lines});
    ASSERT_EQ(d.Lines().Count(), 2);
    EXPECT_EQ(d.Lines()[0].Name, QStringLiteral("TA"));
    EXPECT_EQ(d.Lines()[1].Name, QStringLiteral("TN"));
    EXPECT_EQ(d.Lines()[1].AsCSVString(), QStringLiteral("TN\tNO\t0,00\t1\t0,00\t0,01\t"));
    // With TaxRatesEnabled off the TaxRates text is ignored and all nine lines come back.
    p.TaxRatesEnabled = false;
    d.Get(*json, false, {C::Lines});
    EXPECT_EQ(d.Lines().Count(), 9);

    TProtectedMemorySaleReportParameters n;
    // Names match case-insensitively as parts of the line name: three of the four lines contain
    // mleko, the bread does not, and the empty entry adds nothing.
    n.Names = {QStringLiteral("mleko"), QString()};
    const auto milk = Json(Receipt("{\"pozycja\":[{\"towar\":{\"nazwa\":\"Mleko 3,2%\"}},{\"towar\":{\"nazwa\":"
                                   "\"Chleb\"}},{\"towar\":{\"nazwa\":\"MLEKO UHT\"}},{\"towar\":{\"nazwa\":\"mLeKo\"}}]}")
                               .constData());
    TSalesDocument m(TPMDocumentType::Receipt, n);
    m.Get(*milk, false, {C::Lines});
    ASSERT_EQ(m.Lines().Count(), 3);
    EXPECT_EQ(m.Lines()[0].Name, QStringLiteral("Mleko 3,2%"));
    EXPECT_EQ(m.Lines()[1].Name, QStringLiteral("MLEKO UHT"));
    // A list holding only an empty entry keeps no line.
    n.Names = {QString()};
    m.Get(*milk, false, {C::Lines});
    EXPECT_EQ(m.Lines().Count(), 0) << "an empty entry matches nothing";
}

TEST_F(SalesTest, AggregationByNameAndLetterInFirstAppearanceOrder)
{
    TProtectedMemorySaleReportParameters p;
    p.AddPackages = true;
    TSalesDocuments docs;
    // Bread appears as an article at A in both receipts, a return included, at B in the second,
    // and as packaging in the first.
    const char* jpks[] = {
        "{\"content\":[{\"paragon\":{}}],\"pozycja\":[{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"A\","
        "\"ilosc\":\"2 szt\",\"brutto\":700,\"rabat\":{\"wart\":-10}}},{\"towar\":{\"nazwa\":\"Woda\",\"idStPTU\":"
        "\"B\",\"ilosc\":\"1,5\",\"brutto\":300}}],\"daneOpak\":[{\"nazwa\":\"Chleb\",\"cena\":50,\"ilosc\":\"1\"}]}",
        "{\"content\":[{\"paragon\":{}}],\"pozycja\":[{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"B\","
        "\"ilosc\":\"1\",\"brutto\":400}},{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"A\",\"ilosc\":\"-2 szt\","
        "\"brutto\":-700,\"oper\":true}},{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"A\",\"ilosc\":\"0,5\","
        "\"brutto\":175,\"rabat\":{\"wart\":-5}}}]}",
    };
    for (const char* j : jpks) {
        auto d = std::make_unique<TSalesDocument>(TPMDocumentType::Receipt, p);
        d->Get(*Json(j), false, {C::AggregatedLines});
        docs.Add(std::move(d));
    }
    TSalesDocumentLines g;
    // Lines merge on exact name plus letter, packaging apart from articles of the same name, in
    // order of first appearance.
    docs.BuildAggregatedLines(g);
    ASSERT_EQ(g.Count(), 4);
    EXPECT_EQ(g[0].Name, QStringLiteral("Chleb"));
    EXPECT_EQ(g[0].TaxRate, QLatin1Char('A'));
    // Quantity 2 - 2 + 0,5 = 0,5; gross 700 - 700 + 175 = 175; discount -10 + -5 = -15.
    EXPECT_DOUBLE_EQ(g[0].AggregatedQuantity, 0.5) << "the return counts against the sale";
    EXPECT_EQ(g[0].Gross, 175);
    EXPECT_EQ(g[0].DiscountValue, -15);
    EXPECT_EQ(g[1].Name, QStringLiteral("Woda"));
    EXPECT_TRUE(g[2].IsPackage());
    EXPECT_EQ(g[2].Name, QStringLiteral("Chleb"));
    EXPECT_EQ(g[3].TaxRate, QLatin1Char('B'));
    EXPECT_EQ(g.GetLine(QStringLiteral("chleb"), QLatin1Char('A')), nullptr) << "names compared exactly";
    // Quantities print with three decimals; the packaging row leaves letter and discount empty and
    // shows 1,000 and 50 as 0,50.
    EXPECT_EQ(g.AggregatedAsCSVString(0), QStringLiteral("Chleb\tA\t0,500\t-0,15\t1,75\t"));
    EXPECT_EQ(g.AggregatedAsCSVString(2), QStringLiteral("Chleb\t\t1,000\t\t0,50\t"));
}

TEST_F(SalesTest, BuyerTaxNumberFromThePrintout)
{
    // Pads the text with NULs to lineLength and puts the header in front.
    auto record = [](QByteArray header, QByteArray text, int lineLength) {
        text = text.leftJustified(lineLength, '\0');
        return header + text;
    };
    const QByteArray nipHeader("\x00\x00\x40\xC0\x2A\x08", 6);
    const QByteArray plain("\x00\x00\x00\x00\x10\x01", 6);
    // The label record must come before the record that holds the number.
    const QByteArray label = record(plain, "NIP nabywcy:", 54);
    QString nip = QStringLiteral("unchanged");

    // The number up to the first NUL.
    QByteArray prn = label + record(nipHeader, "   526-025-02-74", 54) + record(plain, "dalej", 54);
    // Reading ends at the first NUL, so the record after it gives nothing; leading blanks go.
    EXPECT_TRUE(TSalesDocument::ReadCustomerTaxPayerIdFromPrintout(prn, nip));
    EXPECT_EQ(nip, QStringLiteral("526-025-02-74")) << "blanks go, dashes stay";

    // A record padded with blanks instead of NULs: its 42 used characters only,
    // nothing of the next record.
    QByteArray padded = QByteArray("  PL 526 025 02 74").leftJustified(54, ' ');
    // Blanks inside are removed and the letters in front kept.
    prn = label + nipHeader + padded + QByteArray("\x01\x00\x00\x00\x05\x01", 6) + QByteArray("12345").leftJustified(54, ' ');
    EXPECT_TRUE(TSalesDocument::ReadCustomerTaxPayerIdFromPrintout(prn, nip));
    EXPECT_EQ(nip, QStringLiteral("PL5260250274"));

    // Markers missing: unchanged.
    nip = QStringLiteral("unchanged");
    // False when the number record has no label before it, when the label is followed by a plain
    // record, when only 42 bytes follow the header, and on an empty printout; nip stays as it was
    // in all four.
    EXPECT_FALSE(TSalesDocument::ReadCustomerTaxPayerIdFromPrintout(record(nipHeader, " 1", 54), nip));
    EXPECT_FALSE(TSalesDocument::ReadCustomerTaxPayerIdFromPrintout(label + record(plain, " 1", 54), nip));
    EXPECT_FALSE(TSalesDocument::ReadCustomerTaxPayerIdFromPrintout(label + nipHeader + QByteArray(42, 'x'), nip));
    EXPECT_FALSE(TSalesDocument::ReadCustomerTaxPayerIdFromPrintout(QByteArray(), nip));
    EXPECT_EQ(nip, QStringLiteral("unchanged"));
}

TEST_F(SalesTest, SystemNumberFromThePrintout)
{
    QString n = QStringLiteral("unchanged");
    // Builds a six-byte header whose fifth byte is the used length of the text that follows.
    auto header = [](int used) { return QByteArray("\x00\x00\x00\x00", 4) + char(used) + char(0x08); };
    // "Nr Sys.:" right after the kind byte 08h; text up to the first NUL.
    QByteArray text("Nr Sys.:  ABC/123/4 ");
    QByteArray prn = QByteArray("\x00\x00\x40\x00\x05\x01", 6) + QByteArray("Hello").leftJustified(54, '\0') +
                     header(text.size()) + text.leftJustified(54, '\0');
    // The label comes first in the text; the blanks after it and the trailing blank are dropped.
    EXPECT_TRUE(TSalesDocument::ReadSystemNumberFromPrintout(prn, n));
    EXPECT_EQ(n, QStringLiteral("ABC/123/4"));

    // Blank padding past the used length and a next record without NULs in
    // front: only the used characters count.
    text = "Nr Sys.: 77";
    prn = header(text.size()) + text.leftJustified(54, ' ') + QByteArray("\x01\x02\x03\x04\x30\x01", 6) +
          QByteArray(48, 'Z');
    EXPECT_TRUE(TSalesDocument::ReadSystemNumberFromPrintout(prn, n));
    EXPECT_EQ(n, QStringLiteral("77"));

    // A NUL before the first blank gives an empty number.
    text = QByteArray("Nr Sys.:\0 9", 11);
    // The NUL right after the label ends the text, giving true with an empty number.
    EXPECT_TRUE(TSalesDocument::ReadSystemNumberFromPrintout(header(text.size()) + text, n));
    EXPECT_EQ(n, QString());

    n = QStringLiteral("unchanged");
    // False with no header before the text, and false when no blank follows the label; n stays
    // unchanged.
    EXPECT_FALSE(TSalesDocument::ReadSystemNumberFromPrintout(QByteArray("Nr Sys.: 5"), n));
    text = "Nr Sys.:5";
    EXPECT_FALSE(TSalesDocument::ReadSystemNumberFromPrintout(header(text.size()) + text + "    ", n));
    EXPECT_EQ(n, QStringLiteral("unchanged"));
}

TEST_F(SalesTest, TransactionIdentifierFromMetadata)
{
    QString id = QStringLiteral("none");
    // ereceipt.items is found below any key; items that are no object, lack id_transaction or hold
    // a number are skipped, and the first string, T-1, is taken, not T-2.
    EXPECT_TRUE(TSalesDocument::ReadTransactionId(
        {QStringLiteral("{\"x\":{\"ereceipt\":{\"items\":[1,{\"a\":1},{\"id_transaction\":5},"
                        "{\"id_transaction\":\"T-1\"},{\"id_transaction\":\"T-2\"}]}}}"),
         QStringLiteral("second line")},
        id));
    EXPECT_EQ(id, QStringLiteral("T-1"));
    id = QStringLiteral("none");
    // Text that does not parse, ereceipt without items and an empty list each give false and leave
    // id unchanged.
    EXPECT_FALSE(TSalesDocument::ReadTransactionId({QStringLiteral("not json")}, id));
    EXPECT_FALSE(TSalesDocument::ReadTransactionId({QStringLiteral("{\"ereceipt\":{}}")}, id));
    EXPECT_FALSE(TSalesDocument::ReadTransactionId({}, id));
    EXPECT_EQ(id, QStringLiteral("none"));
}

TEST_F(SalesTest, ParseFromFileReadsTheCompanions)
{
    QTemporaryDir tmp;
    // The companion names are derived from this name through TPMInfo.
    const QString file = tmp.path() + QStringLiteral("/00000001 2024-05-06 12·00·00,000.PR");
    auto write = [](const QString& name, const QByteArray& bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A UTF-8 file with its byte-order mark, a JWS beside it (the receipt is
    // found anywhere), metadata and printout.
    write(file, "\xEF\xBB\xBF{\"x\":{\"paragon\":{\"nrParag\":\"\xC5\xBC\"}}}\r\nsecond");
    // The file is UTF-8 with its mark and only its first line is the document; the JWS beside it
    // makes the receipt be searched in the whole document, so the one under x is found.
    write(TPMInfo::GetReceiptJWSFileName(file), "jws");
    write(TPMInfo::GetMetaDataFileName(file), "{\"ereceipt\":{\"items\":[{\"id_transaction\":\"T\"}]}}");
    write(TPMInfo::GetPrintoutFileName(file),
          QByteArray("\x00\x00\x00\x00\x0b\x08", 6) + QByteArray("Nr Sys.: 42").leftJustified(54, '\0'));
    TProtectedMemorySaleReportParameters p;
    p.ReceiptsWithTransactionId = true;
    p.GetSystemNumberFromPrintout = true;
    TSalesDocument d(TPMDocumentType::Receipt, p);
    // With both options on, the metadata and printout companions give T and 42.
    d.ParseFromFile(file, {C::Summary});
    EXPECT_EQ(d.Summary().Number, QStringLiteral("ż"));
    EXPECT_EQ(d.Summary().TransactionId, QStringLiteral("T"));
    EXPECT_EQ(d.Summary().SystemNumber, QStringLiteral("42"));
    // Windows-1250 without a mark; a first line that is no object.
    write(file, "{\"content\":[{\"paragon\":{\"nrParag\":\"\xBF\"}}]}");
    // Without a mark the bytes are read as Windows-1250; with the JWS removed the receipt is taken
    // from content.
    QFile::remove(TPMInfo::GetReceiptJWSFileName(file));
    d.ParseFromFile(file, {C::Summary});
    EXPECT_EQ(d.Summary().Number, QStringLiteral("ż"));
    // A first line that parses but is no object throws ECanNotParseJSONObject.
    write(file, "[1]");
    EXPECT_THROW(d.ParseFromFile(file, {C::Summary}), ECanNotParseJSONObject);
}

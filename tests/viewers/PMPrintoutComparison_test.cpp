// The check of printouts against the item names of the JPK: a name found in
// one line or across three joined lines (an advance-payment line without its
// trailing blanks), the four results of one document and the command's
// counts, marks and summaries.
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "support/PMCheckHostStub.h"
#include "support/RecordingServices.h"
#include "viewers/PMDocumentWork.h"
#include "viewers/PMPrintoutComparison.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Type bits handed to the host stub's Add; these tests use only these four.
constexpr int32_t FiscalReportBit = 1, ReceiptBit = 2, InvoiceBit = 8, DailyReportBit = 32;
// Record body width, also set as the host's line count and passed to CompareDocumentPrintout, so
// the records written here and the comparison read the same width.
constexpr int Width = 54;

// Printout records: 6-byte header with the used length, a body of the
// record width.
QByteArray Printout(const QStringList& lines)
{
    // Each line becomes one record of 6 + Width = 60 bytes; byte 4 of the header holds the text's
    // length before padding.
    QByteArray out;
    for (const QString& l : lines) {
        const QByteArray text = l.toLatin1();
        QByteArray header(6, '\0');
        header[4] = char(text.size());
        // leftJustified with truncation set pads a short line with blanks and cuts a longer one,
        // so a record body is never wider than Width.
        out += header + text.leftJustified(Width, ' ', true);
    }
    return out;
}

// Builds a one-receipt JPK whose pozycja array has one towar object per name, comma-separated; for
// {Chleb, Mleko} it yields two objects, and for no names an empty array.
QByteArray Receipt(int64_t id, const QStringList& names)
{
    QByteArray items;
    for (const QString& n : names)
        items += (items.isEmpty() ? "" : ",") + ("{\"towar\":{\"nazwa\":\"" + n.toUtf8() + "\",\"ilosc\":1}}");
    return "{\"JPKID\":" + QByteArray::number(id) + ",\"content\":[{\"paragon\":{\"nrDok\":1,\"pozycja\":[" + items +
           "]}}]}";
}

// Builds a one-invoice JPK whose faktura.towar array holds one nazwa object per name.
QByteArray Invoice(int64_t id, const QStringList& names)
{
    QByteArray items;
    for (const QString& n : names)
        items += (items.isEmpty() ? "" : ",") + ("{\"nazwa\":\"" + n.toUtf8() + "\"}");
    return "{\"JPKID\":" + QByteArray::number(id) + ",\"content\":[{\"faktura\":{\"towar\":[" + items + "]}}]}";
}

} // namespace

TEST(PrintoutContainsName, FindsANameInALineOrAcrossThreeLines)
{
    // The long name is split over the second, third and fourth of five lines, so it is found only
    // by joining those three lines.
    const QStringList lines{QStringLiteral("PARAGON FISKALNY"), QStringLiteral("Masło ekstr"),
                            QStringLiteral("a z mleka krowiego pas"), QStringLiteral("teryzowanego"),
                            QStringLiteral("SUMA PLN 12,00")};
    EXPECT_TRUE(PrintoutContainsName(QStringLiteral("PARAGON"), lines));
    EXPECT_TRUE(PrintoutContainsName(QStringLiteral("Masło ekstra z mleka krowiego pasteryzowanego"), lines));
    EXPECT_FALSE(PrintoutContainsName(QStringLiteral("masło"), lines)); // case counts
    // Over the two lines of a two-line printout: no joining at all.
    const QStringList two{QStringLiteral("Chl"), QStringLiteral("eb")};
    EXPECT_FALSE(PrintoutContainsName(QStringLiteral("Chleb"), two));
    EXPECT_TRUE(PrintoutContainsName(QStringLiteral("eb"), two));
    // Across three lines, the first of them being the last but two.
    EXPECT_TRUE(PrintoutContainsName(QStringLiteral("SUMAPLN"), {QStringLiteral("x"), QStringLiteral("SU"),
                                                                 QStringLiteral("MA"), QStringLiteral("PLN")}));
    // Four lines are never joined.
    EXPECT_FALSE(PrintoutContainsName(QStringLiteral("abcd"), {QStringLiteral("a"), QStringLiteral("b"),
                                                               QStringLiteral("c"), QStringLiteral("d")}));
}

// The joined lines hold the name with a single blank after the colon, although the first line ends
// in six blanks.
TEST(PrintoutContainsName, AnAdvancePaymentLineLosesItsTrailingBlanks)
{
    const QStringList lines{QStringLiteral("Zaliczka na:      "), QStringLiteral("Rower"), QStringLiteral("x")};
    EXPECT_TRUE(PrintoutContainsName(QStringLiteral("Zaliczka na: Rower"), lines));
    // Another line keeps its blanks.
    EXPECT_FALSE(PrintoutContainsName(QStringLiteral("Zadatek na: Rower"),
                                      {QStringLiteral("Zadatek na:   "), QStringLiteral("Rower"), QStringLiteral("x")}));
}

TEST(CollectItemNames, TakesTheNamesOfReceiptsAndInvoices)
{
    const auto receipt = ParseJSON(Receipt(1, {QStringLiteral("Chleb"), QStringLiteral("Mleko")}));
    // The receipt's names come back in item order, and the cancelled-receipt type reads the same
    // items.
    EXPECT_EQ(CollectItemNames(*receipt, TPMDocumentType::Receipt),
              (QStringList{QStringLiteral("Chleb"), QStringLiteral("Mleko")}));
    EXPECT_EQ(CollectItemNames(*receipt, TPMDocumentType::CancelledReceipt).size(), 2);
    // An invoice type finds no faktura in a receipt, and an object without content yields an empty
    // list rather than failing.
    EXPECT_TRUE(CollectItemNames(*receipt, TPMDocumentType::Invoice).isEmpty());
    const auto invoice = ParseJSON(Invoice(2, {QStringLiteral("Usługa")}));
    EXPECT_EQ(CollectItemNames(*invoice, TPMDocumentType::CancelledInvoice), QStringList{QStringLiteral("Usługa")});
    EXPECT_TRUE(CollectItemNames(*ParseJSON("{\"a\":1}"), TPMDocumentType::Receipt).isEmpty());
}

namespace {

// Each test gets its own temporary folder, a stub host whose store lives under "PM" with lines of
// Width, and a services scope that records the dialogs shown.
class PrintoutComparison : public ::testing::TestWithParam<TPMStorageType> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Host = std::make_unique<TPMCheckHostStub>(GetParam(), Dir.filePath(QStringLiteral("PM")));
        Host->Lines = Width;
    }
    void Add(int64_t id, int32_t type, const QByteArray& jpk, const QByteArray& prn)
    {
        // The date value 45000 + id / 1000 gives each document a distinct time that rises with its
        // id; id 3 gives 45000.003.
        Host->Add(id, 45000 + double(id) / 1000, type, jpk, {}, prn);
    }
    QTemporaryDir Dir;
    std::unique_ptr<TPMCheckHostStub> Host;
    TRecordingServicesScope Services;
};

} // namespace

TEST_P(PrintoutComparison, GivesTheFourResultsAndTheSummary)
{
    Add(1, ReceiptBit, Receipt(1, {QStringLiteral("Chleb")}), {});                                   // 0
    Add(2, FiscalReportBit, "{\"JPKID\":2}", Printout({QStringLiteral("RAPORT")}));                  // 1
    Add(3, DailyReportBit, "{\"JPKID\":3}", Printout({QStringLiteral("RAPORT DOBOWY")}));            // 1
    // A receipt with no items has no name to miss, so any printout matches it.
    Add(4, ReceiptBit, Receipt(4, {}), Printout({QStringLiteral("PARAGON")}));                       // 2
    Add(5, ReceiptBit, Receipt(5, {QStringLiteral("Chleb")}), Printout({QStringLiteral("Chleb 1x3,00")})); // 2
    // The printout reads "Usluga" without the ł, so the JPK name "Usługa" is not found.
    Add(6, InvoiceBit, Invoice(6, {QStringLiteral("Usługa")}), Printout({QStringLiteral("Usluga")})); // 3
    // "Mleko" appears in no printout line, so this receipt differs although "Chleb" is found.
    Add(7, ReceiptBit, Receipt(7, {QStringLiteral("Chleb"), QStringLiteral("Mleko")}),
        Printout({QStringLiteral("Chleb"), QStringLiteral("Masło")}));                                // 3

    TPMDocumentWork work(Host->PM);
    const TPrintoutComparison expected[] = {pcNoPrintout, pcNotASale, pcNotASale, pcMatching,
                                            pcMatching,   pcDiffering, pcDiffering};
    // The index passed is the store position 0..6, not the JPK id 1..7.
    for (int64_t i = 0; i < 7; ++i)
        EXPECT_EQ(CompareDocumentPrintout(work, i, Width), expected[i]) << i;

    const TPrintoutComparisonCounts c = ComparePrintoutAndJPK(*Host);
    EXPECT_EQ(c.Documents, 7);
    // Only the two differing documents, ids 6 and 7, are listed as marked.
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{6, 7}));
    // The walk selects every document in store order.
    EXPECT_EQ(Host->Selections, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QStringLiteral(
                  "Porównanie danych JPK i wydruków zakończone z błędami.\r\nRezultaty porównania danych:\r\n"
                  "• Ilość dokumentów: 7\r\n• Ilość nie porównywanych (brak wydruku): 1\r\n"
                  "• Ilość nie porównywanych (brak sprzedaży): 2\r\n• Ilość dokumentów o zgodnych danych: 2\r\n"
                  "• Ilość dokumentów o niezgodnych danych: 2\r\nDokumenty o niezgodnych danych zostały zaznaczone.")});
}

TEST_P(PrintoutComparison, AnEmptyListEndsWithZerosAndAnUnparsableJPKLeavesTheCheck)
{
    // With no documents the summary is an info box with four zero counts and no line for differing
    // documents.
    ComparePrintoutAndJPK(*Host);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral(
                  "Porównanie danych JPK i wydruków zakończone bez błędów.\r\nRezultaty porównania danych:\r\n"
                  "• Ilość dokumentów: 0\r\n• Ilość nie porównywanych (brak wydruku): 0\r\n"
                  "• Ilość nie porównywanych (brak sprzedaży): 0\r\n• Ilość dokumentów o zgodnych danych: 0")});

    Add(1, ReceiptBit, Receipt(1, {QStringLiteral("Chleb")}), Printout({QStringLiteral("Chleb")}));
    // This JPK is cut off after the key, so parsing it throws and the exception leaves the
    // command.
    Add(2, ReceiptBit, "{\"JPKID\":", Printout({QStringLiteral("x")}));
    Add(3, ReceiptBit, Receipt(3, {QStringLiteral("Mleko")}), Printout({QStringLiteral("x")}));
    EXPECT_THROW(ComparePrintoutAndJPK(*Host), ECanNotParseJSONObject);
    // The documents before the broken one were walked; nothing after it.
    EXPECT_EQ(Host->Selections.back(), 0);
    // No document is marked, although the first one was walked before the throw.
    EXPECT_TRUE(Host->MarkedIds().empty());
    // Only the summary of the empty run is recorded; the run that threw shows no box.
    EXPECT_EQ(Services.Dialogs->Calls.size(), 1u);
    // The other windows are enabled again even though the walk ended in an exception.
    EXPECT_EQ(Host->OtherWindowsEnabled.back(), true);
}

// Every test runs against both store kinds, and the name generator gives each instance a readable
// suffix.
INSTANTIATE_TEST_SUITE_P(Stores, PrintoutComparison,
                         ::testing::Values(TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles),
                         [](const auto& info) {
                             return info.param == TPMStorageType::IndexAndData ? std::string("IndexAndData")
                                                                                : std::string("SeparateFiles");
                         });

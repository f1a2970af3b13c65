// The report runs over a document store: the proposed name, the save dialog,
// the three report files read back by python3's csv module and iconv, the
// warning without sale documents, the progress range, cancellation and
// failures that leave no file, and what the goods reports read.
#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "support/FilteredPMStore.h"
#include "support/Python.h"
#include "support/RecordingServices.h"
#include "support/SaleReportTest.h"
#include "viewers/ISO8601DateTime.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"
#include "viewers/SaleReportCells.h"
#include "viewers/SaleReportSource.h"
#include "viewers/SalesDocumentJSON.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Type bits handed to the store's Add; the report tells receipts, cancelled receipts, invoices and
// daily reports apart by them, and 32 * 4 further down is a value none of these four names, used
// for a document that is no sale.
constexpr int32_t ReceiptBit = 2, CancelledReceiptBit = 4, InvoiceBit = 8, DailyReportBit = 32;

// Documents with Polish letters go into the store as Windows-1250 bytes, so the runs read them as
// they read the device's own files.
QByteArray Cp1250(const QString& s) { return CodePages::TextToWin1250(s); }

using TStore = TFilteredPMStore;

// A daily report counts toward the progress range but gives no row, so the tests mix it in to
// check that it is passed over.
QByteArray DailyReport() { return "{\"content\":[{\"rapDob\":{\"nrRap\":1}}]}"; }

// The smallest receipt with both a summary and one article line: number n, gross total 100 and one
// item at letter A worth 100, which the cells show as 1,00 because amounts are in hundredths.
QByteArray SimpleReceipt(int n)
{
    return "{\"content\":[{\"paragon\":{\"nrParag\":\"" + QByteArray::number(n) +
           "\",\"podsum\":{\"sumaBrutto\":100}}}],\"pozycja\":[{\"towar\":{\"nazwa\":\"A\",\"idStPTU\":\"A\","
           "\"ilosc\":\"1\",\"brutto\":100}}]}";
}

// The rows of a report file as python3's csv module reads them (tab,
// Windows-1250, newline=''), and what the raw bytes show.
struct TReadBack {
    // The cells of each row in file order; with QUOTE_NONE a quote character stays in the cell
    // text instead of being taken as quoting.
    QList<QStringList> Rows;
    // True when the raw bytes start with the UTF-8 byte-order mark; the report files are expected
    // without it.
    bool Bom = true;
    // True only when the file ends in CR LF and no lone CR or LF is left in any line once the
    // bytes are split at CR LF pairs.
    bool AllLinesCRLF = false;
};

// Runs the script with the file as its one argument and turns its JSON output into a TReadBack;
// newline='' leaves line ends to the csv reader, so a stray CR would show up inside a cell instead
// of being swallowed.
TReadBack ReadBack(const QString& file)
{
    // The CR LF check splits the raw bytes at CR LF: the last piece is empty only when the file
    // ends in CR LF, and a CR or LF left in any piece marks a line ended some other way.
    const QString out = TestPython::Run(QStringLiteral(R"(
import csv, json, sys
raw = open(sys.argv[1], 'rb').read()
with open(sys.argv[1], encoding='cp1250', newline='') as f:
    rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
lines = raw.split(b'\r\n')
print(json.dumps({'rows': rows, 'bom': raw.startswith(b'\xef\xbb\xbf'),
                  'crlf': raw.endswith(b'\r\n') and lines[-1] == b'' and all(b'\n' not in l and b'\r' not in l for l in lines)}))
)"),
                                        {file});
    TReadBack r;
    // Output that is no JSON object gives an empty object here, so Rows stays empty and both flags
    // false, and the callers' row-count assertions fail instead of passing on nothing.
    const QJsonObject o = QJsonDocument::fromJson(out.toUtf8()).object();
    // Each row is a JSON array of strings, as csv.reader yields only strings, so toString loses
    // nothing.
    for (const QJsonValue& row : o.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells << c.toString();
        r.Rows << cells;
    }
    r.Bom = o.value(QStringLiteral("bom")).toBool();
    r.AllLinesCRLF = o.value(QStringLiteral("crlf")).toBool();
    return r;
}

using SaleReportTest = TSaleReportTest;

// The file's bytes (none when it cannot be read).
QByteArray FileBytes(const QString& file)
{
    // An empty array also stands for a file that cannot be opened, so callers compare against
    // known non-empty contents.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A store's list that counts the reads of printouts and metadata.
class TCountingSource : public TPMSaleReportSource {
public:
    using TPMSaleReportSource::TPMSaleReportSource;
    // Both overrides only add to Reads before handing on to the base, so a report given this
    // source behaves as with the plain one while the test can see whether printouts or metadata
    // were touched at all.
    void LoadMTD(int64_t i, QStringList& Strings) const override
    {
        ++Reads;
        TPMSaleReportSource::LoadMTD(i, Strings);
    }
    // A printout read counts the same as a metadata read; the tests only compare the sum with
    // zero.
    void LoadPRN(int64_t i, QByteArray& Bytes) const override
    {
        ++Reads;
        TPMSaleReportSource::LoadPRN(i, Bytes);
    }
    // Mutable because LoadMTD and LoadPRN are const; it starts at 0 for each source object, so
    // each case builds its own.
    mutable int Reads = 0;
};

} // namespace

// The expected name is the folder, a slash, the title, the unique number and the time, separated
// by blanks, with backquotes between hours, minutes and seconds, milliseconds after a dot and
// ".txt"; a folder given with a trailing slash must give the same name with no doubled slash.
TEST_F(SaleReportTest, ProposedFileName)
{
    TDateTimeParts p;
    // Every part down to milliseconds is set, so the name must carry the milliseconds too, here
    // .789.
    p.Year = 2024, p.Month = 5, p.Day = 6, p.Hour = 12, p.Minute = 34, p.Second = 56, p.Millisecond = 789;
    TDateTime when = 0;
    // ASSERT because a failed encoding would leave when at 0 and the name checks below would then
    // fail for another reason.
    ASSERT_TRUE(TryEncodeDateTime(p, when));
    const QString expected = QStringLiteral("/r/Raport sprzedaży U 2024-05-06 12`34`56.789.txt");
    EXPECT_EQ(TSaleReport::ProposedFileName(QStringLiteral("/r"), QStringLiteral("Raport sprzedaży"),
                                            QStringLiteral("U"), when),
              expected);
    EXPECT_EQ(TSaleReport::ProposedFileName(QStringLiteral("/r/"), QStringLiteral("Raport sprzedaży"),
                                            QStringLiteral("U"), when),
              expected);
    // The title follows the contents: a summary gives the sale report title, while plain and
    // aggregated lines both give the goods report title.
    EXPECT_EQ(TSaleReport::Title({TSalesDocumentContent::Summary}), QStringLiteral("Raport sprzedaży"));
    EXPECT_EQ(TSaleReport::Title({TSalesDocumentContent::Lines}), QStringLiteral("Raport towarów"));
    EXPECT_EQ(TSaleReport::Title({TSalesDocumentContent::AggregatedLines}), QStringLiteral("Raport towarów"));
    // The unique-number part is refused when empty, "..", holding either slash or holding a line
    // break; streaming bad names the case that failed.
    for (const char* bad : {"", "..", "a/b", "a\\b", "x\ny"})
        EXPECT_THROW(TSaleReport::ProposedFileName(QStringLiteral("/r"), QStringLiteral("T"), QString::fromLatin1(bad),
                                                   when),
                     EInvalidSaleReportFileName)
            << bad;

    // A unique number that is no file-name part: a clear error, no dialog.
    TStore store;
    store.Add(ReceiptBit, SimpleReceipt(1));
    // The device's unique number holds dots and slashes, so the run must stop with
    // EInvalidSaleReportFileName when it builds the proposed name, before any dialog is shown.
    Device.SetNumerUnikatowy(QStringLiteral("../../etc"));
    const TProtectedMemorySaleReportParameters params;
    TSaleReport report(Device, params);
    try {
        // ADD_FAILURE marks the path where no exception came; the catch checks that the message
        // quotes the refused number.
        report.PrepareDocuments(TPMSaleReportSource(store.Filtered()));
        ADD_FAILURE() << "no error";
    } catch (const EInvalidSaleReportFileName& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("../../etc"))) << e.Message().toStdString();
    }
    // No dialog call at all shows that the name is checked before the save dialog opens.
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

// The save dialog is shown before any reading, preset with the title and the proposed path, and a
// run whose dialog yields no file ends without reading or writing.
TEST_F(SaleReportTest, SaveDialogIsPresetAndItsCancelEndsTheRun)
{
    TStore store;
    store.Add(ReceiptBit, SimpleReceipt(1));
    const TProtectedMemorySaleReportParameters params;
    TSaleReport report(Device, params);
    // No FileAnswers entry is queued, so the recording dialog returns no file, which the report
    // takes as the user cancelling.
    report.Prepare(store.Filtered(), {TSalesDocumentContent::Lines});
    // Exactly one call: the save dialog, with no warning or confirmation after it.
    ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
    const auto& call = Services.Dialogs->Calls[0];
    EXPECT_EQ(call.what, QStringLiteral("Save"));
    EXPECT_EQ(call.caption, QStringLiteral("Raport towarów"));
    // The preset path is the out folder, the title and the device's unique number, followed by the
    // time; the two backquotes counted below separate hours, minutes and seconds.
    EXPECT_TRUE(call.text.startsWith(FOut.path() + QStringLiteral("/Raport towarów ABC12345678 "))) << call.text.toStdString();
    EXPECT_TRUE(call.text.endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(call.text.count(QChar(0x60)), 2);
    // Count 0 and no files show that the save location is asked before any document is read, so
    // cancelling costs no reading.
    EXPECT_EQ(report.SalesDocuments().Count(), 0) << "nothing read";
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
}

// One run over five entries checks the whole sale report file: header layout, each document's
// cells, the amounts in hundredths, the progress range and the Windows-1250 encoding.
TEST_F(SaleReportTest, SaleReportFile)
{
    TStore store;
    // Receipt with two payments, buyer number in the printout, system number
    // and transaction identifier; a receipt without payments; a daily report
    // (passed over); a cancelled receipt; an invoice.
    const QByteArray nipHeader("\x00\x00\x40\xC0\x2A\x08", 6);
    // Three printout records, each a six-byte header followed by its text padded with NULs to 54
    // bytes: a buyer-number label, the record the number is taken from and a system-number record,
    // read because the matching options are on.
    const QByteArray prn = QByteArray("\x00\x00\x40\x00\x0c\x01", 6) + QByteArray("NIP nabywcy:").leftJustified(54, '\0') +
                           nipHeader + QByteArray(" 5260250274").leftJustified(54, '\0') +
                           QByteArray("\x00\x00\x40\x00\x0e\x08", 6) + QByteArray("Nr Sys.: 1/2/3").leftJustified(54, '\0');
    // Values chosen for their cells: a tab in the cash-desk name becomes a blank, the UTC sale
    // time comes out two hours later in local time, 3000000000000 hundredths print as
    // 30000000000,00, the discount -50 as -0,50, the packaging -150 as -1,50 and rate A 2300 as
    // 23,00.
    store.Add(ReceiptBit,
              Cp1250(QStringLiteral(
                  "{\"content\":[{\"paragon\":{\"nrDok\":101,\"nrParag\":\"7\",\"nrKasy\":\"K\\t1\",\"kasjer\":\"Żaneta\","
                  "\"zakSprzed\":\"2024-03-31T01:00:00Z\",\"podsum\":{\"sprzedNO\":0,\"sumaBrutto\":3000000000000,"
                  "\"sumaOpust\":-50,\"waluta\":\"PLN\"},\"opak\":{\"wart\":-150}}}],"
                  "\"stPTU\":[{\"id\":\"A\",\"wart\":2300},{\"id\":\"E\",\"wart\":\"zw\"}],"
                  "\"sumaNetto\":[{\"idStPTU\":\"A\",\"vat\":-23,\"brutto\":-123}],"
                  "\"platnosc\":[{\"forma\":2,\"nazwa\":\"Visa\",\"wart\":100},{\"forma\":11,\"wart\":23}]}")),
              {}, prn, "{\"ereceipt\":{\"items\":[{\"id_transaction\":\"TX-9\"}]}}");
    // A second receipt with no payments and no sale time: its payment cells stay empty and its
    // date cell shows date 0.
    store.Add(ReceiptBit, SimpleReceipt(8));
    // Passed over for rows, yet counted in the progress range checked below.
    store.Add(DailyReportBit, DailyReport());
    store.Add(CancelledReceiptBit, "{\"content\":[{\"paragAnul\":{\"nrParag\":\"9\"}}]}");
    // The invoice's gross for letter B comes from netto plus vat, 1000 + 80 = 1080, shown as
    // 10,80, not from its brutto of 1.
    store.Add(InvoiceBit,
              "{\"content\":[{\"faktura\":{\"nrFaPC\":\"FV/1\",\"nabywca\":{\"NIP\":\"111\"}}}],"
              "\"sumaNetto\":[{\"idStPTU\":\"B\",\"netto\":1000,\"vat\":80,\"brutto\":1}]}");
    // Every optional column is switched on, so the header carries packaging, payment,
    // buyer-number, system-number and transaction-identifier cells.
    TProtectedMemorySaleReportParameters params;
    params.AddPaymentForms = true;
    params.AddPackages = true;
    params.ReceiptsWithCustomerTaxPayerId = true;
    params.GetSystemNumberFromPrintout = true;
    params.ReceiptsWithTransactionId = true;
    const QString file = Out(QStringLiteral("sale.txt"));
    Services.Dialogs->FileAnswers.push_back(file);
    // The progress form is shown before the run so the report sets its range on it; five store
    // entries give a maximum of 4, one less than the list, the daily report included.
    ShowProgressInfoAnalyzingDocumentData();
    TSaleReport report(Device, params);
    report.PrepareDocuments(store.Filtered());

    // A finished run opens the written file once through the desktop service.
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    EXPECT_EQ(Services.Desktop->OpenedUrls[0].toLocalFile(), file);
    EXPECT_EQ(ProgressInfoForm()->Max(), 4);

    const TReadBack r = ReadBack(file);
    EXPECT_FALSE(r.Bom);
    EXPECT_TRUE(r.AllLinesCRLF);
    ASSERT_EQ(r.Rows.size(), 5) << "header and four sale documents";
    // 10 + 7 + 7 + 1 + 7 + 3 + packaging + currency + 2 x 3 payments, each
    // cell ended by a tab (one empty cell after the last).
    const int cells = 10 + 7 + 7 + 1 + 7 + 3 + 1 + 1 + 6 + 1;
    // Every row, the header too, has the same count, so the second receipt still gets its six
    // payment cells.
    for (const QStringList& row : r.Rows)
        EXPECT_EQ(row.size(), cells) << row.join(u'|').toStdString();
    // Column layout: ten identifying cells from 0, rates A to G from 10, gross per letter from 17,
    // the not-taxed sale at 24, tax per letter from 25, totals from 32 and the payment groups from
    // 37.
    const QStringList& h = r.Rows[0];
    EXPECT_EQ(h.mid(0, 10), (QStringList{"L.P.", "Dokument", "Numer", "Numer wydruku", "Numer systemowy",
                                         "Identyfikator e-dokumentu", "Data i czas", "NIP nabywcy", "Kasjer", "Kasa"}));
    EXPECT_EQ(h[10], QStringLiteral("Stawka A"));
    EXPECT_EQ(h[17], QStringLiteral("Sprzedaż brutto A"));
    EXPECT_EQ(h[24], QStringLiteral("Sprzedaż niepodlegająca opodatkowaniu"));
    EXPECT_EQ(h[25], QStringLiteral("Podatek A"));
    EXPECT_EQ(h.mid(32, 8), (QStringList{"Razem VAT", "Razem rabat / narzut", "Razem brutto", "Razem opakowania",
                                         "Waluta", "Rodzaj płatności 1", "Nazwa płatności 1", "Kwota płatności 1"}));
    EXPECT_EQ(h[42], QStringLiteral("Kwota płatności 2"));

    const QStringList& a = r.Rows[1];
    // The receipt number, the printout number taken from nrDok, the system number from the
    // printout and the transaction identifier from the metadata fill cells 2 to 5; cell 9 is the
    // cash desk with its tab turned into a blank.
    EXPECT_EQ(a.mid(0, 10), (QStringList{"1", "Paragon", "7", "101", "1/2/3", "TX-9", "2024-03-31 03:00:00",
                                         "5260250274", "Żaneta", "K 1"}));
    // A rate present in the document fills its letter's cell, E as "zw", while the absent B stays
    // empty.
    EXPECT_EQ(a[10], QStringLiteral("23,00"));
    EXPECT_EQ(a[14], QStringLiteral("zw"));
    EXPECT_EQ(a[11], QString());
    // The receipt's gross and tax for letter A are its sumaNetto brutto -123 and vat -23, in
    // hundredths.
    EXPECT_EQ(a[17], QStringLiteral("-1,23"));
    EXPECT_EQ(a[25], QStringLiteral("-0,23"));
    // Form 2 prints as Karta with its name and 100 as 1,00; form 11 prints as Nieznana with an
    // empty name cell and 23 as 0,23.
    EXPECT_EQ(a.mid(32, 11), (QStringList{"-0,23", "-0,50", "30000000000,00", "-1,50", "PLN", "Karta", "Visa", "1,00",
                                          "Nieznana", "", "0,23"}));
    const QStringList& b = r.Rows[2];
    EXPECT_EQ(b[0], QStringLiteral("2"));
    // No zakSprzed leaves the date at 0, printed as TDateTime's day zero.
    EXPECT_EQ(b[6], QStringLiteral("1899-12-30 00:00:00"));
    EXPECT_EQ(b.mid(36, 7), (QStringList{"", "", "", "", "", "", ""})) << "currency and six empty payment cells";
    // The cancelled receipt takes its number from paragAnul.
    EXPECT_EQ(r.Rows[3].mid(0, 3), (QStringList{"3", "Paragon anulowany", "9"}));
    const QStringList& inv = r.Rows[4];
    EXPECT_EQ(inv.mid(0, 3), (QStringList{"4", "Faktura", "FV/1"}));
    // The invoice's buyer number comes from its nabywca object, with no printout involved.
    EXPECT_EQ(inv[7], QStringLiteral("111"));
    EXPECT_EQ(inv[18], QStringLiteral("10,80"));

    // The bytes are Windows-1250 ("ż" is BFh) and iconv reads them.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\xAF" "aneta")); // "Ż"
    EXPECT_TRUE(bytes.contains("Sprzeda\xBF brutto A"));
    // iconv decodes the file apart from the code under test; a non-zero exit would mean bytes it
    // cannot read as CP1250.
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1250"), QStringLiteral("-t"),
                                          QStringLiteral("UTF-8"), file});
    // ASSERT stops the test when iconv cannot start or does not finish within the long timeout.
    ASSERT_TRUE(iconv.waitForFinished(8 * 60 * 1000));
    EXPECT_EQ(iconv.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(iconv.readAllStandardOutput()).contains(QStringLiteral("Żaneta")));
}

// The goods report writes one row per line, packaging included; the aggregated report sums lines
// of equal name and letter across documents.
TEST_F(SaleReportTest, GoodsAndAggregatedReportFiles)
{
    TStore store;
    // The first receipt gives two article lines and, with AddPackages on, a packaging line: price
    // -50 with quantity 3 becomes price 0,50, quantity -3 and value -1,50, with empty letter and
    // discount cells.
    store.Add(ReceiptBit, Cp1250(QStringLiteral(
                              "{\"content\":[{\"paragon\":{\"nrDok\":5,\"nrParag\":\"1\",\"kasjer\":\"Jan\"}}],"
                              "\"pozycja\":[{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"A\",\"ilosc\":\"2 szt\","
                              "\"cena\":350,\"brutto\":700}},{\"towar\":{\"nazwa\":\"Łódka\",\"idStPTU\":\"B\","
                              "\"ilosc\":\"1\",\"brutto\":100}}],"
                              "\"daneOpak\":[{\"nazwa\":\"Butelka\",\"cena\":-50,\"ilosc\":\"3\"}]}")));
    store.Add(DailyReportBit, DailyReport());
    // The second receipt's article has a discount of -5, which shows in the aggregated sum.
    store.Add(ReceiptBit, "{\"content\":[{\"paragon\":{\"nrParag\":\"2\"}}],\"pozycja\":[{\"towar\":{\"nazwa\":"
                          "\"Chleb\",\"idStPTU\":\"A\",\"ilosc\":\"1\",\"brutto\":350,\"rabat\":{\"wart\":-5}}}]}");
    TProtectedMemorySaleReportParameters params(true);
    // Packaging lines appear only with AddPackages on.
    params.AddPackages = true;
    {
        const QString file = Out(QStringLiteral("goods.txt"));
        Services.Dialogs->FileAnswers.push_back(file);
        TSaleReport report(Device, params);
        // Rows are numbered across documents, so the second receipt's only line is row 4 though
        // its receipt number is 2.
        report.PrepareArticles(TPMSaleReportSource(store.Filtered()));
        const TReadBack r = ReadBack(file);
        EXPECT_TRUE(r.AllLinesCRLF);
        // Header, three lines of the first receipt and one of the second; the daily report adds
        // none.
        ASSERT_EQ(r.Rows.size(), 5);
        // The trailing empty cell comes from the tab that ends every cell, header included.
        EXPECT_EQ(r.Rows[0], (QStringList{"L.P.", "Dokument", "Numer", "Numer wydruku", "Kasjer", "Data i czas", "Nazwa",
                                          "Stawka", "Cena", "Ilość", "Rabat / Narzut", "Wartość", ""}));
        // The document cells repeat on each line of a document: kind, receipt number, printout
        // number, cashier and the date-0 cell, as the receipt has no sale time.
        EXPECT_EQ(r.Rows[1], (QStringList{"1", "Paragon", "1", "5", "Jan", "1899-12-30 00:00:00", "Chleb", "A",
                                          "3,50", "2 szt", "0,00", "7,00", ""}));
        EXPECT_EQ(r.Rows[2][6], QStringLiteral("Łódka"));
        EXPECT_EQ(r.Rows[3], (QStringList{"3", "Paragon", "1", "5", "Jan", "1899-12-30 00:00:00", "Butelka", "",
                                          "0,50", "-3", "", "-1,50", ""}));
        EXPECT_EQ(r.Rows[4][0], QStringLiteral("4"));
        EXPECT_EQ(r.Rows[4][2], QStringLiteral("2"));
    }
    {
        const QString file = Out(QStringLiteral("aggregated.txt"));
        Services.Dialogs->FileAnswers.push_back(file);
        TSaleReport report(Device, params);
        // Lines with equal name and letter merge in order of first appearance, packaging kept
        // apart.
        report.PrepareAggregated(TPMSaleReportSource(store.Filtered()));
        const TReadBack r = ReadBack(file);
        ASSERT_EQ(r.Rows.size(), 4);
        EXPECT_EQ(r.Rows[0], (QStringList{"L.P.", "Nazwa", "Stawka", "Ilość", "Rabat / Narzut", "Wartość", ""}));
        // Bread at A sums to 2 + 1 = 3,000 with three decimals, discount 0 + -5 = -0,05 and value
        // 700 + 350 = 1050, shown as 10,50.
        EXPECT_EQ(r.Rows[1], (QStringList{"1", "Chleb", "A", "3,000", "-0,05", "10,50", ""}));
        EXPECT_EQ(r.Rows[2], (QStringList{"2", "Łódka", "B", "1,000", "0,00", "1,00", ""}));
        // The packaging row keeps its negative quantity and value and leaves letter and discount
        // empty.
        EXPECT_EQ(r.Rows[3], (QStringList{"3", "Butelka", "", "-3,000", "", "-1,50", ""}));
    }
}

TEST_F(SaleReportTest, WithoutSaleDocumentsAWarningAndNoFile)
{
    TStore store;
    // Neither a daily report nor an event is a sale document, so the run finds nothing to report.
    store.Add(DailyReportBit, DailyReport());
    store.Add(32 * 4, "{\"content\":[{\"zdarzenie\":{}}]}"); // an event
    const QString file = Out(QStringLiteral("none.txt"));
    Services.Dialogs->FileAnswers.push_back(file);
    ShowProgressInfoAnalyzingDocumentData();
    const TProtectedMemorySaleReportParameters params;
    TSaleReport report(Device, params);
    report.PrepareDocuments(store.Filtered());
    // The queued file answer leads to no file, as checked below; the user gets the one warning
    // instead.
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QStringLiteral("Nie znaleziono danych spełniających podane kryteria.")});
    EXPECT_EQ(ProgressInfoForm(), nullptr) << "the progress window is hidden before the warning";
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
}

TEST_F(SaleReportTest, ProgressRangeIsTheListLessOne)
{
    TStore store;
    // Daily reports fall at i = 100, 300, 500, 700 and 900, giving 1005 entries for 1000 receipts.
    for (int i = 0; i < 1000; ++i) {
        if (i % 200 == 100)
            store.Add(DailyReportBit, DailyReport());
        store.Add(ReceiptBit, SimpleReceipt(i));
    }
    const QString file = Out(QStringLiteral("many.txt"));
    Services.Dialogs->FileAnswers.push_back(file);
    ShowProgressInfoAnalyzingDocumentData();
    const TProtectedMemorySaleReportParameters params;
    TSaleReport report(Device, params);
    report.PrepareDocuments(store.Filtered());
    ASSERT_NE(ProgressInfoForm(), nullptr);
    EXPECT_EQ(ProgressInfoForm()->Min(), 0);
    // The range ends at 1005 - 1 = 1004 and the bar reaches it; the daily reports count though
    // they give no rows.
    EXPECT_EQ(ProgressInfoForm()->Max(), 1004);
    EXPECT_EQ(ProgressInfoForm()->Position(), 1004);
    EXPECT_EQ(report.SalesDocuments().Count(), 1000);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 1001 line ends: the header and one row per receipt.
    EXPECT_EQ(f.readAll().count("\r\n"), 1001);
}

TEST_F(SaleReportTest, CancelAndFailuresLeaveNoFile)
{
    TStore store;
    for (int i = 0; i < 5; ++i)
        store.Add(ReceiptBit, SimpleReceipt(i));
    // The sixth entry is no JSON, so any run that reaches it fails.
    store.Add(ReceiptBit, "not json");
    const TProtectedMemorySaleReportParameters params;
    {
        // Esc seen at the third move of the bar (position 3), confirmed.
        Services.Dialogs->FileAnswers.push_back(Out(QStringLiteral("cancel.txt")));
        Services.Dialogs->ConfirmAnswers.push_back(true);
        ShowProgressInfoAnalyzingDocumentData();
        // The progress service answers the first two cancel checks with no and the third with yes;
        // the queued confirmation makes the report accept the cancel and throw.
        Services.Progress->CancelRequests = {false, false, true};
        TSaleReport report(Device, params);
        EXPECT_THROW(report.PrepareDocuments(store.Filtered()), EOperationCancelledByUser);
        // Three documents held: the third was read before the third check stopped the run.
        EXPECT_EQ(report.SalesDocuments().Count(), 3);
        // Hides the form so the later blocks run without progress checks.
        HideProgressInfo();
    }
    {
        // A document that does not parse ends the run.
        Services.Dialogs->FileAnswers.push_back(Out(QStringLiteral("broken.txt")));
        TSaleReport report(Device, params);
        // Five good rows come before the broken entry, yet, as checked at the end, no file is
        // left.
        EXPECT_THROW(report.PrepareArticles(store.Filtered()), ECanNotParseJSONObject);
    }
    {
        // An unreadable quantity while summing ends the run before the file.
        TStore bad;
        // The quantity 1,2,3 is refused by QuantityToFloat, so the aggregated run throws
        // EInvalidQuantity.
        bad.Add(ReceiptBit, "{\"pozycja\":[{\"towar\":{\"nazwa\":\"X\",\"ilosc\":\"1,2,3\",\"brutto\":1}}]}");
        Services.Dialogs->FileAnswers.push_back(Out(QStringLiteral("quantity.txt")));
        TSaleReport report(Device, params);
        EXPECT_THROW(report.PrepareAggregated(bad.Filtered()), EInvalidQuantity);
    }
    // None of the three runs leaves a file in the out folder; the join names any that remain.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(u',').toStdString();
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
}

TEST_F(SaleReportTest, AnExistingFileIsReplacedWhole)
{
    TStore store;
    store.Add(ReceiptBit, SimpleReceipt(1));
    const QString file = Out(QStringLiteral("again.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file far longer than the new report, so any old bytes left behind would show.
        f.write(QByteArray(100000, 'x'));
    }
    const TProtectedMemorySaleReportParameters params;
    {
        // A run that fails while its rows are built leaves the file as it was.
        TStore bad;
        bad.Add(ReceiptBit, "{\"pozycja\":[{\"towar\":{\"nazwa\":\"X\",\"ilosc\":\"1,2,3\",\"brutto\":1}}]}");
        Services.Dialogs->FileAnswers.push_back(file);
        TSaleReport failing(Device, params);
        EXPECT_THROW(failing.PrepareAggregated(bad.Filtered()), EInvalidQuantity);
        // The failed run leaves all 100000 bytes as they were.
        EXPECT_EQ(FileBytes(file), QByteArray(100000, 'x'));
    }
    Services.Dialogs->FileAnswers.push_back(file);
    TSaleReport report(Device, params);
    report.PrepareDocuments(store.Filtered());
    const QByteArray bytes = FileBytes(file);
    // Two line ends, header and one row, and no x left: the old contents are replaced, not written
    // over from the start.
    EXPECT_EQ(bytes.count("\r\n"), 2);
    EXPECT_FALSE(bytes.contains('x'));
}

TEST_F(SaleReportTest, GoodsReportsReadOnlyWhatTheirRowsShow)
{
    // Totals, tax table and payments no integer, with a printout and
    // metadata the sale report options ask for: the goods reports do not
    // read them, so they neither fail nor read the companions; the sale
    // report does and fails. A bad sale date fails the goods reports too (it
    // is a cell of the goods report).
    const QByteArray prn =
        QByteArray("\x00\x00\x40\x00\x0e\x08", 6) + QByteArray("Nr Sys.: 1/2/3").leftJustified(54, '\0');
    // Metadata that would give a transaction identifier; the goods reports must not read it even
    // with that option on.
    const QByteArray mtd = "{\"ereceipt\":{\"items\":[{\"id_transaction\":\"TX-9\"}]}}";
    // Each receipt has a total, packaging value, tax-table gross and payment form that are no
    // integers, yet a valid article line; only the sale date changes between cases.
    auto receipt = [](const char* date) {
        return "{\"content\":[{\"paragon\":{\"nrDok\":5,\"nrParag\":\"1\",\"kasjer\":\"Jan\",\"zakSprzed\":\"" +
               QByteArray(date) +
               "\",\"podsum\":{\"sumaBrutto\":\"1,5\"},\"opak\":{\"wart\":\"x\"}}}],"
               "\"stPTU\":[{\"id\":\"A\",\"wart\":2300}],\"sumaNetto\":[{\"idStPTU\":\"A\",\"brutto\":\"abc\"}],"
               "\"platnosc\":[{\"forma\":\"karta\",\"wart\":1.5}],"
               "\"pozycja\":[{\"towar\":{\"nazwa\":\"Chleb\",\"idStPTU\":\"A\",\"ilosc\":\"2\",\"cena\":350,"
               "\"brutto\":700}}]}";
    };
    TProtectedMemorySaleReportParameters params(true);
    params.AddPackages = true;
    params.AddPaymentForms = true;
    params.ReceiptsWithCustomerTaxPayerId = true;
    params.GetSystemNumberFromPrintout = true;
    params.ReceiptsWithTransactionId = true;
    // The three contents kinds, each run through the same Prepare entry point.
    const TSalesDocumentContents goods{TSalesDocumentContent::Lines},
        aggregated{TSalesDocumentContent::AggregatedLines}, sale{TSalesDocumentContent::Summary};
    // The first row, or null when the run fails.
    struct TCase {
        const char* Date;
        TSalesDocumentContents Contents;
        const char* Row;
    };
    // Month 13 throws EInvalidUTCTimeStr for the aggregated report too though it shows no date;
    // the valid time shows two hours later in local time.
    const TCase cases[] = {
        {"2024-05-06T10:00:00Z", goods, "1\tParagon\t1\t5\tJan\t2024-05-06 12:00:00\tChleb\tA\t3,50\t2\t0,00\t7,00\t"},
        {"2024-05-06T10:00:00Z", aggregated, "1\tChleb\tA\t2,000\t0,00\t7,00\t"},
        {"2024-13-06T10:00:00Z", goods, nullptr},
        {"2024-13-06T10:00:00Z", aggregated, nullptr},
    };
    int n = 0;
    for (const TCase& c : cases) {
        // The trace names the date, the title and the case index, so a failure points at its case.
        SCOPED_TRACE(std::string(c.Date) + " " + TSaleReport::Title(c.Contents).toStdString() + " " +
                     std::to_string(n));
        TStore store;
        store.Add(ReceiptBit, receipt(c.Date), {}, prn, mtd);
        // A fresh file per case, so a file left by one case cannot satisfy a later check.
        const QString file = Out(QStringLiteral("r%1.txt").arg(++n));
        Services.Dialogs->FileAnswers.push_back(file);
        // The counting wrapper lets Reads show whether printout or metadata were loaded.
        TCountingSource source(store.Filtered());
        TSaleReport report(Device, params);
        if (!c.Row) {
            EXPECT_THROW(report.Prepare(source, c.Contents), EInvalidUTCTimeStr);
            // A failing run leaves no file under the chosen name.
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        ASSERT_NO_THROW(report.Prepare(source, c.Contents));
        EXPECT_EQ(source.Reads, 0) << "no printout or metadata read";
        // Splitting at LF gives three pieces: header, the one row and the empty piece after the
        // final line end; each row keeps its CR.
        const QList<QByteArray> lines = FileBytes(file).split('\n');
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[1], QByteArray(c.Row) + '\r');
    }
    // What fails the sale report is the value that is no integer.
    TStore store;
    store.Add(ReceiptBit, receipt("2024-05-06T10:00:00Z"), {}, prn, mtd);
    Services.Dialogs->FileAnswers.push_back(Out(QStringLiteral("sale.txt")));
    TSaleReport report(Device, params);
    // The sale report reads the totals and payments that the goods reports skip, so it throws
    // ESalesDocumentValueError.
    EXPECT_THROW(report.Prepare(store.Filtered(), sale), ESalesDocumentValueError);
}

TEST_F(SaleReportTest, AGoodsReportStoppedAfterItsFirstPiecesLeavesTheOldFile)
{
    // The goods report's rows are written as its documents are read; a run
    // that stops late, after many rows went out, still leaves the file of
    // that name as it was and no other file.
    TStore store;
    // 3000 receipts make the finished file larger than 2 x 65536 bytes, as checked at the end.
    for (int i = 0; i < 3000; ++i)
        store.Add(ReceiptBit, SimpleReceipt(i));
    store.Add(ReceiptBit, "not json");
    const QString file = Out(QStringLiteral("goods.txt"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old report");
    }
    const TProtectedMemorySaleReportParameters params;
    // Checks that the old bytes remain and that the folder holds only goods.txt, hidden files
    // included, so no partly written file is left beside it.
    auto unchanged = [&] {
        EXPECT_EQ(FileBytes(file), QByteArray("old report"));
        EXPECT_EQ(QDir(FOut.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("goods.txt")});
    };
    {
        Services.Dialogs->FileAnswers.push_back(file);
        TSaleReport report(Device, params);
        // The broken entry follows all 3000 receipts, so the failure comes only after every row
        // was produced.
        EXPECT_THROW(report.PrepareArticles(store.Filtered()), ECanNotParseJSONObject);
        unchanged();
    }
    {
        // Esc at position 2999, confirmed.
        Services.Dialogs->FileAnswers.push_back(file);
        Services.Dialogs->ConfirmAnswers.push_back(true);
        ShowProgressInfoAnalyzingDocumentData();
        // 2999 answers of no and then yes: the run stops at the 3000th check, near the end of the
        // list.
        Services.Progress->CancelRequests = std::deque<bool>(2999, false);
        Services.Progress->CancelRequests.push_back(true);
        TSaleReport report(Device, params);
        EXPECT_THROW(report.PrepareArticles(store.Filtered()), EOperationCancelledByUser);
        HideProgressInfo();
        unchanged();
    }
    // The whole run replaces it.
    TStore good;
    for (int i = 0; i < 3000; ++i)
        good.Add(ReceiptBit, SimpleReceipt(i));
    Services.Dialogs->FileAnswers.push_back(file);
    TSaleReport report(Device, params);
    report.PrepareArticles(good.Filtered());
    const QByteArray bytes = FileBytes(file);
    // More than 131072 bytes, with 3001 line ends for the header and 3000 rows.
    EXPECT_GT(bytes.size(), 2 * 65536) << "rows of several pieces";
    EXPECT_EQ(bytes.count("\r\n"), 3001);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The last row is row 3000 for receipt number 2999, as the receipts are numbered from 0.
    EXPECT_TRUE(bytes.contains("3000\tParagon\t2999\t"));
}

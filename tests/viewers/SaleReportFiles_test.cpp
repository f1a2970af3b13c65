// The sale, goods and aggregated goods reports' files held byte for byte to
// the files kept in data/sale_reports/: every report and option the
// parameters allow over a store of receipts, e-receipts, invoices and
// cancelled documents with escaped Polish texts, control characters, texts
// the code page cannot hold and corner amounts, in both decimal notations;
// and over the receipts of the report benchmark (the first 200 as whole
// files, more of them as digests). How the kept files were made is told in
// data/sale_reports/README.md; ORM_REGENERATE_REFERENCE=1 writes them anew.
#include "common/CodePages.h"
#include "common/Format.h"
#include "support/FilteredPMStore.h"
#include "support/GeneratedReceipts.h"
#include "support/SaleReportTest.h"
#include "support/TestFiles.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"
#include "viewers/SaleReportSource.h"

#include <gtest/gtest.h>

#include <algorithm>

using C = TSalesDocumentContent;

namespace {

constexpr int32_t ReceiptBit = 2, CancelledReceiptBit = 4, InvoiceBit = 8, CancelledInvoiceBit = 16,
                  DailyReportBit = 32, EventBit = 128;

QString KeptFolder()
{
    return QStringLiteral(ORM_TEST_SOURCE_DIR "/viewers/data/sale_reports/");
}
bool Regenerate()
{
    return qEnvironmentVariableIntValue("ORM_REGENERATE_REFERENCE") == 1;
}

// Windows-1250 bytes of the text, its line breaks taken out (a JPK is one
// line; the texts below are broken for reading).
QByteArray Cp1250(const char* Utf8)
{
    return CodePages::TextToWin1250(QString::fromUtf8(Utf8).remove(u'\n'));
}

// One printout record: four attribute bytes, the used length, the kind and
// the text (NUL-padded to 42 characters).
QByteArray Record(const QByteArray& Attributes, char Kind, const QByteArray& Text)
{
    QByteArray t = Text.leftJustified(42, '\0');
    return Attributes + char(0x2A) + Kind + t;
}
const QByteArray PlainAttributes("\x00\x00\x40\x00", 4);
const QByteArray NIPAttributes("\x00\x00\x40\xC0", 4);

// The documents: receipts with every kind of line, an e-receipt, cancelled
// ones, invoices, and a daily report and an event the reports pass over.
void FillPolishStore(TFilteredPMStore& Store)
{
    // Articles of every shape, returns, packaging, duplicate members, texts
    // with escapes, tabs, NULs and characters Windows-1250 cannot hold, the
    // 64-bit extremes, tax letters that are no letters.
    Store.Add(ReceiptBit, Cp1250(R"({"JPKID":1,"naglowek":{"nrUnik":"ABC12345678"},"content":[{"paragon":{
"nrDok":101,"nrParag":"P\u0142/7","nrKasy":"Kasa\t1","kasjer":"\u017baneta \u0141\u0105cka","NIP":"",
"zakSprzed":"2024-03-31T00:59:59.9996Z",
"podsum":{"sprzedNO":5,"sumaBrutto":9223372036854775807,"sumaOpust":-1,"waluta":"PLN"},"opak":{"wart":-150},
"pozycja":[
{"towar":{"nazwa":"Mleko 3,2% \u0142aciate","idStPTU":"A","ilosc":"1,5 kg","cena":299,"brutto":449,"rabat":{"wart":-5}}},
{"towar":{"nazwa":"MLEKO UHT","idStPTU":"A","ilosc":"2","cena":350,"brutto":700,"oper":true}},
{"towar":{"nazwa":"Łódź \"Biała\"","idStPTU":"B","ilosc":"-2 szt","cena":-100,"brutto":-200}},
{"towar":{"nazwa":"Tab\tNew\nLine\\Back\/Slash\u0000Nul\u007fDel\r\b\f","idStPTU":"N","ilosc":"1","brutto":0}},
{"towar":{"nazwa":"Emoji \ud83d\ude00 i \u0416 i \u20ac","idStPTU":"g","ilosc":"0,0005","cena":1,"brutto":1}},
{"towar":{"nazwa":"Bez stawki","ilosc":"","brutto":5}},
{"towar":{"nazwa":"Stawka liczba","idStPTU":"1","ilosc":"abc","brutto":-5}},
{"towar":{"nazwa":"Stawka pusta","idStPTU":"","ilosc":"-0,0004","brutto":-1}},
{"towar":{"nazwa":"Litera blank","idStPTU":" A","ilosc":"3","cena":7,"brutto":21}},
{"towar":{"nazwa":"Litera tab","idStPTU":"\tB","ilosc":"1","brutto":1}},
{"towar":{"nazwa":"Litera polska","idStPTU":"\u0141","ilosc":"1","brutto":99}},
{"towar":{"nazwa":"Max","idStPTU":"C","ilosc":"1e3","cena":9223372036854775807,"brutto":"9223372036854775807","rabat":{"wart":"-9223372036854775808"}}},
{"towar":{"nazwa":"Min","idStPTU":"C","ilosc":"1","brutto":-9223372036854775808,"oper":true}},
"tekst",{"inne":{}},{"towar":"nie obiekt"},
{"towar":{"nazwa":"Chleb","idStPTU":"A","ilosc":"1","cena":350,"brutto":350}},{"x":1},
{"towar":{"nazwa":"Chleb","idStPTU":"B","ilosc":"2","cena":100,"brutto":200},"towar":{"nazwa":"chleb","idStPTU":"A","ilosc":"3","brutto":-99,"rabat":7}},
{"towar":{"nazwa":12.50,"idStPTU":"D","ilosc":3,"cena":"100","brutto":300}},
{"towar":{"nazwa":true,"idStPTU":"E","ilosc":null,"cena":-99,"brutto":-0,"oper":false}},
{"towar":{"nazwa":null,"idStPTU":"F","ilosc":"123456789012345678901234567890","cena":1,"brutto":100,"rabat":{"wart":-100}}}
],
"daneOpak":[
{"nazwa":"Butelka \u017cubr","cena":-50,"ilosc":"3"},
{"nazwa":"Skrzynka","cena":33,"ilosc":"0,5"},
{"nazwa":"Skrzynka","cena":35,"ilosc":"0,5"},
{"nazwa":"Kaucja","cena":7,"ilosc":"1,5"},
{"nazwa":"Kaucja","cena":-20,"ilosc":"-2 szt"},
{"nazwa":"Zero","cena":0,"ilosc":"0"},7],
"stPTU":[{"id":"A","wart":2300},{"id":"B","wart":"800"},{"id":"C","wart":"zw"},{"id":"D","wart":"N"},
{"id":"E","wart":"\t5"},{"id":"F","wart":"-5"},{"id":"G","wart":0},{"id":"H","wart":1},{"id":"AB","wart":7},
{"wart":9},"x"],
"sumaNetto":[{"idStPTU":"A","vat":84,"brutto":449},{"idStPTU":"B","vat":-15,"brutto":-200,"netto":1},
{"idStPTU":"G","vat":"0","brutto":"-0"},{"idStPTU":"Z","vat":1,"brutto":1},{"idStPTU":"F","vat":-1,"brutto":-99}],
"platnosc":[{"forma":1,"nazwa":"Got\u00f3wka","wart":500},{"forma":2,"nazwa":"Karta \u0141\t2","wart":1},
{"forma":10,"wart":"99"},{"forma":0},{"forma":11,"nazwa":"x"},{"forma":"3","nazwa":"Waluta"},"notobj",
{"forma":9,"nazwa":"Blik","wart":0}]}}]})"),
              {}, {}, R"({"ereceipt":{"items":[{"id_transaction":"nie ten"}]}})");

    // An e-receipt: its body found in nested objects (the one in "content"
    // is not read); buyer number and system number in the printout,
    // transaction identifier in the metadata.
    Store.Add(
        ReceiptBit, Cp1250(R"({"JPKID":2,"content":[{"paragon":{"nrParag":"nie ten"}}],
"a":{"b":{"paragon":{"nrDok":"202","nrParag":"\u00d3smy","zakSprzed":"2024-10-27T00:30:00Z","kasjer":"Ola\r\n",
"nrKasy":2,"podsum":{"sumaBrutto":"100","sprzedNO":"-0","waluta":"EUR"},"opak":7,
"pozycja":[{"towar":{"nazwa":"Chleb","idStPTU":"A","ilosc":"2","cena":350,"brutto":700}},
{"towar":{"nazwa":"Woda","idStPTU":"B","ilosc":"6 szt","cena":199,"brutto":1194,"rabat":{"wart":100}}}],
"stPTU":[{"id":"A","wart":2300},{"id":"A","wart":"+2300"}],
"sumaNetto":[{"idStPTU":"A","vat":131,"brutto":700}],
"platnosc":[{"forma":8,"nazwa":"Voucher \u015bwi\u0105teczny","wart":"1894"}]}}}})"),
        "JWS",
        Record(PlainAttributes, 0x01, "NIP nabywcy:") + Record(NIPAttributes, 0x08, Cp1250("  526 025 02 74 żółw")) +
            Record(PlainAttributes, 0x08, Cp1250("Nr Sys.:  ABC/ż/1  ")),
        Cp1250(R"({"ereceipt":{"items":[{"x":1},{"id_transaction":5},{"id_transaction":"TX-\u0105\u0119/1"}]}})"));

    // A receipt with its buyer number in the JPK and a printout with none;
    // "content" with bodies twice (the later one is read) and texts given as
    // numbers, Booleans and null.
    Store.Add(ReceiptBit, Cp1250(R"({"JPKID":3,"content":[{"paragon":{"nrParag":"pierwszy","kasjer":"Adam"}},{"inne":1},
{"paragon":{"nrParag":123,"nrDok":true,"nrKasy":null,"NIP":"PL5260250274","kasjer":"Jan\tKowalski",
"zakSprzed":"2024-05-06T14:34:56.789+02:00","podsum":{"sumaBrutto":1,"sumaOpust":100,"waluta":"z\u0142"}}},"str"],
"pozycja":[{"towar":{"nazwa":"Chleb","idStPTU":"A","ilosc":"0,1","cena":350,"brutto":35}},
{"towar":{"nazwa":"Chleb","idStPTU":"A","ilosc":"0,2","cena":350,"brutto":70}}],
"platnosc":[]})"),
              {}, Record(PlainAttributes, 0x01, "Bez numer\xF3w"), {});

    // A daily report and an event: not sale documents.
    Store.Add(DailyReportBit, R"({"content":[{"rapDob":{"nrRap":1}}]})");
    Store.Add(EventBit, R"({"content":[{"zdarzenie":{}}]})");

    // A cancelled receipt, read through "content" though it has a JWS.
    Store.Add(CancelledReceiptBit, Cp1250(R"({"JPKID":4,"a":{"paragAnul":{"nrParag":"nie ten"}},
"content":[{"paragAnul":{"nrDok":404,"nrParag":"A-4","kasjer":"Żaneta Łącka","zakSprzed":"2024-03-31T01:00:00+0100",
"podsum":{"sumaBrutto":-1250,"waluta":"PLN"},"opak":{"wart":50}}}],
"pozycja":[{"towar":{"nazwa":"Łódź \"Biała\"","idStPTU":"B","ilosc":"1","cena":1250,"brutto":1250,"oper":true}}],
"daneOpak":[{"nazwa":"Butelka \u017cubr","cena":50,"ilosc":"1"}],
"sumaNetto":[{"idStPTU":"B","vat":-93,"brutto":-1250}],
"platnosc":[{"forma":1,"wart":-1250}]})"),
              "JWS", {}, {});

    // An invoice: gross per letter is net plus tax; its lines in "towar".
    Store.Add(
        InvoiceBit,
        Cp1250(R"({"JPKID":5,"content":[{"faktura":{"nrDok":505,"nrFaPC":"FV/5/2024","nrKasy":"K\u00f3","kasjer":"Ewa",
"zakSprzed":"2024-05-06","nabywca":{"NIP":"5260250274","nazwa":"Firma"},"NIP":"nie ten",
"podsum":{"sprzedNO":100,"sumaBrutto":12300,"sumaOpust":0,"waluta":"PLN"},"opak":{"wart":99}}}],
"towar":[{"nazwa":"Us\u0142uga","idStPTU":"A","ilosc":"1","jm":"szt.","cenaBrutto":12300,"cena":1,"netto":10000,"vat":2300,
"brutto":12300,"oper":true,"rabat":{"wart":-1}},
{"nazwa":"Zwrot","idStPTU":"B","ilosc":"1,5","jm":"kg","cenaBrutto":100,"brutto":-150},"nieobiekt",
{"nazwa":"Chleb","idStPTU":"A","ilosc":"1","brutto":350}],
"stPTU":[{"id":"A","wart":2300},{"id":"B","wart":800}],
"sumaNetto":[{"idStPTU":"A","netto":10000,"vat":2300,"brutto":1},{"idStPTU":"B","netto":-139,"vat":-11}],
"platnosc":[{"forma":2,"wart":12300}]})"),
        {}, {}, {});

    // A cancelled invoice with nothing but its number, and one without
    // buyer.
    Store.Add(CancelledInvoiceBit, Cp1250(R"({"content":[{"faAnul":{"nrFaPC":"FV/1/A"}}]})"));
    Store.Add(CancelledInvoiceBit,
              Cp1250(R"({"content":[{"faAnul":{"nrFaPC":"FV/2/A","nabywca":"brak","podsum":{"sumaBrutto":-5}}}],
"towar":[{"nazwa":"MLEKO","idStPTU":"A","ilosc":"1","brutto":-5}]})"));

    // A receipt without header, lines of no selected letter, and the
    // largest number of payments.
    Store.Add(
        ReceiptBit,
        Cp1250(
            R"({"pozycja":[{"towar":{"nazwa":"Ser żółty","idStPTU":"G","ilosc":"0,25 kg","cena":4000,"brutto":1000}}],
"platnosc":[{"forma":1,"wart":1},{"forma":2,"wart":2},{"forma":3,"wart":3},{"forma":4,"wart":4},{"forma":5,"wart":5},
{"forma":6,"wart":6},{"forma":7,"wart":7},{"forma":8,"wart":8},{"forma":9,"wart":9},{"forma":10,"wart":10}]})"));

    // A receipt with no lines at all.
    Store.Add(ReceiptBit,
              Cp1250(R"({"content":[{"paragon":{"nrParag":"pusty","zakSprzed":"2016-02-29T23:59:59.9995Z"}}]})"));
}

// The report options used with the store.
struct TVariant {
    const char* Name;
    void (*Set)(TProtectedMemorySaleReportParameters&);
};

const TVariant Variants[] = {
    {"plain", [](TProtectedMemorySaleReportParameters&) {}},
    {"all",
     [](TProtectedMemorySaleReportParameters& p) {
         p.AddPackages = true;
         p.AddPaymentForms = true;
         p.ReceiptsWithTransactionId = true;
         p.ReceiptsWithCustomerTaxPayerId = true;
         p.CustomerTaxPayerIdInCashierCode = true;
         p.GetSystemNumberFromPrintout = true;
         p.AggregateLinesByNameAndTaxRate = true;
     }},
    // Names and tax letters selected: packaging passes no letter selection.
    {"selected",
     [](TProtectedMemorySaleReportParameters& p) {
         p.AddPackages = true;
         p.Names = {QStringLiteral("mleko"), QStringLiteral("łódź"), QString(), QStringLiteral("ŻUBR")};
         p.TaxRates = QStringLiteral("AN");
     }},
    // Names alone (the letters are there but switched off).
    {"names",
     [](TProtectedMemorySaleReportParameters& p) {
         p.AddPackages = true;
         p.AddPaymentForms = true;
         p.Names = {QStringLiteral("kaucja"), QStringLiteral("Ser"), QStringLiteral("łÓdŹ")};
         p.TaxRates = QStringLiteral("B");
         p.TaxRatesEnabled = false;
     }},
    // The letters alone (the names are there but switched off).
    {"letters",
     [](TProtectedMemorySaleReportParameters& p) {
         p.GetSystemNumberFromPrintout = true;
         p.Names = {QStringLiteral("chleb")};
         p.NamesEnabled = false;
         p.TaxRates = QStringLiteral("ABCDEFGN");
     }},
};

struct TReport {
    const char* Name;
    TSalesDocumentContents Contents;
};
const TReport Reports[] = {
    {"sale", {C::Summary}},
    {"goods", {C::Lines}},
    {"aggregated", {C::AggregatedLines}},
};

class SaleReportFilesTest : public TSaleReportTest {
protected:
    // The file the report writes.
    QByteArray Written(const ISaleReportSource& Source, const TProtectedMemorySaleReportParameters& Parameters,
                       TSalesDocumentContents Contents)
    {
        const QString file = Out(QStringLiteral("report.txt"));
        QFile::remove(file);
        Services.Dialogs->FileAnswers.push_back(file);
        TSaleReport report(Device, Parameters);
        report.Prepare(Source, Contents);
        const QByteArray bytes = TestFiles::ReadAll(file);
        EXPECT_FALSE(bytes.isEmpty()) << "no report written";
        return bytes;
    }

    // The written bytes against the kept file of that name (or the kept file
    // written, when asked to): the first line that differs is shown.
    static void ExpectKept(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = KeptFolder() + Name;
        if (Regenerate()) {
            TestFiles::WriteAll(path, Bytes);
            return;
        }
        const QByteArray kept = TestFiles::ReadAll(path);
        ASSERT_FALSE(kept.isEmpty()) << "no kept file " << path.toStdString();
        if (Bytes == kept)
            return;
        const QList<QByteArray> a = Bytes.split('\n'), b = kept.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << Name.toStdString() << ", line " << i + 1 << "\nwritten: " << a[i].toStdString()
                              << "\nkept:    " << b[i].toStdString();
                return;
            }
        ADD_FAILURE() << Name.toStdString() << ": " << a.size() << " lines written, " << b.size() << " kept";
    }
};

} // namespace

TEST_F(SaleReportFilesTest, EveryReportAndOptionOverPolishTexts)
{
    TFilteredPMStore store;
    FillPolishStore(store);
    const TPMSaleReportSource source(store.Filtered());
    for (const TVariant& v : Variants)
        for (const TReport& r : Reports) {
            TProtectedMemorySaleReportParameters p(r.Contents != TSalesDocumentContents{C::Summary});
            v.Set(p);
            SCOPED_TRACE(std::string(v.Name) + " " + r.Name);
            ExpectKept(QStringLiteral("polish_%1_%2.txt").arg(QLatin1String(v.Name), QLatin1String(r.Name)),
                       Written(source, p, r.Contents));
        }
}

TEST_F(SaleReportFilesTest, DecimalPointAndAllTablesInOneFile)
{
    // The decimal point of another locale; quantities of the packaging
    // would not read in it, so the packaging stays out.
    SetDecimalSeparator(QLatin1Char('.'));
    TFilteredPMStore store;
    FillPolishStore(store);
    TProtectedMemorySaleReportParameters p;
    p.AddPaymentForms = true;
    p.GetSystemNumberFromPrintout = true;
    p.ReceiptsWithTransactionId = true;
    ExpectKept(QStringLiteral("polish_point_sale_goods.txt"),
               Written(TPMSaleReportSource(store.Filtered()), p, {C::Summary, C::Lines}));
    // All three tables, one after the other, in the decimal comma.
    SetDecimalSeparator(QLatin1Char(','));
    p.AddPackages = true;
    ExpectKept(QStringLiteral("polish_all_tables.txt"),
               Written(TPMSaleReportSource(store.Filtered()), p, {C::Summary, C::Lines, C::AggregatedLines}));
}

TEST_F(SaleReportFilesTest, BenchmarkReceipts)
{
    // The first receipts as whole files (the point in the aggregated
    // quantities too), then the digest and size of each report over more of
    // them. The benchmark holds its own 100 000 to the digests kept for
    // them; those are written here, with the others, only when asked to.
    const TProtectedMemorySaleReportParameters p = TGeneratedReceipts::ReportParameters();
    {
        const TGeneratedReceipts first(200);
        for (const TReport& r : Reports)
            ExpectKept(QStringLiteral("bench_200_%1.txt").arg(QLatin1String(r.Name)), Written(first, p, r.Contents));
        SetDecimalSeparator(QLatin1Char('.'));
        ExpectKept(QStringLiteral("bench_200_aggregated_point.txt"), Written(first, p, {C::AggregatedLines}));
        SetDecimalSeparator(QLatin1Char(','));
    }
    QByteArray digests;
    for (int count : {20000, 100000}) {
        if (count > 20000 && !Regenerate())
            break;
        const TGeneratedReceipts receipts(count);
        for (const TReport& r : Reports)
            digests += TGeneratedReceipts::DigestLine(count, r.Name, Written(receipts, p, r.Contents));
    }
    const QString path = TGeneratedReceipts::KeptDigestsFile();
    if (Regenerate()) {
        TestFiles::WriteAll(path, digests);
        return;
    }
    const QByteArray kept = TestFiles::ReadAll(path);
    EXPECT_EQ(digests, kept.left(kept.indexOf("\n100000 ") + 1));
}

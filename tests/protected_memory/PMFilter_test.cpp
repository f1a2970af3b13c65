// Document filter parameters (reset, ranges, stored values) and the document
// filter over both store kinds: a table of criteria against a fixed set of
// documents, totals near and above 2^31, the marks, removals from the list and
// the list model.
#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/SettingsStore.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMDocumentListModel.h"
#include "protected_memory/PMFilter.h"
#include "protected_memory/PMViewerParameters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

using P = TProtectedMemoryViewerParameters;

namespace {

// A date in January 2021 at 06:00, since 0.25 is a quarter of a day. Day(2) is therefore shown as
// 2021-01-02 06:00:00 in the list rows.
TDateTime Day(int d)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(2021, 1, d, v));
    return v + 0.25;
}

// ---------------------------------------------------------------------------
// Parameters

TEST(PMViewerParameters, ResetAndFirstRun)
{
    P p;
    // A new parameter set has all kind bits (255), no receipt type limit, dates from 2016-01-01 to
    // the midnight after today, and every content criterion switched on.
    EXPECT_EQ(p.Documents, 255);
    EXPECT_TRUE(p.ReceiptTypes.IsEmpty());
    TDateTime d2016 = 0;
    TryEncodeDate(2016, 1, 1, d2016);
    EXPECT_EQ(p.FromDateAndTime, d2016);
    EXPECT_EQ(p.ToDateAndTime, std::floor(NowDateTime()) + 1);
    EXPECT_TRUE(p.TotalAmountsEnabled && p.NamesEnabled && p.TaxRatesEnabled && p.TextsEnabled);
    EXPECT_TRUE(p.DefaultJPKId() && p.DefaultPrintoutId() && p.DefaultTotalAmount() && p.DefaultNames() &&
                p.DefaultTaxRates() && p.DefaultTexts());

    // Nothing stored yet: sale documents only, everything switched off.
    TMemorySettingsStore empty;
    // Restoring from an empty store overwrites every field with its fallback, which is not the
    // constructor's value: sale kinds only (30), zero dates and all criteria switched off.
    p.Restore(empty);
    EXPECT_EQ(p.Documents, 30);
    EXPECT_EQ(p.FromDateAndTime, 0.0);
    EXPECT_EQ(p.ToDateAndTime, 0.0);
    EXPECT_FALSE(p.TotalAmountsEnabled || p.NamesEnabled || p.TaxRatesEnabled || p.TextsEnabled);
}

TEST(PMViewerParameters, RangeTests)
{
    // Both JPK bounds at 0 means no limit. A From of 100 with To still 0 is an empty range that
    // passes nothing. Once To is set, both bounds are inclusive.
    P p;
    // JPK ids: both 0 pass all; 100 and 0 pass none; bounds inclusive.
    for (int64_t id : {int64_t(0), int64_t(5), int64_t(1) << 40})
        EXPECT_TRUE(p.JPKIdIsInRange(id));
    p.FromJPKId = 100;
    for (int64_t id : {0, 99, 100, 200})
        EXPECT_FALSE(p.JPKIdIsInRange(id)) << id;
    p.ToJPKId = 200;
    EXPECT_TRUE(p.JPKIdIsInRange(100));
    EXPECT_TRUE(p.JPKIdIsInRange(200));
    EXPECT_FALSE(p.JPKIdIsInRange(201));

    // Kinds: Unknown passes every mask, also 0.
    p.Documents = 0;
    // Documents is a bit mask of kinds. Unknown passes every mask, even 0.
    EXPECT_TRUE(p.DocumentIsInRange(TPMDocumentType::Unknown));
    EXPECT_FALSE(p.DocumentIsInRange(TPMDocumentType::Receipt));
    p.Documents = 30;
    EXPECT_TRUE(p.DocumentIsInRange(TPMDocumentType::CancelledInvoice));
    EXPECT_FALSE(p.DocumentIsInRange(TPMDocumentType::DailyReport));

    // Dates: switched off, the limits do not count.
    p.FromDateAndTime = Day(10);
    p.ToDateAndTime = Day(5);
    EXPECT_TRUE(p.DateAndTimeIsInRange(Day(1)));
    p.UseFromDateAndTime = true;
    EXPECT_FALSE(p.DateAndTimeIsInRange(Day(9)));
    EXPECT_TRUE(p.DateAndTimeIsInRange(Day(10)));
    p.UseToDateAndTime = true;
    EXPECT_FALSE(p.DateAndTimeIsInRange(Day(10)));

    // Amounts switched off: limits 1 and 2 are no limit.
    p.FromTotalAmount = 1;
    p.ToTotalAmount = 2;
    p.TotalAmountsEnabled = false;
    EXPECT_TRUE(p.DefaultTotalAmount());
    EXPECT_TRUE(p.TotalAmountIsInRange(500));
}

TEST(PMViewerParameters, TotalAmountsAreSixtyFourBit)
{
    // Totals of 21 474 836,47 and above must neither wrap nor be cut.
    P p;
    // The range is 2^31-1 to 2^31+100 inclusive; 2147483748 is its upper bound. -2^31 is what 2^31
    // becomes when cut to 32 bits, and it must fail. 2^32+2^31-1 would wrap to the lower bound in
    // 32 bits, and it must fail too.
    p.FromTotalAmount = 2147483647;
    p.ToTotalAmount = int64_t(2147483648) + 100;
    struct {
        int64_t Total;
        bool In;
    } cases[] = {
        {2147483646, false},
        {2147483647, true},
        {2147483648, true},
        {2147483748, true},
        {2147483749, false},
        {-2147483647 - 1, false}, // 2^31 wrapped to 32 bits
        {int64_t(4294967296) + 2147483647, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.TotalAmountIsInRange(c.Total), c.In) << c.Total;
}

TEST(PMViewerParameters, StoreAndRestore)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("viewer.ini"));
    P p;
    p.Documents = 2 | 64;
    p.ReceiptTypes = {TReceiptType::TicketReceipt};
    p.FromJPKId = int64_t(1) << 40;
    p.ToJPKId = (int64_t(1) << 40) + 5;
    p.UseFromDateAndTime = true;
    p.FromDateAndTime = Day(3) + 0.123456;
    p.ToDateAndTime = Day(4);
    p.FromPrintoutId = 3;
    p.ToPrintoutId = 4;
    p.FromTotalAmount = 2147483648;
    p.ToTotalAmount = int64_t(99999999999);
    p.Names = {QStringLiteral("Chleb"), QStringLiteral("Mleko")};
    p.TaxRates = QStringLiteral("ACN");
    p.TaxRatesEnabled = false;
    p.Texts = {QStringLiteral("Żółw"), QString(), QStringLiteral("a<b>")};
    p.ReceiptsWithTransactionId = true;
    p.CustomerTaxPayerIdInCashierCode = true;
    {
        // The inner scope makes the store sync and close before QSettings reads the file.
        TIniSettingsStore store(ini);
        p.Store(store);
        store.Sync();
    }
    QSettings raw(ini, QSettings::IniFormat);
    // A list is stored as one string with <CR><LF> after each item. Characters beyond ASCII are
    // written as <#$hex code point>, so Ż becomes <#$17B>. An empty item leaves a bare <CR><LF>,
    // and "<b>" is kept as written.
    EXPECT_EQ(raw.value(QStringLiteral("PMViewerNames")).toString(), QStringLiteral("Chleb<CR><LF>Mleko<CR><LF>"));
    EXPECT_EQ(raw.value(QStringLiteral("PMViewerTexts")).toString(),
              QStringLiteral("<#$17B><#$F3>\\u0142w<CR><LF><CR><LF>a<b><CR><LF>").replace(QStringLiteral("\\u0142"), QStringLiteral("<#$142>")));
    EXPECT_EQ(raw.value(QStringLiteral("PMViewerTaxRates")).toString(), QStringLiteral("ACN"));
    // The key name is checked exactly as it is written to the file.
    EXPECT_TRUE(raw.contains(QStringLiteral("PMVieverCustomerTaxPayerIdInCashierCode")));
    EXPECT_EQ(raw.allKeys().size(), 26);

    P back;
    TIniSettingsStore store(ini);
    back.Restore(store);
    // The comparison covers every field. A total beyond 32 bits and non-ASCII text must survive
    // the round trip.
    EXPECT_TRUE(back == p);
    EXPECT_EQ(back.ToTotalAmount, int64_t(99999999999));
    EXPECT_EQ(back.Texts.value(0), QStringLiteral("Żółw"));
}

// ---------------------------------------------------------------------------
// Filter

struct TDoc {
    // Id is both the JPK id and the day of the month passed to Day(). Type holds the kind bits.
    // JWS, PRN and MTD are passed to Append unchanged.
    int64_t Id;
    int32_t Type;
    QString Json;            // first JPK line
    QString MoreLines;       // further JPK lines
    QByteArray JWS, PRN, MTD;
};

// Wraps a receipt body in a header and a "content" array, the shape the filter's searches expect.
QString Receipt(const QString& inner)
{
    return QStringLiteral("{\"naglowek\":{\"nrUnik\":\"ABC\"},\"content\":[{\"paragon\":{%1}}]}").arg(inner);
}

QString Invoice(const QString& inner)
{
    return QStringLiteral("{\"content\":[{\"faktura\":{%1}}]}").arg(inner);
}

// Totals sit at 2^31-1, 2^31 and 2^32+100, so that 32-bit wrap or truncation would change which
// documents match. Document 12's PRN has an explicit length of 18 because its bytes include zeros.
std::vector<TDoc> Documents()
{
    return {
        {1, 2, Receipt(R"("nrDok":10,"kasjer":"Jan 123-456-78-90","pozycja":[{"towar":{"nazwa":"Chleb żytni","idStPTU":"A"}}],"podsum":{"sumaBrutto":1000})"), {}, {}, {}, {}},
        {2, 2, Receipt(R"("nrDok":11,"pozycja":[{"towar":{"nazwa":"Lek","idStPTU":"B","oplata":5}}],"podsum":{"sumaBrutto":2147483647})"), {}, {}, {}, {}},
        {3, 2, Receipt(R"("nrDok":12,"NIP":"1234567890","bilet":{},"podsum":{"sumaBrutto":2147483648})"), {}, {}, {}, {}},
        // A software register's receipt (with a JWS): the body stands in a chain of objects.
        {4, 2, QStringLiteral(R"({"dok":{"paragon":{"nrDok":13,"taxi":{"km":3},"podsum":{"sumaBrutto":4294967396}}}})"), {}, "a.b.c", {}, {}},
        {5, 8, Invoice(R"("nrDok":20,"towar":[{"nazwa":"Mleko","idStPTU":"b"}],"podsum":{"sumaBrutto":500})"), {}, {}, {}, {}},
        {6, 8, Invoice(R"("nrDok":21,"towar":[{"nazwa":"Mleko","idStPTU":""},{"idStPTU":"A"}])"), {}, {}, {}, {}},
        {7, 64, QStringLiteral(R"({"content":[{"wydrNiefisk":{"nrDok":30}}]})"), QStringLiteral("linia: Serwis kasy"), {}, {},
         R"({"a":1,"id_transaction":"TX-1"})"},
        {8, 32, QStringLiteral(R"({"content":[{"rapDob":{"nrDok":40}}]})"), {}, {}, {}, {}},
        {9, 128, QStringLiteral(R"({"content":[{"zdarzenie":{"nrDok":41}}]})"), {}, {}, {}, {}},
        {10, 0, QStringLiteral(R"({"x":1})"), {}, {}, {}, {}},
        {11, 2, Receipt(R"("nrDok":14,"podsum":{"sumaBrutto":1500})"), {}, {}, {}, R"({"a":1,"id_transaction":"","id_transaction":"TX-2"})"},
        {12, 2, Receipt(R"("nrDok":15,"kasjer":"12345 67890","podsum":{"sumaBrutto":50})"), {}, {},
         QByteArray("\0\0\0\0\x0c\x01NIP nabywcy:", 18), {}},
    };
}

std::unique_ptr<TPM> MakeStore(TPMStorageType kind, const QString& folder, const std::vector<TDoc>& docs)
{
    auto pm = std::make_unique<TPM>(kind, folder);
    for (const TDoc& d : docs) {
        // Each JPK line is Win-1250 text ended by CRLF, and the optional further line is added as
        // a second line.
        QByteArray jpk = CodePages::TextToWin1250(d.Json) + "\r\n";
        if (!d.MoreLines.isEmpty())
            jpk += CodePages::TextToWin1250(d.MoreLines) + "\r\n";
        pm->Append(d.Id, Day(int(d.Id)), d.Type, jpk, d.JWS, d.PRN, d.MTD, false);
    }
    return pm;
}

// The ids are sorted so that the comparisons do not depend on the order of the filtered list.
std::vector<int64_t> Listed(const TPM& pm)
{
    std::vector<int64_t> ids;
    for (int64_t i = 0; i < pm.GetFilteredIndexCount(); ++i)
        ids.push_back(pm.GetJPKId(i));
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(PMFilter, CriteriaTable)
{
    struct TCase {
        const char* Name;
        std::function<void(P&)> Set;
        std::vector<int64_t> Expected;
    };
    // Document 10 is of kind 0, Unknown, so it passes even "no kind". In "amount 1..1000",
    // document 4 (2^32+100) would wrap to 100 in 32 bits. The printout id is "nrDok", and
    // documents without it fall outside any printout range. Only a-z are upper-cased for names,
    // while tax rate letters match in either case ("b" finds B and b). Texts search the whole JPK
    // text, so "faktura" matches the invoices' first line. When names and texts are both given,
    // both must match. Document 11, whose "id_transaction" appears first empty and then filled, is
    // not listed for e-documents.
    const std::vector<TCase> cases = {
        {"defaults", [](P&) {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"sale kinds (Unknown always)", [](P& p) { p.Documents = 30; }, {1, 2, 3, 4, 5, 6, 10, 11, 12}},
        {"no kind", [](P& p) { p.Documents = 0; }, {10}},
        {"JPK ids 2..5", [](P& p) { p.FromJPKId = 2; p.ToJPKId = 5; }, {2, 3, 4, 5}},
        {"dates", [](P& p) { p.UseFromDateAndTime = p.UseToDateAndTime = true; p.FromDateAndTime = Day(3); p.ToDateAndTime = Day(5); }, {3, 4, 5}},
        {"standard receipts", [](P& p) { p.ReceiptTypes = {TReceiptType::StandardReceipt}; }, {1, 11, 12}},
        {"pharmacy receipts", [](P& p) { p.ReceiptTypes = {TReceiptType::PharmacyReceipt}; }, {2}},
        {"ticket receipts", [](P& p) { p.ReceiptTypes = {TReceiptType::TicketReceipt}; }, {3}},
        {"taxi receipts (JWS)", [](P& p) { p.ReceiptTypes = {TReceiptType::TaxiReceipt}; }, {4}},
        {"amount 1..1000 (2^32+100 must not wrap into it)", [](P& p) { p.FromTotalAmount = 1; p.ToTotalAmount = 1000; }, {1, 5, 12}},
        {"amount 2^31-1 .. 2^31", [](P& p) { p.FromTotalAmount = 2147483647; p.ToTotalAmount = 2147483648; }, {2, 3}},
        {"amount above 2^31", [](P& p) { p.FromTotalAmount = 2147483648; p.ToTotalAmount = int64_t(1) << 40; }, {3, 4}},
        {"amount off", [](P& p) { p.FromTotalAmount = 2147483648; p.ToTotalAmount = 2147483649; p.TotalAmountsEnabled = false; },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"printout 10..12 and amount 0..1000", [](P& p) { p.FromPrintoutId = 10; p.ToPrintoutId = 12; p.ToTotalAmount = 1000; }, {1}},
        {"printout 13..40", [](P& p) { p.FromPrintoutId = 13; p.ToPrintoutId = 40; }, {4, 5, 6, 7, 8, 11, 12}},
        {"names, second line matches", [](P& p) { p.Names = {"xyz", "mleko"}; }, {5, 6}},
        // Only a-z are upper-cased: "ż" matches "ż" but not "Ż".
        {"names, letters beyond ASCII as written", [](P& p) { p.Names = {QStringLiteral("CHLEB ż")}; }, {1}},
        {"names, letters beyond ASCII in another case", [](P& p) { p.Names = {QStringLiteral("chleb Ż")}; }, {}},
        {"names off", [](P& p) { p.Names = {"xyz"}; p.NamesEnabled = false; }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"tax rates A and B", [](P& p) { p.TaxRates = "AB"; }, {1, 2, 5}},
        {"tax rate b", [](P& p) { p.TaxRates = "b"; }, {2, 5}},
        {"texts", [](P& p) { p.Texts = {"serwis KASY"}; }, {7}},
        {"texts, empty line ignored", [](P& p) { p.Texts = {"", "SERWIS"}; }, {7}},
        {"buyer's tax number", [](P& p) { p.ReceiptsWithCustomerTaxPayerId = true; }, {3, 12}},
        {"... also in the cashier field", [](P& p) { p.ReceiptsWithCustomerTaxPayerId = p.CustomerTaxPayerIdInCashierCode = true; }, {1, 3, 12}},
        {"e-documents", [](P& p) { p.EDocumentsOnly = true; }, {7}},
        {"pharmacy with a name needs the fee", [](P& p) { p.ReceiptTypes = {TReceiptType::PharmacyReceipt}; p.Names = {"lek"}; }, {2}},
        {"names and texts", [](P& p) { p.Names = {"mleko"}; p.Texts = {"faktura"}; }, {5, 6}},
        {"names and texts that fail", [](P& p) { p.Names = {"mleko"}; p.Texts = {"serwis"}; }, {}},
    };
    QTemporaryDir dir;
    int n = 0;
    // The same table runs against both storage kinds, each store in its own subfolder.
    for (TPMStorageType kind : {TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles}) {
        auto pm = MakeStore(kind, dir.filePath(QString::number(++n)), Documents());
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (kind == TPMStorageType::SeparateFiles ? " (separate files)" : ""));
            P p;
            c.Set(p);
            TPMFilter::Filter(*pm, p);
            EXPECT_EQ(Listed(*pm), c.Expected);
        }
    }
}

TEST(PMFilter, DocumentTests)
{
    // For tickets and standard receipts, the last "paragon" body decides. The buyer test looks at
    // the first body.
    auto parse = [](const char* json) { return ParseJSON(QByteArray(json)); };
    // Ticket and taxi without a JWS: the last "paragon" decides.
    auto two = parse(R"({"content":[{"paragon":{"bilet":1}},{"paragon":{"x":1}}]})");
    EXPECT_FALSE(TPMFilter::TicketTest(*two, false));
    EXPECT_TRUE(TPMFilter::StandardTest(*two, false));
    // The buyer test takes the first one.
    auto nip = parse(R"({"content":[{"paragon":{"NIP":"1"}},{"paragon":{"x":1}}]})");
    EXPECT_TRUE(TPMFilter::BuyerTest(*nip, {}, false));
    // Runs of digits: "-" neither counts nor breaks; anything else breaks.
    EXPECT_TRUE(TPMFilter::HasTaxPayerIdDigits(QStringLiteral("Jan 123-456-78-90")));
    EXPECT_FALSE(TPMFilter::HasTaxPayerIdDigits(QStringLiteral("12345 67890")));
    EXPECT_TRUE(TPMFilter::HasTaxPayerIdDigits(QStringLiteral("--1234567890")));
    EXPECT_FALSE(TPMFilter::HasTaxPayerIdDigits(QStringLiteral("123456789")));
    // Totals: 64-bit, only sale kinds, the last body decides.
    auto big = parse(R"({"content":[{"faAnul":{"podsum":{"sumaBrutto":1}}},{"faAnul":{"podsum":{"sumaBrutto":9223372036854775807}}}]})");
    // The total is read as 64-bit from the last body. A non-sale kind gives 0, and a last body
    // without "sumaBrutto" gives 0 rather than the earlier 5.
    EXPECT_EQ(TPMFilter::DocumentTotal(*big, TPMDocumentType::CancelledInvoice, false), INT64_MAX);
    EXPECT_EQ(TPMFilter::DocumentTotal(*big, TPMDocumentType::DailyReport, false), 0);
    auto missing = parse(R"({"content":[{"faAnul":{"podsum":{"sumaBrutto":5}}},{"faAnul":{}}]})");
    EXPECT_EQ(TPMFilter::DocumentTotal(*missing, TPMDocumentType::CancelledInvoice, false), 0);
    // Goods of an invoice: a "nazwa" and an empty rate identifier match no letter.
    auto inv = parse(R"({"towar":[{"nazwa":"X","idStPTU":""},{"idStPTU":"A"}]})");
    EXPECT_FALSE(TPMFilter::GoodsTest(*inv, TPMDocumentType::Invoice, QString(), QStringLiteral("AB"), false));
    EXPECT_TRUE(TPMFilter::GoodsTest(*inv, TPMDocumentType::Invoice, QString(), QString(), false));
    EXPECT_FALSE(TPMFilter::GoodsTest(*inv, TPMDocumentType::DailyReport, QString(), QString(), false));
    // Texts: full upper-case mapping.
    EXPECT_TRUE(TPMFilter::TextsTest(QStringLiteral("straße\r\n"), {QStringLiteral("STRASSE")}));
}

TEST(PMFilter, ReadsNothingWithoutContentCriteriaAndStopsAtABrokenJPK)
{
    QTemporaryDir dir;
    std::vector<TDoc> docs = Documents();
    // The document inserted third has a JPK that is not JSON. It is found only when the filter has
    // to read content.
    docs.insert(docs.begin() + 2, TDoc{20, 2, QStringLiteral("not json"), {}, {}, {}, {}});
    int n = 0;
    for (TPMStorageType kind : {TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles}) {
        SCOPED_TRACE(int(kind));
        auto pm = MakeStore(kind, dir.filePath(QString::number(++n)), docs);
        P p;
        std::vector<std::pair<int64_t, int64_t>> progress;
        // With no content criterion, no JPK is read, so all 13 entries pass. The index-and-data
        // store reports progress once per entry, ending at (13, 13).
        TPMFilter::Filter(*pm, p, [&](int64_t i, int64_t count) { progress.emplace_back(i, count); });
        EXPECT_EQ(pm->GetFilteredIndexCount(), 13);
        if (kind == TPMStorageType::IndexAndData) {
            ASSERT_EQ(progress.size(), 13u);
            EXPECT_EQ(progress.back(), std::make_pair(int64_t(13), int64_t(13)));
        }
        EXPECT_EQ(pm->GetLoadedIndexCount(), 13);

        TPMFilter::SetChecked(*pm, 0, true);
        p.Names = {QStringLiteral("chleb")};
        // A names criterion forces JPK reads, and the broken document stops the filter with an
        // exception.
        EXPECT_THROW(TPMFilter::Filter(*pm, p), ECanNotParseJSONObject);
        // What passed before the broken document stays listed.
        if (kind == TPMStorageType::IndexAndData)
            EXPECT_EQ(Listed(*pm), std::vector<int64_t>{1});
        else // the marks are reset also when the filter ends with an error
            EXPECT_EQ(int64_t(pm->CheckList().size()), pm->GetFilteredIndexCount());
    }
}

TEST(PMFilter, MarksAndRemovals)
{
    QTemporaryDir dir;
    int n = 0;
    for (TPMStorageType kind : {TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles}) {
        SCOPED_TRACE(int(kind));
        auto pm = MakeStore(kind, dir.filePath(QString::number(++n)), Documents());
        P p;
        p.FromJPKId = 1;
        p.ToJPKId = 3;
        TPMFilter::Filter(*pm, p);
        // The list text is built lazily: no row text exists until a row is asked for.
        TPMDocumentListModel model(pm.get());
        EXPECT_EQ(model.rowCount(), 3);
        EXPECT_EQ(model.TextsMade(), 0);
        const QString second = model.data(model.index(1)).toString();
        // A row starts with the 8-digit JPK id, the date and time to milliseconds, and the kind
        // name.
        EXPECT_TRUE(second.startsWith(QStringLiteral("00000002 2021-01-02 06:00:00,000 Paragon"))) << second.toStdString();

        EXPECT_TRUE(model.setData(model.index(2), Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(model.data(model.index(2), Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(model.CheckedCount(), 1);

        // Removing row 0 shifts the later rows up, and the mark on row 2 moves to row 1. Index 2
        // then throws, and so does an index past the end.
        model.DeleteFilteredItem(0);
        EXPECT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.data(model.index(0)).toString(), second);
        EXPECT_TRUE(TPMFilter::GetChecked(*pm, 1)); // the mark moved with its document
        EXPECT_THROW(TPMFilter::GetChecked(*pm, 2), EPMListIndexError);
        EXPECT_THROW(model.DeleteFilteredItem(5), EPMListIndexError);

        model.CheckAll();
        EXPECT_EQ(model.CheckedCount(), 2);
        // A new filter: the marks of an index-and-data store live on the
        // entries; a separate-files store starts unmarked.
        p.FromJPKId = 0;
        p.ToJPKId = 0;
        TPMFilter::Filter(*pm, p);
        model.Refresh();
        EXPECT_EQ(model.rowCount(), 12);
        EXPECT_EQ(model.CheckedCount(), kind == TPMStorageType::IndexAndData ? 2 : 0);
        TPMFilter::UncheckAll(*pm);
        EXPECT_EQ(model.CheckedCount(), 0);
    }
}

TEST(PMFilter, ListModelMakesOnlyTheTextsAskedFor)
{
    QTemporaryDir dir;
    TPM pm(TPMStorageType::IndexAndData, dir.path());
    const QByteArray jpk = "{\"x\":1}\r\n";
    // The 20000 documents are spread over days 1..28.
    for (int i = 0; i < 20000; ++i)
        pm.Append(i + 1, Day(1 + i % 28), 2, jpk, {}, {}, {}, false);
    TPMFilter::Filter(pm, P());
    TPMDocumentListModel model(&pm);
    EXPECT_EQ(model.rowCount(), 20000);
    EXPECT_EQ(model.TextsMade(), 0);
    model.data(model.index(19999));
    model.data(model.index(19999));
    model.data(model.index(5));
    // Only the two distinct rows asked for get a text, and asking for the same row again reuses
    // it.
    EXPECT_EQ(model.TextsMade(), 2);
    EXPECT_TRUE(model.data(model.index(19999)).toString().startsWith(QStringLiteral("00020000 ")));
    // A row past the end gives an invalid QVariant rather than text.
    EXPECT_FALSE(model.data(model.index(20000)).isValid());
}

} // namespace

// Document kinds catalogue: rows, conversions and masks, file names read and
// written, folder tests and the folder test the device model asks.
#include "common/Conversions.h"
#include "device_model/ProtectedMemoryFolderTest.h"
#include "protected_memory/PMInfo.h"
#include "support/TestDates.h"
#include "support/StoreKindScope.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using TestDates::DT;

namespace {

using T = TPMDocumentType;

// Creates or truncates a file holding the given bytes. ASSERT_TRUE in a void helper returns from
// the helper only, so the calling test carries on after a failed open.
void Touch(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

} // namespace

TEST(PMInfo, TableRowsInOrder)
{
    struct Row {
        T type;
        const char* name;
        const char* ext;
        const char* content;
        int32_t bit;
    };
    // The expected catalogue in table order: Unknown has bit 0, and each later row has the next
    // power of two, from 1 to 128.
    const Row rows[] = {
        {T::Unknown, "Nieznany typ dokumentu", ".JPK", "nieWiadomo", 0},
        {T::FiscalReport, "Raport fiskalny", ".RF", "rapFisk", 1},
        {T::Receipt, "Paragon", ".PR", "paragon", 2},
        {T::CancelledReceipt, "Paragon anulowany", ".PA", "paragAnul", 4},
        {T::Invoice, "Faktura", ".FK", "faktura", 8},
        {T::CancelledInvoice, "Faktura anulowana", ".FA", "faAnul", 16},
        {T::DailyReport, "Raport dobowy", ".RD", "rapDob", 32},
        {T::NonFiscalPrintout, "Wydruk niefiskalny", ".WN", "wydrNiefisk", 64},
        {T::Event, "Zdarzenie", ".ZE", "zdarzenie", 128},
    };
    const TPMInfo& info = PMInfo();
    // Exactly nine rows. Row i must report Index i, so positions and rows agree.
    ASSERT_EQ(info.Count(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const TPMDocumentInfo* r = info.Item(i);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Index(), i);
        EXPECT_EQ(r->DocumentType(), rows[i].type);
        EXPECT_EQ(r->Name(), QString::fromUtf8(rows[i].name));
        EXPECT_EQ(r->FileExt(), QString::fromLatin1(rows[i].ext));
        EXPECT_EQ(r->ContentName(), QString::fromLatin1(rows[i].content));
        EXPECT_EQ(r->IntType(), rows[i].bit);
        // Every conversion goes the round.
        EXPECT_EQ(info.TypeToIntType(rows[i].type), rows[i].bit);
        EXPECT_EQ(info.IntTypeToType(rows[i].bit), rows[i].type);
        EXPECT_EQ(info.GetIntTypeByFileExt(r->FileExt()), rows[i].bit);
        EXPECT_EQ(info.GetIntTypeByContentName(r->ContentName()), rows[i].bit);
        EXPECT_EQ(info.GetFileExtByIntType(rows[i].bit), r->FileExt());
        EXPECT_EQ(info.GetFileExtByType(rows[i].type), r->FileExt());
        EXPECT_EQ(info.GetContentNameByType(rows[i].type), r->ContentName());
        EXPECT_EQ(info.GetNameByIntType(rows[i].bit), r->Name());
        EXPECT_EQ(info.GetNameByFileExt(r->FileExt()), r->Name());
    }
}

TEST(PMInfo, LookupsAreExactAndFallBack)
{
    const TPMInfo& info = PMInfo();
    // 3 is no single bit, so it matches no row. IntTypeToType falls back to Unknown, while
    // GetByIntType returns null.
    EXPECT_EQ(info.IntTypeToType(3), T::Unknown);
    EXPECT_EQ(info.GetByIntType(256), nullptr);
    EXPECT_EQ(info.GetByIntType(3), nullptr);
    // Extension lookups compare case exactly: ".pr" finds nothing and yields 0, Unknown's bit.
    EXPECT_EQ(info.GetIntTypeByFileExt(QStringLiteral(".pr")), 0);
    // Content names are matched case-sensitively as well: only "paragon" is the receipt.
    EXPECT_EQ(info.GetByContentName(QStringLiteral("Paragon")), nullptr);
    EXPECT_EQ(info.GetNameByIntType(3), QString());
    EXPECT_EQ(info.GetFileExtByIntType(512), QString());
    EXPECT_EQ(info.GetNameByFileExt(QStringLiteral(".XYZ")), QString());
}

TEST(PMInfo, Masks)
{
    const TPMInfo& info = PMInfo();
    // All eight kinds with a bit give 1 + 2 + … + 128 = 255. The sale mask 30 = 2 + 4 + 8 + 16
    // covers receipts and invoices, cancelled or not.
    EXPECT_EQ(info.GetIntMaskForAll(), 255);
    EXPECT_EQ(info.GetIntMaskForSale(), 30);
    // Unknown is in each result here, even for mask 0, so mask 30 gives five kinds.
    EXPECT_EQ(info.IntMaskToTypes(0), TPMDocumentTypes({T::Unknown}));
    EXPECT_EQ(info.IntMaskToTypes(30),
              TPMDocumentTypes({T::Unknown, T::Receipt, T::CancelledReceipt, T::Invoice, T::CancelledInvoice}));
    // 0x1FF has nine bits, one per catalogue row including Unknown.
    EXPECT_EQ(info.IntMaskToTypes(255).Bits(), 0x1FFu);
    EXPECT_EQ(info.IntMaskToTypes(32 | 128), TPMDocumentTypes({T::Unknown, T::DailyReport, T::Event}));
}

TEST(PMInfo, MakeAndParseDocumentFileNames)
{
    const TPMInfo& info = PMInfo();
    const TDateTime when = DT(2021, 3, 4, 5, 6, 7, 89);
    // Id 12 is padded to eight digits, the time uses '·', milliseconds follow a comma, and bit 2
    // adds ".PR".
    const QString name = TPMInfo::MakePMDocFileName(12, when, 2);
    EXPECT_EQ(name, QString::fromUtf8("00000012 2021-03-04 05·06·07,089.PR"));
    // The date text is rounded to the millisecond first.
    EXPECT_EQ(TPMInfo::MakePMDocFileName(123, DT(2023, 5, 4, 12, 30, 0, 0) - 0.0004 / 86400.0, 2),
              QString::fromUtf8("00000123 2023-05-04 12·30·00,000.PR"));
    // Long ids whole; no kind, no extension; no date, no date text.
    EXPECT_EQ(TPMInfo::MakePMDocFileName(123456789, when, 3).left(10), QStringLiteral("123456789 "));
    EXPECT_TRUE(TPMInfo::MakePMDocFileName(5, when, 3).endsWith(QStringLiteral(",089")));
    // A NaN date leaves out the date text, giving only the padded id and the extension.
    EXPECT_EQ(TPMInfo::MakePMDocFileName(5, std::nan(""), 32), QStringLiteral("00000005.RD"));

    // All three outputs start with other values, to show that the parse overwrites each of them.
    int64_t id = -5;
    TDateTime dt = -1;
    T kind = T::Event;
    // The folder part of the path is ignored; only the file name is parsed.
    info.ParsePMDocFileName(QStringLiteral("/some/folder/") + name, id, dt, kind);
    EXPECT_EQ(id, 12);
    EXPECT_DOUBLE_EQ(dt, when);
    EXPECT_EQ(kind, T::Receipt);

    // The extension is upper-cased here, not in GetTypeByFileName.
    const QString lower = QString::fromUtf8("00000012 2021-03-04 05·06·07,089.pr");
    info.ParsePMDocFileName(lower, id, dt, kind);
    EXPECT_EQ(kind, T::Receipt);
    EXPECT_EQ(info.GetTypeByFileName(lower), T::Unknown);
    EXPECT_EQ(info.GetTypeByFileName(name), T::Receipt);

    // No readable id or date yields 0 for both, yet the extension still gives the kind.
    info.ParsePMDocFileName(QStringLiteral("abc.RD"), id, dt, kind);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(dt, 0);
    EXPECT_EQ(kind, T::DailyReport);

    // Readable date, damaged time: the date at midnight.
    info.ParsePMDocFileName(QString::fromUtf8("00000007 2021-03-04 xx·06·07,089.ZE"), id, dt, kind);
    EXPECT_EQ(id, 7);
    EXPECT_DOUBLE_EQ(dt, DT(2021, 3, 4, 0, 0, 0, 0));
    EXPECT_EQ(kind, T::Event);
}

TEST(PMInfo, CompanionNames)
{
    const TPMInfo& info = PMInfo();
    EXPECT_EQ(TPMInfo::GetReceiptJWSFileName(QStringLiteral("a.PR")), QStringLiteral("a.PR.JWS"));
    EXPECT_EQ(TPMInfo::GetPrintoutFileName(QStringLiteral("a.PR")), QStringLiteral("a.PR.PRINTOUT"));
    EXPECT_EQ(TPMInfo::GetMetaDataFileName(QStringLiteral("a.PR")), QStringLiteral("a.PR.METADATA"));
    // Any name without a companion suffix counts as a JPK name, even "notes.txt". The suffix test
    // is case-sensitive, so ".jws" still counts.
    EXPECT_TRUE(info.IsJPKFileName(QStringLiteral("a.PR")));
    EXPECT_TRUE(info.IsJPKFileName(QStringLiteral("notes.txt")));
    EXPECT_TRUE(info.IsJPKFileName(QStringLiteral("a.PR.jws")));
    EXPECT_FALSE(info.IsJPKFileName(QStringLiteral("a.PR.JWS")));
    EXPECT_FALSE(info.IsJPKFileName(QStringLiteral("a.PR.PRINTOUT")));
    EXPECT_FALSE(info.IsJPKFileName(QStringLiteral("a.PR.METADATA")));
}

TEST(PMInfo, SaleReportsFolderKeepsOneFinalDelimiter)
{
    TPMInfo& info = PMInfo();
    // The catalogue from PMInfo() is shared by every test, so the folder is saved here and
    // restored at the end.
    const QString saved = info.SaleReportsFolder();
    info.SetSaleReportsFolder(QStringLiteral("/tmp/reports"));
    // One trailing '/' is added when missing and not doubled when present. An empty folder becomes
    // "/".
    EXPECT_EQ(info.SaleReportsFolder(), QStringLiteral("/tmp/reports/"));
    info.SetSaleReportsFolder(QStringLiteral("/tmp/reports/"));
    EXPECT_EQ(info.SaleReportsFolder(), QStringLiteral("/tmp/reports/"));
    info.SetSaleReportsFolder(QString());
    EXPECT_EQ(info.SaleReportsFolder(), QStringLiteral("/"));
    info.SetSaleReportsFolder(saved);
}

TEST(PMInfo, StoreFolderTests)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path() + u'/';
    const QString doc = d + QString::fromUtf8("00000012 2021-03-04 05·06·07,089.PR");
    {
        // With the scope set to true, an empty folder fails. A document with its three companions
        // passes.
        TStoreKindScope sep(true);
        EXPECT_FALSE(PMInfo().IsProtectedMemoryDirectory(d)); // empty
        Touch(doc);
        Touch(doc + QStringLiteral(".JWS"));
        Touch(doc + QStringLiteral(".PRINTOUT"));
        Touch(doc + QStringLiteral(".metadata")); // upper-cased for this test
        EXPECT_TRUE(PMInfo().IsProtectedMemoryDirectory(d));
        // The device model asks the catalogue.
        EXPECT_TRUE(DeviceModelServices::ProtectedMemoryFolderTest()->IsProtectedMemoryDirectory(d));
        // One file that is no document or companion makes the whole folder fail, both here and
        // through the device model.
        Touch(d + QStringLiteral("notes.txt"));
        EXPECT_FALSE(PMInfo().IsProtectedMemoryDirectory(d));
        EXPECT_FALSE(DeviceModelServices::ProtectedMemoryFolderTest()->IsProtectedMemoryDirectory(d));
    }
    {
        TStoreKindScope idx(false);
        QTemporaryDir t2;
        const QString d2 = t2.path() + u'/';
        // With the scope set to false, the index file alone is not enough; the data file must be
        // present too.
        Touch(d2 + QStringLiteral("PM.IDX"));
        EXPECT_FALSE(PMInfo().IsProtectedMemoryDirectory(d2));
        Touch(d2 + QStringLiteral("pm.bin")); // fixed names without regard to case
        EXPECT_TRUE(PMInfo().IsProtectedMemoryDirectory(d2));
    }
}

TEST(PMInfo, CardFolderNeedsParTxtAndDataFolder)
{
    QTemporaryDir tmp;
    const QString d = tmp.path() + u'/';
    Touch(d + QStringLiteral("PAR.TXT"));
    Touch(d + QStringLiteral("DATA")); // a file named DATA does not count
    EXPECT_FALSE(PMInfo().IsProtectedMemoryCard(d));
    QFile::remove(d + QStringLiteral("DATA"));
    ASSERT_TRUE(QDir(d).mkdir(QStringLiteral("Data")));
    // Once "Data" exists as a folder next to PAR.TXT the test passes, and removing PAR.TXT makes
    // it fail again.
    EXPECT_TRUE(PMInfo().IsProtectedMemoryCard(d));
    EXPECT_TRUE(DeviceModelServices::ProtectedMemoryFolderTest()->IsProtectedMemoryCard(d));
    QFile::remove(d + QStringLiteral("PAR.TXT"));
    EXPECT_FALSE(PMInfo().IsProtectedMemoryCard(d));
}

TEST(PMInfo, PreviousDocument)
{
    QTemporaryDir tmp;
    const QString d = tmp.path() + u'/';
    const TDateTime when = DT(2022, 1, 2, 3, 4, 5, 6);
    // Every name gets the same date, so the names differ only in id and kind.
    auto name = [&](int64_t id, int32_t bit) { return TPMInfo::MakePMDocFileName(id, when, bit); };
    Touch(d + name(3, 2));
    Touch(d + name(3, 2) + QStringLiteral(".JWS"));
    Touch(d + name(5, 128));      // an event: id 5 yields nothing
    Touch(d + name(4, 2) + QStringLiteral(".JWS")); // a companion alone: id 4 yields nothing
    Touch(d + name(6, 2));
    Touch(d + name(6, 2) + QStringLiteral(".JWS"));
    Touch(d + name(1, 1));

    const TPMInfo& info = PMInfo();
    // The search starts from the given id minus one and goes downward. The given file need not
    // exist: id 2 has no file yet still yields id 1.
    EXPECT_EQ(info.GetPrevDocFileName(d + name(7, 2)), d + name(6, 2));
    // Id 5 is an event and id 4 is a companion without its document, so the search passes both and
    // stops at id 3.
    EXPECT_EQ(info.GetPrevDocFileName(d + name(6, 2)), d + name(3, 2));
    EXPECT_EQ(info.GetPrevDocFileName(d + name(5, 128)), d + name(3, 2));
    // The result keeps the kind of the document found: id 1 is bit 1, not a receipt.
    EXPECT_EQ(info.GetPrevDocFileName(d + name(3, 2)), d + name(1, 1));
    EXPECT_EQ(info.GetPrevDocFileName(d + name(1, 1)), QString()); // tries id 0 only
    EXPECT_EQ(info.GetPrevDocFileName(d + name(2, 2)), d + name(1, 1));
}

// Document store: every storage kind stores and reloads the same documents;
// duplicates and rewrites; SDF backup lines; printout lines; transaction
// identifiers; backup copies; a store cut short in the middle of an append;
// concurrent appends from several threads.
#include "common/CodePages.h"
#include "common/Conversions.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "support/TestFiles.h"
#include "support/TestDates.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using TestDates::DT;

namespace {

// Sets the file to exactly size bytes, so a copied store can be cut at any byte the tests choose;
// a failed resize is reported with the path.
void Truncate(const QString& path, int64_t size)
{
    QFile f(path);
    ASSERT_TRUE(f.resize(size)) << path.toStdString();
}

// A printout record: 6-byte header (attributes, used length, set and kind)
// and a body of `width` bytes.
QByteArray PrintoutRecord(const QByteArray& text, int width, int used = -1)
{
    // The six header bytes start as zeros, and only byte 4, the used length, is set: the text's
    // length by default, or the used argument when it is 0 or larger. For example, "ABC" at width
    // 5 gives a header with 3 in byte 4 and the body "ABC  ", 11 bytes in all.
    QByteArray r(6, '\0');
    r[4] = char(used < 0 ? text.size() : used);
    // left() never returns more than width bytes, so the padding count below cannot go negative,
    // and every record is exactly 6 + width bytes.
    QByteArray body = text.left(width);
    body.append(QByteArray(width - body.size(), ' '));
    return r + body;
}

// One document as the tests append it and expect it back; an empty part means the document has
// none of it.
struct TDoc {
    int64_t Id;
    TDateTime When;
    int32_t Type;
    QByteArray JPK, JWS, PRN, MTD;
    // The value GetPrintoutId must report: the body's "nrDok" for documents that have one, and -1
    // for a document without one, such as the event with id 14.
    int64_t PrintoutId = -1;
};

// JPK text as the parsers store it: Windows-1250 bytes, the JSON on line 1.
QByteArray Jpk(const QString& contentName, int64_t nrDok, const QString& extra = QString())
{
    // The JSON stays on the first line, and "second line" plus the closing CR LF make LoadJPK
    // return two lines, which ExpectStored requires.
    const QString json = QStringLiteral("{\"naglowek\":{\"nrUnik\":\"ABC12345678\"},\"content\":[{\"%1\":{\"nrDok\":%2,"
                                        "\"opis\":\"Żółć %3\"}}]}")
                             .arg(contentName)
                             .arg(nrDok)
                             .arg(extra);
    return CodePages::TextToWin1250(json) + "\r\nsecond line\r\n";
}

// A software cash register's receipt: the body stands in a chain of objects.
QByteArray JwsReceiptJpk(int64_t nrDok)
{
    // Uses a bare LF before "line two", so this JPK also splits into exactly two lines.
    return CodePages::TextToWin1250(QStringLiteral("{\"naglowek\":{\"nrUnik\":\"ABC12345678\"},\"dok\":{\"paragon\":"
                                                   "{\"nrDok\":%1,\"opis\":\"Łódź\"}}}")
                                        .arg(nrDok)) +
           "\nline two";
}

std::vector<TDoc> SampleDocuments()
{
    // Ids 12, 13, 14 and 9 are appended in that order, so 9 is last when appended and first once
    // the index is sorted. Together they cover every part present (12), the JPK alone (13), a
    // printout whose only record has a used length of 0 (14) and metadata without a printout (9).
    std::vector<TDoc> docs;
    docs.push_back({12, DT(2021, 3, 4, 5, 6, 7, 89), 2, JwsReceiptJpk(41), QByteArrayLiteral("aGVhZA.cGF5bG9hZA.c2ln"),
                    PrintoutRecord("PARAGON FISKALNY", 40) + PrintoutRecord("Suma 12,00", 40),
                    QByteArrayLiteral("{\"x\":1,\"id_transaction\":\"T-1\"}\r\n"), 41});
    docs.push_back({13, DT(2021, 3, 4, 5, 7, 0, 0), 32, Jpk(QStringLiteral("rapDob"), 7), {}, {}, {}, 7});
    docs.push_back({14, DT(2021, 3, 4, 6, 0, 0, 999), 128, Jpk(QStringLiteral("zdarzenie"), 3), {},
                    PrintoutRecord("", 40, 0), {}});
    docs.push_back({9, DT(2020, 12, 31, 23, 59, 59, 500), 8, Jpk(QStringLiteral("faktura"), 100), {}, {},
                    QByteArrayLiteral("meta"), 100});
    return docs;
}

// Shows every stored document, as the filter does with no criteria: index
// order, or the folder's document files by name.
void ShowAll(TPM& pm)
{
    // The index kind lists its documents through its own filter, in index order.
    if (pm.StorageType() == TPMStorageType::IndexAndData) {
        pm.LoadedIndex()->ShowAll();
        return;
    }
    // For separate files the list is rebuilt from the folder. Sorting by name follows id order
    // here, because names start with the id padded to eight digits.
    pm.FilteredList().clear();
    int64_t total = 0;
    // Only names that IsJPKFileName accepts are counted. The companion files must not pass, since
    // the tests expect exactly one entry per document.
    for (const QString& f : QDir(pm.StorageFolderName()).entryList(QDir::Files, QDir::Name))
        if (PMInfo().IsJPKFileName(f)) {
            ++total;
            pm.FilteredList() << f;
        }
    // Each entry starts unchecked, and CheckList has one flag per filtered entry.
    pm.SetTotalCount(total);
    pm.CheckList().assign(size_t(pm.FilteredList().size()), false);
}

// Linear search over the filtered positions. It returns -1 when the id is not listed, which makes
// ExpectStored stop at its ASSERT_GE.
int64_t PositionOf(const TPM& pm, int64_t id)
{
    for (int64_t i = 0; i < pm.GetFilteredIndexCount(); ++i)
        if (pm.GetJPKId(i) == id)
            return i;
    return -1;
}

void ExpectStored(const TPM& pm, const TDoc& d)
{
    SCOPED_TRACE(d.Id);
    // Every later check reads by this position, so the document's position may differ between
    // storage kinds and after sorting.
    const int64_t i = PositionOf(pm, d.Id);
    ASSERT_GE(i, 0);
    EXPECT_EQ(pm.GetDocumentType(i), PMInfo().IntTypeToType(d.Type));
    const QString name = TPMInfo::MakePMDocFileName(d.Id, d.When, d.Type);
    EXPECT_EQ(pm.GetFileName(i), name);
    // The description is the id padded to eight digits, the date as DateTimeToStr prints it, and
    // the type's name, each separated by a blank.
    EXPECT_EQ(pm.GetDescription(i), Format(QStringLiteral("%.8d %s %s"), d.Id, TConverter::DateTimeToStr(d.When, true, false),
                                           PMInfo().GetNameByIntType(d.Type)));
    int64_t id = 0;
    TDateTime when = 0;
    TPMDocumentType kind = TPMDocumentType::Unknown;
    pm.GetIndexItemParams(i, id, when, kind);
    EXPECT_EQ(id, d.Id);
    // TDateTime counts days, so 0.0005 / 86400 days is half a millisecond. The stored time may
    // therefore differ from the appended one by less than that.
    EXPECT_NEAR(when, d.When, 0.0005 / 86400);
    EXPECT_EQ(kind, PMInfo().IntTypeToType(d.Type));

    QStringList lines;
    pm.LoadJPK(i, lines);
    // The JPK is decoded from Windows-1250 before splitting, so the Polish letters of the sample
    // must come back unchanged.
    EXPECT_EQ(lines, PMSplitLines(CodePages::Win1250ToText(d.JPK)));
    EXPECT_EQ(lines.size(), 2);
    auto obj = pm.LoadJPKObject(i);
    ASSERT_TRUE(obj && obj->IsObject());
    EXPECT_EQ(FindJSONObject(*obj, QStringLiteral("naglowek"))->Member(QStringLiteral("nrUnik"))->Text(),
              QStringLiteral("ABC12345678"));

    // Presence is expected exactly where the part is non-empty. LoadJWS is still called for a
    // document without a signature and must then return empty bytes.
    EXPECT_EQ(pm.JWSExists(i), !d.JWS.isEmpty());
    QByteArray bytes;
    pm.LoadJWS(i, bytes);
    EXPECT_EQ(bytes, d.JWS);
    EXPECT_EQ(pm.PRNExists(i), !d.PRN.isEmpty());
    if (!d.PRN.isEmpty()) {
        pm.LoadPRN(i, bytes);
        EXPECT_EQ(bytes, d.PRN);
        auto stream = pm.CreatePRNStream(i);
        EXPECT_EQ(stream->readAll(), d.PRN);
        QStringList prn;
        pm.LoadPRN(i, prn, 40);
        // The samples use width 40, so each record is 46 bytes and LoadPRN must give one line per
        // record; the two-record receipt yields 2 lines.
        EXPECT_EQ(prn.size(), d.PRN.size() / 46);
    }
    EXPECT_EQ(pm.MTDExists(i), !d.MTD.isEmpty());
    if (!d.MTD.isEmpty()) {
        QStringList mtd;
        pm.LoadMTD(i, mtd);
        EXPECT_EQ(mtd, PMSplitLines(CodePages::Win1250ToText(d.MTD)));
    }
    // The printout number ("nrDok" of the body); an event has none.
    EXPECT_EQ(pm.GetPrintoutId(i), d.PrintoutId);
}

class PMStoreKinds : public ::testing::TestWithParam<TPMStorageType> {};

} // namespace

TEST_P(PMStoreKinds, StoresAndReloadsTheSameDocuments)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/dev/PMData");
    const std::vector<TDoc> docs = SampleDocuments();
    {
        TPM pm(GetParam(), folder);
        EXPECT_TRUE(QDir(folder).exists());
        // The index kind loads its index before appending, here an empty one.
        if (GetParam() == TPMStorageType::IndexAndData)
            pm.LoadIndex();
        for (const TDoc& d : docs)
            pm.Append(d.Id, d.When, d.Type, d.JPK, d.JWS, d.PRN, d.MTD, true);
        ShowAll(pm);
        ASSERT_EQ(pm.GetFilteredIndexCount(), int64_t(docs.size()));
        EXPECT_EQ(pm.GetLoadedIndexCount(), int64_t(docs.size()));
        for (const TDoc& d : docs)
            ExpectStored(pm, d);
        // Sorting and saving rewrites "PM.IDX" in id order, which is why the store reopened below
        // finds id 9 at position 0.
        if (GetParam() == TPMStorageType::IndexAndData)
            pm.SortAndSaveIndex();
    }
    // A new store over the same folder reloads them.
    TPM again(GetParam(), folder);
    if (GetParam() == TPMStorageType::IndexAndData) {
        again.LoadIndex();
        EXPECT_EQ(again.LoadedIndex()->GetItems(0)->JPKId(), 9); // sorted
    }
    ShowAll(again);
    ASSERT_EQ(again.GetFilteredIndexCount(), int64_t(docs.size()));
    for (const TDoc& d : docs)
        ExpectStored(again, d);
    // A position equal to the count lies one past the end and must throw, not return garbage.
    EXPECT_THROW(again.GetJPKId(int64_t(docs.size())), EPMListIndexError);

    // The receipt's JWS: its printout number comes from the object under
    // "paragon" anywhere in the JPK.
    EXPECT_EQ(again.GetPrintoutId(PositionOf(again, 12)), 41);
}

// Runs each TEST_P for both kinds, named so that a failure says which kind it was.
INSTANTIATE_TEST_SUITE_P(BothKinds, PMStoreKinds,
                         ::testing::Values(TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles),
                         [](const auto& info) {
                             return info.param == TPMStorageType::IndexAndData ? std::string("IndexAndData")
                                                                               : std::string("SeparateFiles");
                         });

TEST(PMStore, SeparateFilesWritesOnlyPresentPartsAndRewritesWithoutStaleCompanions)
{
    QTemporaryDir tmp;
    TPM pm(TPMStorageType::SeparateFiles, tmp.path());
    const TDateTime when = DT(2023, 5, 4, 12, 30, 0, 0);
    pm.Append(123, when, 2, "jpk-1", "jws", "prn", "mtd", true);
    // Type 2 gives the ".PR" ending, and the time uses middle dots and a comma before the
    // milliseconds.
    const QString doc = tmp.path() + QString::fromUtf8("/00000123 2023-05-04 12·30·00,000.PR");
    EXPECT_EQ(TestFiles::ReadAll(doc), QByteArrayLiteral("jpk-1"));
    EXPECT_EQ(TestFiles::ReadAll(doc + QStringLiteral(".JWS")), QByteArrayLiteral("jws"));
    EXPECT_EQ(TestFiles::ReadAll(doc + QStringLiteral(".PRINTOUT")), QByteArrayLiteral("prn"));
    EXPECT_EQ(TestFiles::ReadAll(doc + QStringLiteral(".METADATA")), QByteArrayLiteral("mtd"));

    // The same document again, without JWS and metadata: SkipDuplicate does not
    // apply; the old companions do not outlive their version.
    pm.Append(123, when, 2, "jpk-2", {}, "prn-2", {}, true);
    EXPECT_EQ(TestFiles::ReadAll(doc), QByteArrayLiteral("jpk-2"));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".JWS")));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral(".METADATA")));
    EXPECT_EQ(TestFiles::ReadAll(doc + QStringLiteral(".PRINTOUT")), QByteArrayLiteral("prn-2"));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 2);

    // An empty JPK still makes the document file; a date that is no date
    // leaves the date out of the name.
    pm.Append(5, std::nan(""), 32, {}, {}, {}, {}, false);
    EXPECT_TRUE(QFileInfo(tmp.path() + QStringLiteral("/00000005.RD")).isFile());
    EXPECT_EQ(TestFiles::ReadAll(tmp.path() + QStringLiteral("/00000005.RD")), QByteArray());

    // Index-only operations are refused.
    ShowAll(pm);
    QByteArray b;
    // These operations only make sense for "PM.IDX" and "PM.BIN", so a separate-files store throws
    // EInvalidStorageType for each of them.
    EXPECT_THROW(pm.LoadBytes(TPMDataType::JPK, 0, b), EInvalidStorageType);
    EXPECT_THROW(pm.SaveJPKToFile(tmp.path() + QStringLiteral("/x"), 0), EInvalidStorageType);
    EXPECT_THROW(pm.SortAndSaveIndex(), EInvalidStorageType);
}

TEST(PMStore, IndexAndDataSkipsDuplicatesAndRecordsEmptyParts)
{
    QTemporaryDir tmp;
    TPM pm(TPMStorageType::IndexAndData, tmp.path());
    pm.LoadIndex();
    // With duplicates skipped, "second" is dropped. "third" is appended with skipping off, so
    // there are two records for id 7 and "PM.BIN" holds "firstthird".
    pm.Append(7, 1.5, 2, "first", {}, {}, {}, true);
    pm.Append(7, 1.5, 2, "second", {}, {}, {}, true);
    pm.Append(7, 1.5, 2, "third", {}, {}, {}, false);
    EXPECT_EQ(pm.GetLoadedIndexCount(), 2);
    EXPECT_EQ(TestFiles::ReadAll(tmp.path() + QStringLiteral("/PM.BIN")), QByteArrayLiteral("firstthird"));
    const TPMIndexItemRec r = pm.LoadedIndex()->GetItems(0)->Rec();
    // A missing part is stored as size 0 at the offset where it would have started. Here that is
    // right after the 5 JPK bytes, so the JWS, PRN and MTD offsets are all 5.
    EXPECT_EQ(r.JPKOffset, 0);
    EXPECT_EQ(r.JPKSize, 5);
    EXPECT_EQ(r.JWSOffset, 5);
    EXPECT_EQ(r.JWSSize, 0);
    EXPECT_EQ(r.PRNOffset, 5);
    EXPECT_EQ(r.MTDOffset, 5);
    EXPECT_EQ(r.MTDSize, 0);
    // Each record takes 68 bytes, and the first 68 bytes of the file must equal the in-memory
    // record byte for byte.
    EXPECT_EQ(TestFiles::ReadAll(tmp.path() + QStringLiteral("/PM.IDX")).left(68), r.ToBytes());

    // SaveJPKToFile writes the lines with CR LF.
    ShowAll(pm);
    // Position 1 is the second record, "third", written as one line ending in CR LF.
    pm.SaveJPKToFile(tmp.path() + QStringLiteral("/out.jpk"), 1);
    EXPECT_EQ(TestFiles::ReadAll(tmp.path() + QStringLiteral("/out.jpk")), QByteArrayLiteral("third\r\n"));
    // An SDF append on a document store is refused.
    EXPECT_THROW(pm.Append(1, 2, 3, "a", {}, {}), EInvalidStorageType);
}

TEST(PMStore, IndexAndDataFindsFixedNamesWithoutRegardToCase)
{
    QTemporaryDir tmp;
    {
        TPM pm(TPMStorageType::IndexAndData, tmp.path());
        pm.Append(1, 1, 2, "doc", {}, {}, {}, false);
    }
    QDir d(tmp.path());
    ASSERT_TRUE(d.rename(QStringLiteral("PM.IDX"), QStringLiteral("pm.idx")));
    ASSERT_TRUE(d.rename(QStringLiteral("PM.BIN"), QStringLiteral("Pm.Bin")));
    TPM pm(TPMStorageType::IndexAndData, tmp.path());
    pm.LoadIndex();
    ShowAll(pm);
    ASSERT_EQ(pm.GetFilteredIndexCount(), 1);
    QStringList l;
    pm.LoadJPK(0, l);
    EXPECT_EQ(l, QStringList{QStringLiteral("doc")});
    EXPECT_EQ(d.entryList(QDir::Files).size(), 2);
}

TEST(PMStore, SDFBackupLines)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + QStringLiteral("/backup.sdf");
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();

    // The backup starts empty: "old content" must not survive in the expected output.
    auto pm = TPM::CreateBackup(file);
    EXPECT_EQ(pm->StorageType(), TPMStorageType::SDFBackupFile);
    EXPECT_EQ(pm->StorageFolderName(), tmp.path() + u'/');
    // Each non-empty part becomes its own line: "0", the first argument padded to at least four
    // digits, the third padded to eight, a four-digit kind and the text, ending in CR LF. The
    // first part's kind comes from the second argument, and the two later parts get their own
    // kinds.
    pm->Append(2, 2, 123, "SlBL", "UFJO", "TVRE");
    pm->Append(12345, 32, 123456789, "UkQ", {}, {});
    // When the second argument gives no kind, the kind field is left empty, and the two blanks
    // around it remain.
    pm->Append(7, 0, 1, "VW5r", {}, {});   // Unknown: empty kind
    pm->Append(7, 3, 1, "Tm9uZQ", {}, {}); // no kind has bit 3
    // With every part empty, nothing is written and nothing is raised.
    pm->Append(7, 2, 1, {}, {}, {});        // nothing to write
    // A part containing a line break would break the one-line-per-part layout, so it is refused
    // with EPMBackupWriteError.
    EXPECT_THROW(pm->Append(1, 2, 3, "a\r\nb", {}, {}), EPMBackupWriteError);
    EXPECT_THROW(pm->Append(1, 2, 3, {}, {}, {}, {}, false), EInvalidStorageType);
    // Releasing the store closes the backup file, and only then is its content read back.
    pm.reset();
    EXPECT_EQ(TestFiles::ReadAll(file), QByteArrayLiteral("0 0002 00000123 0002 SlBL\r\n"
                                               "0 0002 00000123 0512 UFJO\r\n"
                                               "0 0002 00000123 1024 TVRE\r\n"
                                               "0 12345 123456789 0032 UkQ\r\n"
                                               "0 0007 00000001  VW5r\r\n"
                                               "0 0007 00000001  Tm9uZQ\r\n"));

    // With no path, no file is open. Appending text throws EPMBackupFileNotOpen, but an append
    // with nothing to write still passes.
    auto none = TPM::CreateBackup(QString());
    EXPECT_THROW(none->Append(1, 2, 3, "a", {}, {}), EPMBackupFileNotOpen);
    none->Append(1, 2, 3, {}, {}, {}); // nothing to write, nothing raised
    // A backup store can only be made through CreateBackup; the folder constructor refuses that
    // kind.
    EXPECT_THROW(TPM(TPMStorageType::SDFBackupFile, tmp.path()), EInvalidStorageType);
}

TEST(PMStore, PrintoutLines)
{
    QBuffer none;
    QStringList lines;
    // At width 5, each record is 11 bytes. The third record claims 7 used bytes, more than its
    // body holds, and the fourth holds Windows-1250 bytes.
    const QByteArray prn = PrintoutRecord("ABC", 5) + PrintoutRecord("", 5, 0) + PrintoutRecord("XY", 5, 7) +
                           PrintoutRecord("\xA5\xB9", 5);
    QBuffer buf;
    buf.setData(prn);
    buf.open(QIODevice::ReadOnly);
    TPM::PRNToLines(buf, lines, 5, QStringLiteral("err"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("ABC"));
    // A used length of 0 gives an empty line even though the body is blank-padded.
    EXPECT_EQ(lines[1], QString()); // used length 0
    // The two bytes past the 5-byte body are read as zero characters, so the line is 7 characters
    // long.
    EXPECT_EQ(lines[2], QStringLiteral("XY   ") + QString(2, QChar(0))); // past the body: zero bytes
    EXPECT_EQ(lines[3], QString::fromUtf8("Ąą"));

    // A cut record, an empty printout.
    for (const QByteArray& bad : {prn.left(prn.size() - 1), prn.left(3), QByteArray()}) {
        QBuffer b;
        b.setData(bad);
        b.open(QIODevice::ReadOnly);
        try {
            TPM::PRNToLines(b, lines, 5, QStringLiteral("the error text"));
            ADD_FAILURE() << "no error for " << bad.size() << " bytes";
        } catch (const EPrintoutFileReadError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("the error text"));
        }
    }

    QTemporaryDir tmp;
    TPM pm(TPMStorageType::IndexAndData, tmp.path());
    // The printout is stored 2 bytes short. LoadPRN must report the store's own message naming
    // JPKId 77, not the error text the tests pass directly.
    pm.Append(77, 1, 2, "{}", {}, prn.left(prn.size() - 2), {}, false);
    ShowAll(pm);
    try {
        pm.LoadPRN(0, lines, 5);
        ADD_FAILURE();
    } catch (const EPrintoutFileReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Nie powiódł sie odczyt danych wydruku o JPKId = 77"));
    }
}

TEST(PMStore, TransactionIdentifiers)
{
    struct Case {
        const char* text;
        QStringList ids;
    };
    // Identifiers are found at any depth, but each must follow a comma. One value that is empty or
    // not in the "T-" form empties the whole result. A key without a leading comma, or a value
    // left unclosed, gives nothing.
    const Case cases[] = {
        {R"({"a":1,"id_transaction":"T-100","b":{"x":2,"id_transaction":"T-200"}})",
         {QStringLiteral("T-100"), QStringLiteral("T-200")}},
        {R"({"a":1,"id_transaction":"","b":2,"id_transaction":"T-2"})", {}},
        {R"({"a":1,"id_transaction":"X","b":2,"id_transaction":"T-2"})", {}},
        {R"({"id_transaction":"T-1"})", {}}, // no leading comma
        {R"({"a":1,"id_transaction":"T-1)", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPM::ExtractTransactionIdentifers(QString::fromUtf8(c.text)), c.ids) << c.text;
}

TEST(PMStore, JPKObjectIsItsFirstLine)
{
    // Up to the first CR or LF, Windows-1250 read as such.
    struct {
        QByteArray jpk;
        // Only the first line is parsed, up to the first CR or LF, and trailing blanks and tabs
        // are allowed. An empty first line, a CR inside the object or a trailing NUL byte makes
        // ParseJPKObject throw.
        QString name; // null: no object
    } cases[] = {
        {"{\"n\":\"Mas\xB3o\"}\r\n{\"n\":2}", QStringLiteral("Masło")},
        {"{\"n\":\"\x9C\x80\x81\"}\rrest", QStringLiteral("ś€\u0081")},
        {"{\"n\":\"a\"}\n\r", QStringLiteral("a")},
        {"{\"n\":\"a\"} \t", QStringLiteral("a")},
        {"\r\n{\"n\":\"a\"}", QString()},
        {"{\"n\":\r\"a\"}", QString()},
        {QByteArray("{\"n\":\"a\"}\0", 10), QString()},
    };
    for (const auto& c : cases) {
        if (c.name.isNull()) {
            EXPECT_THROW(TPM::ParseJPKObject(c.jpk), ECanNotParseJSONObject) << c.jpk.toStdString();
            continue;
        }
        const auto v = TPM::ParseJPKObject(c.jpk);
        ASSERT_TRUE(v && v->Member(QStringLiteral("n"))) << c.jpk.toStdString();
        EXPECT_EQ(v->Member(QStringLiteral("n"))->Text(), c.name) << c.jpk.toStdString();
    }
}

TEST(PMStore, JPKThatIsNoJSONObject)
{
    QTemporaryDir tmp;
    TPM pm(TPMStorageType::IndexAndData, tmp.path());
    // A first line that is not JSON, a JSON array, and an empty JPK must each throw
    // ECanNotParseJSONObject.
    pm.Append(1, 1, 2, "not json\r\n{}", {}, {}, {}, false);
    pm.Append(2, 1, 2, "[1,2]", {}, {}, {}, false);
    pm.Append(3, 1, 2, {}, {}, {}, {}, false);
    ShowAll(pm);
    for (int i = 0; i < 3; ++i)
        EXPECT_THROW(pm.LoadJPKObject(i), ECanNotParseJSONObject);
    try {
        pm.GetPrintoutId(0);
        ADD_FAILURE();
    } catch (const ECanNotParseJSONObject& e) {
        // The error names the text it could not parse, so the message must contain "not json".
        EXPECT_TRUE(e.Message().contains(QStringLiteral("not json")));
    }
}

TEST(PMStore, BackupFilesWholeAndSelected)
{
    QTemporaryDir tmp;
    TPM pm(TPMStorageType::IndexAndData, tmp.path());
    pm.Append(1, 1, 2, "AAAA", "jj", "pp", "mm", false);
    pm.Append(2, 2, 2, "BBB", {}, "q", {}, false);
    pm.Append(3, 3, 32, "CC", {}, {}, "n", false);
    ShowAll(pm);

    QString idx, dat, idxCopy, datCopy;
    // An empty selection copies both files whole, and the copies must match the originals byte for
    // byte.
    pm.BackupFiles(idx, dat, idxCopy, datCopy, {});
    EXPECT_EQ(idx, tmp.path() + QStringLiteral("/PM.IDX"));
    EXPECT_EQ(dat, tmp.path() + QStringLiteral("/PM.BIN"));
    EXPECT_EQ(TestFiles::ReadAll(idxCopy), TestFiles::ReadAll(idx));
    EXPECT_EQ(TestFiles::ReadAll(datCopy), TestFiles::ReadAll(dat));
    QFile::remove(idxCopy);
    QFile::remove(datCopy);

    // Positions 2 and 0 are copied in that order, document 3 and then document 1, and their parts
    // are packed from offset 0. That gives "CC" and "n" (3 bytes), then "AAAA", "jj", "pp" and
    // "mm", so document 1's offsets become 3, 7, 9 and 11.
    pm.BackupFiles(idx, dat, idxCopy, datCopy, {2, 0});
    EXPECT_EQ(TestFiles::ReadAll(datCopy), QByteArrayLiteral("CCnAAAAjjppmm"));
    {
        TPMIndex copy(idxCopy);
        copy.Load();
        ASSERT_EQ(copy.Count(), 2);
        EXPECT_EQ(copy.GetItems(0)->JPKId(), 3);
        EXPECT_EQ(copy.GetItems(0)->JPKOffset(), 0);
        EXPECT_EQ(copy.GetItems(0)->MTDOffset(), 2);
        EXPECT_EQ(copy.GetItems(1)->JPKId(), 1);
        EXPECT_EQ(copy.GetItems(1)->JPKOffset(), 3);
        EXPECT_EQ(copy.GetItems(1)->JWSOffset(), 7);
        EXPECT_EQ(copy.GetItems(1)->PRNOffset(), 9);
        EXPECT_EQ(copy.GetItems(1)->MTDOffset(), 11);
        EXPECT_EQ(copy.GetItems(1)->MTDSize(), 2);
    }
    QFile::remove(idxCopy);
    QFile::remove(datCopy);

    // A position outside the filtered list leaves no temporary files behind.
    const QStringList before = QDir::temp().entryList({QStringLiteral("PM.*")}, QDir::Files);
    EXPECT_THROW(pm.BackupFiles(idx, dat, idxCopy, datCopy, {0, 5}), EPMListIndexError);
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("PM.*")}, QDir::Files), before);
}

TEST(PMStore, ReleasedFilesReopenAtTheirPlace)
{
    QTemporaryDir tmp;
    TPM pm(TPMStorageType::IndexAndData, tmp.path());
    pm.Append(1, 1, 2, "one", {}, {}, {}, false);
    // While released, the store holds no open files, so they can be renamed away and back.
    pm.ReleaseFiles();
    // While released, the files may be moved away and back (the viewer does
    // this around copies).
    QDir d(tmp.path());
    ASSERT_TRUE(d.rename(QStringLiteral("PM.BIN"), QStringLiteral("x")));
    ASSERT_TRUE(d.rename(QStringLiteral("x"), QStringLiteral("PM.BIN")));
    // Reopening uses the same paths again, so the second append lands in the restored "PM.BIN" and
    // reads back at position 1.
    pm.ReopenFiles();
    pm.Append(2, 1, 2, "two", {}, {}, {}, false);
    ShowAll(pm);
    QByteArray b;
    pm.LoadBytes(TPMDataType::JPK, 1, b);
    EXPECT_EQ(b, QByteArrayLiteral("two"));
}

// A process killed in the middle of an append leaves "PM.BIN" cut anywhere in
// the new parts (the index record not yet written), or "PM.BIN" whole and
// "PM.IDX" cut anywhere in the new record. Every earlier document must come
// back, and the next append must land on a whole record.
TEST(PMStore, StoreCutInTheMiddleOfAnAppendReopensWithEveryEarlierDocument)
{
    QTemporaryDir tmp;
    const QString master = tmp.path() + QStringLiteral("/master");
    std::vector<TDoc> docs = SampleDocuments();
    int64_t idxBefore = 0, binBefore = 0;
    {
        TPM pm(TPMStorageType::IndexAndData, master);
        for (const TDoc& d : docs)
            pm.Append(d.Id, d.When, d.Type, d.JPK, d.JWS, d.PRN, d.MTD, true);
        idxBefore = QFileInfo(master + QStringLiteral("/PM.IDX")).size();
        binBefore = QFileInfo(master + QStringLiteral("/PM.BIN")).size();
        // Document 500's parts total 40 bytes: three 8-byte texts and a 16-byte printout record of
        // width 10.
        pm.Append(500, 2.25, 2, "last-jpk", "last-jws", PrintoutRecord("LAST", 10), "last-mtd", true);
    }
    const int64_t idxAfter = QFileInfo(master + QStringLiteral("/PM.IDX")).size();
    const int64_t binAfter = QFileInfo(master + QStringLiteral("/PM.BIN")).size();
    // Each append adds exactly one 68-byte record, which is what the cuts below are built on.
    ASSERT_EQ(idxAfter, idxBefore + 68);

    struct Cut {
        int64_t idx, bin;
    };
    std::vector<Cut> cuts;
    // First, every length of "PM.BIN" from before the append to after it, with the index as it
    // was: 41 cuts for the 40 new bytes. Then every partial length of the new record with the data
    // whole: 67 more.
    for (int64_t b = binBefore; b <= binAfter; ++b)
        cuts.push_back({idxBefore, b});
    for (int64_t i = idxBefore + 1; i < idxAfter; ++i)
        cuts.push_back({i, binAfter});

    for (const Cut& cut : cuts) {
        SCOPED_TRACE(testing::Message() << "idx " << cut.idx << " bin " << cut.bin);
        const QString folder = tmp.path() + QStringLiteral("/cut");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_TRUE(QFile::copy(master + QStringLiteral("/PM.IDX"), folder + QStringLiteral("/PM.IDX")));
        ASSERT_TRUE(QFile::copy(master + QStringLiteral("/PM.BIN"), folder + QStringLiteral("/PM.BIN")));
        Truncate(folder + QStringLiteral("/PM.IDX"), cut.idx);
        Truncate(folder + QStringLiteral("/PM.BIN"), cut.bin);

        TPM pm(TPMStorageType::IndexAndData, folder);
        pm.LoadIndex();
        // Loading must ignore a partial trailing record, and data without a record, so exactly the
        // earlier documents are counted.
        ASSERT_EQ(pm.GetLoadedIndexCount(), int64_t(docs.size()));
        // The document read again after the crash is stored once more.
        pm.Append(500, 2.25, 2, "again", {}, {}, {}, true);
        ShowAll(pm);
        ASSERT_EQ(pm.GetFilteredIndexCount(), int64_t(docs.size()) + 1);
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/PM.IDX")).size(), idxBefore + 68);
        QByteArray b;
        // The unsorted index keeps append order, so the new document is at position docs.size()
        // and each earlier one at its place in docs.
        pm.LoadBytes(TPMDataType::JPK, int64_t(docs.size()), b);
        EXPECT_EQ(b, QByteArrayLiteral("again"));
        for (size_t k = 0; k < docs.size(); ++k) {
            pm.LoadBytes(TPMDataType::JPK, int64_t(k), b);
            ASSERT_EQ(b, docs[k].JPK);
            pm.LoadBytes(TPMDataType::PRN, int64_t(k), b);
            ASSERT_EQ(b, docs[k].PRN);
            pm.LoadBytes(TPMDataType::MTD, int64_t(k), b);
            ASSERT_EQ(b, docs[k].MTD);
        }
    }

    // Data cut under a whole record: that document reports a read error, the
    // others read.
    {
        const QString folder = tmp.path() + QStringLiteral("/lost");
        QDir().mkpath(folder);
        QFile::copy(master + QStringLiteral("/PM.IDX"), folder + QStringLiteral("/PM.IDX"));
        QFile::copy(master + QStringLiteral("/PM.BIN"), folder + QStringLiteral("/PM.BIN"));
        // This time the record for document 500 is whole, but only 3 of its data bytes remain. Its
        // JWS starts 8 bytes in, past the end of the data, so reading it must fail while document
        // 0 still reads.
        Truncate(folder + QStringLiteral("/PM.BIN"), binBefore + 3);
        TPM pm(TPMStorageType::IndexAndData, folder);
        pm.LoadIndex();
        ShowAll(pm);
        QByteArray b;
        EXPECT_THROW(pm.LoadBytes(TPMDataType::JWS, int64_t(docs.size()), b), EPMDataReadError);
        pm.LoadBytes(TPMDataType::JPK, 0, b);
        EXPECT_EQ(b, docs[0].JPK);
    }
}

namespace {

// Under the thread sanitizer each thread appends 10000 documents, otherwise 1000. Either way the
// count is divisible by the 200 shared ids.
int StressCount()
{
#if defined(__SANITIZE_THREAD__)
    return 10000;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return 10000;
#else
    return 1000;
#endif
#else
    return 1000;
#endif
}

// Each JPK names its own id, so any bytes read back can be checked against the id they were read
// for.
QByteArray StressJpk(int64_t id)
{
    return QByteArrayLiteral("{\"id\":") + QByteArray::number(id) + "}";
}

} // namespace

// Six threads append their own documents and all of them the same shared ones,
// with duplicates skipped: every document is stored exactly once.
TEST(PMStoreConcurrency, SixThreadsStoreEveryDocumentExactlyOnce)
{
    constexpr int Threads = 6;
    constexpr int Shared = 200;
    const int perThread = StressCount();
    RecordProperty("DocumentsPerThread", perThread);
    QTemporaryDir tmp;
    {
        TPM pm(TPMStorageType::IndexAndData, tmp.path());
        pm.LoadIndex();
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                try {
                    for (int i = 0; i < perThread; ++i) {
                        const int64_t id = 1000000 + int64_t(t) * perThread + i;
                        // Own ids start at 1000000, so they never meet the shared ids 0 to 199.
                        // Printout length and metadata vary with i so records differ in size.
                        pm.Append(id, 45000 + i / 1000.0, 2, StressJpk(id), {}, QByteArray(i % 7, 'p'),
                                  i % 3 ? QByteArray() : QByteArrayLiteral("m"), true);
                        // With 1000 per thread, every fifth i adds shared id i / 5, so each thread
                        // offers all 200 shared ids. The skipping must keep one copy of each.
                        if (i % (perThread / Shared) == 0) {
                            const int64_t shared = i / (perThread / Shared);
                            pm.Append(shared, 1, 32, StressJpk(shared), {}, {}, {}, true);
                        }
                    }
                } catch (...) {
                    ++failures;
                }
            });
        for (auto& th : threads)
            th.join();
        ASSERT_EQ(failures.load(), 0);
        EXPECT_EQ(pm.GetLoadedIndexCount(), int64_t(Threads) * perThread + Shared);
        // The sorted save must leave every id once, in ascending order, which the loop below
        // checks position by position.
        pm.SortAndSaveIndex();
    }
    TPM pm(TPMStorageType::IndexAndData, tmp.path());
    pm.LoadIndex();
    ShowAll(pm);
    const int64_t n = pm.GetFilteredIndexCount();
    ASSERT_EQ(n, int64_t(Threads) * perThread + Shared);
    // The file length must be exactly n records of 68 bytes, with no partial or extra records left
    // by the threads.
    ASSERT_EQ(QFileInfo(tmp.path() + QStringLiteral("/PM.IDX")).size(), n * 68);
    std::set<int64_t> seen;
    QByteArray b;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t id = pm.GetJPKId(i);
        ASSERT_TRUE(seen.insert(id).second) << "twice: " << id;
        pm.LoadBytes(TPMDataType::JPK, i, b);
        ASSERT_EQ(b, StressJpk(id));
        if (i > 0) {
            ASSERT_LT(pm.GetJPKId(i - 1), id);
        }
    }
    EXPECT_EQ(*seen.begin(), 0);
    // The largest id is the last own id of thread 5, and the smallest is shared id 0.
    EXPECT_EQ(*seen.rbegin(), 1000000 + int64_t(Threads) * perThread - 1);

    // Every thread loads parts at once, interleaved over the whole data file.
    std::atomic<int64_t> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < Threads; ++t)
        readers.emplace_back([&, t] {
            QByteArray jpk;
            // Thread t reads positions t, t+6 and so on, so the reads of all six threads
            // interleave over the whole data file.
            for (int64_t i = t; i < n; i += Threads) {
                try {
                    pm.LoadBytes(TPMDataType::JPK, i, jpk);
                    if (jpk != StressJpk(pm.GetJPKId(i)))
                        ++wrong;
                } catch (...) {
                    ++wrong;
                }
            }
        });
    for (auto& th : readers)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PMStoreConcurrency, SeparateFilesAndSDFLinesFromSeveralThreads)
{
    QTemporaryDir tmp;
    TPM files(TPMStorageType::SeparateFiles, tmp.path() + QStringLiteral("/files"));
    auto sdf = TPM::CreateBackup(tmp.path() + QStringLiteral("/b.sdf"));
    constexpr int Threads = 6, PerThread = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                const int64_t id = int64_t(t) * PerThread + i;
                // The document and its printout make two files per append, 1200 for the 600
                // documents.
                files.Append(id, 45000, 2, StressJpk(id), {}, "p", {}, false);
                // Each append writes two lines, the 50+i letters and the 20 'p' bytes. The letter
                // depends on the thread, so mixed letters within a line would show interleaved
                // writes.
                sdf->Append(1, 2, id, QByteArray(50 + i, 'A' + char(t)), QByteArray(20, 'p'), {});
            }
        });
    for (auto& th : threads)
        th.join();
    sdf.reset();
    EXPECT_EQ(QDir(tmp.path() + QStringLiteral("/files")).entryList(QDir::Files).size(), Threads * PerThread * 2);
    const QList<QByteArray> lines = TestFiles::ReadAll(tmp.path() + QStringLiteral("/b.sdf")).split('\n');
    // split on LF leaves one empty piece after the final line ending, hence the extra 1.
    ASSERT_EQ(lines.size(), Threads * PerThread * 2 + 1);
    for (int k = 0; k + 1 < lines.size(); ++k) {
        const QByteArray& l = lines[k];
        ASSERT_TRUE(l.startsWith("0 0001 ") && l.endsWith('\r')) << l.toStdString();
        // The text starts after 21 characters: "0 0001 ", the eight-digit third argument, a blank,
        // the four-digit kind and a blank. The trailing CR is dropped.
        const QByteArray text = l.mid(21, l.size() - 22);
        ASSERT_TRUE(text == QByteArray(20, 'p') || (text.size() >= 50 && text.count(text[0]) == text.size()))
            << l.toStdString();
    }
}

/*
 * Tests the parsers that turn what a device sends into stored documents. A stream buffer holds
 * records that each give a size, a type field and a text, and end in a two-byte terminator; the
 * records are built with PMStreamBuilder. Each test parses into a store in the fixture's device
 * folder, then reads the result back through a new index-and-data store (ReadStore) and compares
 * ids, kinds, dates and the four parts. The cases cover format errors, Adler-32 and zlib failures
 * with and without SkipCorrupted or the ignore flag, and conversion of JWS text to Windows-1250.
 * They also cover backup mode writing lines to an SDF file, completing an unknown device from its
 * first JPK, and document mode from several threads sharing one store.
 */
#include "protected_memory/PMParser.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Logger.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "support/PMStreamBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using namespace PMStreamBuilder;

namespace {

// One document as read back: its id, its kind bit, its date and the bytes of each part. A part the
// document lacks reads as empty bytes.
struct TStoredDoc {
    int64_t Id = 0;
    int32_t Type = 0;
    TDateTime Date = 0;
    QByteArray JPK, JWS, PRN, MTD;
};

// Every document of an index-and-data store, read back through a new store.
std::vector<TStoredDoc> ReadStore(const QString& folder)
{
    // A new store on the folder, so only what actually reached the index and data files is seen.
    TPM pm(TPMStorageType::IndexAndData, folder);
    pm.LoadIndex();
    std::vector<TStoredDoc> docs;
    for (int64_t i = 0; i < pm.LoadedIndex()->Count(); ++i) {
        const TPMIndexItem* item = pm.LoadedIndex()->GetItems(i);
        TStoredDoc d;
        d.Id = item->JPKId();
        d.Type = item->DocumentType();
        d.Date = item->DateAndTime();
        // Each part is read by the offset and size in its index entry. A part of size 0 comes back
        // as an empty array.
        d.JPK = pm.Data()->Loaded(item->JPKOffset(), item->JPKSize());
        d.JWS = pm.Data()->Loaded(item->JWSOffset(), item->JWSSize());
        d.PRN = pm.Data()->Loaded(item->PRNOffset(), item->PRNSize());
        d.MTD = pm.Data()->Loaded(item->MTDOffset(), item->MTDSize());
        docs.push_back(d);
    }
    return docs;
}

std::vector<int64_t> Ids(const std::vector<TStoredDoc>& docs)
{
    std::vector<int64_t> ids;
    for (const auto& d : docs)
        ids.push_back(d.Id);
    return ids;
}

int32_t IntType(TPMDocumentType t)
{
    // The catalogue bit of a kind, the value the index stores as DocumentType.
    return PMInfo().TypeToIntType(t);
}

QByteArray Receipt(int64_t id)
{
    // The unique number in the text is the fixture device's own, so these documents belong to that
    // device.
    return JPKText(id, "paragon", "2023-05-04T12:30:45.123Z", "ABC1234567890");
}

QByteArray Printout(int64_t id)
{
    // Sixty copies of one letter picked by id mod 26, followed by the id. For id 101, 101 % 26 =
    // 23 gives 'x' and then "101", so the printouts of different documents differ.
    return QByteArray(60, char('a' + id % 26)) + QByteArray::number(id);
}

QByteArray Metadata(int64_t id)
{
    // A JSON fragment that starts with a comma and carries the id in its transaction value.
    return ",\"id_transaction\":\"T" + QByteArray::number(id) + "\"";
}

// A store folder in a temporary storage folder, a device whose unique number
// is known, and the program log in a file of its own.
class PMParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device gets a known unique number and protected-memory number 3, and its store
        // folder is placed under the temporary folder. The log goes to a file of its own, so tests
        // can search what was logged.
        ASSERT_TRUE(FDir.isValid());
        FDevice = std::make_unique<TDeviceInfo>(Config());
        FDevice->SetNumerUnikatowy("ABC1234567890");
        FDevice->SetNumerPamieciChronionej(3);
        FFolder = FDevice->GetProtectedMemoryStorageFolder(true);
        FLogName = FDir.filePath("test.log");
        AppServices::SetLogger(std::make_shared<TLogger>(FLogName));
    }
    // Clears the logger so that later tests do not write into the removed temporary folder.
    void TearDown() override { AppServices::SetLogger(nullptr); }

    // Every device folder is created under the temporary folder, so nothing outside it is touched.
    QString Config() const { return "StorageFolderName=" + FDir.path() + ";"; }
    QString Log() const
    {
        QFile f(FLogName);
        f.open(QIODevice::ReadOnly);
        // The log is decoded from Windows-1250 so it can be compared with Polish message texts.
        return CodePages::Win1250ToText(f.readAll());
    }

    // Parses into an index-and-data store of the device's folder.
    TPMParserSkips Parse(const QByteArray& buffer, bool ignoreAdler = false, bool skipCorrupted = false,
                         int32_t* count = nullptr)
    {
        // A new store on each call. Documents from earlier calls stay in the folder until a test
        // removes it.
        TPM pm(TPMStorageType::IndexAndData, FFolder);
        // No SDF path is given, so the documents go into the store; the backup test passes a path
        // and no store instead.
        TPMStreamModeParser parser(&pm, FDevice.get(), QString(), buffer, false);
        parser.Parse(ignoreAdler, skipCorrupted);
        if (count)
            *count = parser.JPKCount();
        return parser.Skipped();
    }

    QTemporaryDir FDir;
    std::unique_ptr<TDeviceInfo> FDevice;
    QString FFolder;
    QString FLogName;
};

TEST_F(PMParserTest, StreamModeStoresEveryDocumentWithItsParts)
{
    // Plain JSON with printout and metadata; a deflated JWS whose JPK holds
    // Polish letters (UTF-8 on the wire, Windows-1250 when stored); a JWS
    // without "jpkmetadata" and without "content" (a receipt).
    const QByteArray plain = Receipt(101);
    const QByteArray polishUtf8 = JPKText(102, "faktura", "2023-05-04T13:00:00Z", "ABC1234567890",
                                          QString::fromUtf8(",\"nazwa\":\"Zażółć gęślą jaźń\""));
    const QByteArray jws1 = JWS(polishUtf8, true);
    const QByteArray receiptUtf8 = "{\"JPKID\":103,\"naglowek\":{\"dataJPK\":\"2023-05-04T14:00:00Z\"}}";
    const QByteArray jws2 = JWS(receiptUtf8, false);
    TBuilder b;
    // Document 101: a JPK record, then its printout and its metadata. The metadata record ends
    // with CRLF instead of the default terminator.
    b.Add(JPKType, plain).Add(PrintoutType, Printout(101)).Add(MetadataType, Metadata(101), TerminatorCRLF);
    // A record typed 123456 carrying a JWS yields document 102 below, and the printout after it
    // joins that document.
    b.Add(123456, jws1, TerminatorCRLF).Add(PrintoutType, Printout(102));
    // A record typed 0 likewise yields document 103 from its JWS.
    b.Add(0, jws2);

    int32_t count = 0;
    const TPMParserSkips skips = Parse(b.Buffer(), false, false, &count);
    EXPECT_TRUE(skips.IsEmpty());
    EXPECT_EQ(count, 3);

    const auto docs = ReadStore(FFolder);
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].Id, 101);
    EXPECT_EQ(docs[0].Type, IntType(TPMDocumentType::Receipt));
    // The date comes from the dataJPK value of the JPK text, converted to system time.
    EXPECT_EQ(docs[0].Date, TConverter::UTCStrToSystemTime("2023-05-04T12:30:45.123Z"));
    EXPECT_EQ(docs[0].JPK, plain);
    EXPECT_TRUE(docs[0].JWS.isEmpty());
    EXPECT_EQ(docs[0].PRN, Printout(101));
    EXPECT_EQ(docs[0].MTD, Metadata(101));

    EXPECT_EQ(docs[1].Id, 102);
    EXPECT_EQ(docs[1].Type, IntType(TPMDocumentType::Invoice));
    EXPECT_EQ(docs[1].JWS, jws1);
    // The JWS is kept as received, while the JPK taken from it is stored in its Windows-1250 form.
    EXPECT_EQ(docs[1].JPK, CodePages::TextToWin1250(QString::fromUtf8(polishUtf8)));
    EXPECT_TRUE(docs[1].JPK.contains("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"));
    EXPECT_EQ(docs[1].PRN, Printout(102));
    EXPECT_TRUE(docs[1].MTD.isEmpty());

    EXPECT_EQ(docs[2].Id, 103);
    EXPECT_EQ(docs[2].Type, IntType(TPMDocumentType::Receipt));
    // This JPK text is plain ASCII, so the conversion leaves it unchanged. The JWS has no content
    // and is stored as a receipt.
    EXPECT_EQ(docs[2].JPK, receiptUtf8);
    EXPECT_EQ(docs[2].JWS, jws2);
    EXPECT_TRUE(docs[2].PRN.isEmpty());
}

TEST_F(PMParserTest, BrokenBuffersRaiseTheFormatErrors)
{
    // A valid compressed receipt, reused so that in each case only the size, the type or the
    // terminator is wrong.
    const QByteArray text = Base64URL(Zlib(Receipt(1)));
    struct Case {
        const char* name;
        QByteArray buffer;
        const char* exceptionClass;
        QString detail;
    };
    // A size of text + 2 covers the text and a two-byte terminator. One byte after the text gives
    // "no terminators", and none at all gives a size past the buffer.
    const Case cases[] = {
        {"header only", Header("10", "27"), "EInvalidDailyReportBufferFormat", rstrBufferSmallerThanHeader.Text()},
        {"one byte after the text",
         TBuilder().AddRaw(QByteArray::number(text.size() + 2), "27", text, "\xA9").Buffer(),
         "EInvalidDailyReportBufferFormat", rstrNoTerminators.Text()},
        {"no byte after the text", TBuilder().AddRaw(QByteArray::number(text.size() + 2), "27", text, "").Buffer(),
         "EInvalidDailyReportBufferFormat", rstrDocumentSizeExceedsBuffer.Text()},
        {"size beyond the buffer", TBuilder().AddRaw("999999", "27", text, TerminatorCRLF).Buffer(),
         "EInvalidDailyReportBufferFormat", rstrDocumentSizeExceedsBuffer.Text()},
        {"size below 2", TBuilder().AddRaw("1", "27", text, TerminatorCRLF).Buffer(),
         "EInvalidDailyReportBufferFormat", Format(rstrInvalidDocumentSize, 1)},
        {"negative size", TBuilder().AddRaw("-5", "27", text, TerminatorCRLF).Buffer(),
         "EInvalidDailyReportBufferFormat", Format(rstrInvalidDocumentSize, -5)},
        {"ten digits", TBuilder().AddRaw("9999999999", "27", text, TerminatorCRLF).Buffer(),
         "EInvalidDailyReportBufferFormat", rstrDocumentSizeExceedsBuffer.Text()},
        {"size with a letter", TBuilder().AddRaw("12a4", "27", text, TerminatorCRLF).Buffer(),
         "EAnsiCharArrayToInt64ConvertError", "\"12a4\" do DocumentDataSize"},
        {"empty size", TBuilder().AddRaw("", "27", text, TerminatorCRLF).Buffer(),
         "EAnsiCharArrayToInt64ConvertError", "DocumentDataSize"},
        {"type with a letter",
         TBuilder().AddRaw(QByteArray::number(text.size() + 2), "2x", text, TerminatorCRLF).Buffer(),
         "EAnsiCharArrayToInt64ConvertError", "\"2x\" do DocumentType"},
        {"bad terminator", TBuilder().AddText(27, text, "AB").Buffer(), "EInvalidDailyReportBufferFormat",
         Format(rstrInvalidTerminators, "$41", "$42")},
    };
    // Each broken record follows a good receipt 7, so the test can check that the pending document
    // is lost along with the record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Parse(TBuilder().Add(JPKType, Receipt(7)).AddBytes(c.buffer).Buffer());
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.ClassName(), QString(c.exceptionClass));
            EXPECT_TRUE(e.Message().contains(c.detail)) << e.Message().toStdString();
        }
        // The document before the broken record was pending: it is not stored.
        EXPECT_TRUE(ReadStore(FFolder).empty());
    }
    // Checks the full wording of the wrapping message with the terminator detail inside it.
    EXPECT_EQ(Format(rstrInvalidDailyReportBufferFormat, Format(rstrInvalidTerminators, "$41", "$42")),
              QString::fromUtf8("Nieprawidłowy format danych odesłanych podczas odczytu strumieniowego. "
                                "Nieprawidłowe terminatory: CRLF[0] = $41, CRLF[1] = $42"));

    // Nothing at all: nothing stored, no error.
    int32_t count = -1;
    // An empty buffer holds no record: no exception, a JPK count of 0 and an empty store.
    EXPECT_TRUE(Parse(QByteArray(), false, false, &count).IsEmpty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(ReadStore(FFolder).empty());
}

TEST_F(PMParserTest, DamagedTerminatorWithSkipCorruptedKeepsWhatCameBefore)
{
    // The damaged record is a JPK part: the pending document is complete and
    // is stored; the rest of the buffer is counted as skipped, with the
    // documents it held (3 and 4).
    TBuilder b;
    b.Add(JPKType, Receipt(1)).Add(PrintoutType, Printout(1)).Add(JPKType, Receipt(2));
    // The buffer size just before the damaged record. DroppedBytes must equal everything from
    // there to the end.
    const qsizetype badAt = b.Size();
    b.Add(JPKType, Receipt(3), "AB").Add(JPKType, Receipt(4));
    TPMParserSkips skips = Parse(b.Buffer(), false, true);
    auto docs = ReadStore(FFolder);
    EXPECT_EQ(Ids(docs), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(docs[0].PRN, Printout(1));
    // Documents 3 and 4 lie after the damage and are counted as dropped. Documents 1 and 2 are
    // stored.
    EXPECT_EQ(skips.DroppedDocuments, 2);
    EXPECT_EQ(skips.DroppedBytes, b.Size() - badAt);
    ASSERT_EQ(skips.Messages.size(), 1);
    // 'A' and 'B' are reported as their hex codes $41 and $42, both in the skip message and in the
    // logged warning.
    EXPECT_TRUE(skips.Messages[0].contains("CRLF[0] = $41, CRLF[1] = $42"));
    EXPECT_TRUE(Log().contains(QString::fromUtf8("Warning: Uszkodzony plik z danymi dla raportu dobowego. "
                                                 "Nieprawidłowe terminatory: CRLF[0] = $41, CRLF[1] = $42")));

    // The damaged record is the printout of the pending document: that document
    // would lack it, so it is dropped (and reported) with it.
    QDir(FFolder).removeRecursively();
    TBuilder c;
    // "\r\r" has a wrong second byte. The damaged printout belongs to pending document 6, so only
    // document 5 is stored.
    c.Add(JPKType, Receipt(5)).Add(JPKType, Receipt(6)).Add(PrintoutType, Printout(6), "\r\r");
    skips = Parse(c.Buffer(), false, true);
    EXPECT_EQ(Ids(ReadStore(FFolder)), (std::vector<int64_t>{5}));
    EXPECT_EQ(skips.DroppedDocuments, 1);
    EXPECT_TRUE(skips.Messages.join('\n').contains("JPKID = 6")) << skips.Messages.join('\n').toStdString();
}

TEST_F(PMParserTest, PartFailingAdler32IsDroppedWithItsWholeDocument)
{
    // Document 2's JPK fails the check: its printout and metadata must not
    // end up with document 1, and document 3 is not affected.
    auto build = [](bool badJPK2, bool badPRN3) {
        // The badJPK2 flag replaces document 2's JPK with text that fails Adler-32. The badPRN3
        // flag gives document 3 a failing printout; otherwise document 3 has none.
        TBuilder b;
        b.Add(JPKType, Receipt(1)).Add(PrintoutType, Printout(1));
        if (badJPK2)
            b.AddText(JPKType, Base64URL(ZlibWithBadAdler(Receipt(2))));
        else
            b.Add(JPKType, Receipt(2));
        b.Add(PrintoutType, Printout(2)).Add(MetadataType, Metadata(2));
        b.Add(JPKType, Receipt(3));
        if (badPRN3)
            b.AddText(PrintoutType, Base64URL(ZlibWithBadAdler(Printout(3))));
        b.Add(MetadataType, Metadata(3)).Add(JPKType, Receipt(4));
        return b.Buffer();
    };

    int32_t count = 0;
    TPMParserSkips skips = Parse(build(true, false), false, false, &count);
    auto docs = ReadStore(FFolder);
    // Document 2 is dropped together with its printout and metadata, and those do not attach to
    // document 1, which therefore has no metadata.
    ASSERT_EQ(Ids(docs), (std::vector<int64_t>{1, 3, 4}));
    EXPECT_EQ(docs[0].PRN, Printout(1));
    EXPECT_TRUE(docs[0].MTD.isEmpty());
    EXPECT_EQ(docs[1].MTD, Metadata(3));
    // The JPK count covers stored documents only: 3 out of 4.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(skips.DroppedDocuments, 1);
    // Three records go: document 2's JPK, printout and metadata.
    EXPECT_EQ(skips.DroppedRecords, 3);
    EXPECT_TRUE(Log().contains("ZDecompress - data CRC error"));

    // A bad printout drops its document (JPK and metadata too).
    QDir(FFolder).removeRecursively();
    skips = Parse(build(false, true));
    docs = ReadStore(FFolder);
    ASSERT_EQ(Ids(docs), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_EQ(docs[1].PRN, Printout(2));
    EXPECT_EQ(docs[1].MTD, Metadata(2));
    EXPECT_EQ(skips.DroppedDocuments, 1);
    EXPECT_EQ(skips.DroppedRecords, 2);
    EXPECT_TRUE(skips.Messages.join('\n').contains("JPKID = 3"));

    // Told to ignore the check, every part is stored as inflated.
    QDir(FFolder).removeRecursively();
    // With the check ignored, every part is stored, no skips are reported, and the failing
    // printout of document 3 is kept.
    skips = Parse(build(true, true), true, false);
    docs = ReadStore(FFolder);
    ASSERT_EQ(Ids(docs), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(docs[1].PRN, Printout(2));
    EXPECT_EQ(docs[2].PRN, Printout(3));
    EXPECT_TRUE(skips.IsEmpty());
}

TEST_F(PMParserTest, RecordWhoseDataComeOutEmptyIsSkippedWhateverItsType)
{
    // The record's data are inflated before its DocumentType field is read:
    // a stream failing its Adler-32 (zlib's own stream, check value changed)
    // is skipped with the log line, even when the field is no number.
    const QByteArray badText = Base64URL(ZlibWithBadAdler(Receipt(2)));
    const struct {
        const char* What;
        QByteArray TypeField;
        // A failing record typed as a printout belongs to pending document 1 and takes it along,
        // leaving only document 3. Every other field drops document 2 instead.
        std::vector<int64_t> Stored; // a skipped part takes its document along
    } cases[] = {
        {"JPK part", "27", {1, 3}},
        {"printout part", "28", {3}},
        {"letter among the digits", "2x", {1, 3}},
        {"letters only", "abc", {1, 3}},
        {"empty field", "", {1, 3}},
        {"NUL bytes only", QByteArray(10, '\0'), {1, 3}},
    };
    // The log file survives the folder removal between cases, so the count of CRC lines grows by
    // one per case.
    int logged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QDir(FFolder).removeRecursively();
        TBuilder b;
        b.Add(JPKType, Receipt(1)).Add(PrintoutType, Printout(1));
        b.AddRaw(QByteArray::number(badText.size() + 2), c.TypeField, badText, TerminatorA9AE);
        b.Add(JPKType, Receipt(3));
        TPMParserSkips skips;
        ASSERT_NO_THROW(skips = Parse(b.Buffer()));
        EXPECT_EQ(Ids(ReadStore(FFolder)), c.Stored);
        EXPECT_EQ(Log().count("ZDecompress - data CRC error"), ++logged);
        EXPECT_GE(skips.DroppedRecords, 1);
    }

    // Data that are used need a type: the field that is no number raises.
    const QByteArray goodText = Base64URL(Zlib(Receipt(2)));
    for (const QByteArray& field : {QByteArray("2x"), QByteArray()}) {
        SCOPED_TRACE(field.toStdString());
        TBuilder b;
        // The same field with valid data throws the conversion error: once the data are used,
        // their type must be read.
        b.Add(JPKType, Receipt(1)).AddRaw(QByteArray::number(goodText.size() + 2), field, goodText, TerminatorCRLF);
        EXPECT_THROW(Parse(b.Buffer()), EAnsiCharArrayToInt64ConvertError);
        TBuilder ignored;
        ignored.Add(JPKType, Receipt(1)).AddRaw(QByteArray::number(badText.size() + 2), field, badText, TerminatorCRLF);
        // With the check ignored, the failing text is inflated and used, so the non-numeric field
        // throws here as well.
        EXPECT_THROW(Parse(ignored.Buffer(), true), EAnsiCharArrayToInt64ConvertError);
    }
    // A damaged stream raises the decompression error before the field is read.
    const QByteArray cutText = Base64URL(Zlib(Receipt(2)).left(12));
    TBuilder damaged;
    damaged.Add(JPKType, Receipt(1)).AddRaw(QByteArray::number(cutText.size() + 2), "2x", cutText, TerminatorCRLF);
    EXPECT_THROW(Parse(damaged.Buffer()), EZDecompressionError);
}

TEST_F(PMParserTest, JWSTextBecomesWindows1250WithOneReplacementPerCharacter)
{
    // Polish letters, an emoji outside the BMP and a sequence cut by the
    // closing quote, in UTF-8.
    const QByteArray utf8 = "{\"JPKID\":9,\"content\":[{\"paragon\":{\"opis\":\"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 "
                            "\xF0\x9F\x98\x80 \xE2\x82\"}}]}";
    // ASCII passes unchanged and each Polish letter becomes one byte. The emoji and the cut
    // sequence each become a single '?'.
    const QByteArray expected = "{\"JPKID\":9,\"content\":[{\"paragon\":{\"opis\":\"Za\xBF\xF3\xB3\xE6 ? ?\"}}]}";
    for (bool deflate : {false, true}) {
        SCOPED_TRACE(deflate);
        QByteArray jws, jpk;
        // SplitDataBuffer gives the same converted JPK whether or not the JWS payload is deflated.
        // The stored document matches it and keeps the JWS exactly as received.
        TPMParser::SplitDataBuffer(JWS(utf8, deflate), jws, jpk);
        EXPECT_EQ(jpk, expected);
        QDir(FFolder).removeRecursively();
        Parse(TBuilder().Add(JPKType, JWS(utf8, deflate)).Buffer());
        const auto docs = ReadStore(FFolder);
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0].Id, 9);
        EXPECT_EQ(docs[0].JPK, expected);
        EXPECT_EQ(docs[0].JWS, JWS(utf8, deflate));
    }
}

TEST_F(PMParserTest, DamagedStreamsRaiseOrAreSkippedWhenAsked)
{
    const QByteArray z = Zlib(Receipt(2));
    QByteArray flipped = Base64URL(z);
    // Changes every fifth Base64 character from index 8 up to 8 before the end, leaving both ends
    // of the text intact.
    for (int i = 8; i < flipped.size() - 8; i += 5)
        flipped[i] = flipped[i] == 'A' ? 'B' : 'A';
    const QByteArray damaged[] = {
        Base64URL(z.left(z.size() / 2)),           // truncated zlib stream
        Base64URL(z.left(z.size() - 2)),           // check value cut off
        flipped,                                   // Base64 text changed in transit
        "!!!!****",                                // no Base64 at all
        QByteArray(),                              // nothing
        Base64URL(JWS(Receipt(2), true)),          // JWS not wrapped in zlib
    };
    for (const QByteArray& text : damaged) {
        SCOPED_TRACE(text.left(40).toStdString());
        TBuilder b;
        b.Add(JPKType, Receipt(1)).AddText(JPKType, text).Add(PrintoutType, Printout(2)).Add(JPKType, Receipt(3));
        // Without SkipCorrupted the damaged stream ends the parse; what came
        // before is stored.
        QDir(FFolder).removeRecursively();
        // Without SkipCorrupted a zlib error may end the parse. Any other exception type escapes
        // and fails the test.
        try {
            Parse(b.Buffer());
        } catch (const EZLibError&) {
        }
        auto docs = ReadStore(FFolder);
        ASSERT_FALSE(docs.empty());
        EXPECT_EQ(docs[0].Id, 1);
        // Depending on the damage, document 3 may or may not be reached, but no other id may
        // appear.
        for (const auto& d : docs)
            EXPECT_TRUE(d.Id == 1 || d.Id == 3) << d.Id;
        // With SkipCorrupted the damaged document goes, with its printout.
        QDir(FFolder).removeRecursively();
        const TPMParserSkips skips = Parse(b.Buffer(), false, true);
        docs = ReadStore(FFolder);
        EXPECT_EQ(Ids(docs), (std::vector<int64_t>{1, 3}));
        // The printout after the damaged record belonged to the damaged document, so document 1
        // has none.
        EXPECT_TRUE(docs[0].PRN.isEmpty());
        EXPECT_EQ(skips.DroppedDocuments, 1);
        // Two records go: the damaged JPK and the printout that followed it.
        EXPECT_EQ(skips.DroppedRecords, 2);
    }

    // A JWS whose deflated payload is damaged.
    QByteArray jws = JWS(Receipt(2), true);
    // The positions of the two dots separating the JWS header, payload and signature. Only the
    // payload is swapped for 10 bytes of raw-deflated data, and the header and signature stay.
    const qsizetype p1 = jws.indexOf('.'), p2 = jws.indexOf('.', p1 + 1);
    jws = jws.left(p1 + 1) + Base64URL(RawDeflate(Receipt(2)).left(10)) + jws.mid(p2);
    TBuilder b;
    b.Add(JPKType, Receipt(1)).Add(JPKType, jws).Add(MetadataType, Metadata(2)).Add(JPKType, Receipt(3));
    QDir(FFolder).removeRecursively();
    // Without SkipCorrupted the error escapes after document 1 is stored. With it, document 2 and
    // its metadata go and document 3 is stored.
    EXPECT_THROW(Parse(b.Buffer()), EZDecompressionError);
    EXPECT_EQ(Ids(ReadStore(FFolder)), (std::vector<int64_t>{1}));
    QDir(FFolder).removeRecursively();
    const TPMParserSkips skips = Parse(b.Buffer(), false, true);
    EXPECT_EQ(Ids(ReadStore(FFolder)), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(skips.DroppedDocuments, 1);
}

TEST_F(PMParserTest, PartsJoinThePendingDocument)
{
    // Two JPK records in a row are two documents; parts before the first JPK
    // record belong to it; a later part of the same kind replaces the earlier.
    TBuilder b;
    // The printout before the first JPK record joins document 1, and a second JPK record starts
    // document 2.
    b.Add(PrintoutType, Printout(9)).Add(JPKType, Receipt(1)).Add(JPKType, Receipt(2));
    // The metadata "old" is replaced by the later metadata record of the same document.
    b.Add(MetadataType, "old").Add(MetadataType, Metadata(2));
    Parse(b.Buffer());
    const auto docs = ReadStore(FFolder);
    ASSERT_EQ(Ids(docs), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(docs[0].PRN, Printout(9));
    // Document 2 gets no printout: the printout given before document 1 does not carry over.
    EXPECT_TRUE(docs[1].PRN.isEmpty());
    EXPECT_EQ(docs[1].MTD, Metadata(2));

    // A damaged part before the first JPK record takes that document with it.
    QDir(FFolder).removeRecursively();
    TBuilder c;
    // The failing printout, JPK 1 and metadata 1 are all dropped, three records for one document.
    // Document 2 is untouched.
    c.AddText(PrintoutType, Base64URL(ZlibWithBadAdler(Printout(1)))).Add(JPKType, Receipt(1));
    c.Add(MetadataType, Metadata(1)).Add(JPKType, Receipt(2));
    const TPMParserSkips skips = Parse(c.Buffer());
    EXPECT_EQ(Ids(ReadStore(FFolder)), (std::vector<int64_t>{2}));
    EXPECT_EQ(skips.DroppedDocuments, 1);
    EXPECT_EQ(skips.DroppedRecords, 3);
}

TEST_F(PMParserTest, KindAndIdComeFromTheJPKText)
{
    struct Case {
        QByteArray part;
        int64_t id;
        int32_t type;
    };
    const Case cases[] = {
        {"{\"JPKID\":5,\"x\":1}", 5, -1},                                     // plain JSON without content
        {JWS("{\"JPKID\":6,\"x\":1}", false), 6, IntType(TPMDocumentType::Receipt)}, // JWS without content
        {"{\"JPKID\":7,\"content\":[{\"Paragon\":{}}]}", 7, 0},             // unknown name (case counts)
        {"{\"content\":[{\"rapDob\":{}}]}", -1, IntType(TPMDocumentType::DailyReport)}, // no JPKID
        {"{\"JPKID\":,\"content\":[{\"zdarzenie\":{}}]}", -1, IntType(TPMDocumentType::Event)},
    };
    TBuilder b;
    for (const Case& c : cases)
        b.Add(JPKType, c.part);
    Parse(b.Buffer());
    const auto docs = ReadStore(FFolder);
    ASSERT_EQ(docs.size(), std::size(cases));
    for (size_t i = 0; i < docs.size(); ++i) {
        EXPECT_EQ(docs[i].Id, cases[i].id) << i;
        EXPECT_EQ(docs[i].Type, cases[i].type) << i;
        EXPECT_EQ(docs[i].Date, 0.0) << i;
    }

    // An id that is no number is a conversion error, which the readers turn
    // into ECorruptedDataReceived.
    QDir(FFolder).removeRecursively();
    const QByteArray bad = TBuilder().Add(JPKType, "{\"JPKID\":12x,\"a\":1}").Buffer();
    // A non-numeric JPKID raises EConvertError from the parse itself.
    EXPECT_THROW(Parse(bad), EConvertError);
    try {
        // CallWithCorruptedDataGuard turns the conversion error and bad_alloc into
        // ECorruptedDataReceived, but lets EZDecompressionError through unchanged.
        CallWithCorruptedDataGuard([&] { Parse(bad); });
        ADD_FAILURE();
    } catch (const ECorruptedDataReceived& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Dane odebrane z urządzenia są uszkodzone."));
    }
    EXPECT_THROW(CallWithCorruptedDataGuard([] { throw std::bad_alloc(); }), ECorruptedDataReceived);
    EXPECT_THROW(CallWithCorruptedDataGuard([] { throw EZDecompressionError("x"); }), EZDecompressionError);
}

TEST_F(PMParserTest, BackupModeWritesTheReceivedTexts)
{
    const QString sdf = FDir.filePath("copy.SDF");
    TBuilder b;
    b.Add(JPKType, Receipt(11)).Add(PrintoutType, Printout(11)).Add(MetadataType, Metadata(11));
    b.Add(JPKType, JWS(Receipt(12), true));
    {
        // A null store and an SDF path: the records are written as lines to the file, and the
        // device folder stays empty.
        TPMStreamModeParser parser(nullptr, FDevice.get(), sdf, b.Buffer(), false);
        parser.Parse(false, false);
        EXPECT_EQ(parser.JPKCount(), 2);
        EXPECT_TRUE(parser.PRNBuffer().isEmpty());
    }
    const int32_t receipt = IntType(TPMDocumentType::Receipt);
    const QString kind = TPM::GetBackupDataKind(TPMDataType::JPK, receipt);
    // One line per record. The first argument matches the protected-memory number 3 set in SetUp.
    // JPK parts use the backup kind of a receipt, printouts use "0512" and metadata "1024". The
    // JWS of document 12 gets a line of its own with the receipt kind.
    const QByteArray expected =
        TPM::MakeBackupLine(3, 11, kind, Base64URL(Zlib(Receipt(11)))) +
        TPM::MakeBackupLine(3, 11, "0512", Base64URL(Zlib(Printout(11)))) +
        TPM::MakeBackupLine(3, 11, "1024", Base64URL(Zlib(Metadata(11)))) +
        TPM::MakeBackupLine(3, 12, kind, Base64URL(Zlib(JWS(Receipt(12), true))));
    QFile f(sdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    // Nothing went into the device folder.
    EXPECT_TRUE(QDir(FFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(PMParserTest, UnknownDeviceIsCompletedFromTheFirstJPK)
{
    // A stale file in the protected-memory folder of that device goes once;
    // both documents of the buffer stay.
    const QString folder = FDir.path() + "/qxb1234567890/PMData/";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile stale(folder + "stale.PR");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    // A device whose unique number is not yet known: the parser reports no storage folder until
    // the first JPK fills it in.
    TDeviceInfo device(Config());
    TBuilder b;
    b.Add(JPKType, JPKText(1, "paragon", "2023-05-04T12:30:45Z", "qxb1234567890"));
    // The second JPK names another device, yet it is stored in the same folder and does not change
    // the device.
    b.Add(JPKType, JPKText(2, "paragon", "2023-05-04T12:30:46Z", "OTHER"));
    {
        TPMStreamModeParser parser(nullptr, &device, QString(), b.Buffer(), false);
        EXPECT_TRUE(parser.StorageFolder().isEmpty());
        parser.Parse(false, false);
        EXPECT_EQ(parser.StorageFolder(), folder);
    }
    EXPECT_EQ(device.NumerUnikatowy(), QString("qxb1234567890"));
    // Along with the number, the parse sets the device type and the line width.
    EXPECT_EQ(device.TypUrzadzenia(), TTypUrzadzenia::TypKasaWirtualna);
    EXPECT_EQ(device.IloscZnakowWLiniiMax(), 54);
    // The stale file is removed and Device.Info is written next to PMData.
    EXPECT_FALSE(QFile::exists(folder + "stale.PR"));
    EXPECT_TRUE(QFile::exists(FDir.path() + "/qxb1234567890/Device.Info"));
    EXPECT_EQ(Ids(ReadStore(folder)), (std::vector<int64_t>{1, 2}));

    // A number that may not name a folder touches nothing.
    for (const char* nr : {"..", "", "a/b", "???"}) {
        SCOPED_TRACE(nr);
        const QStringList before = QDir(FDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        TDeviceInfo unknown(Config());
        TPMStreamModeParser parser(nullptr, &unknown, QString(),
                                   TBuilder().Add(JPKType, JPKText(1, "paragon", "", nr)).Buffer(), false);
        EXPECT_THROW(parser.Parse(false, false), EInvalidUniqueNumber);
        EXPECT_EQ(unknown.NumerUnikatowy(), QString("???"));
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}

TEST_F(PMParserTest, DocumentModeStoresEachDocumentFromSeveralThreads)
{
    // Separate files: the names come from the parts.
    {
        TPM pm(TPMStorageType::SeparateFiles, FFolder);
        TPMDocumentModeParser parser(&pm, FDevice.get(), QString(), false);
        const QByteArray jws = JWS(Receipt(42), true);
        // Document mode takes the parts one call at a time. SaveBuffers(-1, -1) takes the id and
        // kind from the JPK text.
        parser.StoreJPK(jws, QByteArray());
        parser.StorePrintout(Printout(42), QByteArray());
        parser.StoreMetadata(Metadata(42), QByteArray());
        parser.SaveBuffers(-1, -1);
        EXPECT_EQ(parser.JPKCount(), 1);
        // The file name comes from id 42, the date in the JPK text and the receipt kind. The
        // companions add ".JWS", ".PRINTOUT" and ".METADATA".
        const QString name = FFolder + TPMInfo::MakePMDocFileName(
                                           42, TConverter::UTCStrToSystemTime("2023-05-04T12:30:45.123Z"),
                                           IntType(TPMDocumentType::Receipt));
        QFile jpk(name), jwsFile(name + ".JWS"), prn(name + ".PRINTOUT"), mtd(name + ".METADATA");
        ASSERT_TRUE(jpk.open(QIODevice::ReadOnly) && jwsFile.open(QIODevice::ReadOnly) &&
                    prn.open(QIODevice::ReadOnly) && mtd.open(QIODevice::ReadOnly))
            << name.toStdString();
        // The JPK file holds the JPK carried inside the JWS, and the .JWS file holds the JWS as
        // given.
        EXPECT_EQ(jpk.readAll(), Receipt(42));
        EXPECT_EQ(jwsFile.readAll(), jws);
        EXPECT_EQ(prn.readAll(), Printout(42));
        EXPECT_EQ(mtd.readAll(), Metadata(42));
        QDir(FFolder).removeRecursively();
    }

    // Index and data: six tasks at a time, each document through its own
    // parser; the id and kind given by the caller win over the JPK text.
    constexpr int Threads = 6, PerThread = 150;
    {
        TPM pm(TPMStorageType::IndexAndData, FFolder);
        std::atomic<int> count{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < PerThread; ++i) {
                    // The ids t * 150 + i + 1 cover 1 to 900 with no overlap between threads. For
                    // example, t = 1 and i = 1 gives 152.
                    const int64_t id = int64_t(t) * PerThread + i + 1;
                    TPMDocumentModeParser parser(&pm, FDevice.get(), QString(), true);
                    parser.StoreJPK(Receipt(id), QByteArray());
                    parser.StorePrintout(Printout(id), QByteArray());
                    parser.StoreMetadata(Metadata(id), QByteArray());
                    // Odd i pass the document's own id and the invoice kind. Even i pass -1, so
                    // the id comes from the JPK and the kind is the receipt kind.
                    parser.SaveBuffers(i % 2 ? id : -1, i % 2 ? IntType(TPMDocumentType::Invoice) : -1);
                    count += parser.JPKCount();
                }
            });
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(count, Threads * PerThread);
        // Skip-duplicates: the same id again is not stored twice.
        TPMDocumentModeParser again(&pm, FDevice.get(), QString(), true);
        again.StoreJPK(Receipt(1), QByteArray());
        again.SaveBuffers(-1, -1);
    }
    auto docs = ReadStore(FFolder);
    // 900 documents: the repeated id 1 added nothing.
    ASSERT_EQ(docs.size(), size_t(Threads * PerThread));
    std::sort(docs.begin(), docs.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
    for (size_t k = 0; k < docs.size(); ++k) {
        const int64_t id = int64_t(k) + 1;
        ASSERT_EQ(docs[k].Id, id);
        EXPECT_EQ(docs[k].JPK, Receipt(id));
        EXPECT_EQ(docs[k].PRN, Printout(id));
        EXPECT_EQ(docs[k].MTD, Metadata(id));
        // (id - 1) % 150 gives back i, so odd i are invoices. Id 152 gives 151 % 150 = 1, an
        // invoice.
        EXPECT_EQ(docs[k].Type, IntType(((id - 1) % PerThread) % 2 ? TPMDocumentType::Invoice
                                                                   : TPMDocumentType::Receipt));
    }
}

TEST(PMParserHelpers, MemberSearchAndIntegers)
{
    QByteArray v;
    // Returns the value of the first match, up to the delimiter.
    EXPECT_TRUE(PMFindJPKMember("{\"JPKID\":12,\"JPKID\":13,", "\"JPKID\":", ',', v));
    EXPECT_EQ(v, "12");
    // An empty value, a value with no delimiter after it ("12}") and a missing member all give
    // false.
    EXPECT_FALSE(PMFindJPKMember("{\"JPKID\":,", "\"JPKID\":", ',', v));
    EXPECT_FALSE(PMFindJPKMember("{\"JPKID\":12}", "\"JPKID\":", ',', v));
    EXPECT_FALSE(PMFindJPKMember("{}", "\"JPKID\":", ',', v));

    int64_t n = 0;
    // Leading spaces and a sign are accepted, and the full int64 range is covered.
    EXPECT_TRUE(PMTryStrToInt64("  -9223372036854775808", n));
    EXPECT_EQ(n, std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(PMTryStrToInt64("+9223372036854775807", n));
    EXPECT_EQ(n, std::numeric_limits<int64_t>::max());
    // Fails on empty or blank text, a lone sign, one past the maximum, trailing spaces, exponents
    // and hex.
    for (const char* bad : {"", " ", "-", "9223372036854775808", "12 ", "1e3", "0x10"})
        EXPECT_FALSE(PMTryStrToInt64(bad, n)) << bad;
}

} // namespace

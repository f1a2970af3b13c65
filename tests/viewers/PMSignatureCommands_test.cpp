// The signature verification commands: the verifier chosen by the JPK
// version, documents signed by the openssl command line verified in both
// store kinds (a flipped printout byte fails), verify-all on every core giving
// the counters and marks of a one-by-one walk, and verify-all with scripted
// results: counters, marks and the exact summaries.
#include "common/CodePages.h"
#include "common/Conversions.h"
#include "support/OpenSSLTool.h"
#include "support/PMCheckHostStub.h"
#include "support/RecordingServices.h"
#include "support/TestFiles.h"
#include "viewers/JPKVersion.h"
#include "viewers/PMDocumentWork.h"
#include "viewers/PMSignatureCommands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using R = TJPKVerificationResult;

namespace {

// Type bits handed to the host stub; documents given the daily-report bit are the ones sent to the
// software-register verifier.
constexpr int32_t ReceiptBit = 2, DailyReportBit = 32;
constexpr int Width = 54;

// Like a printout record, with byte 5 added to hold the record kind that decides whether the
// record is signed.
QByteArray Record(uint8_t kind, const QByteArray& text)
{
    QByteArray r(6, '\0');
    r[4] = char(text.size());
    r[5] = char(kind);
    return r + text.leftJustified(Width, ' ', true);
}

// The three parts of a document as the host stub stores them: JPK line, printout records and
// metadata.
struct TSigned {
    QByteArray JPK, PRN, MTD;
};

// A document of an online device signed over its printout records (without
// those of kind 3), its first JPK line and its metadata.
TSigned SignedDocument(const OpenSSLTool::TKey& key, int64_t id, const QString& version)
{
    TSigned d;
    QByteArray line = "{\"JPKID\":" + QByteArray::number(id) + ",\"naglowek\":{";
    // A null version leaves out the wersja key entirely.
    if (!version.isNull())
        line += "\"wersja\":\"" + version.toLatin1() + "\",";
    line += "\"nrUnik\":\"ABC12345678\"},\"content\":[{\"paragon\":{\"nrDok\":" + QByteArray::number(id) + "}}]}";
    d.PRN = Record(1, "PARAGON FISKALNY") + Record(3, "nie podpisany") + Record(1, "SUMA PLN 12,00");
    d.MTD = "{\"id_transaction\":\"T" + QByteArray::number(id) + "\"}";
    // The signed bytes are the kind-1 records only, then the JPK line as it was before the
    // signature was added, then the metadata, each of the last two followed by CRLF.
    const QByteArray signedData = Record(1, "PARAGON FISKALNY") + Record(1, "SUMA PLN 12,00") + line + "\r\n" +
                                  d.MTD + "\r\n";
    const QByteArray signature = OpenSSLTool::Sign(key, signedData);
    EXPECT_FALSE(signature.isEmpty());
    // The last '}' closes the top-level object, so podpis becomes its final member after content.
    line.insert(line.lastIndexOf('}'), ",\"podpis\":{\"RSA\":\"" + signature.toHex().toUpper() + "\"}");
    d.JPK = line + "\r\n";
    return d;
}

TDateTime In2021(int64_t id)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(2021, 6, 1, v));
    // The fraction id / 1000 keeps the times distinct and in id order on the same day.
    return v + double(id) / 1000;
}

class SignatureCommands : public ::testing::TestWithParam<TPMStorageType> {
protected:
    static void SetUpTestSuite()
    {
        // One key and certificate per suite; the folder is kept until teardown.
        KeyDir = new QTemporaryDir;
        Key = OpenSSLTool::MakeCertificate(KeyDir->path(), QStringLiteral("Data2020"));
    }
    static void TearDownTestSuite() { delete KeyDir; }
    void SetUp() override
    {
        // Without the openssl command line the key is invalid and every test of the suite fails
        // here.
        ASSERT_TRUE(Key.Valid()) << "the openssl command line is needed";
        ASSERT_TRUE(Dir.isValid());
        Host = std::make_unique<TPMCheckHostStub>(GetParam(), Dir.filePath(QStringLiteral("PM")));
        Host->Lines = Width;
        // The certificates path ends in a slash so that file names can be appended directly; the
        // DER certificate is written into it under a date-like name.
        Host->Certificates = Dir.filePath(QStringLiteral("Certs")) + u'/';
        QDir().mkpath(Host->Certificates);
        TestFiles::WriteAll(Host->Certificates + QStringLiteral("2020-01-01 00·00·00.043"), Key.CertificateDer);
    }
    void AddSigned(int64_t id, const QString& version, bool flipPrintout = false, int32_t type = ReceiptBit)
    {
        TSigned d = SignedDocument(Key, id, version);
        if (flipPrintout)
            d.PRN[10] = char(d.PRN[10] ^ 0x01);
        Host->Add(id, In2021(id), type, d.JPK, {}, d.PRN, d.MTD);
    }

    static QTemporaryDir* KeyDir;
    static OpenSSLTool::TKey Key;
    QTemporaryDir Dir;
    std::unique_ptr<TPMCheckHostStub> Host;
    TRecordingServicesScope Services;
};
QTemporaryDir* SignatureCommands::KeyDir = nullptr;
OpenSSLTool::TKey SignatureCommands::Key;

// The summary with errors has five counts and the sentence about marks; note that it has no line
// for documents that were not loaded.
QString WithErrors(int64_t documents, int64_t notSubject, int64_t noCertificate, int64_t positive, int64_t negative)
{
    return QStringLiteral("Weryfikacja dokumentów zakończona z błędami.\r\nRezultaty weryfikacji dokumentów:\r\n"
                          "• Ilość dokumentów: %1\r\n• Ilość nie podlegających weryfikacji: %2\r\n"
                          "• Ilość bez ważnego certfikatu: %3\r\n• Ilość zweryfikowanych pozytywnie: %4\r\n"
                          "• Ilość zweryfikowanych negatywnie: %5\r\nDokumenty zweryfikowane negatywnie zostały "
                          "zaznaczone.")
        .arg(documents)
        .arg(notSubject)
        .arg(noCertificate)
        .arg(positive)
        .arg(negative);
}

// The summary without errors has three counts and no lines for missing certificates or negative
// results.
QString WithoutErrors(int64_t documents, int64_t notSubject, int64_t positive)
{
    return QStringLiteral("Weryfikacja dokumentów zakończona bez błędów.\r\nRezultaty weryfikacji dokumentów:\r\n"
                          "• Ilość dokumentów: %1\r\n• Ilość nie podlegających weryfikacji: %2\r\n"
                          "• Ilość zweryfikowanych pozytywnie: %3")
        .arg(documents)
        .arg(notSubject)
        .arg(positive);
}

} // namespace

TEST(PMSignatureVersions, OnlyV1IsVerifiedAsAnOnlineDevice)
{
    // Only these lowercase v1 forms pass; an uppercase V, another major version, an empty text or
    // a prefixed form fails.
    EXPECT_TRUE(IsOnlineJPKVersion(QStringLiteral("v1-0")));
    EXPECT_TRUE(IsOnlineJPKVersion(QStringLiteral("v1-5")));
    for (const char* other : {"V1-0", "v2-0", "", "PARAGON_v1-0"})
        EXPECT_FALSE(IsOnlineJPKVersion(QString::fromLatin1(other))) << other;
}

// Verify-all reads the version from the JPK's bytes; it must choose the
// verifier the text of the version chooses.
TEST(PMSignatureVersions, TheBytesChooseAsTheTextOfTheVersion)
{
    // Edge cases for a byte scan: a truncated value, an uppercase V, a blank after the colon,
    // non-ASCII Win1250 bytes, an escaped decoy inside another value, a wersja key outside
    // naglowek, and an empty line.
    const QByteArray lines[] = {
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_v1-0\"}}",
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_v1-\"}}",
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_v1\"}}",
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_V1-0\"}}",
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_v2-0\"}}",
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_PARAGON_v1-0\"}}",
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_v1-0", // no closing quote
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_",
        "{\"naglowek\":{\"wersja\": \"JPK_KASA_v1-0\"}}", // a blank breaks the marker
        "{\"opis\":\"\xAF\xF3\xB3\xE6\x8C\",\"naglowek\":{\"wersja\":\"JPK_KASA_v1-\x9C\"}}",
        "{\"a\":\"\\\"wersja\\\":\\\"JPK_KASA_v2-0\",\"naglowek\":{\"wersja\":\"JPK_KASA_v1-0\"}}",
        "{\"naglowek\":{\"wersja\":\"JPK_KASA_v2-0\"},\"b\":{\"wersja\":\"JPK_KASA_v1-0\"}}",
        "",
    };
    // The byte check must agree with converting from Win1250, extracting the version with
    // GetJPKVersion and testing that text.
    for (const QByteArray& line : lines)
        EXPECT_EQ(IsOnlineJPK(line), IsOnlineJPKVersion(GetJPKVersion(CodePages::Win1250ToText(line))))
            << line.toStdString();
}

TEST_P(SignatureCommands, SignedDocumentsVerifyAndAFlippedByteFails)
{
    // This signature was made over the untouched records, so only this document verifies
    // positively.
    AddSigned(1, QStringLiteral("JPK_KASA_v1-0"));
    AddSigned(2, QStringLiteral("JPK_KASA_v1-0"), true);
    // The same signatures sent to the software-register verifier, which finds
    // no signature of its own in a daily report without one.
    AddSigned(3, QStringLiteral("JPK_KASA_V1-0"), false, DailyReportBit);
    // Documents 4 and 5 have another version and no version at all; both go to the same verifier
    // as document 3.
    AddSigned(4, QStringLiteral("JPK_KASA_v2-0"), false, DailyReportBit);
    AddSigned(5, QString(), false, DailyReportBit);
    const R expected[] = {R::jvrVerificationSuccess, R::jvrVerificationError, R::jvrSignatureNotFound,
                          R::jvrSignatureNotFound, R::jvrSignatureNotFound};
    // VerifyDocument takes the store position.
    for (int64_t i = 0; i < 5; ++i)
        EXPECT_EQ(VerifyDocument(*Host, i), expected[i]) << i;

    // Every core, the counters and marks of the walk above.
    const TVerificationCounts c = VerifyMultipleDocuments(*Host);
    EXPECT_EQ(c.Documents, 5);
    EXPECT_EQ(c.Positive, 1);
    EXPECT_EQ(c.Negative, 1);
    // The three SignatureNotFound results count as not subject to verification, and only the
    // negative one, id 2, is marked.
    EXPECT_EQ(c.NotSubject, 3);
    EXPECT_EQ(c.WithoutCertificate, 0);
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{2}));
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")), QStringList{WithErrors(5, 3, 0, 1, 1)});
    EXPECT_EQ(Host->Selections, (std::vector<int64_t>{0, 1, 2, 3, 4}));
    // The other windows are disabled for the walk and enabled again after it.
    EXPECT_EQ(Host->OtherWindowsEnabled, (std::vector<bool>{false, true}));
}

// Verify-all reads the parts itself; a signed document whose printout is cut
// short or missing is an error there (the single check raises the read
// error), while one without a signature needs no printout.
TEST_P(SignatureCommands, AShortPrintoutIsAnErrorOnlyForASignedDocument)
{
    AddSigned(1, QStringLiteral("JPK_KASA_v1-0"));
    TSigned cut = SignedDocument(Key, 2, QStringLiteral("JPK_KASA_v1-0"));
    // Dropping one byte leaves the last record short of its full length.
    cut.PRN.chop(1);
    Host->Add(2, In2021(2), ReceiptBit, cut.JPK, {}, cut.PRN, cut.MTD);
    const TSigned none = SignedDocument(Key, 3, QStringLiteral("JPK_KASA_v1-0"));
    // Document 3 has a signature and metadata but no printout at all.
    Host->Add(3, In2021(3), ReceiptBit, none.JPK, {}, {}, none.MTD);
    const QByteArray unsigned_ = "{\"naglowek\":{\"wersja\":\"JPK_KASA_v1-0\"}}\r\n";
    // Document 4 has no signature, so its short printout is never needed and it is not subject to
    // verification.
    Host->Add(4, In2021(4), ReceiptBit, unsigned_, {}, cut.PRN, {});

    EXPECT_EQ(VerifyDocument(*Host, 0), R::jvrVerificationSuccess);
    EXPECT_THROW(VerifyDocument(*Host, 1), EPrintoutFileReadError);
    EXPECT_ANY_THROW(VerifyDocument(*Host, 2));
    EXPECT_EQ(VerifyDocument(*Host, 3), R::jvrSignatureNotFound);

    const TVerificationCounts c = VerifyMultipleDocuments(*Host);
    EXPECT_EQ(c.Documents, 4);
    EXPECT_EQ(c.Positive, 1);
    EXPECT_EQ(c.NotSubject, 1);
    // Both the cut and the missing printout count as not loaded and are marked (ids 2 and 3).
    EXPECT_EQ(c.NotLoaded, 2);
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{2, 3}));
    // The two documents not loaded appear in no line of the summary, yet they alone make it a
    // summary with errors.
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")), QStringList{WithErrors(4, 1, 0, 1, 0)});
}

TEST_P(SignatureCommands, TheSingleCommandShowsTheBoxOfItsResult)
{
    AddSigned(1, QStringLiteral("JPK_KASA_v1-0"));
    AddSigned(2, QStringLiteral("JPK_KASA_v1-0"), true);
    // With no selection the command shows no box, but the focus call still happens once.
    Host->Selected = -1;
    VerifySingleDocument(*Host);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
    // Focused goes up by one on each call that reaches the focus step; the three calls here bring
    // it to 3.
    EXPECT_EQ(Host->Focused, 1);
    Host->Selected = 0;
    VerifySingleDocument(*Host);
    Host->Selected = 1;
    VerifySingleDocument(*Host);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Dokument JPK zweryfikowany pozytywnie.")});
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Error")),
              QStringList{QStringLiteral("Dokument JPK zweryfikowany negatywnie.")});
    EXPECT_EQ(Host->Focused, 3);

    // Without the certificates folder: the warning and nothing else.
    QDir(Host->Certificates).removeRecursively();
    Services.Dialogs->Calls.clear();
    VerifySingleDocument(*Host);
    int called = 0;
    // The verifier callback is never called because the missing folder is detected first.
    VerifyMultipleDocuments(*Host, [&](const TPMDocumentWork&, int64_t, int) {
        ++called;
        return R::jvrVerificationSuccess;
    });
    const QString warning = QStringLiteral("Nie udało się odnaleźć folderu zawierającego certyfikaty urządzenia. "
                                           "Zapewne przed weryfikacją nie wykonano odczytu pamięci fiskalnej.");
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")), (QStringList{warning, warning}));
    EXPECT_EQ(called, 0);
    EXPECT_EQ(Host->ShowAllCalls, 0);
    EXPECT_EQ(Host->Focused, 3);
}

TEST_P(SignatureCommands, ScriptedResultsGiveTheCountersMarksAndSummaries)
{
    // Every JPK is "{}", and odd ids get the receipt bit while even ids get the daily-report bit;
    // the scripted verifier ignores both.
    for (int64_t id = 1; id <= 7; ++id)
        Host->Add(id, In2021(id), id % 2 ? ReceiptBit : DailyReportBit, "{}");
    // The script is indexed by JPK id - 1; position 5 (id 6) throws before its entry is read, and
    // DataLoadSuccess at id 5 falls into none of the counters and is not marked.
    const R script[] = {R::jvrVerificationSuccess, R::jvrSignatureNotFound, R::jvrCertificateNotFound,
                        R::jvrVerificationError,   R::jvrDataLoadSuccess,   R::jvrDataLoadError,
                        R::jvrVerificationSuccess};
    const TVerificationCounts c = VerifyMultipleDocuments(
        *Host, [&](const TPMDocumentWork& work, int64_t i, int) {
            if (i == 5)
                throw std::runtime_error("unreadable"); // counts as not loaded
            // GetJPKId turns the store position back into the id used to pick the script entry.
            return script[work.Store().GetJPKId(i) - 1];
        });
    EXPECT_EQ(c.Documents, 7);
    EXPECT_EQ(c.Positive, 2);
    EXPECT_EQ(c.NotSubject, 1);
    EXPECT_EQ(c.WithoutCertificate, 1);
    EXPECT_EQ(c.Negative, 1);
    EXPECT_EQ(c.NotLoaded, 1);
    // Marked: no certificate, verified negatively, not loaded.
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{3, 4, 6}));
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")), QStringList{WithErrors(7, 1, 1, 2, 1)});

    // Nothing loads: never "without errors".
    Services.Dialogs->Calls.clear();
    // Seven load errors give zero in every counted line, yet the box is still a warning and all
    // seven documents are marked.
    VerifyMultipleDocuments(*Host, [](const TPMDocumentWork&, int64_t, int) { return R::jvrDataLoadError; });
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")), QStringList{WithErrors(7, 0, 0, 0, 0)});
    EXPECT_EQ(Host->ListedIds().size(), 7u);

    Services.Dialogs->Calls.clear();
    // One not-subject result and six positives leave nothing marked and give the info summary.
    VerifyMultipleDocuments(*Host, [](const TPMDocumentWork&, int64_t i, int) {
        return i == 0 ? R::jvrSignatureNotFound : R::jvrVerificationSuccess;
    });
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")), QStringList{WithoutErrors(7, 1, 6)});
    EXPECT_TRUE(Host->MarkedIds().empty());
}

TEST_P(SignatureCommands, AnEmptyListEndsWithThreeZeros)
{
    // With no documents every count is zero, and the summary is the one without errors.
    VerifyMultipleDocuments(*Host);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")), QStringList{WithoutErrors(0, 0, 0)});
}

// Every signature test runs against both store kinds, each with a readable name.
INSTANTIATE_TEST_SUITE_P(Stores, SignatureCommands,
                         ::testing::Values(TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles),
                         [](const auto& info) {
                             return info.param == TPMStorageType::IndexAndData ? std::string("IndexAndData")
                                                                                : std::string("SeparateFiles");
                         });

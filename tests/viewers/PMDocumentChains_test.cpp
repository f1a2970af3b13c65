// The SHA-256 chains of documents, on chains made by
// tests/viewers/generator/document_chains.py with Python's hashlib: intact
// chains, a tampered SHA, a wrong reference, links over an e-receipt, and the
// links that are not judged. Also the delimited values the chain data are
// cut from, and SHA-256 itself.
#include "common/CodePages.h"
#include "common/Logger.h"
#include "protected_memory/Verification.h"
#include "support/PMCheckHostStub.h"
#include "support/RecordingServices.h"
#include "support/TestFiles.h"
#include "viewers/PMDocumentChains.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The member name is given both to the generator and to CheckDocumentChains. Without it,
// e-receipts have no chain data.
const QString Member = QStringLiteral("chain.example");

// Runs the Python generator once per process and caches its JSON output, an object that maps each
// scenario name to an array of documents. Failures are reported with EXPECT, so a broken generator
// fails the test that first needs it. An output that does not parse gives an empty object, which
// Load's non-empty check then reports.
QJsonObject Scenarios()
{
    static const QJsonObject all = [] {
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral(ORM_TEST_SOURCE_DIR "/viewers/generator/document_chains.py"), Member});
        // Waits up to 60 seconds for the generator.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }();
    return all;
}

// Each test runs once per storage type, as instantiated at the end of the file.
class DocumentChains : public ::testing::TestWithParam<TPMStorageType> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        LogFile = Dir.filePath(QStringLiteral("test.log"));
        // Swaps in a logger that writes to a temporary file and keeps the old one for TearDown.
        // The file's size right after creation is the header size, so LogLines reads only what the
        // checks wrote.
        OldLogger = AppServices::SetLogger(std::make_shared<TLogger>(LogFile));
        HeaderSize = TestFiles::ReadAll(LogFile).size();
    }
    void TearDown() override { AppServices::SetLogger(OldLogger); }

    // A store of the scenario's documents, in its order.
    TPMCheckHostStub& Load(const QString& scenario)
    {
        const QJsonArray docs = Scenarios().value(scenario).toArray();
        EXPECT_FALSE(docs.isEmpty()) << scenario.toStdString();
        // Each Load replaces Host with a fresh store under a directory named after the scenario.
        Host = std::make_unique<TPMCheckHostStub>(GetParam(), Dir.filePath(scenario));
        int n = 0;
        for (const QJsonValue& v : docs) {
            const QJsonObject d = v.toObject();
            // The second argument grows by 0.001 per document (45000.001, 45000.002, …), so every
            // document gets a distinct, increasing value.
            Host->Add(d.value(QStringLiteral("id")).toInteger(), 45000 + ++n / 1000.0,
                      int32_t(d.value(QStringLiteral("type")).toInt()),
                      d.value(QStringLiteral("jpk")).toString().toLatin1() + "\r\n", 
                      d.value(QStringLiteral("jws")).toString().toLatin1());
        }
        return *Host;
    }
    // Decodes the new part of the log from Windows-1250, splits it at CRLF and drops the fixed
    // time prefix. Pieces no longer than the prefix, such as the empty one after the last CRLF,
    // are skipped.
    QStringList LogLines() const
    {
        QStringList out;
        const QByteArray written = TestFiles::ReadAll(LogFile).mid(HeaderSize);
        for (const QString& l : CodePages::Win1250ToText(written).split(QStringLiteral("\r\n")))
            if (l.size() > LogPrefixLength)
                out << l.mid(LogPrefixLength);
        return out;
    }
    // Builds the warning text expected after a failed check, with the error count filled in.
    QString ErrorBox(int errors) const
    {
        return QStringLiteral("Podczas sprawdzenia łańcuchów Sha256 wystąpiły błędy. Ilość błędów: %1.\r\nDokumenty, "
                              "w przypadku których wykryto niezgodności zostały zaznaczone.\r\nBardziej szczegółowe "
                              "informacje zostały zapisane do logu.")
            .arg(errors);
    }

    QTemporaryDir Dir;
    QString LogFile;
    qsizetype HeaderSize = 0;
    std::shared_ptr<TLogger> OldLogger;
    std::unique_ptr<TPMCheckHostStub> Host;
    TRecordingServicesScope Services;
};

} // namespace

TEST(ExtractDelimitedValue, IsEmptyAtTheFirstCharacterWithoutTerminatorOrWithinTheSkip)
{
    const QString t = QStringLiteral("{\"JPK\":\"REF12\",\"x\":\"ab\"}");
    // The marker ends just before "REF12". Skipping 3 characters drops "REF", which leaves "12" up
    // to the closing quote.
    EXPECT_EQ(ExtractDelimitedValue(t, QStringLiteral("\"JPK\":\""), QStringLiteral("\""), 3), QStringLiteral("12"));
    EXPECT_EQ(ExtractDelimitedValue(t, QStringLiteral("\"x\":\""), QStringLiteral("\"")), QStringLiteral("ab"));
    // A marker found at index 0 counts as not found.
    EXPECT_EQ(ExtractDelimitedValue(t, QStringLiteral("{\"JPK"), QStringLiteral("\"")), QString()); // at index 0
    EXPECT_EQ(ExtractDelimitedValue(t, QStringLiteral("\"y\":\""), QStringLiteral("\"")), QString()); // no marker
    EXPECT_EQ(ExtractDelimitedValue(t, QStringLiteral("\"x\":\""), QStringLiteral("#")), QString());  // no terminator
    // The quote after R falls within the three skipped characters. The result is then empty rather
    // than the text up to a later quote.
    EXPECT_EQ(ExtractDelimitedValue(QStringLiteral(" \"JPK\":\"R\"12\""), QStringLiteral("\"JPK\":\""),
                                    QStringLiteral("\""), 3),
              QString()); // the terminator within the skipped characters
    EXPECT_EQ(ExtractDelimitedValue(QStringLiteral(" \"JPK\":\"REF\""), QStringLiteral("\"JPK\":\""),
                                    QStringLiteral("\""), 3),
              QString()); // right after them: empty too
}

// The well-known digest of "abc", checked independently of the generator.
TEST(ChainSha256, IsTheDigestOfFips180)
{
    EXPECT_EQ(TVerification::CalculateSHA256("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST_P(DocumentChains, AnIntactChainHasNoError)
{
    // CheckDocumentChains returns the number of errors it found.
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("intact")), Member), 0);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Sprawdzenie łańcuchów Sha256 zakończyło się bez błędów.")});
    EXPECT_TRUE(LogLines().isEmpty());
    // The check disables the other windows while it runs and enables them again at the end, in
    // that order.
    EXPECT_EQ(Host->OtherWindowsEnabled, (std::vector<bool>{false, true}));
}

TEST_P(DocumentChains, ATamperedShaMarksTheNewerDocument)
{
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("tampered_sha")), Member), 1);
    // The log names id 2 while the only document left listed is id 3, the newer side of the broken
    // link.
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("CheckSHAChain error: SHA Error (JPKId = 2)")});
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{3}));
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")), QStringList{ErrorBox(1)});
    // After errors the log file is opened, once, after the box has been shown.
    EXPECT_EQ(Services.Desktop->OpenedUrls.size(), 1u); // the log, after the box
}

TEST_P(DocumentChains, TheResultBoxComesBeforeALogThatCannotBeOpened)
{
    // When the log cannot be opened, a second warning that names the file follows the result box.
    Services.Desktop->OpenAnswer = false;
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("tampered_sha")), Member), 1);
    const QStringList boxes = Services.Dialogs->Texts(QStringLiteral("Warning"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], ErrorBox(1));
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Nie udało się otworzyć pliku \"test.log\".")))
        << boxes[1].toStdString();
}

TEST_P(DocumentChains, AWrongReferenceIsLoggedWithBothIds)
{
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("wrong_reference")), Member), 1);
    // The line gives the reference found in the document and the id it was expected to point to.
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("CheckSHAChain error: JPKRef (7) <> JPKId (2)")});
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{3}));
}

TEST_P(DocumentChains, ALinkBrokenTwiceCountsOnce)
{
    // The scenario breaks one link in two ways. The link still counts as one error and is logged
    // once.
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("broken_twice_counts_once")), Member), 1);
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("CheckSHAChain error: JPKRef (9) <> JPKId (1)")});
}

TEST_P(DocumentChains, AfterAnEReceiptTheShaIsTheDigestOfItsWholeJWS)
{
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("after_ereceipt")), Member), 0);
    // The same scenario tampered gives one error, logged against id 2, with id 3 listed.
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("after_ereceipt_tampered")), Member), 1);
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("CheckSHAChain error: SHA Error (JPKId = 2)")});
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{3}));
    // Without the member's name e-receipts have no chain data: their links
    // are not judged.
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("after_ereceipt_tampered")), QString()), 0);
}

TEST_P(DocumentChains, LinksThatAreNotJudged)
{
    // Four scenarios share one log file. Each one must give zero errors, and none of them may log
    // anything.
    for (const char* scenario : {"newest_v1", "newest_at_position_0", "reference_zero",
                                 "link_to_document_without_chain_data"}) {
        SCOPED_TRACE(scenario);
        EXPECT_EQ(CheckDocumentChains(Load(QString::fromLatin1(scenario)), Member), 0);
    }
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_P(DocumentChains, AMissingReferenceIsMinusOneAndJudged)
{
    EXPECT_EQ(CheckDocumentChains(Load(QStringLiteral("no_reference_marker")), Member), 1);
    // A document without a reference marker is read as referring to -1, and its link is still
    // judged, unlike a reference of 0.
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("CheckSHAChain error: JPKRef (-1) <> JPKId (1)")});
}

TEST_P(DocumentChains, AnEmptyListHasItsOwnInformation)
{
    // The empty store is built directly rather than through Load, because there is no scenario to
    // read.
    Host = std::make_unique<TPMCheckHostStub>(GetParam(), Dir.filePath(QStringLiteral("empty")));
    EXPECT_EQ(CheckDocumentChains(*Host, Member), 0);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Brak dokumentów do sprawdzenia łańcuchów Sha256.")});
}

INSTANTIATE_TEST_SUITE_P(Stores, DocumentChains,
                         ::testing::Values(TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles),
                         [](const auto& info) {
                             // Names the instances by storage type so the test names show which
                             // store failed.
                             return info.param == TPMStorageType::IndexAndData ? std::string("IndexAndData")
                                                                                : std::string("SeparateFiles");
                         });

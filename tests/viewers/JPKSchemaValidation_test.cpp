// The JPK schema version of a JPK text, the three version checks and the
// validation of JPK files with a stand-in validator: exit codes scripted
// through the recording desktop (a given code, or -1 as after a time-out) and
// one real time-out. The JPK file of an index-and-data store never lands in
// the storage folder; a separate-files store keeps its files.
#include "common/CodePages.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/DesktopServices.h"
#include "protected_memory/PMInfo.h"
#include "support/PMCheckHostStub.h"
#include "support/PMStreamBuilder.h"
#include "support/RecordingServices.h"
#include "support/TestFiles.h"
#include "viewers/JPKSchemaValidation.h"
#include "viewers/JPKSchemaVersionCheck.h"
#include "viewers/JPKVersion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Kind flags passed to Add. Each is a separate bit.
constexpr int32_t ReceiptBit = 2, CancelledReceiptBit = 4, InvoiceBit = 8, DailyReportBit = 32;

// A JPK naming a version, as a device writes it (the JPKID first).
QByteArray JPKOfVersion(int64_t id, const QString& version)
{
    // A null version leaves the "wersja" member out of the text entirely. Otherwise
    // `,"wersja":"<version>"` is appended, with version given in full, such as "JPK_KASA_v1-0".
    return PMStreamBuilder::JPKText(id, QStringLiteral("paragon"), QStringLiteral("2023-05-04T10:00:00Z"),
                                    QStringLiteral("ABC12345678"),
                                    version.isNull() ? QString()
                                                     : QStringLiteral(",\"wersja\":\"%1\"").arg(version));
}

// A time that rises with the id, so document order follows id order: id 5 gives 45000.005.
TDateTime When(int64_t id)
{
    return 45000 + double(id) / 1000;
}

} // namespace

// GetJPKVersion takes the text after the first `"wersja":"JPK_KASA_` up to the next quote. A blank
// inside the marker, a missing closing quote or a version of one character yields an empty result.
TEST(JPKVersion, IsTheTextBetweenTheMarkerAndTheNextQuote)
{
    struct {
        const char* Text;
        const char* Version;
    } cases[] = {
        {R"({"wersja":"JPK_KASA_v1-0","x":1})", "v1-0"},
        {R"({"a":{"wersja":"JPK_KASA_PARAGON_v2-0"}})", "PARAGON_v2-0"},
        {R"({"wersja":"JPK_KASA_v"})", ""},            // one character
        {R"({"wersja":"JPK_KASA_"})", ""},             // none
        {R"({"wersja":"JPK_KASA_v1-0)", ""},           // no closing quote
        {R"({"wersja":"JPK_VAT_v1-0"})", ""},          // no marker
        {R"({"wersja" : "JPK_KASA_v1-0"})", ""},       // blanks break the marker
        {R"({"wersja":"JPK_KASA_v2-0","wersja":"JPK_KASA_v3-0"})", "v2-0"}, // the first
        {"", ""},
    };
    // GetJPKSchemaVersionValue is "JPK_KASA_" plus the version when that version is not empty, and
    // an empty string otherwise.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(GetJPKVersion(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Version));
        EXPECT_EQ(GetJPKSchemaVersionValue(QString::fromUtf8(c.Text)),
                  *c.Version ? QStringLiteral("JPK_KASA_") + QString::fromUtf8(c.Version) : QString());
    }
}

// Matching is case-sensitive and goes by prefix, so "v2-5" gets the v2-0 file. The v1-0 file name
// is spelled "schemat_", unlike the others.
TEST(JPKVersion, ChoosesTheSchemaByTheFirstMatchingPrefix)
{
    EXPECT_EQ(JPKSchemaFileForVersion(QStringLiteral("v1-0")), QStringLiteral("schemat_jpk_kasa_v1-0.json"));
    EXPECT_EQ(JPKSchemaFileForVersion(QStringLiteral("v2-5")), QStringLiteral("schema_jpk_kasa_v2-0.json"));
    EXPECT_EQ(JPKSchemaFileForVersion(QStringLiteral("v3-0")), QStringLiteral("schema_jpk_kasa_v3-0.json"));
    EXPECT_EQ(JPKSchemaFileForVersion(QStringLiteral("PARAGON_v1-0")),
              QStringLiteral("schema_jpk_kasa_paragon_v1-0.json"));
    EXPECT_EQ(JPKSchemaFileForVersion(QStringLiteral("PARAGON_v2-0")),
              QStringLiteral("schema_jpk_kasa_paragon_v2-0.json"));
    // Capital V, a lower-case paragon, an unknown major version, an empty version and a bare "v1"
    // all get no file.
    for (const char* none : {"V1-0", "v4-0", "paragon_v1-0", "", "v1"})
        EXPECT_TRUE(JPKSchemaFileForVersion(QString::fromLatin1(none)).isEmpty()) << none;
}

namespace {

// The four documents cover a receipt, a cancelled receipt, a daily report and an invoice, and
// document 4 names a version no schema knows.
class SchemaVersionCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Host = std::make_unique<TPMCheckHostStub>(TPMStorageType::IndexAndData, Dir.filePath(QStringLiteral("PM")));
        Host->Add(1, When(1), ReceiptBit, JPKOfVersion(1, QStringLiteral("JPK_KASA_PARAGON_v1-0")));
        Host->Add(2, When(2), CancelledReceiptBit, JPKOfVersion(2, QStringLiteral("JPK_KASA_v2-0")));
        Host->Add(3, When(3), DailyReportBit, JPKOfVersion(3, QStringLiteral("JPK_KASA_v2-0")));
        Host->Add(4, When(4), InvoiceBit, JPKOfVersion(4, QStringLiteral("JPK_KASA_v9-0")));
    }
    QTemporaryDir Dir;
    std::unique_ptr<TPMCheckHostStub> Host;
    TRecordingServicesScope Services;
};

} // namespace

// With the pair for virtual registers, only document 4 is wrong: its version is unknown.
TEST_F(SchemaVersionCheck, AReceiptOfTheVirtualVersionIsRightOnlyForVirtualRegisters)
{
    const TSchemaVersionCounts virt =
        CheckSchemaVersion(*Host, SchemaVersionVirtual.Receipts, SchemaVersionVirtual.Others);
    EXPECT_EQ(virt.Checked, 4);
    EXPECT_EQ(virt.Right, 3);
    EXPECT_EQ(virt.Wrong, 1);
    // After the check the host lists only the documents judged wrong.
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{4})); // only the unknown version
    ASSERT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).size(), 1);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).first(),
              QStringLiteral("Sprawdzenie wersji schemy zakończone z błędami.\r\nRezultaty sprawdzenia dokumentów:\r\n"
                             "• Ilość sprawdzonych dokumentów: 4\r\n• Ilość z prawidłową wersją schemy: 3\r\n"
                             "• Ilość z nieprawidłową wersją schemy: 1\r\n"
                             "Dokumenty z nieprawidłową wersją schemy zostały zaznaczone."));
    EXPECT_EQ(Services.Progress->MainTexts.first(), QStringLiteral("Sprawdzanie wersji schemy JPK..."));

    // The online checks: the receipt and the cancelled receipt (compared with
    // the other version) are wrong, and so is the unknown version.
    for (const TSchemaVersionPair& pair : {SchemaVersionOnline1, SchemaVersionOnline2}) {
        const TSchemaVersionCounts online = CheckSchemaVersion(*Host, pair.Receipts, pair.Others);
        EXPECT_EQ(online.Checked, 4);
        EXPECT_EQ(online.Wrong, 4);
        EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{1, 2, 3, 4}));
    }
}

// With no wrong document the list is never narrowed (ShowCheckedOnlyCalls stays 0), and an
// information box replaces the warning.
TEST_F(SchemaVersionCheck, NoWrongVersionGivesTheInformationAndKeepsTheWholeList)
{
    QTemporaryDir dir;
    TPMCheckHostStub host(TPMStorageType::SeparateFiles, dir.filePath(QStringLiteral("PM")));
    host.Add(7, When(7), ReceiptBit, JPKOfVersion(7, QStringLiteral("JPK_KASA_v1-0")));
    host.Add(8, When(8), DailyReportBit, JPKOfVersion(8, QStringLiteral("JPK_KASA_v1-0")));
    const TSchemaVersionCounts c = CheckSchemaVersion(host, SchemaVersionOnline1.Receipts, SchemaVersionOnline1.Others);
    EXPECT_EQ(c.Wrong, 0);
    EXPECT_EQ(host.ShowCheckedOnlyCalls, 0);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Sprawdzenie wersji schemy zakończone bez błędów.\r\n"
                                         "Ilość sprawdzonych dokumentów: 2")});

    // An empty store: the information with 0.
    QTemporaryDir empty;
    // A store with no documents still ends with the information box, its count reading 0.
    TPMCheckHostStub none(TPMStorageType::IndexAndData, empty.filePath(QStringLiteral("PM")));
    EXPECT_EQ(CheckSchemaVersion(none, SchemaVersionOnline1.Receipts, SchemaVersionOnline1.Others).Checked, 0);
    EXPECT_TRUE(Services.Dialogs->Texts(QStringLiteral("Info")).last().endsWith(QStringLiteral(": 0")));
}

namespace {

// A program folder with an executable file under the validator's name, a
// validator folder with the five schema files, and a log.
class Validation : public ::testing::TestWithParam<TPMStorageType> {
protected:
    // The validator script lives in the program folder and the five schema files, each holding
    // "{}", in the validator folder. The storage kind comes from the test parameter, and the
    // logger is swapped for one writing LogFile.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ProgramFolder = Dir.filePath(QStringLiteral("bin"));
        ValidatorFolder = Dir.filePath(QStringLiteral("user/Pendrix"));
        QDir().mkpath(ProgramFolder);
        // The recording desktop only scripts exit codes, so this script runs only where the test
        // installs real process services.
        WriteValidator(QByteArrayLiteral("#!/bin/sh\nexit 0\n"));
        QDir().mkpath(ValidatorFolder);
        for (const char* f : {"schemat_jpk_kasa_v1-0.json", "schema_jpk_kasa_v3-0.json",
                              "schema_jpk_kasa_paragon_v2-0.json", "schema_jpk_kasa_v2-0.json",
                              "schema_jpk_kasa_paragon_v1-0.json"})
            TestFiles::WriteAll(ValidatorFolder + u'/' + QString::fromLatin1(f), "{}");
        Storage = Dir.filePath(QStringLiteral("dev/PMData"));
        Host = std::make_unique<TPMCheckHostStub>(GetParam(), Storage);
        LogFile = Dir.filePath(QStringLiteral("test.log"));
        OldLogger = AppServices::SetLogger(std::make_shared<TLogger>(LogFile));
    }
    // The previous logger is put back so other tests do not write into this temporary log.
    void TearDown() override { AppServices::SetLogger(OldLogger); }

    void WriteValidator(const QByteArray& script)
    {
        const QString file = ProgramFolder + QStringLiteral("/pendrix");
        TestFiles::WriteAll(file, script);
        // Owner execute permission is needed for the script to run as a program.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    TJPKSchemaValidation MakeValidation(int limit = TJPKSchemaValidation::DefaultTimeLimit)
    {
        // limit is passed through as the run's time-out in milliseconds: 1234 comes back as
        // timeoutMs 1234.
        return TJPKSchemaValidation(*Host, ProgramFolder, ValidatorFolder, limit);
    }
    // The log is Windows-1250.
    QString Log() const { return CodePages::Win1250ToText(TestFiles::ReadAll(LogFile)); }
    // Files of the storage folder that are not the store's own index files.
    QStringList DocumentFilesInStorage() const
    {
        // PM.IDX and PM.BIN are taken out, so what remains are document files written beside the
        // store.
        QStringList files = QDir(Storage).entryList(QDir::Files);
        files.removeAll(QStringLiteral("PM.IDX"));
        files.removeAll(QStringLiteral("PM.BIN"));
        return files;
    }

    QTemporaryDir Dir;
    QString ProgramFolder, ValidatorFolder, Storage, LogFile;
    std::unique_ptr<TPMCheckHostStub> Host;
    std::shared_ptr<TLogger> OldLogger;
    TRecordingServicesScope Services;
};

} // namespace

// The verdict rules traced: 0 is valid; 2 is invalid either way; 3 is invalid unless IgnoreError3
// is set; 1 is a call error that logs the command line; 7 and -1 are execution errors. Every
// invalid verdict marks the document and adds a log line.
TEST_P(Validation, ExitCodesGiveVerdictsMarksAndLogLines)
{
    Host->Add(5, When(5), ReceiptBit, JPKOfVersion(5, QStringLiteral("JPK_KASA_PARAGON_v1-0")));
    const QString validator = ProgramFolder + QStringLiteral("/pendrix");
    const QString schema = ValidatorFolder + QStringLiteral("/schema_jpk_kasa_paragon_v1-0.json");
    struct {
        int Code;
        bool IgnoreError3;
        bool Valid;
        const char* LogPart;
    } cases[] = {
        {0, false, true, nullptr},
        {0, true, true, nullptr},
        {2, false, false, "Plik JPK nie jest zgodny ze schemą.\r\n  Plik JPK: "},
        {2, true, false, "Plik JPK nie jest zgodny ze schemą."},
        {3, false, false, "Plik JPK nie jest zgodny ze schemą."},
        {3, true, true, nullptr},
        {1, false, false, "Błąd wywołania procesu walidującego JPK. Linia komend: \""},
        {1, true, false, "Błąd wywołania procesu walidującego JPK."},
        {7, true, false, "Błąd wykonania procesu walidacyjnego"},
        {-1, false, false, "Błąd wykonania procesu walidacyjnego"}, // as after a time-out
    };
    TJPKSchemaValidation validation = MakeValidation(1234);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Code << " " << c.IgnoreError3);
        // The marks and recorded runs are reset for each case, so every case sees only its own run
        // and mark.
        Host->SetAllChecked(false);
        Services.Desktop->Runs.clear();
        Services.Desktop->ExitCode = c.Code;
        // The log is read before the call so that only the text this case adds is checked.
        const QString logBefore = Log();
        EXPECT_EQ(validation.ValidateDocument(0, c.IgnoreError3), c.Valid);
        EXPECT_EQ(Host->GetDocumentChecked(0), !c.Valid);
        const QString added = Log().mid(logBefore.size());
        if (c.LogPart)
            EXPECT_TRUE(added.contains(QString::fromUtf8(c.LogPart))) << added.toStdString();
        else
            EXPECT_TRUE(added.isEmpty()) << added.toStdString();

        // Each ValidateDocument makes exactly one run, with the schema first and the JPK file
        // second.
        ASSERT_EQ(Services.Desktop->Runs.size(), 1u);
        const auto& run = Services.Desktop->Runs.front();
        EXPECT_EQ(run.program, validator);
        EXPECT_EQ(run.timeoutMs, 1234);
        ASSERT_EQ(run.arguments.size(), 2);
        // Document 5 names PARAGON_v1-0, so its schema is the paragon v1-0 file.
        EXPECT_EQ(run.arguments[0], schema);
        const QString jpkFile = run.arguments[1];
        EXPECT_TRUE(jpkFile.endsWith(u'/' + Host->PM.GetFileName(0)));
        // An index-and-data store writes the JPK outside the storage folder and removes the file
        // and its folder after the run. A separate-files store passes its own file and keeps it.
        if (GetParam() == TPMStorageType::IndexAndData) {
            EXPECT_FALSE(jpkFile.startsWith(Storage));
            EXPECT_FALSE(QFileInfo::exists(jpkFile));               // removed
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(jpkFile).path())); // with its folder
        } else {
            EXPECT_EQ(jpkFile, Storage + u'/' + Host->PM.GetFileName(0));
            EXPECT_TRUE(QFileInfo::exists(jpkFile)); // kept
        }
        if (c.Code == 1) {
            // For exit code 1 the log holds the exact command line as CommandLineText builds it.
            EXPECT_TRUE(added.contains(TJPKSchemaValidation::CommandLineText(validator, schema, jpkFile)));
        }
    }
    // After all ten cases, no document file is left in the storage folder of an index-and-data
    // store.
    if (GetParam() == TPMStorageType::IndexAndData) {
        EXPECT_TRUE(DocumentFilesInStorage().isEmpty());
    }
}

TEST_P(Validation, TheValidatorIsKilledAfterItsTimeLimit)
{
    Host->Add(5, When(5), ReceiptBit, JPKOfVersion(5, QStringLiteral("JPK_KASA_v1-0")));
    // exec replaces the shell with sleep, so the process killed at the time limit is the one that
    // was started.
    WriteValidator(QByteArrayLiteral("#!/bin/sh\nexec sleep 20\n"));
    // Real process services run the script, so the 300-millisecond limit is actually reached.
    AppServices::SetDesktopServices(std::make_shared<TProcessServices>());
    TJPKSchemaValidation validation = MakeValidation(300);
    // A run killed at its limit returns -1.
    EXPECT_EQ(validation.RunValidator(ProgramFolder + QStringLiteral("/pendrix"), {}), -1);
    // Even with IgnoreError3 a time-out is an execution error: the document is judged invalid,
    // marked and logged.
    EXPECT_FALSE(validation.ValidateDocument(0, true));
    EXPECT_TRUE(Host->GetDocumentChecked(0));
    EXPECT_TRUE(Log().contains(QStringLiteral("Błąd wykonania procesu walidacyjnego")));
    // The recording desktop is put back, so Services sees later calls again.
    AppServices::SetDesktopServices(Services.Desktop);
}

TEST_P(Validation, ValidatingAllCountsMarksAndEndsWithTheSummary)
{
    Host->Add(1, When(1), ReceiptBit, JPKOfVersion(1, QStringLiteral("JPK_KASA_v1-0")));
    Host->Add(2, When(2), DailyReportBit, JPKOfVersion(2, QStringLiteral("JPK_KASA_v1-0")));
    // Exit code 1 means neither document could be validated, yet both count as not valid.
    Services.Desktop->ExitCode = 1; // none can be judged
    TJPKSchemaValidation validation = MakeValidation();
    const TValidationCounts c = validation.ValidateAll(false);
    EXPECT_EQ(c.Validated, 2);
    EXPECT_EQ(c.Valid, 0);
    EXPECT_EQ(c.NotValid, 2);
    // Marked although not judged: the list holds what the summary counts.
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(Host->MarkedIds(), (std::vector<int64_t>{1, 2}));
    // The list is narrowed to the marked documents once, after all documents are done.
    EXPECT_EQ(Host->ShowCheckedOnlyCalls, 1);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")),
              QStringList{QStringLiteral(
                  "Walidowanie plików JPK ze schemą zakończone z błędami.\r\nRezultaty walidowania dokumentów:\r\n"
                  "• Ilość zwalidowanych dokumentów: 2\r\n• Ilość zwalidowanych pozytywnie: 0\r\n"
                  "• Ilość zwalidowanych negatywnie: 2\r\nDokumenty zwalidowane negatywnie zostały zaznaczone.\r\n"
                  "Bardziej szczegółowe informacje zostały zapisane do logu.")});
    // The log is shown after the summary.
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    // The log is opened through the desktop service after the summary box.
    EXPECT_EQ(Services.Desktop->OpenedUrls.front().toLocalFile(), LogFile);
    EXPECT_EQ(Services.Progress->MainTexts.first(), QStringLiteral("Walidowanie plików JPK ze schemą..."));
    EXPECT_EQ(Services.Progress->SubText, QStringLiteral("Sprawdzono 2 z 2"));

    // With exit code 0 the second run over the same validation object finds both valid and shows
    // only the information box.
    Services.Desktop->ExitCode = 0;
    EXPECT_EQ(validation.ValidateAll(false).Valid, 2);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Walidowanie plików JPK ze schemą zakończone bez błędów.\r\n"
                                         "Ilość sprawdzonych dokumentów: 2")});
}

TEST_P(Validation, TheSummaryComesBeforeALogThatCannotBeOpened)
{
    Host->Add(1, When(1), ReceiptBit, JPKOfVersion(1, QStringLiteral("JPK_KASA_v1-0")));
    Services.Desktop->ExitCode = 1;
    // Opening the log fails, which shows a second warning after the summary. It names the log file
    // by its name alone.
    Services.Desktop->OpenAnswer = false;
    MakeValidation().ValidateAll(false);
    const QStringList boxes = Services.Dialogs->Texts(QStringLiteral("Warning"));
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Walidowanie plików JPK ze schemą zakończone z błędami.")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Nie udało się otworzyć pliku \"test.log\".")))
        << boxes[1].toStdString();
}

TEST_P(Validation, AnUnknownVersionEndsTheValidationAndLeavesNoFileBehind)
{
    Host->Add(1, When(1), ReceiptBit, JPKOfVersion(1, QStringLiteral("JPK_KASA_v1-0")));
    Host->Add(2, When(2), ReceiptBit, JPKOfVersion(2, QStringLiteral("JPK_KASA_v9-0")));
    Host->Add(3, When(3), ReceiptBit, JPKOfVersion(3, QStringLiteral("JPK_KASA_v1-0")));
    // A stored file of the document's name in the storage folder stays as it is.
    const QString planted = Storage + u'/' + Host->PM.GetFileName(1);
    // Only an index-and-data store needs the planted file; a separate-files store already holds
    // its own file by that name.
    if (GetParam() == TPMStorageType::IndexAndData)
        TestFiles::WriteAll(planted, "kept");
    Services.Desktop->ExitCode = 2;
    TJPKSchemaValidation validation = MakeValidation();
    try {
        // Document 1 is validated and marked (exit 2) before document 2 stops the run with an
        // exception. Document 3 is never run, no summary or list change follows, and the progress
        // is destroyed.
        validation.ValidateAll(false);
        FAIL() << "no exception";
    } catch (const EJPKSchemaVersionNotFound& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Nie udało się określić wersji schemy dla pliku JPK ")));
        EXPECT_TRUE(e.Message().endsWith(Host->PM.GetFileName(1) + u'.'));
    }
    EXPECT_EQ(Services.Desktop->Runs.size(), 1u); // the first document only
    EXPECT_EQ(Host->MarkedIds(), (std::vector<int64_t>{1}));
    EXPECT_EQ(Host->ListedIds(), (std::vector<int64_t>{1, 2, 3})); // not switched
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
    EXPECT_EQ(Services.Progress->Destroyed, true);
    if (GetParam() == TPMStorageType::IndexAndData) {
        EXPECT_EQ(DocumentFilesInStorage(), QStringList{QFileInfo(planted).fileName()});
        EXPECT_EQ(TestFiles::ReadAll(planted), QByteArray("kept"));
    } else {
        // The separate-files store keeps its three document files.
        EXPECT_EQ(DocumentFilesInStorage().size(), 3);
    }
}

TEST_P(Validation, MissingValidatorOrSchemaEndTheValidation)
{
    Host->Add(1, When(1), InvoiceBit, JPKOfVersion(1, QStringLiteral("JPK_KASA_v3-0")));
    TJPKSchemaValidation validation = MakeValidation();
    // The v3-0 schema is removed, so the invoice of version v3-0 finds no schema file.
    QFile::remove(ValidatorFolder + QStringLiteral("/schema_jpk_kasa_v3-0.json"));
    try {
        validation.ValidateAll(false);
        FAIL() << "no exception";
    } catch (const EJPKSchemaNotFound& e) {
        // The message names the full path where the schema was looked for.
        EXPECT_EQ(e.Message(), Format(QStringLiteral("Nie znaleziono pliku schemy JPK %s."),
                                      ValidatorFolder + QStringLiteral("/schema_jpk_kasa_v3-0.json")));
    }
    if (GetParam() == TPMStorageType::IndexAndData) {
        EXPECT_TRUE(DocumentFilesInStorage().isEmpty());
    }

    // A validator found only in the validator folder is not run.
    QFile::rename(ProgramFolder + QStringLiteral("/pendrix"), ValidatorFolder + QStringLiteral("/pendrix"));
    EXPECT_THROW(validation.ValidateAll(false), EValidatorNotFound);
    // Runs is empty across both calls, so the missing schema also stopped the first call before
    // any run.
    EXPECT_TRUE(Services.Desktop->Runs.empty());
}

TEST_P(Validation, AnEmptyStoreMakesTheValidatorFolderAndEndsWithoutErrors)
{
    // The validator folder is removed to show that ValidateAll(true) creates it again.
    QDir(ValidatorFolder).removeRecursively();
    TJPKSchemaValidation validation = MakeValidation();
    // An empty store validates nothing and still ends with the information box, its count reading
    // 0.
    EXPECT_EQ(validation.ValidateAll(true).Validated, 0);
    EXPECT_TRUE(QFileInfo(ValidatorFolder).isDir());
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Walidowanie plików JPK ze schemą zakończone bez błędów.\r\n"
                                         "Ilość sprawdzonych dokumentów: 0")});
}

// Every Validation test runs once per store kind, and each instance is named after its kind.
INSTANTIATE_TEST_SUITE_P(Stores, Validation,
                         ::testing::Values(TPMStorageType::IndexAndData, TPMStorageType::SeparateFiles),
                         [](const auto& info) {
                             return info.param == TPMStorageType::IndexAndData ? std::string("IndexAndData")
                                                                                : std::string("SeparateFiles");
                         });

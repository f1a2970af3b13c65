// The fiscal-memory viewer without its window: the list, the checks, the
// shown record, the accessors, and printing on a page with fixed metrics.

#include "viewers/FiscalMemoryViewerModel.h"

#include "common/ProgressInfo.h"
#include "device_model/FMRecordStore.h"
#include "rendering/Fonts.h"
#include "support/FMRecordBuilder.h"
#include "support/DataFolderScope.h"
#include "support/FMStoreBuilder.h"
#include "support/EnglishScope.h"
#include "support/FixedPageSurface.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"
#include "viewers/FiscalMemoryViewerTexts.h"
#include "viewers/ViewerPrinter.h"
#include "viewers/gui/QtViewerPrinter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <QPrinter>
#include <QUrl>

#include <cerrno>

using namespace FMRecordBuilder;

namespace {

// A page of 40 characters by 10 lines.
using TFixedPage = TFixedPageSurface;

// State shared between the fixture and every printer the factory creates. Calls records the order
// of printer calls, Page collects what is drawn, Accept is the answer Setup gives, and FailBegin
// makes BeginDoc throw. The fixture holds a shared_ptr to it, so the log stays readable after the
// model has dropped its printer.
struct TPrinterLog {
    QStringList Calls;
    TFixedPage Page;
    bool Accept = true;
    bool FailBegin = false;
};

// Printer that draws into the log's fixed page instead of a device and records each call as text,
// so a test can compare the whole call sequence, for example {"Setup", "Begin <title>", "End"}.
class TFixedPrinter : public IViewerPrinter {
public:
    explicit TFixedPrinter(std::shared_ptr<TPrinterLog> log) : FLog(std::move(log)) {}
    bool Setup() override
    {
        FLog->Calls << "Setup";
        return FLog->Accept;
    }
    IPageSurface& BeginDoc(const QString& title) override
    {
        // The throw comes before "Begin" is recorded, so a printer that fails to start leaves only
        // "Setup" in Calls.
        if (FLog->FailBegin)
            throw EPrintoutOutputError("no painter");
        FLog->Calls << "Begin " + title;
        return FLog->Page;
    }
    void EndDoc() override { FLog->Calls << "End"; }
    void Abort() override { FLog->Calls << "Abort"; }

private:
    std::shared_ptr<TPrinterLog> FLog;
};

class FiscalMemoryViewerModelTest : public TTempFolderTest {
protected:
    // TestApp and the fonts come first because later steps lay out and draw text. The storage
    // folder under the temp folder keeps each test's store separate.
    void SetUp() override
    {
        TestApp();
        LoadFonts();
        // The viewer's copy of the device information takes the configuration
        // string in force.
        const QString config = "StorageFolderName=" + P("store") + ";CreateLog=0;";
        AppServices::SetConfigStringProvider([config] { return config; });
        Info = std::make_unique<TDeviceInfo>(config);
        Info->SetNumerUnikatowy("ABC12345678");
        Info->SetNazwaUrzadzenia("Drukarka");
        Info->SetWersjaProgramu("1.02");
        Info->SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        Log = std::make_shared<TPrinterLog>();
        // The previous factory is kept so TearDown can put it back. The lambda captures the shared
        // log by value, so each printer the model creates writes into this same log.
        OldPrinter = AppServices::SetViewerPrinterFactory([log = Log] { return std::make_unique<TFixedPrinter>(log); });
    }
    void TearDown() override
    {
        AppServices::SetViewerPrinterFactory(OldPrinter);
        // Clearing the provider stops the lambda that captures this test's config from reaching
        // the next test.
        AppServices::SetConfigStringProvider(nullptr);
    }

    // A receipt numbered `number` on a day of May 2024 at an hour.
    void AddReceipt(int32_t number, int day = 17, int hour = 12)
    {
        // Records are only collected here and written by Open. Receipts use id 20 and daily
        // reports use id 1. The record's time and the printout's own date are the same day and
        // hour.
        Records.push_back({number, FMStoreBuilder::DateTime(2024, 5, day, hour), 20,
                           FiscalPrintout(FMDate(2024, 5, day, hour), QByteArray(20, 'S'), 1234)});
    }
    // The report's own number (reportNo) is separate from the record number, and the report is
    // stamped 23:59 of its day.
    void AddDailyReport(int32_t number, uint16_t reportNo, int day = 17)
    {
        TDailyReportFields f;
        f.No = reportNo;
        f.Date = FMDate(2024, 5, day, 23, 59);
        Records.push_back({number, FMStoreBuilder::DateTime(2024, 5, day, 23, 59), 1, DailyReport(1, f)});
    }
    // Records are written in vector order. The inner scope closes the writer before the model
    // opens the same store. Tests that call Open a second time remove the store folder first, so
    // only the new Records end up in it.
    void Open()
    {
        {
            TFM writer(TFMStorageType::IndexAndData, Info->GetFiscalMemoryStorageFolder(true));
            for (const auto& r : Records)
                writer.Append(r.Number, r.Date, r.Id, true, true, false, r.Data, false);
        }
        Model = std::make_unique<TFiscalMemoryViewerModel>();
        Model->SetDeviceInfo(*Info);
    }
    // Listed positions whose box is ticked, in ascending order, so they can be compared with an
    // expected vector such as {1, 2, 3, 4}.
    std::vector<int64_t> Marked() const
    {
        std::vector<int64_t> r;
        for (int64_t i = 0; i < Model->ListedCount(); ++i)
            if (Model->GetRecordChecked(i))
                r.push_back(i);
        return r;
    }
    // The texts drawn on the fixed page in drawing order, without their positions.
    QStringList PrintedTexts() const
    {
        QStringList r;
        for (const auto& t : Log->Page.Texts)
            r << t.Text;
        return r;
    }

    // One record waiting for Open; its fields are passed straight to TFM::Append.
    struct TRec {
        int32_t Number;
        double Date;
        int32_t Id;
        QByteArray Data;
    };
    std::vector<TRec> Records;
    TDataFolderScope DataFolder;
    std::unique_ptr<TDeviceInfo> Info;
    std::unique_ptr<TFiscalMemoryViewerModel> Model;
    std::shared_ptr<TPrinterLog> Log;
    TViewerPrinterFactory OldPrinter;
};

// Numbers 5, 6, 9, 10, 14 have two gaps: 6 to 9 and 10 to 14. Both neighbours of each gap are
// marked, which gives positions 1 and 2, then 3 and 4, and the warning counts 2 errors. The list
// itself keeps all 5 records.
TEST_F(FiscalMemoryViewerModelTest, GapsMarkBothNeighboursAndSelectTheFirst)
{
    for (int n : {5, 6, 9, 10, 14})
        AddReceipt(n);
    Open();
    // Position 0 (number 5) borders no gap, so this mark must be cleared by the check.
    Model->SetRecordChecked(0, true); // an earlier mark goes
    Model->CheckCompleteness();
    EXPECT_EQ(Marked(), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(Model->ItemIndex(), 1);
    // The first marked position is selected: position 1 holds record number 6.
    EXPECT_EQ(Model->Store()->GetRecordNumber(Model->ItemIndex()), 6);
    EXPECT_EQ(Model->ListedCount(), 5);
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList({"Wykryto brak niektórych numerów zapisów w pamięci fiskalnej.\r\nIlość wykrytych błędów: 2. "
                           "Zapisy obok \"dziur\" zostały zaznaczone."}));
}

// 8 followed by 8 and 8 followed by 3 are not counted as gaps. Only a rise of more than one is, so
// this list passes and gives the "complete" info box.
TEST_F(FiscalMemoryViewerModelTest, EqualOrFallingNumbersAreNoGap)
{
    for (int n : {7, 8, 8, 3, 4})
        AddReceipt(n);
    Open();
    Model->CheckCompleteness();
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList({"Numery zapisów w pamięci fiskalnej są kompletne."}));
}

// Only the calendar day is compared. Day 17 at 08:00 after day 17 at 20:00 passes. Day 16
// (position 2) and day 15 (position 4) each follow a later day and are marked, and the first of
// them is selected.
TEST_F(FiscalMemoryViewerModelTest, OnlyAnEarlierDayIsADateError)
{
    AddReceipt(1, 17, 20);
    AddReceipt(2, 17, 8); // same day, earlier time: no error
    AddReceipt(3, 16, 9); // a day back
    AddReceipt(4, 18, 9);
    AddReceipt(5, 15, 9); // another
    Open();
    Model->CheckDates();
    EXPECT_EQ(Marked(), (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(Model->ItemIndex(), 2);
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList({"Znaleziono błędy cofnięcia daty zapisu w pamięci fiskalnej.\r\nIlość wykrytych błędów: 2. "
                           "Zapisy z cofniętą datą zostały zaznaczone."}));

    // The dialog log, the records and the store are all reset, so the second half starts from a
    // store holding just the two same-day records.
    Services.Dialogs->Calls.clear();
    Records.clear();
    AddReceipt(1, 17, 20);
    AddReceipt(2, 17, 8);
    QDir(P("store")).removeRecursively();
    Open();
    Model->CheckDates();
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList({"Nie wykryto cofnięcia daty zapisu w pamięci fiskalnej."}));
}

// With no records nothing is selected (-1), and the caption falls back to the storage folder path.
// Neither check opens any dialog, not even the info box.
TEST_F(FiscalMemoryViewerModelTest, AnEmptyStoreShowsNothingAndChecksEndWithoutABox)
{
    Open();
    EXPECT_EQ(Model->ListedCount(), 0);
    EXPECT_EQ(Model->ItemIndex(), -1);
    EXPECT_EQ(Model->CountCaption(), QString("Odfiltrowano 0 z 0 zapisów"));
    EXPECT_EQ(Model->Caption(), Info->GetFiscalMemoryStorageFolder(false));
    EXPECT_TRUE(Model->ToolBarVisible());
    Model->CheckDates();
    Model->CheckCompleteness();
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

// For a software cash register the daily report is left out of both numbers in the count caption:
// three records are written, and the caption reads 2 of 2.
TEST_F(FiscalMemoryViewerModelTest, ASoftwareCashRegisterListsItsEventsWithoutDailyReports)
{
    Info->SetTypUrzadzenia(TTypUrzadzenia::TypKasaWirtualna);
    AddReceipt(1);
    AddDailyReport(2, 1);
    AddReceipt(3);
    Open();
    EXPECT_EQ(Model->Caption(), QString("Baza zdarzeń"));
    EXPECT_FALSE(Model->ToolBarVisible());
    EXPECT_EQ(Model->ListedCount(), 2);
    EXPECT_EQ(Model->CountCaption(), QString("Odfiltrowano 2 z 2 zapisów"));
    // The data folder is the storage folder, not the caption.
    Model->OpenDataFolder();
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    EXPECT_EQ(Services.Desktop->OpenedUrls[0], QUrl::fromLocalFile(Info->GetFiscalMemoryStorageFolder(false)));
}

// Opening selects position 0, a receipt, which has data text but no printout tab. Selecting the
// daily report at position 1 shows the tab and a picture 384 pixels wide with some black pixels.
TEST_F(FiscalMemoryViewerModelTest, AReceiptShowsTextOnlyADailyReportAlsoItsPicture)
{
    AddReceipt(1);
    AddDailyReport(2, 41);
    AddReceipt(3);
    Open();
    EXPECT_EQ(Model->CountCaption(), QString("Odfiltrowano 3 z 3 zapisów"));
    EXPECT_EQ(Model->ItemIndex(), 0);
    EXPECT_FALSE(Model->DataText().isEmpty());
    EXPECT_FALSE(Model->PrintoutTabVisible());
    Model->SelectRecord(1);
    EXPECT_TRUE(Model->PrintoutTabVisible());
    EXPECT_EQ(Model->PrintoutTabCaption(), QString("Wizualizacja"));
    EXPECT_EQ(Model->Picture().Bitmap().Width(), 384);
    EXPECT_GT(Model->Picture().Bitmap().Height(), 100);
    EXPECT_GT(Model->Picture().Bitmap().CountBlack(), 0);
    EXPECT_FALSE(Model->PrintoutLines().isEmpty());
}

// GetDailyReportNumberAt returns the report's own number (11, 12), not the record number, and -1
// for a non-report. Its answer follows positions in the list as currently filtered.
TEST_F(FiscalMemoryViewerModelTest, DailyReportNumbersAreKeptByPositionUntilTheListChanges)
{
    AddDailyReport(1, 11);
    AddReceipt(2);
    AddDailyReport(3, 12);
    Open();
    EXPECT_EQ(Model->GetDailyReportNumberAt(0), 11);
    EXPECT_EQ(Model->GetDailyReportNumberAt(1), -1);
    EXPECT_EQ(Model->GetDailyReportNumberAt(2), 12);
    // Only the last two stay listed: position 0 is now report 12's... no,
    // the receipt's, and position 1 report 12's.
    Model->SetRecordChecked(1, true);
    Model->SetRecordChecked(2, true);
    // Ticking positions 1 and 2 and then filtering to checked records leaves the receipt at 0 and
    // report 12 at 1. The count caption reads 2 of 3.
    Model->ShowCheckedRecordsOnly();
    EXPECT_EQ(Model->ListedCount(), 2);
    EXPECT_EQ(Model->CountCaption(), QString("Odfiltrowano 2 z 3 zapisów"));
    EXPECT_EQ(Model->GetDailyReportNumberAt(0), -1);
    EXPECT_EQ(Model->GetDailyReportNumberAt(1), 12);
    // The reports-only filter lists both reports again, 11 at 0 and 12 at 1.
    Model->ShowDailyReportsOnly();
    EXPECT_EQ(Model->ListedCount(), 2);
    EXPECT_EQ(Model->GetDailyReportNumberAt(1), 12);
    EXPECT_EQ(Model->GetDailyReportNumberAt(0), 11);
}

// The hint text switches with the check-all state. A refresh re-ticks every listed record while
// the box is set, and SetAllChecked(false) clears all 4 marks.
TEST_F(FiscalMemoryViewerModelTest, CheckAllMarksEveryListedRecordAndSurvivesARefresh)
{
    for (int n = 1; n <= 4; ++n)
        AddReceipt(n);
    Open();
    EXPECT_EQ(Model->CheckAllHint(), QString("Zaznaczenie wszystkich zapisów (na przykład do wydruku)"));
    Model->SetCheckAll(true);
    EXPECT_EQ(Model->CheckedCount(), 4);
    EXPECT_EQ(Model->CheckAllHint(), QString("Usunięcie zaznaczenia ze wszystkich zapisów"));
    Model->RefreshRecordList();
    EXPECT_EQ(Model->CheckedCount(), 4);
    Model->SetAllChecked(false);
    EXPECT_EQ(Model->CheckedCount(), 0);
}

TEST_F(FiscalMemoryViewerModelTest, PrintingTwoCheckedOfTenRecords)
{
    for (int n = 1; n <= 10; ++n)
        AddReceipt(n);
    Open();
    // Positions 2 and 6 hold records 3 and 7. Their file names are trimmed because the page texts
    // are compared without surrounding blanks.
    Model->SetRecordChecked(2, true);
    Model->SetRecordChecked(6, true);
    const QString name3 = Model->Store()->GetFileName(2).trimmed();
    const QString name7 = Model->Store()->GetFileName(6).trimmed();

    Model->Print(TFiscalMemoryRecordsPrintMode::RecordList);
    EXPECT_EQ(Log->Calls, QStringList({"Setup", "Begin Lista wybranych zapisów w pamięci fiskalnej", "End"}));
    // 40 characters fill the page's width; a longer text breaks into pieces
    // of 39, each narrower than the width.
    const QString header = "Lista wybranych zapisów w pamięci fiskalnej Drukarka 1.02 ABC12345678";
    ASSERT_LE(name3.size(), 40);
    // Expected lines: the 69-character header split as characters 0–38 and 39–68, an empty line,
    // then the two names. Every line starts at x 0.
    EXPECT_EQ(PrintedTexts(), QStringList({header.left(39), header.mid(39), "", name3, name7}));
    for (const auto& t : Log->Page.Texts)
        EXPECT_EQ(t.X, 0);
    // Printing leaves the last printed record selected.
    EXPECT_EQ(Model->ItemIndex(), 6);

    Log->Calls.clear();
    Log->Page.Texts.clear();
    Model->SelectRecord(0);
    // Records mode prints each checked record's name and data. The selection again ends on
    // position 6, although position 0 was selected before.
    Model->Print(TFiscalMemoryRecordsPrintMode::Records);
    EXPECT_EQ(Log->Calls.value(1), QString("Begin Dane wybranych zapisów w pamięci fiskalnej"));
    EXPECT_EQ(Model->ItemIndex(), 6);
    // The data lines at the indent (the width of "00"), under their names.
    int indented = 0;
    for (const auto& t : Log->Page.Texts)
        if (t.X == 20)
            ++indented;
    EXPECT_GT(indented, 2);
    // Each name appears once, compared on its first 40 characters in case it was cut at the page
    // width.
    EXPECT_EQ(PrintedTexts().count(name3.left(40)), 1);
}

// With a non-empty list and no marks, Print stops before Setup, so the printer log stays empty and
// only the info box appears.
TEST_F(FiscalMemoryViewerModelTest, NothingCheckedIsReportedAndNothingPrinted)
{
    AddReceipt(1);
    Open();
    Model->Print(TFiscalMemoryRecordsPrintMode::Records);
    EXPECT_TRUE(Log->Calls.isEmpty());
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList({"Nie zaznaczono żadnych zapisów do wydrukowania."}));
}

TEST_F(FiscalMemoryViewerModelTest, AnEmptyListPrintsThePictureAndACancelledDialogNothing)
{
    Open();
    Log->Accept = false;
    Model->Print(TFiscalMemoryRecordsPrintMode::Records);
    // A refused Setup stops the job, so no Begin or End follows.
    EXPECT_EQ(Log->Calls, QStringList({"Setup"}));
    Log->Accept = true;
    AddDailyReport(1, 5);
    QDir(P("store")).removeRecursively();
    Open();
    // Showing the selected daily report's lines as a generated printout clears the selection (-1).
    // From then on, Print outputs the picture under the periodical-report title, even in
    // RecordList mode.
    Model->ShowGeneratedPrintout(Model->PrintoutLines());
    EXPECT_EQ(Model->ItemIndex(), -1);
    // An A4 page at 600 pixels per inch.
    Log->Page.Width = 4960;
    Log->Page.Height = 7000;
    Model->Print(TFiscalMemoryRecordsPrintMode::RecordList);
    // mid(1) skips the "Setup" left in the log by the refused job above, because the log was not
    // cleared.
    EXPECT_EQ(Log->Calls.mid(1), QStringList({"Setup", "Begin Wygenerowany raport okresowy", "End"}));
    EXPECT_FALSE(Log->Page.Drawn.empty());
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

// 3000 lines make a picture longer than one A4 page at 600 dpi. Each case reinstalls the factory
// and resets the page, the progress counters and the cancel answers, because these values carry
// over from one case to the next.
TEST_F(FiscalMemoryViewerModelTest, PrintingALongPictureFollowsThePagesAndEscAbandonsTheJob)
{
    Open();
    TPrintoutLines lines;
    for (int i = 1; i <= 3000; ++i)
        AddPrintoutLine(lines, 0, QString("Raport dobowy nr %1").arg(i));
    Model->ShowGeneratedPrintout(lines);
    ASSERT_EQ(Model->ItemIndex(), -1);
    const QString pdf = P("report.pdf");
    const struct {
        const char* Name;
        bool Pdf;       // the Qt printer writing a PDF file instead of the fixed page
        bool Cancelled; // Esc pressed while the first page is laid out, the question answered Yes
    } cases[] = {
        {"printed to the end", false, false},
        {"cancelled", false, true},
        {"PDF printer, printed to the end", true, false},
        {"PDF printer, cancelled", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Log->Calls.clear();
        Log->Page = TFixedPage();
        // An A4 page at 600 pixels per inch.
        Log->Page.Width = 4960;
        Log->Page.Height = 7000;
        if (c.Pdf)
            AppServices::SetViewerPrinterFactory([pdf] { return std::make_unique<TQtViewerPrinter>(pdf); });
        else
            AppServices::SetViewerPrinterFactory([log = Log] { return std::make_unique<TFixedPrinter>(log); });
        QFile::remove(pdf);
        Services.Progress->MainTexts.clear();
        Services.Progress->EventPumps = 0;
        Services.Progress->CancelRequests.clear();
        if (c.Cancelled)
            Services.Progress->CancelRequests = {false, true};
        Services.Dialogs->ConfirmAnswers = {true};

        if (c.Cancelled)
            EXPECT_THROW(Model->Print(TFiscalMemoryRecordsPrintMode::Records), EOperationCancelledByUser);
        else
            Model->Print(TFiscalMemoryRecordsPrintMode::Records);

        EXPECT_EQ(Services.Progress->MainTexts, QStringList({"Drukowanie..."}));
        // The progress form is gone whether the job finished or was abandoned.
        EXPECT_EQ(ProgressInfoForm(), nullptr);
        if (c.Pdf) {
            EXPECT_EQ(QFile::exists(pdf), !c.Cancelled);
            // For the PDF printer, a finished job leaves the file and a cancelled one leaves no
            // file. Neither leaves a ".part" file.
            EXPECT_FALSE(QFile::exists(pdf + ".part"));
            continue;
        }
        if (c.Cancelled) {
            EXPECT_EQ(Log->Calls, QStringList({"Setup", "Begin Wygenerowany raport okresowy", "Abort"}));
            // An abandoned job ends with Abort instead of End, with the page counter at 2.
            EXPECT_EQ(Log->Page.Page, 2);
        } else {
            EXPECT_EQ(Log->Calls, QStringList({"Setup", "Begin Wygenerowany raport okresowy", "End"}));
            // Several pages, the bar drawn at 0, at the start of every page
            // after the first, and full.
            EXPECT_GE(Log->Page.Page, 3);
            // The event pumps number one more than the pages. The final bar width of 529 is the
            // full bar.
            EXPECT_EQ(Services.Progress->EventPumps, Log->Page.Page + 1);
            EXPECT_EQ(Services.Progress->BarWidth, 529);
        }
    }
    EXPECT_TRUE(Services.Dialogs->Texts("Error").isEmpty());
}

// BeginDoc's exception is caught inside Print and shown as an error box that names the exception
// class and its message.
TEST_F(FiscalMemoryViewerModelTest, APrinterThatCannotStartGivesTheReportBox)
{
    Open();
    Log->FailBegin = true;
    Model->Print(TFiscalMemoryRecordsPrintMode::Records);
    EXPECT_EQ(Services.Dialogs->Texts("Error"),
              QStringList({"Podczas drukowania raportu okresowego wystąpił wyjątek EPrintoutOutputError: no painter"}));
}

TEST_F(FiscalMemoryViewerModelTest, ALanguageSwitchRefillsTheListAndKeepsTheSelection)
{
    AddReceipt(1);
    AddDailyReport(2, 3);
    AddReceipt(3);
    Open();
    Model->SetRecordChecked(0, true);
    Model->SelectRecord(1);
    // The list is refilled and position 1 (the daily report) stays selected. The mark on position
    // 0 is lost, because the refill sets marks from the check-all box, which is off.
    Model->LanguageChanged();
    EXPECT_EQ(Model->ItemIndex(), 1);
    EXPECT_TRUE(Model->PrintoutTabVisible());
    EXPECT_EQ(Model->CountCaption(), QString("Odfiltrowano 3 z 3 zapisów"));
    // The list was filtered again: the marks follow the "check all" box.
    EXPECT_EQ(Model->CheckedCount(), 0);
}

TEST_F(FiscalMemoryViewerModelTest, HiddenCommandsRunTheirHooks)
{
    AddReceipt(1);
    AddReceipt(2);
    Open();
    int producer = 0;
    // The hook receives the viewer's device info and store. The two filtered indexes show that
    // Parameters.RecordTypes (set to 1) is applied before the hook runs.
    TFiscalMemoryViewerCommands::GenerateProducerReport = [&](TDeviceInfo& info, TFM& fm) {
        ++producer;
        EXPECT_EQ(info.NumerUnikatowy(), QString("ABC12345678"));
        EXPECT_EQ(fm.GetFilteredIndexCount(), 2);
    };
    Model->Parameters.RecordTypes = 1;
    Model->GenerateProducerReport();
    // The static hook is cleared so the next test does not call this lambda, which captures locals
    // from this test.
    TFiscalMemoryViewerCommands::GenerateProducerReport = nullptr;
    EXPECT_EQ(producer, 1);
    EXPECT_EQ(Model->ItemIndex(), 0);
}

// Runs an external tool and waits up to 60 s. A non-zero exit code reports the tool's stderr. The
// result is its stdout decoded as UTF-8.
QString RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The test is skipped unless both poppler tools are found on PATH.
TEST_F(FiscalMemoryViewerModelTest, ARealPdfHoldsEveryPrintedLineOnce)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    for (int n = 1; n <= 120; ++n)
        AddReceipt(n);
    Open();
    // All 120 receipts are ticked, and after printing the selection ends on the last one, 119.
    Model->SetCheckAll(true);
    const QString pdf = P("records.pdf");
    AppServices::SetViewerPrinterFactory([pdf] { return std::make_unique<TQtViewerPrinter>(pdf); });
    Model->Print(TFiscalMemoryRecordsPrintMode::RecordList);
    EXPECT_EQ(Model->ItemIndex(), 119);

    const QString info = RunTool("pdfinfo", {pdf});
    const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    // 123 lines of the printer's default font do not fit on one A4 page.
    EXPECT_GE(pages.captured(1).toInt(), 2);
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

    const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
    EXPECT_EQ(text.count("Lista wybranych zapisów w pamięci"), 1) << text.toStdString();
    for (int64_t i = 0; i < 120; ++i) {
        const QString name = Model->Store()->GetFileName(i).trimmed();
        // The record number identifies the line; a page's first line follows
        // the page's form feed.
        const QString key = name.left(name.indexOf(' '));
        EXPECT_EQ(text.count(QRegularExpression("(?m)^[ \\t\\f]*" + key + "\\s")), 1) << key.toStdString();
    }
}

// The Qt printer with "Print to file" chosen in its dialog.
class TPrintToFileChosenInTheDialog : public TQtViewerPrinter {
public:
    explicit TPrintToFileChosenInTheDialog(QString file) : FFile(std::move(file)) {}

protected:
    // Replaces the printer dialog: it chooses PDF output to FFile and returns true as if the user
    // had accepted.
    bool ChoosePrinter(QPrinter& printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(FFile);
        return true;
    }

private:
    QString FFile;
};

// A 256 KiB filesystem is filled to 0 bytes free after the earlier file is written. The loops
// cover 2 languages × 2 printers × 2 print modes, 8 runs in all.
TEST_F(FiscalMemoryViewerModelTest, APrintIntoAFileOnAFullDiskKeepsTheEarlierFileAndNamesTheFileAndTheReason)
{
    for (int n = 1; n <= 3; ++n)
        AddReceipt(n);
    Open();
    TSmallFilesystem disk(256 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Error().toStdString();
    const QString folder = disk.Path() + "/out";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdf = folder + "/wydruk.pdf";
    const QByteArray earlier = "%PDF-1.4\n% the earlier printout, kept byte for byte\n%%EOF\n";
    const QString polish = "Nie można zapisać pliku " + pdf + ": Brak wolnego miejsca na urządzeniu";
    const QString english = "Cannot write the file " + pdf + ": No space left on device";
    const std::function<std::unique_ptr<IViewerPrinter>()> printers[] = {
        [pdf] { return std::make_unique<TQtViewerPrinter>(pdf); },
        [pdf] { return std::make_unique<TPrintToFileChosenInTheDialog>(pdf); },
    };
    for (const bool inEnglish : {false, true})
        for (const auto& printer : printers)
            for (const bool periodicalReport : {true, false}) {
                SCOPED_TRACE(std::string(inEnglish ? "EN, " : "PL, ") +
                             (periodicalReport ? "periodical report" : "checked records"));
                // The English scope lives for one iteration only, so the next iteration starts in
                // Polish again.
                std::unique_ptr<TEnglishScope> language;
                if (inEnglish)
                    language = std::make_unique<TEnglishScope>(P("user"));
                AppServices::SetViewerPrinterFactory(printer);
                disk.Free();
                TempFolder::WriteFile(pdf, earlier);
                const QStringList before = TempFolder::Snapshot(folder);
                ASSERT_TRUE(disk.Fill(0));
                Services.Dialogs->Calls.clear();
                if (periodicalReport) {
                    TPrintoutLines lines;
                    AddPrintoutLine(lines, 0, "Raport okresowy");
                    Model->ShowGeneratedPrintout(lines);
                    // After ShowGeneratedPrintout the selection is -1, so Records mode prints the
                    // periodical picture. Print catches the failure and shows it wrapped in the
                    // report error box.
                    Model->Print(TFiscalMemoryRecordsPrintMode::Records);
                    const QString wrapped =
                        inEnglish ? "Exception EPdfDocumentNotCreated occurred while printing the periodical report: " +
                                        english
                                  : "Podczas drukowania raportu okresowego wystąpił wyjątek EPdfDocumentNotCreated: " +
                                        polish;
                    EXPECT_EQ(Services.Dialogs->Texts("Error"), QStringList{wrapped});
                } else {
                    Model->SetCheckAll(true);
                    // Selecting a record leaves the generated picture, so Records mode prints the
                    // ticked records. Here the failure reaches the caller as
                    // EPdfDocumentNotCreated.
                    Model->SelectRecord(0);
                    try {
                        Model->Print(TFiscalMemoryRecordsPrintMode::Records);
                        ADD_FAILURE() << "the print into a full disk did not fail";
                    } catch (const EPdfDocumentNotCreated& e) {
                        EXPECT_EQ(e.Message(), inEnglish ? english : polish);
                    }
                }
                EXPECT_EQ(TempFolder::ReadFile(pdf), earlier);
                // A failed print must leave the earlier file byte for byte and add no file to the
                // folder.
                EXPECT_EQ(TempFolder::Snapshot(folder), before);

                // With room again the new printout takes the file's place.
                disk.Free();
                // The repeated print uses the same mode as the failed one. It must leave a
                // complete PDF under the same name and no other entry in the folder.
                Model->Print(TFiscalMemoryRecordsPrintMode::Records);
                const QByteArray printed = TempFolder::ReadFile(pdf);
                EXPECT_TRUE(printed.startsWith("%PDF-") && printed.trimmed().endsWith("%%EOF") && printed != earlier);
                EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                          QStringList{"wydruk.pdf"});
            }
}

} // namespace

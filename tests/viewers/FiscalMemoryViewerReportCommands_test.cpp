// The report commands in the fiscal-memory viewer's hooks: the periodical
// report generated into the viewer's picture (every record listed first),
// the device printing refused for a cash register before any editor, and
// the sale report over the viewer's own stored values and list.

#include "viewers/FiscalMemoryViewerReportCommands.h"

#include "common/ProgressInfo.h"
#include "device_model/FMRecordStore.h"
#include "rendering/Fonts.h"
#include "support/DataFolderScope.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"
#include "viewers/FiscalMemorySaleReportParameters.h"
#include "viewers/FiscalMemoryViewerModel.h"
#include "viewers/PeriodicalReportParameters.h"
#include "viewers/PrintoutLinesPicture.h"

#include <QDir>

using namespace FMRecordBuilder;

namespace {

class ViewerReportCommandsTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        TestApp();
        LoadFonts();
        const QString config = "StorageFolderName=" + P("store") + ";CreateLog=0;";
        AppServices::SetConfigStringProvider([config] { return config; });
        Info = std::make_unique<TDeviceInfo>(config);
        Info->SetNumerUnikatowy("ABC12345678");
        Info->SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        // The sale-reports folder is pointed at an empty folder so the test can count the files
        // written there. TearDown restores the old folder.
        OldFolder = FMInfo().SaleReportsFolder();
        QDir().mkpath(P("reports"));
        FMInfo().SetSaleReportsFolder(P("reports"));
        // Installs the commands into the viewer's static hooks. TearDown clears the three hooks.
        InstallFiscalMemoryViewerReportCommands();
        // The editor counts its calls and sets the range 2..3, returning true as if the dialog
        // were confirmed.
        OldPeriodical =
            AppServices::SetPeriodicalReportParametersEditor([this](TPeriodicalReportParameters& p, int, int) {
                ++Edits;
                p.FromReportNumber = 2;
                p.ToReportNumber = 3;
                return true;
            });
        OldSale = AppServices::SetFiscalMemorySaleReportParametersEditor(
            [this](TFiscalMemorySaleReportParameters& p, int, int) {
                ++Edits;
                p.RecordTypes = uint64_t(1) << Ord(TFMRecordType::Receipt);
                return true;
            });
    }
    void TearDown() override
    {
        // Hides any progress form a cancelled test left open.
        HideProgressInfo();
        TFiscalMemoryViewerCommands::PeriodicalReportGenerate = nullptr;
        TFiscalMemoryViewerCommands::PeriodicalReportPrint = nullptr;
        TFiscalMemoryViewerCommands::SaleReport = nullptr;
        AppServices::SetPeriodicalReportParametersEditor(OldPeriodical);
        AppServices::SetFiscalMemorySaleReportParametersEditor(OldSale);
        FMInfo().SetSaleReportsFolder(OldFolder);
        AppServices::SetConfigStringProvider(nullptr);
    }

    // Writes 4 days, each with a daily report (report number = day, at 23:59) and then a receipt
    // at noon: 8 records numbered 1–8, reports at the odd numbers.
    void Open()
    {
        {
            TFM writer(TFMStorageType::IndexAndData, Info->GetFiscalMemoryStorageFolder(true));
            int32_t number = 1;
            for (uint16_t no = 1; no <= 4; ++no) {
                TDailyReportFields f;
                f.No = no;
                f.Date = FMDate(2024, 5, no, 23, 59);
                writer.Append(number++, FMStoreBuilder::DateTime(2024, 5, no, 23, 59), 1, true, true, false,
                              DailyReport(1, f), false);
                writer.Append(number++, FMStoreBuilder::DateTime(2024, 5, no, 12), 20, true, true, false,
                              FiscalPrintout(FMDate(2024, 5, no, 12), QByteArray(20, 'S'), 1230), false);
            }
        }
        Model = std::make_unique<TFiscalMemoryViewerModel>();
        Model->SetDeviceInfo(*Info);
    }

    TDataFolderScope DataFolder;
    std::unique_ptr<TDeviceInfo> Info;
    std::unique_ptr<TFiscalMemoryViewerModel> Model;
    QString OldFolder;
    int Edits = 0;
    TPeriodicalReportParametersEditFunction OldPeriodical;
    TFiscalMemorySaleReportParametersEditFunction OldSale;
};

} // namespace

TEST_F(ViewerReportCommandsTest, GenerateShowsTheReportInThePicture)
{
    Open();
    // A filtered list first: the report still reads every record.
    Model->Parameters.RecordTypes = uint64_t(1) << Ord(TFMRecordType::Receipt);
    Model->RefreshRecordList();
    ASSERT_EQ(Model->ListedCount(), 4);
    // Generating relists all 8 records despite the receipts-only filter. The selection becomes -1,
    // so only the printout tab remains.
    Model->PeriodicalReportGenerate(10, 20);
    EXPECT_EQ(Edits, 1);
    EXPECT_EQ(Model->ListedCount(), 8);
    EXPECT_EQ(Model->ItemIndex(), -1);
    EXPECT_FALSE(Model->DataTabVisible());
    EXPECT_TRUE(Model->PrintoutTabVisible());
    EXPECT_EQ(Model->PrintoutTabCaption(), QStringLiteral("Raport okresowy"));
    EXPECT_FALSE(Model->PrintoutLines().isEmpty());
    EXPECT_EQ(Model->Picture().Bitmap().Width(), 384);
    // The range stays for the next report.
    EXPECT_EQ(Model->PeriodicalReportParameters.ToReportNumber, 3);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

TEST_F(ViewerReportCommandsTest, AReportStoppedWhileDrawnLeavesTheShownOne)
{
    Open();
    Model->PeriodicalReportGenerate(10, 20);
    const TPrintoutLines shownLines = Model->PrintoutLines();
    const TMonoBitmap shownPicture = Model->Picture().Bitmap();
    ASSERT_FALSE(shownPicture.IsEmpty());
    // The shown picture is exactly the drawing of the shown lines.
    ASSERT_EQ(shownPicture, DrawPrintoutLines(shownLines));

    TPrintoutLines longer = shownLines;
    longer += shownLines;
    ShowProgressInfoPeriodicalReport();
    // The third cancel poll asks to stop and the confirmation is answered yes. The throw must
    // leave the earlier lines, picture and tab caption unchanged.
    Services.Progress->CancelRequests = {false, false, true};
    Services.Dialogs->ConfirmAnswers = {true};
    EXPECT_THROW(Model->ShowGeneratedPrintout(longer), EOperationCancelledByUser);
    HideProgressInfo();
    EXPECT_EQ(Model->PrintoutLines(), shownLines);
    EXPECT_EQ(Model->Picture().Bitmap(), shownPicture);
    EXPECT_EQ(Model->PrintoutTabCaption(), QStringLiteral("Raport okresowy"));
}

TEST_F(ViewerReportCommandsTest, PrintOnACashRegisterIsRefusedBeforeTheEditor)
{
    Info->SetTypUrzadzenia(TTypUrzadzenia::TypKasaSprzetowa);
    Open();
    // On a hardware cash register the command shows one info box and returns before calling the
    // editor, so Edits stays 0.
    Model->PeriodicalReportPrint(0, 0);
    EXPECT_EQ(Edits, 0);
    EXPECT_EQ(Services.Dialogs->Texts("Info").size(), 1);
}

TEST_F(ViewerReportCommandsTest, SaleReportFiltersTheListAndWritesTheFile)
{
    Open();
    // The editor's receipts-only types filter the list to 4 and are stored in the settings. One
    // report file is written, named after the unique number, with 5 line breaks.
    Model->SaleReport(0, 0);
    EXPECT_EQ(Edits, 1);
    EXPECT_EQ(Model->ListedCount(), 4) << "the list stays filtered by the report's kinds";
    EXPECT_EQ(Model->ItemIndex(), 0);
    EXPECT_TRUE(Model->Settings().Contains("FMSaleReportRecordTypes"));
    const QStringList files = QDir(P("reports")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QString::fromUtf8("Raport sprzedaży ABC12345678 ")));
    EXPECT_EQ(TempFolder::ReadFile(P("reports/" + files[0])).count('\n'), 5);
}

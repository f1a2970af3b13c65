/*
 * Tests the protected-memory viewer model without a window. A fixture writes documents into an
 * index-and-data store and opens a model on them. Recording doubles stand in for the printer, the
 * PDF printer and the fiscal reprint, and log each call as text that the tests compare. The tests
 * cover listing, filtering, marking, printing, export, reprint, graphics extraction, stored
 * values, the sale report, language switching and PDF output onto a full disk. Every model is
 * opened through the fixture's Open, which wires in the shared reprint double and the device.
 */
#include "viewers/ProtectedMemoryViewerModel.h"

#include "common/SettingsStore.h"
#include "support/EnglishScope.h"
#include "support/PMViewerTest.h"
#include "support/SmallFilesystem.h"
#include "rendering/Fonts.h"
#include "viewers/PrintoutGraphics.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/ViewerPrinter.h"
#include "viewers/gui/QtViewerPrinter.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Builds the smallest JPK JSON whose only receipt carries the given document number. For example,
// 11 gives {"content":[{"paragon":{"nrDok":11}}]}; the model is expected to show this number as
// "nrDok: 11".
QByteArray ReceiptJPK(int printoutId)
{
    return QByteArray(R"({"content":[{"paragon":{"nrDok":)") + QByteArray::number(printoutId) + "}}]}";
}

// Kind bits passed to TPM::Append; the tests use 2 for receipts and 64 for a non-fiscal printout.
const int32_t ReceiptBit = 2;
const int32_t NonFiscalBit = 64;

// A page surface that records what is laid out on it.
class TRecordingSurface : public IPageSurface {
public:
    // Every string passed to TextOut, in call order. The print tests count and inspect these
    // strings.
    QStringList Texts;
    // Counts StretchDraw calls since the surface was made. It is not reset between jobs, so EndDoc
    // reports a running total.
    int Bitmaps = 0;
    // A fixed page of 4961 by 7016 pixels at 600 pixels per inch, with no offsets or margins, so
    // layout never depends on a real printer.
    int PageWidth() const override { return 4961; }
    int PageHeight() const override { return 7016; }
    int PageOffsetX() const override { return 0; }
    int PageOffsetY() const override { return 0; }
    int PageRightMargin() const override { return 0; }
    int PageBottomMargin() const override { return 0; }
    int PixelsPerInch() const override { return 600; }
    void NewPage() override {}
    void SetFont(const QString& family, int size) override
    {
        FFont = family;
        FSize = size;
    }
    QString FontName() const override { return FFont; }
    int FontSize() const override { return FSize; }
    // Fake metrics: width is characters times font size and height is twice the size. For example,
    // "ABC" at size 10 is 30 wide and 20 high.
    int TextWidth(const QString& text) override { return static_cast<int>(text.size()) * FSize; }
    int TextHeight(const QString&) override { return FSize * 2; }
    void TextOut(int, int, const QString& text) override { Texts << text; }
    void DrawLine(int, int, int, int, int) override {}
    void StretchDraw(const QRect&, const TMonoBitmap&) override { ++Bitmaps; }

private:
    QString FFont;
    int FSize = 10;
};

// Printers that record their jobs into one shared list of events.
class TRecordingPrinter : public IViewerPrinter {
public:
    // Shares the event list and the page with its creator, so every job made by a factory lands in
    // one log. The file name is kept only for the setup event.
    TRecordingPrinter(QStringList& Events, TRecordingSurface& Page, QString FileName, bool SetupAnswer)
        : FEvents(Events), FPage(Page), FFileName(std::move(FileName)), FSetupAnswer(SetupAnswer)
    {
    }
    bool Setup() override
    {
        // Logs only the file-name part, so a dialog printer with an empty name logs "setup " with
        // a trailing blank.
        FEvents << QString("setup %1").arg(QFileInfo(FFileName).fileName());
        // Returning false plays a cancelled printer dialog.
        return FSetupAnswer;
    }
    IPageSurface& BeginDoc(const QString& Title) override
    {
        FEvents << "begin " + Title;
        return FPage;
    }
    // Logs the page's running bitmap count, which the tests read as the number of printouts drawn.
    void EndDoc() override { FEvents << QString("end %1").arg(FPage.Bitmaps); }
    void Abort() override { FEvents << "abort"; }

private:
    QStringList& FEvents;
    TRecordingSurface& FPage;
    QString FFileName;
    bool FSetupAnswer;
};

// Installs both printer factories while it lives and restores the earlier ones when destroyed. The
// lambdas capture this, so the object must stay where it was built; it lives as a fixture member.
struct TRecordingPrintJob {
    TRecordingSurface Page;
    QStringList Events;
    // Read each time the dialog factory runs, so a change made after construction affects every
    // later print.
    bool DialogAnswer = true;
    TRecordingPrintJob()
    {
        FOld = AppServices::SetViewerPrinterFactory(
            [this] { return std::make_unique<TRecordingPrinter>(Events, Page, QString(), DialogAnswer); });
        FOldPdf = AppServices::SetViewerPdfPrinterFactory(
            [this](const QString& name) { return std::make_unique<TRecordingPrinter>(Events, Page, name, true); });
    }
    ~TRecordingPrintJob()
    {
        AppServices::SetViewerPrinterFactory(FOld);
        AppServices::SetViewerPdfPrinterFactory(FOldPdf);
    }

private:
    TViewerPrinterFactory FOld;
    TViewerPdfPrinterFactory FOldPdf;
};

// Fiscal reprint double: logs start, finish and each printout number with the non-fiscal flag,
// which shows as 0 or 1 in the expectations.
class TRecordingReprint : public IDocumentReprint {
public:
    QStringList Events;
    // Returned by every PrintDocument call; false makes the model report that the device did not
    // finish in time.
    bool Result = true;
    void Start() override { Events << "start"; }
    void Finish() override { Events << "finish"; }
    bool PrintDocument(const TDeviceInfo&, int64_t PrintoutId, bool AsNonFiscal) override
    {
        Events << QString("print %1 %2").arg(PrintoutId).arg(AsNonFiscal);
        return Result;
    }
};

} // namespace

namespace {

class ProtectedMemoryViewerModelTest : public TPMViewerTest {
protected:
    // Documents of an index-and-data store: (JPK id, kind bit, printout id,
    // with printout records).
    void AddDocuments(const std::vector<std::tuple<int64_t, int32_t, int, bool>>& docs)
    {
        // The storage folder is requested with true here, while captions and file names are
        // compared with the folder got with false.
        TPM pm(TPMStorageType::IndexAndData, Device->GetProtectedMemoryStorageFolder(true));
        for (const auto& [id, bit, printoutId, withPrn] : docs) {
            const QByteArray prn = withPrn ? Rec(paPaper54, 42, "PARAGON " + QByteArray::number(id)) : QByteArray();
            pm.Append(id, 45000 + id / 1000.0, bit, ReceiptJPK(printoutId), {}, prn, R"({"id":1})", false);
        }
    }

    std::unique_ptr<TProtectedMemoryViewerModel> Open()
    {
        // The model keeps a pointer to the fixture's Reprint, so it must not outlive the fixture.
        auto model = std::make_unique<TProtectedMemoryViewerModel>(ViewerStore, MainStore);
        model->SetDocumentReprint(&Reprint);
        model->SetDeviceInfo(*Device);
        return model;
    }

    TRecordingPrintJob Job;
    TRecordingReprint Reprint;
};

} // namespace

TEST_F(ProtectedMemoryViewerModelTest, LineCharCountFromTheDevice)
{
    // A device maximum of 54 or 82 is used as it is; 40 and -1 both fall back to 82.
    for (auto [max, expected] : {std::pair{40, 82}, std::pair{54, 54}, std::pair{82, 82}, std::pair{-1, 82}}) {
        Device->SetIloscZnakowWLiniiMax(max);
        auto model = Open();
        EXPECT_EQ(model->LineCharCount(), expected) << max;
    }
}

TEST_F(ProtectedMemoryViewerModelTest, OpeningListsAndShowsTheFirstDocument)
{
    AddDocuments({{5, ReceiptBit, 11, true}, {6, ReceiptBit, 12, false}, {7, ReceiptBit, 13, true}});
    auto model = Open();
    EXPECT_EQ(model->Caption(), Device->GetProtectedMemoryStorageFolder(false));
    EXPECT_EQ(model->DocumentCount(), 3);
    EXPECT_EQ(model->CountText(), "Odfiltrowano 3 z 3 dokumentów");
    EXPECT_EQ(model->SelectedIndex(), 0);
    // The JPK text is shown reformatted, which is why the number appears as "nrDok: 11" rather
    // than as raw JSON.
    EXPECT_TRUE(model->JPKText().contains("nrDok: 11"));
    EXPECT_TRUE(model->PrintoutVisible());
    EXPECT_TRUE(model->MetaDataVisible());
    EXPECT_TRUE(model->Printer().TextLines().first().startsWith("PARAGON 5"));
    // The graphics folder is made while the first list is filled.
    EXPECT_TRUE(QFileInfo(model->PrintoutGraphicsFolder()).isDir());
    // Document 6 was added without printout records, so the printout view is hidden for it.
    model->ShowDocument(1);
    EXPECT_FALSE(model->PrintoutVisible());
    EXPECT_EQ(model->GetDocumentFileName(2),
              Device->GetProtectedMemoryStorageFolder(false) + model->Store()->GetFileName(2));
}

TEST_F(ProtectedMemoryViewerModelTest, CheckedOnlyWithoutMarksLeavesNothing)
{
    AddDocuments({{5, ReceiptBit, 11, true}, {6, ReceiptBit, 12, true}});
    auto model = Open();
    // Nothing is marked yet, so the checked-only filter shows no document while the total stays 2.
    model->ShowCheckedDocumentsOnly();
    EXPECT_EQ(model->DocumentCount(), 0);
    EXPECT_EQ(model->CountText(), "Odfiltrowano 0 z 2 dokumentów");

    model->ShowAllDocuments();
    // Index 1 is document 6. After filtering it becomes index 0 and keeps its mark.
    model->SetDocumentChecked(1, true);
    model->ShowCheckedDocumentsOnly();
    EXPECT_EQ(model->DocumentCount(), 1);
    EXPECT_TRUE(model->GetDocumentChecked(0));
    EXPECT_EQ(model->Store()->GetJPKId(0), 6);
    EXPECT_EQ(model->CountText(), "Odfiltrowano 1 z 2 dokumentów");
}

TEST_F(ProtectedMemoryViewerModelTest, CheckAllStateAndDailyReports)
{
    // Document 6 has kind bit 32, and it is the one document the daily-report filter keeps.
    AddDocuments({{5, ReceiptBit, 11, true}, {6, 32, 12, true}, {7, ReceiptBit, 13, true}});
    auto model = Open();
    EXPECT_EQ(model->CheckAllHint(), rstrCheckAllHint.Text());
    model->SetAllChecked(true);
    EXPECT_EQ(model->CheckedCount(), 3);
    EXPECT_EQ(model->CheckAllHint(), rstrUncheckAllHint.Text());
    model->ShowDailyReportsOnly();
    EXPECT_EQ(model->DocumentCount(), 1);
    // Refilling the list applies the check-all box state to the documents now shown.
    EXPECT_EQ(model->CheckedCount(), 1); // a refill applies the check-all box
    model->SetAllChecked(false);
    model->ShowAllDocuments();
    EXPECT_EQ(model->CheckedCount(), 0);
}

TEST_F(ProtectedMemoryViewerModelTest, PrintJobs)
{
    AddDocuments({{5, ReceiptBit, 11, true}, {6, ReceiptBit, 12, false}, {7, ReceiptBit, 13, true}});
    auto model = Open();

    // No mark: all marked; one job with the two printouts.
    model->Print(TPMDocumentPrintMode::AsSinglePrintout, QString());
    EXPECT_EQ(model->CheckedCount(), 3);
    EXPECT_TRUE(model->CheckAllState());
    EXPECT_EQ(Job.Events, (QStringList{"setup ", "begin Wydruki odczytane z pamięci dokumentów", "end 2"}));
    EXPECT_EQ(Job.Page.Texts.size(), 2);
    EXPECT_TRUE(Job.Page.Texts[0].startsWith("00000005 "));

    // Separate PDFs: one file per document named by its description; the
    // document without printout gives an aborted job and the information.
    Job.Events.clear();
    model->Print(TPMDocumentPrintMode::AsSeparatedPDFs, P("pdf"));
    // Ten events: a setup under the collective PDF name, then setup, begin and end for documents 5
    // and 7, and setup, begin and abort for document 6 in the middle.
    ASSERT_EQ(Job.Events.size(), 10) << Job.Events.join(" | ").toStdString();
    EXPECT_EQ(Job.Events[0], "setup Wydruki odczytane z pamięci dokumentów.pdf");
    EXPECT_TRUE(Job.Events[1].startsWith("setup 00000005 ")) << Job.Events[1].toStdString();
    EXPECT_TRUE(Job.Events[1].contains("·")) << Job.Events[1].toStdString();
    // The colons of the time are replaced by middle dots, as the PdfNamesStayOneComponent
    // expectations show.
    EXPECT_FALSE(Job.Events[1].contains(":"));
    EXPECT_TRUE(Job.Events[1].endsWith(".pdf"));
    EXPECT_EQ(Job.Events[6], "abort");
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList{"Brak danych do wydrukowania."});

    // Cancel in the printer dialog prints nothing.
    Job.Events.clear();
    Job.DialogAnswer = false;
    // The dialog printer returns false from Setup, so only the setup event is logged.
    model->Print(TPMDocumentPrintMode::AsSeparatedPrintouts, QString());
    EXPECT_EQ(Job.Events, (QStringList{"setup "}));
}

TEST_F(ProtectedMemoryViewerModelTest, SingleJobWithoutPrintoutsIsAborted)
{
    AddDocuments({{5, ReceiptBit, 11, false}});
    auto model = Open();
    // Its only document has no printout, so the single job is aborted and one information box is
    // shown.
    model->Print(TPMDocumentPrintMode::AsSinglePDF, P("pdf"));
    EXPECT_EQ(Job.Events.last(), "abort");
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList{"Brak danych do wydrukowania."});
}

TEST_F(ProtectedMemoryViewerModelTest, PdfNamesStayOneComponent)
{
    // Colons become middle dots, and slashes and backslashes become underscores, so the name
    // cannot leave the chosen folder. For example, "..\\x" becomes ".._x.pdf".
    EXPECT_EQ(PrintoutPdfFileName("00000001 2018-02-16 09:30:57,249 Paragon/anulowany"),
              "00000001 2018-02-16 09·30·57,249 Paragon_anulowany.pdf");
    EXPECT_EQ(PrintoutPdfFileName("..\\x"), ".._x.pdf");
}

TEST_F(ProtectedMemoryViewerModelTest, ExportWritesJsonAndText)
{
    AddDocuments({{123, ReceiptBit, 11, true}, {124, ReceiptBit, 12, false}});
    auto model = Open();
    const QString out = P("export");
    // A file already in the folder checks that a confirmed export removes what was there before.
    TempFolder::WriteFile(out + "/old.txt", "old");
    Services.Dialogs->ConfirmAnswers = {true};
    model->ExportDataTo(out);
    // Document 123 has a printout and gives a JSON and a text file; 124 has none and gives only
    // JSON, which makes three files. old.txt is gone.
    EXPECT_EQ(TempFolder::Tree(out), (QStringList{"123.json", "123.txt", "124.json"}));
    EXPECT_TRUE(TempFolder::ReadFile(out + "/123.json").contains("nrDok: 11\r\n"));
    EXPECT_TRUE(TempFolder::ReadFile(out + "/123.txt").startsWith("PARAGON 123"));
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList{"Ilość wyeksportowanych plików: 3"});

    // No at the confirmation leaves the folder as it is.
    TempFolder::WriteFile(P("other/keep.txt"), "keep");
    // ConfirmAnswers was used up by the first export, so this confirmation is answered No and
    // keep.txt stays.
    model->ExportDataTo(P("other"));
    EXPECT_EQ(TempFolder::Tree(P("other")), QStringList{"keep.txt"});
}

TEST_F(ProtectedMemoryViewerModelTest, ExportRefusesDeviceFolders)
{
    AddDocuments({{123, ReceiptBit, 11, true}});
    auto model = Open();
    Device->SaveTo(Device->GetDeviceStorageFolder(true));
    TempFolder::WriteFile(P("elsewhere/DEV2/Device.Info"), "x");
    const QString deviceFolder = Device->GetDeviceStorageFolder(false);
    // The refused folders are the device folder and its PMData folders, P("root"), the temporary
    // root, a folder holding a device folder, that folder with its Device.Info, and a subfolder of
    // it.
    const QStringList refused = {
        deviceFolder,   deviceFolder + "PMData", deviceFolder + "PMData/PGData", P("root"), Tmp.path(),
        P("elsewhere"), P("elsewhere/DEV2"),     P("elsewhere/DEV2/sub")};
    const QStringList before = TempFolder::Tree(Tmp.path());
    for (const QString& folder : refused) {
        Services.Dialogs->ConfirmAnswers = {true};
        EXPECT_THROW(model->ExportDataTo(folder), EExportFolderRefused) << folder.toStdString();
    }
    // The refusal comes before any confirmation is asked, and the tree comparison below shows that
    // nothing was written or deleted.
    EXPECT_TRUE(Services.Dialogs->Texts("Confirm").isEmpty());
    EXPECT_EQ(TempFolder::Tree(Tmp.path()), before);
}

TEST_F(ProtectedMemoryViewerModelTest, ReprintOfMarkedDocumentsAsksOnce)
{
    // Document 6 has printout number -1 and is never sent to the device.
    AddDocuments({{5, ReceiptBit, 11, true}, {6, ReceiptBit, -1, true}, {7, ReceiptBit, 13, true}});
    auto model = Open();
    // No mark: the selected document.
    model->PrintOnFiscalDevice(false);
    EXPECT_EQ(Reprint.Events, (QStringList{"start", "print 11 0", "finish"}));

    Reprint.Events.clear();
    model->SetAllChecked(true);
    Services.Dialogs->ConfirmAnswers = {true};
    Reprint.Result = false;
    // One confirmation covers all three marked documents. Result is false, so both documents that
    // are sent produce a time-out warning, and document 6 produces a no-data warning between them.
    model->PrintOnFiscalDevice(true);
    EXPECT_EQ(Services.Dialogs->Texts("Confirm"),
              QStringList{"Ilość dokumentów do wydrukowania wynosi 3. Czy wydrukować je wszystkie?"});
    EXPECT_EQ(Reprint.Events, (QStringList{"start", "print 11 1", "print 13 1", "finish"}));
    // The document without printout number and the two time-outs.
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              (QStringList{"Urządzenie nie zakończyło drukowania dokumentu nr 11 w wyznaczonym czasie.",
                           "Brak danych do wydrukowania.",
                           "Urządzenie nie zakończyło drukowania dokumentu nr 13 w wyznaczonym czasie."}));

    // Another protocol: an information box, nothing sent.
    Reprint.Events.clear();
    // Under the ECR protocol the reprint session starts and finishes but sends nothing, and one
    // information box is shown.
    Device->SetRodzajProtokolu(TRodzajProtokolu::ProtokolECR);
    model = Open();
    model->PrintOnFiscalDevice(false);
    EXPECT_EQ(Reprint.Events, (QStringList{"start", "finish"}));
    EXPECT_EQ(Services.Dialogs->Texts("Info").size(), 1);
}

TEST_F(ProtectedMemoryViewerModelTest, GraphicsAreExtractedWhenTheFolderIsMissing)
{
    TPM pm(TPMStorageType::IndexAndData, Device->GetProtectedMemoryStorageFolder(true));
    const QByteArray hex = "F00F";
    // The graphic definition record follows the header line that names graphic 3 in the printout
    // records.
    const QByteArray definition = Rec(0, 42, "IMH0000004000001   " + hex);
    const QByteArray prn = Rec(paPaper54, 42, "PROGRAMOWANIE") + Rec(0, 42, "GRAFIKI WYDRUKU : 3") + definition;
    pm.Append(1234, 45000, NonFiscalBit, R"({"content":[]})", {}, prn, {}, false);
    auto model = Open();
    // The expected file name joins the 3 from the header and the document id 1234, each padded
    // with zeros.
    EXPECT_TRUE(QFileInfo::exists(model->PrintoutGraphicsFolder() + "0003.00001234"));
}

TEST_F(ProtectedMemoryViewerModelTest, StoredValuesAreWrittenWithTheirFirstRunValues)
{
    // Pins the number of stored values, so adding or removing one needs this test changed as well.
    ASSERT_EQ(PMViewerStoredValues().size(), 55u);
    auto model = Open();
    ViewerStore.WriteValue("PMViewerDocuments", 4);
    // A value already in the store (4) is kept, and values not yet stored are written with their
    // first-run defaults, such as 30 and true.
    model->SaveStoredValues();
    EXPECT_EQ(ViewerStore.ReadValue("PMViewerDocuments", 0).toInt(), 4);
    EXPECT_EQ(ViewerStore.ReadValue("PMSaleReportDocuments", 0).toInt(), 30);
    EXPECT_TRUE(ViewerStore.Contains("PMVieverCustomerTaxPayerIdInCashierCode"));
    EXPECT_TRUE(ViewerStore.ReadValue("PMComparerIgnoreSigns", false).toBool());
}

TEST_F(ProtectedMemoryViewerModelTest, SaleReportFiltersTheListAndKeepsItsParameters)
{
    AddDocuments({{5, ReceiptBit, 11, true}, {6, 32, 12, true}, {7, ReceiptBit, 13, true}});
    auto model = Open();
    // The user's own filter (receipts only), one document marked.
    model->Parameters().Documents = ReceiptBit;
    model->FilterChanged();
    ASSERT_EQ(model->DocumentCount(), 2);
    model->SetDocumentChecked(1, true);
    std::vector<std::pair<int, int>> editedAt;
    // The editor moves the report range to printout number 13. It returns false on its first call,
    // which plays Cancel, and true afterwards.
    const auto old = AppServices::SetSaleReportParametersEditor(
        [&editedAt](TProtectedMemorySaleReportParameters& p, bool, int left, int top) {
            editedAt.emplace_back(left, top);
            p.FromPrintoutId = 13;
            p.ToPrintoutId = 13;
            return editedAt.size() > 1; // the first edit is cancelled
        });
    const QString oldReports = PMInfo().SaleReportsFolder();
    // The reports folder is pointed into the temporary tree and is restored at the end, because
    // PMInfo is shared by every test.
    PMInfo().SetSaleReportsFolder(P("reports"));
    // Cancelled: the list keeps the user's filter and mark; nothing stored.
    model->SaleReport(false, 10, 20);
    EXPECT_EQ(model->DocumentCount(), 2);
    EXPECT_EQ(model->Store()->GetJPKId(0), 5);
    EXPECT_EQ(model->Parameters().Documents, ReceiptBit);
    EXPECT_EQ(model->CheckedCount(), 1);
    EXPECT_TRUE(model->GetDocumentChecked(1));
    EXPECT_FALSE(ViewerStore.Contains("PMSaleReportFromPrintoutId"));
    EXPECT_FALSE(ViewerStore.Contains("PMViewerDocuments"));
    // Confirmed: the report's selection (printout number 13) stays as the
    // list; the viewer's filter, reset before, and the report parameters are
    // stored. The report's file dialog is answered Cancel: no file.
    model->SaleReport(false, 10, 20);
    // The editor receives the position passed to SaleReport.
    EXPECT_EQ(editedAt.back(), (std::pair<int, int>{10, 20}));
    ASSERT_EQ(model->DocumentCount(), 1);
    EXPECT_EQ(model->Store()->GetJPKId(0), 7);
    EXPECT_EQ(model->SelectedIndex(), 0);
    EXPECT_EQ(ViewerStore.ReadValue("PMSaleReportFromPrintoutId", 0).toInt(), 13);
    EXPECT_TRUE(ViewerStore.Contains("PMViewerDocuments"));
    EXPECT_EQ(ViewerStore.ReadValue("PMViewerFromPrintoutId", -1).toInt(), 0);
    // Either the folder is absent or it is empty: the report's file dialog gets no answer, so no
    // report file is written.
    EXPECT_FALSE(QFileInfo::exists(P("reports")) && !QDir(P("reports")).isEmpty());
    AppServices::SetSaleReportParametersEditor(old);
    PMInfo().SetSaleReportsFolder(oldReports);
}

TEST_F(ProtectedMemoryViewerModelTest, LanguageSwitchKeepsTheSelectionAndResetsMarks)
{
    AddDocuments({{5, ReceiptBit, 11, true}, {6, ReceiptBit, 12, true}, {7, ReceiptBit, 13, true}});
    auto model = Open();
    model->ShowDocument(2);
    model->SetDocumentChecked(1, true);
    // The list is refilled in the new language: the selected index stays 2 and the marks are
    // cleared. The printout is drawn again for document 7.
    model->LanguageChanged();
    EXPECT_EQ(model->SelectedIndex(), 2);
    EXPECT_EQ(model->CheckedCount(), 0);
    EXPECT_TRUE(model->Printer().TextLines().first().startsWith("PARAGON 7"));
}

TEST_F(ProtectedMemoryViewerModelTest, ExportFolderIsRememberedWhenChosen)
{
    AddDocuments({{123, ReceiptBit, 11, true}});
    auto model = Open();
    MainStore.WriteValue("PMViewerExportDataLastFolder", P("last"));
    // The chosen folder is stored in MainStore at once, even though the confirmation that follows
    // gets No and the folder is never created.
    Services.Dialogs->FileAnswers = {P("chosen")};
    model->ExportData(); // No at the confirmation
    EXPECT_EQ(MainStore.ReadValue("PMViewerExportDataLastFolder", QString()).toString(), P("chosen"));
    EXPECT_FALSE(QFileInfo::exists(P("chosen")));
    // FileAnswers is used up, so the folder dialog is cancelled and no second confirmation is
    // asked.
    model->ExportData(); // Cancel in the folder dialog
    EXPECT_EQ(Services.Dialogs->Texts("Confirm").size(), 1);
}

TEST_F(ProtectedMemoryViewerModelTest, APdfPrintOnAFullDiskKeepsTheEarlierFilesAndNamesTheFileAndTheReason)
{
    AddDocuments({{5, ReceiptBit, 11, true}, {7, ReceiptBit, 13, true}});
    auto model = Open();
    // A small mounted filesystem of 256 KiB that the test can fill and free, used to make PDF
    // writing fail for lack of space.
    TSmallFilesystem disk(256 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Error().toStdString();
    // Real Qt PDF printers replace the recording one for this test, so real files are written.
    const TViewerPdfPrinterFactory old = AppServices::SetViewerPdfPrinterFactory(
        [](const QString& name) { return std::make_unique<TQtViewerPrinter>(name); });
    for (const bool inEnglish : {false, true})
        for (const auto mode : {TPMDocumentPrintMode::AsSinglePDF, TPMDocumentPrintMode::AsSeparatedPDFs}) {
            const bool single = mode == TPMDocumentPrintMode::AsSinglePDF;
            SCOPED_TRACE(std::string(inEnglish ? "EN, " : "PL, ") + (single ? "one PDF" : "a PDF per document"));
            std::unique_ptr<TEnglishScope> language;
            if (inEnglish)
                language = std::make_unique<TEnglishScope>(P("user"));
            // The names are in the language in force.
            const QString folder = disk.Path() + (inEnglish ? "/en" : "/pl") + (single ? "1" : "2");
            ASSERT_TRUE(QDir().mkpath(folder));
            const QStringList names{inEnglish ? "Printouts read from the document memory.pdf"
                                              : "Wydruki odczytane z pamięci dokumentów.pdf",
                                    PrintoutPdfFileName(model->GetDocumentDescription(0)),
                                    PrintoutPdfFileName(model->GetDocumentDescription(1))};
            QStringList sortedNames = names;
            sortedNames.sort();
            // Room is made first so that earlier copies of all three names can be written, then
            // the disk is filled again.
            disk.Free();
            for (const QString& name : names)
                TempFolder::WriteFile(folder + "/" + name, "%PDF-1.4\n% earlier " + name.toUtf8() + "\n%%EOF\n");
            const QStringList before = TempFolder::Snapshot(folder);
            ASSERT_TRUE(disk.Fill(0));
            // The first file written is the first to fail.
            const QString failed = folder + "/" + names[single ? 0 : 1];
            try {
                model->Print(mode, folder);
                ADD_FAILURE() << "the print into a full disk did not fail";
            } catch (const EPdfDocumentNotCreated& e) {
                EXPECT_EQ(e.Message(),
                          (inEnglish ? "Cannot write the file " + failed + ": No space left on device"
                                     : "Nie można zapisać pliku " + failed + ": Brak wolnego miejsca na urządzeniu"));
            }
            // The failed print leaves every earlier file byte for byte as it was.
            EXPECT_EQ(TempFolder::Snapshot(folder), before);

            // With room again the new files take the earlier ones' places.
            disk.Free();
            model->Print(mode, folder);
            QStringList present = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            present.sort();
            EXPECT_EQ(present, sortedNames);
            // A real PDF is well over 1000 bytes, which tells it apart from the small placeholder
            // written before.
            const QByteArray written = TempFolder::ReadFile(single ? folder + "/" + names[0] : failed);
            EXPECT_TRUE(written.startsWith("%PDF-") && written.trimmed().endsWith("%%EOF") && written.size() > 1000);
        }
    AppServices::SetViewerPdfPrinterFactory(old);
}

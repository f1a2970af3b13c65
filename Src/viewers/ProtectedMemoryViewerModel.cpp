/*
 * The model behind the protected memory viewer. SetDeviceInfo opens the device's document storage
 * (FPM) and attaches the list to it; until then most methods return at once. RefreshDocumentList
 * filters the storage by FParameters into the list with its check marks, and ShowDocument loads
 * one entry's JSON, printout and metadata for the view. Printing, reprinting on the device, sale
 * reports and export then walk the filtered list, mostly its checked entries. TBusyScope,
 * BeginWork and EndWork share the counter FBusy, and BusyChanged fires only when it enters or
 * leaves zero.
 */
#include "viewers/ProtectedMemoryViewerModel.h"
#include "common/CodePages.h"
#include "common/Common.h"
#include "common/Conversions.h"
#include "common/Dialog.h"
#include "common/FileOps.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/PathComponent.h"
#include "common/ProgressInfo.h"
#include "common/SettingsStore.h"
#include "common/WholeFileSave.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PMFilter.h"
#include "rendering/PrintoutOutput.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"
#include "viewers/StorageFolderCopy.h"
#include "viewers/ViewerPrinter.h"

#include <QDir>
#include <QFileInfo>

// Texts for the viewer's caption, hints, count line and dialogs, under the
// "ProtectedMemory.Viewer" group; Format fills their %s and %d places.
TUnitText rstrPMViewerCaption{"ProtectedMemory.Viewer", "Protected memory viewer"};
TUnitText rstrCheckAllHint{"ProtectedMemory.Viewer", "Zaznaczenie wszystkich dokumentów (na przykład do wydruku)"};
TUnitText rstrUncheckAllHint{"ProtectedMemory.Viewer", "Usunięcie zaznaczenia ze wszystkich dokumentów"};
TUnitText rstrPreparingDocumentList{"ProtectedMemory.Viewer", "Przygotowywanie listy dokumentów..."};
TUnitText rstrFilteredDocuments{"ProtectedMemory.Viewer", "Odfiltrowano %s z %s dokumentów"};
TUnitText rstrConfirmPrintDocuments{"ProtectedMemory.Viewer",
                                    "Ilość dokumentów do wydrukowania wynosi %d. Czy wydrukować je wszystkie?"};
TUnitText rstrNoDataToPrint{"ProtectedMemory.Viewer", "Brak danych do wydrukowania."};
TUnitText rstrPrintoutsFromPM{"ProtectedMemory.Viewer", "Wydruki odczytane z pamięci dokumentów"};
TUnitText rstrDocumentFromPM{"ProtectedMemory.Viewer", "Dokument odczytany z bazy dokumentów"};
TUnitText rstrConfirmEmptyExportFolder{
    "ProtectedMemory.Viewer", "Wszystkie dane z folderu\r\n\"%s\"\r\nzostaną usunięte.\r\n\r\nCzy kontynuować?"};
TUnitText rstrExportedFiles{"ProtectedMemory.Viewer", "Ilość wyeksportowanych plików: %d"};
TUnitText rstrReprintTimedOut{"ProtectedMemory.Viewer",
                              "Urządzenie nie zakończyło drukowania dokumentu nr %d w wyznaczonym czasie."};
TUnitText rstrReprintNeedsPrinterProtocol{
    "ProtectedMemory.Viewer",
    "Drukowanie dokumentów na urządzeniu jest możliwe tylko dla urządzeń pracujących w protokole drukarek fiskalnych."};
TUnitText rstrExportFolderRefused{
    "ProtectedMemory.Viewer",
    "Folder \"%s\" należy do danych urządzeń lub je zawiera; eksport do niego nie jest możliwy."};

namespace {

// A title sample handed to FitTitleFont when a print job begins, so the title font is sized
// against this text on the job's page.
const char* const FitTitleSample = "00000001 2018-02-16 09·30·57,249.Paragon anulowany";
// Key in the main store, not the viewer store, for the folder last chosen for export.
const char* const ExportLastFolderKey = "PMViewerExportDataLastFolder";

// Adds a trailing '/' unless one is there, so file names can be appended directly: "out" gives
// "out/", "out/" stays as it is.
QString WithDelimiter(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

} // namespace

// Builds a PDF file name from a document description. The converter first adjusts date and time
// characters, then every '/', '\' and control character becomes '_'. A name that
// IsSafePathComponent still rejects gets one '_' prefix, and the result is not tested again.
QString PrintoutPdfFileName(const QString& description)
{
    QString name = TConverter::DateTimeStrToFileNameStr(description + ".pdf");
    for (QChar& c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20)
            c = '_';
    if (!IsSafePathComponent(name))
        name = "_" + name;
    return name;
}

// Every value the viewer keeps in its store, each with its default. The local static is built
// once, on first call. The "PMSaleReport..." names are the sale report options, and 30 is the
// default kinds mask for both the report and the viewer filter. SaveStoredValues writes these
// defaults for missing names.
const std::vector<TPMViewerStoredValue>& PMViewerStoredValues()
{
    static const std::vector<TPMViewerStoredValue> values = {
        {"PMComparerIgnoreCase", false},
        {"PMComparerRemoveMultipleSpaces", false},
        {"PMComparerIgnoreDates", true},
        {"PMComparerIgnoreTimes", true},
        {"PMComparerIgnorePrintoutNumbers", true},
        {"PMComparerIgnoreFiscalNumbers", true},
        {"PMComparerIgnoreSigns", true},
        {"PMSaleReportDocuments", 30},
        {"PMSaleReportFromPrintoutId", 0},
        {"PMSaleReportToPrintoutId", 0},
        {"PMSaleReportUseFromDateAndTime", false},
        {"PMSaleReportFromDateAndTime", 0.0},
        {"PMSaleReportUseToDateAndTime", false},
        {"PMSaleReportToDateAndTime", 0.0},
        {"PMSaleReportFromTotalAmount", 0},
        {"PMSaleReportToTotalAmount", 0},
        {"PMSaleReportTotalAmountsEnabled", false},
        {"PMSaleReportNames", QString()},
        {"PMSaleReportNamesEnabled", false},
        {"PMSaleReportTaxRates", QString()},
        {"PMSaleReportTaxRatesEnabled", false},
        {"PMSaleReportReceiptsWithTransactionId", false},
        {"PMSaleReportReceiptsWithCustomerTaxPayerId", false},
        {"PMSaleReportCustomerTaxPayerIdInCashierCode", false},
        {"PMSaleReportAddPackages", false},
        {"PMSaleReportAggregateLinesByNameAndTaxRate", false},
        {"PMSaleReportGetSystemNumberFromPrintout", false},
        {"PMSaleReportAddPaymentForms", false},
        {"PMSaleReportFolder", QString()},
        {"PMViewerDocuments", 30},
        {"PMViewerStandardReceipts", false},
        {"PMViewerPharmacyReceipts", false},
        {"PMViewerTaxiReceipts", false},
        {"PMViewerTicketReceipts", false},
        {"PMViewerFromJPKId", 0},
        {"PMViewerToJPKId", 0},
        {"PMViewerUseFromDateAndTime", false},
        {"PMViewerFromDateAndTime", 0.0},
        {"PMViewerUseToDateAndTime", false},
        {"PMViewerToDateAndTime", 0.0},
        {"PMViewerFromPrintoutId", 0},
        {"PMViewerToPrintoutId", 0},
        {"PMViewerFromTotalAmount", 0},
        {"PMViewerToTotalAmount", 0},
        {"PMViewerTotalAmountsEnabled", false},
        {"PMViewerNames", QString()},
        {"PMViewerNamesEnabled", false},
        {"PMViewerTaxRates", QString()},
        {"PMViewerTaxRatesEnabled", false},
        {"PMViewerTexts", QString()},
        {"PMViewerTextsEnabled", false},
        {"PMViewerReceiptsWithTransactionId", false},
        {"PMViewerReceiptsWithCustomerTaxPayerId", false},
        {"PMVieverCustomerTaxPayerIdInCashierCode", false},
        {"PMViewerEDocumentsOnly", false},
    };
    return values;
}

// Marks the model busy for one scope. The first nested scope emits BusyChanged(true) and the last
// emits false, so SaleReport, which nests RefreshDocumentList, gives a single pair. Copying is
// deleted so each increment pairs with exactly one decrement.
class TProtectedMemoryViewerModel::TBusyScope {
public:
    explicit TBusyScope(TProtectedMemoryViewerModel& Model) : FModel(Model)
    {
        if (FModel.FBusy++ == 0)
            emit FModel.BusyChanged(true);
    }
    ~TBusyScope()
    {
        if (--FModel.FBusy == 0)
            emit FModel.BusyChanged(false);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TProtectedMemoryViewerModel& FModel;
};

// Keeps references to both stores, so they must outlive the model. No storage is opened here;
// SetDeviceInfo must run before documents can be listed.
TProtectedMemoryViewerModel::TProtectedMemoryViewerModel(ISettingsStore& ViewerStore, ISettingsStore& MainStore,
                                                         QObject* parent)
    : QObject(parent), FViewerStore(ViewerStore), FMainStore(MainStore), FCaption(rstrPMViewerCaption.Text())
{
}

// Detaches the list from the storage before the members, FPM among them, are destroyed, so the
// list holds no pointer to it.
TProtectedMemoryViewerModel::~TProtectedMemoryViewerModel()
{
    FList.SetStore(nullptr);
}

// With no storage opened yet, reports SeparateFiles.
TPMStorageType TProtectedMemoryViewerModel::StorageType() const
{
    return FPM ? FPM->StorageType() : TPMStorageType::SeparateFiles;
}

// Recomputes every folder from the new device and replaces the storage. Line width: a device
// reporting fewer characters than PrintoutPayload54 is drawn at PrintoutPayload82, any other count
// as reported.
void TProtectedMemoryViewerModel::SetDeviceInfo(const TDeviceInfo& Value)
{
    TBusyScope busy(*this);
    FDeviceInfo.Assign(Value);
    const int maxChars = FDeviceInfo.IloscZnakowWLiniiMax();
    FDisplay.SetLineCharCount(maxChars < PrintoutPayload54 ? PrintoutPayload82 : maxChars);
    FStorageFolder = FDeviceInfo.GetProtectedMemoryStorageFolder(false);
    FPrintoutGraphicsFolder = FDeviceInfo.GetPrintoutGraphicsFolder(false);
    FCertificatesFolder = FDeviceInfo.GetDeviceCertificatesFolder(false);
    FDisplay.SetGraphicsFolder(FPrintoutGraphicsFolder);
    FCaption = FStorageFolder;
    // The list is detached and the old storage freed before the new one is made, so the list never
    // points at a destroyed store.
    FList.SetStore(nullptr);
    FPM.reset();
    // PMInfo decides the storage layout; only the index-and-data layout needs its index loaded
    // before the list can be filtered.
    if (PMInfo().SaveDataInSeparateFiles()) {
        FPM = std::make_unique<TPM>(TPMStorageType::SeparateFiles, FStorageFolder);
    } else {
        FPM = std::make_unique<TPM>(TPMStorageType::IndexAndData, FStorageFolder);
        FPM->LoadIndex();
    }
    FList.SetStore(FPM.get());
    // Graphics are extracted only when the graphics folder does not yet exist, so a device's
    // folder is filled on its first opening.
    RefreshDocumentList(!QFileInfo(FPrintoutGraphicsFolder).isDir());
}

// Acts only on index-and-data storage; for separate files, or with no storage, it does nothing.
// ReopenStorageFiles below is its counterpart.
void TProtectedMemoryViewerModel::ReleaseStorageFiles()
{
    if (FPM && FPM->StorageType() == TPMStorageType::IndexAndData)
        FPM->ReleaseFiles();
}

void TProtectedMemoryViewerModel::ReopenStorageFiles()
{
    if (FPM && FPM->StorageType() == TPMStorageType::IndexAndData)
        FPM->ReopenFiles();
}

// Passes the filtered-list indices of the checked documents, with the four file names, to the
// storage's backup. With no storage it returns and leaves the names untouched.
void TProtectedMemoryViewerModel::CreateStorageBackup(QString& IndexFileName, QString& DataFileName,
                                                      QString& IndexBackupFileName, QString& DataBackupFileName)
{
    if (!FPM)
        return;
    std::vector<int64_t> selected;
    for (int64_t i = 0; i < DocumentCount(); ++i)
        if (TPMFilter::GetChecked(*FPM, i))
            selected.push_back(i);
    FPM->BackupFiles(IndexFileName, DataFileName, IndexBackupFileName, DataBackupFileName, selected);
}

// Counts the filtered list, not every loaded document; this is the range every index in this model
// refers to.
int64_t TProtectedMemoryViewerModel::DocumentCount() const
{
    return FPM ? FPM->GetFilteredIndexCount() : 0;
}

int64_t TProtectedMemoryViewerModel::CheckedCount() const
{
    return FPM ? TPMFilter::CheckedCount(*FPM) : 0;
}

// The hint names what the next toggle does: while FCheckAll is set it offers unchecking.
QString TProtectedMemoryViewerModel::CheckAllHint() const
{
    return FCheckAll ? rstrUncheckAllHint.Text() : rstrCheckAllHint.Text();
}

// Applies FCheckAll to every filtered document. CheckAllChanged is emitted even without storage,
// so the view still follows the flag.
void TProtectedMemoryViewerModel::ApplyCheckAll()
{
    if (FPM) {
        if (FCheckAll)
            TPMFilter::CheckAll(*FPM);
        else
            TPMFilter::UncheckAll(*FPM);
    }
    emit CheckAllChanged();
}

void TProtectedMemoryViewerModel::SetAllChecked(bool Value)
{
    FCheckAll = Value;
    ApplyCheckAll();
}

bool TProtectedMemoryViewerModel::GetDocumentChecked(int64_t DocumentIndex) const
{
    return FPM && TPMFilter::GetChecked(*FPM, DocumentIndex);
}

// Indices outside the filtered list are ignored, while GetDocumentChecked passes its index
// straight to TPMFilter.
void TProtectedMemoryViewerModel::SetDocumentChecked(int64_t DocumentIndex, bool Value)
{
    if (FPM && DocumentIndex >= 0 && DocumentIndex < DocumentCount())
        TPMFilter::SetChecked(*FPM, DocumentIndex, Value);
}

// Precondition: storage is open and the index lies in the filtered list; FPM is used unchecked
// here and in GetDocumentDescription.
QString TProtectedMemoryViewerModel::GetDocumentFileName(int64_t DocumentIndex) const
{
    return FStorageFolder + FPM->GetFileName(DocumentIndex);
}

QString TProtectedMemoryViewerModel::GetDocumentDescription(int64_t DocumentIndex) const
{
    return FPM->GetDescription(DocumentIndex);
}

void TProtectedMemoryViewerModel::SetCountText(const QString& Text)
{
    FCountText = Text;
    emit CountTextChanged();
}

// An empty list only clears the selection to -1; no DocumentShown is emitted from here in that
// case.
void TProtectedMemoryViewerModel::ShowFirstDocument()
{
    if (DocumentCount() > 0)
        ShowDocument(0);
    else
        FSelected = -1;
}

// Clears the shown JSON and the selection and emits DocumentShown before filtering, so the view
// empties while the list is rebuilt. After filtering, the first document is shown and the
// check-all state is applied to the new list. The count line gets the filtered and loaded counts,
// formatted with IntToStrSep's separators.
void TProtectedMemoryViewerModel::RefreshDocumentList(bool ExtractGraphics)
{
    if (!FPM)
        return;
    TBusyScope busy(*this);
    SetCountText(rstrPreparingDocumentList.Text());
    TProgressInfoGuard progress;
    ShowProgressInfoAnalyzingDocumentData();
    FJPKText.clear();
    FSelected = -1;
    emit DocumentShown();
    // The folder must exist before any graphics are written into it.
    if (ExtractGraphics)
        ForceFolder(FPrintoutGraphicsFolder);
    TPMFilter::Filter(*FPM, FParameters);
    ShowProgressInfoPreparingDisplay();
    if (ExtractGraphics) {
        ShowProgressInfoSearchingGraphics();
        const int64_t count = DocumentCount();
        if (TProgressInfo* info = ProgressInfoForm())
            info->SetMax(count);
        for (int64_t i = 0; i < count; ++i) {
            // Progress advances per document, so the bar reaches its maximum on the last one.
            ExtractPrintoutGraphics(static_cast<int>(i));
            if (TProgressInfo* info = ProgressInfoForm())
                info->SetPosition(i + 1);
        }
    }
    ShowFirstDocument();
    ApplyCheckAll();
    SetCountText(Format(rstrFilteredDocuments, TConverter::IntToStrSep(DocumentCount()),
                        TConverter::IntToStrSep(FPM->GetLoadedIndexCount())));
}

// FParameters has been edited elsewhere; refiltering skips graphics extraction.
void TProtectedMemoryViewerModel::FilterChanged()
{
    RefreshDocumentList(false);
}

void TProtectedMemoryViewerModel::ShowAllDocuments()
{
    FParameters.Reset();
    RefreshDocumentList(false);
}

// Leaves the kinds mask holding only the daily report's type bit, with every other part at its
// reset value.
void TProtectedMemoryViewerModel::ShowDailyReportsOnly()
{
    FParameters.Reset();
    FParameters.Documents = PMInfo().TypeToIntType(TPMDocumentType::DailyReport);
    RefreshDocumentList(false);
}

// Drops unchecked entries from the filtered list. It walks backwards so a deletion never shifts an
// index still to be visited: with entries 0..4 and 1 and 3 checked, it deletes 4, 2 and 0, leaving
// two. The count line shows the earlier filtered count, not the loaded count, as the total.
void TProtectedMemoryViewerModel::ShowCheckedDocumentsOnly()
{
    if (!FPM)
        return;
    const int64_t before = DocumentCount();
    for (int64_t i = before - 1; i >= 0; --i)
        if (!TPMFilter::GetChecked(*FPM, i))
            TPMFilter::DeleteFilteredItem(*FPM, i);
    ShowFirstDocument();
    emit DocumentShown();
    SetCountText(
        Format(rstrFilteredDocuments, TConverter::IntToStrSep(DocumentCount()), TConverter::IntToStrSep(before)));
}

// For callers outside the model, using the same counter as TBusyScope; EndWork ignores calls made
// when the counter is already zero.
void TProtectedMemoryViewerModel::BeginWork()
{
    if (FBusy++ == 0)
        emit BusyChanged(true);
}

void TProtectedMemoryViewerModel::EndWork()
{
    if (FBusy > 0 && --FBusy == 0)
        emit BusyChanged(false);
}

// Only records the index: nothing is loaded, rendered or emitted. PrintOnFiscalDevice uses it to
// move the selection without redrawing.
void TProtectedMemoryViewerModel::SelectDocument(int DocumentIndex)
{
    FSelected = DocumentIndex;
}

// Out-of-range indices and a missing storage change nothing. When the entry has no JSON the
// previous FJPKText stays, and without metadata FMetaDataText stays too; the two visible flags
// tell the view which parts to show.
void TProtectedMemoryViewerModel::ShowDocument(int DocumentIndex)
{
    if (!FPM || DocumentIndex < 0 || DocumentIndex >= DocumentCount())
        return;
    FSelected = DocumentIndex;
    QStringList lines;
    FPM->LoadJPK(DocumentIndex, lines);
    if (!lines.isEmpty())
        FJPKText = FormatJSONText(lines.first());
    FPrintoutVisible = FPM->PRNExists(DocumentIndex);
    if (FPrintoutVisible)
        RenderPrintout(DocumentIndex);
    FMetaDataVisible = FPM->MTDExists(DocumentIndex);
    if (FMetaDataVisible) {
        QStringList metaData;
        FPM->LoadMTD(DocumentIndex, metaData);
        FMetaDataText = metaData.isEmpty() ? QString() : FormatJSONText(metaData.first());
    }
    emit DocumentShown();
}

// The printout records are loaded and rendered with the entry's JPK id. The guard below publishes
// FPaper to FPicture and emits DocumentShown after the render, also when it throws.
void TProtectedMemoryViewerModel::RenderPrintout(int DocumentIndex)
{
    QByteArray records;
    FPM->LoadPRN(DocumentIndex, records);
    struct TDrawn {
        TProtectedMemoryViewerModel& Model;
        // What was drawn is shown, also when the drawing failed half-way.
        ~TDrawn()
        {
            Model.FPicture.SetBitmap(Model.FPaper);
            emit Model.DocumentShown();
        }
    } drawn{*this};
    FDisplay.RenderPrintout(records, FPM->GetJPKId(DocumentIndex));
}

void TProtectedMemoryViewerModel::CopyPrintoutToClipboard() const
{
    FPicture.CopyToClipboard();
}

// Saves the picture under the selected document's title, together with the printer's text lines.
void TProtectedMemoryViewerModel::SavePrintoutToFile() const
{
    FPicture.SaveToFile(PrintoutTitle(), &FPrinter.TextLines());
}

// Only non-fiscal printouts that have a printout record are passed to graphics extraction; every
// other entry is skipped.
void TProtectedMemoryViewerModel::ExtractPrintoutGraphics(int DocumentIndex)
{
    if (FPM->GetDocumentType(DocumentIndex) != TPMDocumentType::NonFiscalPrintout || !FPM->PRNExists(DocumentIndex))
        return;
    QByteArray records;
    FPM->LoadPRN(DocumentIndex, records);
    FDisplay.ExtractPrintoutGraphics(records, FPM->GetJPKId(DocumentIndex));
}

// Falls back to the generic document title when there is no storage or no valid selection.
QString TProtectedMemoryViewerModel::PrintoutTitle() const
{
    if (!FPM || FSelected < 0 || FSelected >= DocumentCount())
        return rstrDocumentFromPM.Text();
    return GetDocumentDescription(FSelected);
}

// Prints the checked documents; if none is checked, all are checked first, and that state stays.
// The mode gives four cases: AsSinglePrintout uses one printer job, AsSinglePDF one PDF named
// after the title, AsSeparatedPDFs one PDF per document named by PrintoutPdfFileName, and any
// other mode one printer job per document.
void TProtectedMemoryViewerModel::Print(TPMDocumentPrintMode Mode, const QString& PDFDirectory)
{
    if (!FPM)
        return;
    TBusyScope busy(*this);
    if (CheckedCount() == 0)
        SetAllChecked(true);
    const bool pdf = Mode == TPMDocumentPrintMode::AsSeparatedPDFs || Mode == TPMDocumentPrintMode::AsSinglePDF;
    const bool single = Mode == TPMDocumentPrintMode::AsSinglePrintout || Mode == TPMDocumentPrintMode::AsSinglePDF;
    const QString folder = WithDelimiter(PDFDirectory);
    const QString title = rstrPrintoutsFromPM.Text();
    if (pdf)
        ForceFolder(folder);
    // The PDF files are synced while the next ones are made, and their
    // folder once, after the last of them.
    TWholeFileSaveBatch files(pdf ? folder : QString());
    const auto checkFiles = [&files] {
        if (files.Failed())
            throw EPdfDocumentNotCreated(Format(rstrPrintoutFileNotWritten, files.FailedFile(), files.FailureReason()));
    };
    // A printer that cannot be made, or whose Setup answers false, ends Print before anything is
    // printed.
    std::unique_ptr<IViewerPrinter> printer = pdf ? MakeViewerPdfPrinter(folder + title + ".pdf") : MakeViewerPrinter();
    if (!printer || !printer->Setup())
        return;

    std::unique_ptr<TViewerPrintJob> job;
    double scale = 1;
    bool nothingPrinted = true;
    TPrintoutLayoutState state;
    // The page's resolution and the title font are taken once the job has
    // begun (the surface measures on its open page).
    const auto beginJob = [&] {
        job = std::make_unique<TViewerPrintJob>(*printer, title);
        scale = PrintoutScale(job->Page().PixelsPerInch());
        FitTitleFont(job->Page(), QString::fromUtf8(FitTitleSample), scale);
        state = TPrintoutLayoutState();
        nothingPrinted = true;
    };
    const auto endJob = [&] {
        if (nothingPrinted) {
            job->Abort();
            TDialog::ShowInfo(rstrNoDataToPrint.Text());
        } else {
            job->End();
        }
        job.reset();
    };
    if (single)
        beginJob();
    for (int64_t i = 0; i < DocumentCount(); ++i) {
        if (!TPMFilter::GetChecked(*FPM, i))
            continue;
        const QString description = GetDocumentDescription(i);
        if (!single) {
            if (pdf) {
                // Each separate PDF gets its own printer, replacing the previous one; a failed
                // setup here stops the run with the earlier files already written.
                printer = MakeViewerPdfPrinter(folder + PrintoutPdfFileName(description));
                if (!printer || !printer->Setup())
                    return;
            }
            beginJob();
        }
        // ShowDocument renders the printout into FPaper, which is what gets printed; entries
        // without a printout are skipped but still shown.
        ShowDocument(static_cast<int>(i));
        if (FPrintoutVisible) {
            PrintPrintoutBitmap(job->Page(), description, state, scale, FPaper, false);
            nothingPrinted = false;
        }
        if (!single)
            endJob();
        // Checked after each document, so a file that failed to sync stops the run at the next
        // document.
        checkFiles();
    }
    if (single)
        endJob();
    files.Finish();
    checkFiles();
}

// Reprints on the fiscal device through FReprint. The TFinish guard calls Finish on every exit
// after Start, including the early returns and thrown exceptions. Only devices using the VLT
// protocol are accepted.
void TProtectedMemoryViewerModel::PrintOnFiscalDevice(bool AsNonFiscal)
{
    if (!FPM || !FReprint)
        return;
    TBusyScope busy(*this);
    FReprint->Start();
    struct TFinish {
        IDocumentReprint* Reprint;
        ~TFinish() { Reprint->Finish(); }
    } finish{FReprint};
    if (DocumentCount() == 0)
        return;
    if (FDeviceInfo.RodzajProtokolu() != TRodzajProtokolu::ProtokolVLT) {
        TDialog::ShowInfo(rstrReprintNeedsPrinterProtocol.Text());
        return;
    }
    // A printout id of zero or less means nothing can be reprinted; a false answer from the
    // reprint is reported as a timeout with that id.
    const auto printOne = [&](int index) {
        const int64_t printoutId = FPM->GetPrintoutId(index);
        if (printoutId <= 0) {
            TDialog::ShowWarning(rstrNoDataToPrint.Text());
            return;
        }
        if (!FReprint->PrintDocument(FDeviceInfo, printoutId, AsNonFiscal))
            TDialog::ShowWarning(Format(rstrReprintTimedOut, printoutId));
    };
    const int64_t checked = CheckedCount();
    // With nothing checked, only the selected document, if there is one, is reprinted, and without
    // a confirmation.
    if (checked == 0) {
        if (FSelected >= 0)
            printOne(FSelected);
        return;
    }
    if (!TDialog::Confirmed(Format(rstrConfirmPrintDocuments, checked), false))
        return;
    for (int64_t i = 0; i < DocumentCount(); ++i) {
        if (!TPMFilter::GetChecked(*FPM, i))
            continue;
        // Moves the selection to each document as it is reprinted, without redrawing it.
        SelectDocument(static_cast<int>(i));
        printOne(static_cast<int>(i));
    }
}

// Runs the sale report with options restored from the viewer store. On confirmation the filter is
// reset, all marks are cleared and the viewer's filter values are stored. The report's selection
// is then copied into FParameters and the list refiltered. Non-aggregated runs prepare documents;
// aggregated runs prepare summed lines when AggregateLinesByNameAndTaxRate is set, and articles
// otherwise.
void TProtectedMemoryViewerModel::SaleReport(bool Aggregated, int Left, int Top)
{
    if (!FPM)
        return;
    TBusyScope busy(*this);
    TProtectedMemorySaleReportParameters parameters(Aggregated);
    parameters.Restore(FViewerStore);
    // A cancelled editor leaves the list, its filter and its marks as they were.
    if (!parameters.Edit(Left, Top))
        return;
    ShowAllDocuments();
    SetAllChecked(false);
    try {
        FParameters.Store(FViewerStore);
        TProgressInfoGuard progress;
        ShowProgressInfoAnalyzingDocumentData();
        parameters.TransferTo(FParameters);
        RefreshDocumentList(false);
        TSaleReport report(FDeviceInfo, parameters);
        if (!Aggregated)
            report.PrepareDocuments(*FPM);
        else if (parameters.AggregateLinesByNameAndTaxRate)
            report.PrepareAggregated(*FPM);
        else
            report.PrepareArticles(*FPM);
    } catch (...) {
        ShowFirstDocument();
        throw;
    }
    ShowFirstDocument();
    parameters.Store(FViewerStore);
}

// Refuses export folders that touch device data. The root is the parent of the device storage
// folder: for "D:/Data/Devices/0001" it is "D:/Data/Devices". That root, "D:/Data" which holds it,
// or "D:/Data/Devices/x" inside it are all refused.
void TProtectedMemoryViewerModel::CheckExportFolder(const QString& Folder) const
{
    const QString folder = CanonicalFolderPath(Folder);
    const QString refused = Format(rstrExportFolderRefused, QDir::toNativeSeparators(Folder));
    const QString deviceFolder = FDeviceInfo.GetDeviceStorageFolder(false);
    const QString root = CanonicalFolderPath(QFileInfo(QDir::cleanPath(deviceFolder)).absolutePath());
    // The storage root, a folder holding it, or anything inside it (device
    // folders and their contents).
    if (IsSameFolder(root, folder) || IsFolderInside(root, folder) || IsFolderInside(folder, root))
        throw EExportFolderRefused(refused);
    // A device folder elsewhere: the folder itself, one of its parents or one
    // of its subfolders holds "Device.Info".
    for (QDir dir(folder);;) {
        if (QFileInfo(dir.filePath("Device.Info")).isFile())
            throw EExportFolderRefused(refused);
        if (!dir.cdUp())
            break;
    }
    const QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& sub : subfolders)
        if (QFileInfo(QDir(folder).filePath(sub + "/Device.Info")).isFile())
            throw EExportFolderRefused(refused);
}

// Offers the last export folder as the start. The choice is saved before ExportDataTo runs, so a
// folder it then refuses is remembered anyway.
void TProtectedMemoryViewerModel::ExportData()
{
    if (DocumentCount() == 0)
        return;
    QString folder = FMainStore.ReadValue(ExportLastFolderKey, QString()).toString();
    if (!TDialog::GetFolderName(QString(), folder))
        return;
    FMainStore.WriteValue(ExportLastFolderKey, folder);
    ExportDataTo(folder);
}

// The folder check comes before the confirmation and before emptying, so a refused folder is never
// emptied. Each document writes "<JPK id>.json" in Windows-1250 when it has JSON, and "<id>.txt"
// when it has a printout; id 17 gives "17.json" and "17.txt". Two entries with the same id write
// the same names, and the later one replaces the earlier.
void TProtectedMemoryViewerModel::ExportDataTo(const QString& Folder)
{
    if (DocumentCount() == 0)
        return;
    TBusyScope busy(*this);
    const QString folder = WithDelimiter(Folder);
    CheckExportFolder(folder);
    if (!TDialog::Confirmed(Format(rstrConfirmEmptyExportFolder, QDir::toNativeSeparators(folder)), false))
        return;
    EmptyFolder(folder);
    ForceFolder(folder);
    int written = 0;
    // The files are synced while the next ones are made, and the folder
    // once, after the last file.
    TWholeFileSaveBatch files(folder);
    const auto checkFiles = [&files] {
        if (files.Failed())
            throw EFileOperationError(Format(rstrPrintoutFileNotWritten, files.FailedFile(), files.FailureReason()));
    };
    for (int64_t i = 0; i < DocumentCount(); ++i) {
        ShowDocument(static_cast<int>(i));
        const QString stem = folder + QString::number(FPM->GetJPKId(i));
        QStringList jpk;
        // The JSON is loaded only to test whether it exists; the file gets FJPKText, which
        // ShowDocument formatted just before.
        FPM->LoadJPK(i, jpk);
        if (!jpk.isEmpty()) {
            QString reason;
            if (!SaveWholeFile(stem + ".json", CodePages::TextToWin1250(FJPKText), reason))
                throw EFileOperationError(Format(rstrPrintoutFileNotWritten, stem + ".json", reason));
            ++written;
        }
        if (FPrintoutVisible) {
            FPrinter.SavePrintoutLinesToFile(stem + ".txt");
            ++written;
        }
        checkFiles();
    }
    files.Finish();
    checkFiles();
    TDialog::ShowInfo(Format(rstrExportedFiles, written));
}

// Remembers the selection, because refiltering moves it to the first document. After names and
// list texts are renewed and the list refiltered, the earlier document is shown again if its index
// is still in range.
void TProtectedMemoryViewerModel::LanguageChanged()
{
    const int selected = FSelected;
    PMInfo().UpdateNames();
    FList.InvalidateTexts();
    RefreshDocumentList(false);
    if (selected >= 0 && selected < DocumentCount())
        ShowDocument(selected);
}

// Writes defaults only for names the store lacks, so values the user has set are kept and a new
// store gets the full set.
void TProtectedMemoryViewerModel::SaveStoredValues()
{
    for (const TPMViewerStoredValue& v : PMViewerStoredValues())
        if (!FViewerStore.Contains(v.Name))
            FViewerStore.WriteValue(v.Name, v.Default);
}

#pragma once
// The protected-memory viewer without its window: one device's document store
// with its filtered list and marks, the selected document's JPK, metadata and
// rendered printout, and the viewer's commands (list switches, printing on a
// printer or into PDF files, reprint on the device, sale and goods reports,
// export, language switch). The form (viewers/gui/ProtectedMemoryViewer.h)
// shows it; the document checks work on it through the operations below.
//
// Documents are addressed by their position in the filtered list. Every
// command runs on the main thread; while one runs, Busy() is true.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMDocumentListModel.h"
#include "protected_memory/PMViewerParameters.h"
#include "rendering/MonoBitmap.h"
#include "rendering/VirtualPrinter.h"
#include "viewers/PMViewerServices.h"
#include "viewers/PrintoutPicture.h"
#include "viewers/PrintoutDisplay.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class ISettingsStore;

ORM_DECLARE_EXCEPTION(EExportFolderRefused, Exception);

// Texts of unit "ProtectedMemory.Viewer".
extern TUnitText rstrPMViewerCaption;          // "Protected memory viewer"
extern TUnitText rstrCheckAllHint;             // "Zaznaczenie wszystkich dokumentów (na przykład do wydruku)"
extern TUnitText rstrUncheckAllHint;           // "Usunięcie zaznaczenia ze wszystkich dokumentów"
extern TUnitText rstrPreparingDocumentList;    // "Przygotowywanie listy dokumentów..."
extern TUnitText rstrFilteredDocuments;        // "Odfiltrowano %s z %s dokumentów"
extern TUnitText rstrConfirmPrintDocuments;    // "Ilość dokumentów do wydrukowania wynosi %d. ..."
extern TUnitText rstrNoDataToPrint;            // "Brak danych do wydrukowania."
extern TUnitText rstrPrintoutsFromPM;          // "Wydruki odczytane z pamięci dokumentów"
extern TUnitText rstrDocumentFromPM;           // "Dokument odczytany z bazy dokumentów"
extern TUnitText rstrConfirmEmptyExportFolder; // "Wszystkie dane z folderu\r\n\"%s\"\r\n..."
extern TUnitText rstrExportedFiles;            // "Ilość wyeksportowanych plików: %d"
extern TUnitText rstrReprintTimedOut;          // %d printout number
extern TUnitText rstrReprintNeedsPrinterProtocol;
extern TUnitText rstrExportFolderRefused; // %s folder

enum class TPMDocumentPrintMode { AsSeparatedPrintouts, AsSinglePrintout, AsSeparatedPDFs, AsSinglePDF };

// The PDF file name of a document's printout: its description and ".pdf" as
// one file-name component (":" as the middle dot, path delimiters as "_").
QString PrintoutPdfFileName(const QString& Description);

// The 55 values the viewer keeps in its own stored values, with their
// first-run values.
struct TPMViewerStoredValue {
    const char* Name;
    QVariant Default;
};
const std::vector<TPMViewerStoredValue>& PMViewerStoredValues();

class TProtectedMemoryViewerModel : public QObject {
    Q_OBJECT
public:
    // ViewerStore: the viewer's own stored values; MainStore: the main
    // window's settings ("PMViewerExportDataLastFolder"). Both must outlive
    // the model. Printers come from MakeViewerPrinter and
    // MakeViewerPdfPrinter (viewers/ViewerPrinter.h).
    TProtectedMemoryViewerModel(ISettingsStore& ViewerStore, ISettingsStore& MainStore, QObject* parent = nullptr);
    ~TProtectedMemoryViewerModel() override;

    // ---- Services (not owned; null: none).
    void SetDocumentReprint(IDocumentReprint* Reprint) { FReprint = Reprint; }

    // ---- Device and store.
    const TDeviceInfo& DeviceInfo() const { return FDeviceInfo; }
    // Takes a copy, opens the store over the device's protected-memory folder
    // (separate files or index and data as PMInfo says), fills the list
    // (extracting the printout graphics when their folder is missing) and
    // shows the first document.
    void SetDeviceInfo(const TDeviceInfo& Value);
    TPM* Store() const { return FPM.get(); }
    TPMStorageType StorageType() const;
    const QString& StorageFolder() const { return FStorageFolder; }
    const QString& PrintoutGraphicsFolder() const { return FPrintoutGraphicsFolder; }
    const QString& CertificatesFolder() const { return FCertificatesFolder; }
    QString Caption() const { return FCaption; }
    int LineCharCount() const { return FDisplay.LineCharCount(); }
    TProtectedMemoryViewerParameters& Parameters() { return FParameters; }
    TPMDocumentListModel& ListModel() { return FList; }

    void ReleaseStorageFiles();
    void ReopenStorageFiles();
    void CreateStorageBackup(QString& IndexFileName, QString& DataFileName, QString& IndexBackupFileName,
                             QString& DataBackupFileName);

    // ---- List.
    int64_t DocumentCount() const;
    int64_t CheckedCount() const;
    QString CountText() const { return FCountText; }
    bool CheckAllState() const { return FCheckAll; }
    QString CheckAllHint() const;
    void SetAllChecked(bool Value);
    bool GetDocumentChecked(int64_t DocumentIndex) const;
    void SetDocumentChecked(int64_t DocumentIndex, bool Value);
    QString GetDocumentFileName(int64_t DocumentIndex) const;
    QString GetDocumentDescription(int64_t DocumentIndex) const;
    void ShowAllDocuments();
    void ShowDailyReportsOnly();
    void ShowCheckedDocumentsOnly();
    void RefreshDocumentList(bool ExtractGraphics);
    // The filter was edited and confirmed.
    void FilterChanged();

    // ---- The selected document.
    int SelectedIndex() const { return FSelected; }
    // Selects without showing (the device reprint walks the list so).
    void SelectDocument(int DocumentIndex);
    void ShowDocument(int DocumentIndex);
    QString JPKText() const { return FJPKText; }
    QString MetaDataText() const { return FMetaDataText; }
    bool PrintoutVisible() const { return FPrintoutVisible; }
    bool MetaDataVisible() const { return FMetaDataVisible; }
    const TMonoBitmap& PrintoutBitmap() const { return FPaper; }
    const TPrintoutPicture& Picture() const { return FPicture; }
    // The picture's "Kopiuj" and "Zapisz..." (the text lines can be saved as
    // text; the title is PrintoutTitle).
    void CopyPrintoutToClipboard() const;
    void SavePrintoutToFile() const;
    TVirtualPrinter& Printer() { return FPrinter; }
    void RenderPrintout(int DocumentIndex);
    void ExtractPrintoutGraphics(int DocumentIndex);
    // The title of a saved printout: the selected document's description.
    QString PrintoutTitle() const;

    // ---- Commands.
    void Print(TPMDocumentPrintMode Mode, const QString& PDFDirectory);
    void PrintOnFiscalDevice(bool AsNonFiscal);
    // The sale (Aggregated false) or goods report; the editor at (Left, Top).
    // Cancel leaves the list as it was; OK lists the report's documents.
    void SaleReport(bool Aggregated, int Left, int Top);
    // The export into a folder chosen with the folder dialog.
    void ExportData();
    // Exports into that folder (after the checks and the confirmation).
    void ExportDataTo(const QString& Folder);
    // Raises EExportFolderRefused for the storage root or a folder holding it,
    // a device folder, a folder holding one or one inside one.
    void CheckExportFolder(const QString& Folder) const;
    void LanguageChanged();
    // Writes the stored values never written so far with their first-run
    // values (the window's closing).
    void SaveStoredValues();

    bool Busy() const { return FBusy > 0; }
    // Work of a check on several threads: Busy() stays true until the
    // matching EndWork (every other window is kept disabled meanwhile).
    void BeginWork();
    void EndWork();

    // ---- Verification (viewers/PMViewerCheckHost.cpp): the tool button's
    // command verifies the selected document, the other every listed one.
    void VerifySingleDocument();
    void VerifyMultipleDocuments();

signals:
    void CountTextChanged();
    void DocumentShown();
    void CheckAllChanged();
    void BusyChanged(bool Busy);
    // A command is done with the list: it takes the keyboard focus.
    void DocumentListFocusRequested();

private:
    class TBusyScope;
    void SetCountText(const QString& Text);
    void ShowFirstDocument();
    void ApplyCheckAll();

    ISettingsStore& FViewerStore;
    ISettingsStore& FMainStore;
    IDocumentReprint* FReprint = nullptr;
    TDeviceInfo FDeviceInfo;
    TMonoBitmap FPaper;
    TVirtualPrinter FPrinter{&FPaper};
    TPrintoutDisplay FDisplay{FPrinter, QString()};
    TPrintoutPicture FPicture;
    std::unique_ptr<TPM> FPM;
    TPMDocumentListModel FList;
    QString FStorageFolder;
    QString FPrintoutGraphicsFolder;
    QString FCertificatesFolder;
    QString FCaption;
    TProtectedMemoryViewerParameters FParameters;
    QString FCountText;
    bool FCheckAll = false;
    int FSelected = -1;
    QString FJPKText;
    QString FMetaDataText;
    bool FPrintoutVisible = false;
    bool FMetaDataVisible = false;
    int FBusy = 0;
};

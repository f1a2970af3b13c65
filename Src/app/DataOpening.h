#pragma once
// The main window's commands that bring data from the disk rather than from a
// device, and those that act on the active viewer: opening a fiscal-memory or
// protected-memory folder, any data folder, a protected-memory card, a chip
// dump, a software cash register file and a zip received by e-mail; saving a
// device's data into another folder; printing from the active viewer.
//
// Every command asks through the dialog service, opens viewers through the
// window (IViewerHost) and keeps its last folders among the window's stored
// values, so tests drive it headless.
//
// A received zip chooses nothing by its name: it is unpacked by the safe unzip
// into a fresh folder inside the storage folder, its "Device.Info" loaded
// there and its unique number checked, and the folder it names must be a
// device folder or none (never one of the program's own folders nor another
// folder of the user's); only then, once the open viewers of that device
// agreed to close, is the device's folder replaced by it in one step. Without
// a loadable "Device.Info" nothing stored is touched. The archive's
// "Device.Info" is read first, so a file that cannot be unpacked is named as
// it would lie in the device folder, followed by what became of that folder.
//
// Save copies the device folder into a fresh folder beside the target, which
// takes the target's place only once the copy is whole; a copy that fails
// names the file as it would lie in the target and what became of the
// target, and links to folders already copied are named once it is done.

#include "app/ViewerHost.h"
#include "common/Dialog.h"
#include "common/Exception.h"

#include <QString>

class TFormStorage;

// A received zip that cannot be taken as a device's data.
ORM_DECLARE_EXCEPTION(EReceivedDataError, Exception);
// Save into a folder that is the device folder, lies inside it or holds it.
ORM_DECLARE_EXCEPTION(ESaveFolderError, Exception);

// The two check boxes of the open dialogs, and the dialog's answer: 1 when
// the box was checked, else 0.
void AddIgnoreChecksumCheckBox(TOpenDialogOptions& options); // "Ignoruj błąd sumy kontrolnej"
void AddSkipCorruptedCheckBox(TOpenDialogOptions& options);  // "Pomijaj uszkodzone dane"
int ReadDialogCheckBoxes(const TOpenDialogOptions& options);

// Which of the three chip dump commands was given.
enum class TDumpCommand { FP128, FP64, ECR64 };

class TDataOpening {
public:
    TDataOpening(IViewerHost& host, TFormStorage& storage);

    void OpenFiscalMemoryFiles();
    void OpenProtectedMemoryFiles();
    // Any data folder: a protected-memory or fiscal-memory folder, else a
    // device folder with either or both (the protected-memory viewer first).
    void Open();
    void OpenProtectedMemoryCard();
    void OpenFiscalMemoryBinaryFile(TDumpCommand command);
    void OpenVirtualECRData();
    // Reads the file and opens a viewer on its documents; a checksum error
    // raises only with raiseOnError.
    void OpenVirtualECRDataFile(const QString& fileName, bool raiseOnError);
    void GetFromEMail();
    // The received zip without the file dialog.
    void OpenReceivedZip(const QString& zipFileName);
    void Save();
    // The print menu of the active viewer's kind; nothing without a viewer.
    void Print();
    // Prints from the active viewer of the mode's kind; the PDF modes first
    // ask for the folder ("LastPDFFolder").
    void PrintFromActiveViewer(TViewerPrintMode mode);

private:
    void OpenGenericFolder(const QString& folder);
    // Unpacks the received zip and puts it in place of the device's folder
    // (ShownFolder: that folder as read early from the archive, for the
    // messages; empty when unknown); false when the user kept the viewers.
    bool OpenReceivedFolder(const QString& zipFileName, const QString& storageFolder, const QString& shownFolder,
                            TDeviceInfo& deviceInfo);
    void ShowDocumentsViewer(const TDeviceInfo& deviceInfo, int64_t documentCount);

    IViewerHost& FHost;
    TFormStorage& FStorage;
};

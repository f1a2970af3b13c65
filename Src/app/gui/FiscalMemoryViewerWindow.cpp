/*
 * Adapts a fiscal-memory viewer to the window calls used by the data commands (storage, checked
 * records, backup, print, close). Each query reads the viewer's model and gives an empty string,
 * zero or false when no viewer was given, and each action then does nothing.
 */
#include "app/gui/FiscalMemoryViewerWindow.h"

#include "viewers/gui/FiscalMemoryViewer.h"

TFiscalMemoryViewerWindow::TFiscalMemoryViewerWindow(TFiscalMemoryViewer* viewer) : FViewer(viewer) {}

QString TFiscalMemoryViewerWindow::StorageFolder() const
{
    return FViewer ? FViewer->Model().StorageFolder() : QString();
}

QString TFiscalMemoryViewerWindow::UniqueNumber() const
{
    return FViewer ? FViewer->Model().DeviceInfo().NumerUnikatowy() : QString();
}

bool TFiscalMemoryViewerWindow::IndexAndDataStorage() const
{
    // True only when the model has a store and that store keeps an index file and a data file.
    return FViewer && FViewer->Model().Store() && FViewer->Model().StorageType() == TFMStorageType::IndexAndData;
}

int64_t TFiscalMemoryViewerWindow::CheckedCount() const
{
    return FViewer ? FViewer->Model().CheckedCount() : 0;
}

int64_t TFiscalMemoryViewerWindow::ItemCount() const
{
    return FViewer ? FViewer->Model().ListedCount() : 0;
}

bool TFiscalMemoryViewerWindow::ItemChecked(int64_t position) const
{
    return FViewer && FViewer->Model().GetRecordChecked(position);
}

QString TFiscalMemoryViewerWindow::ItemFileName(int64_t position) const
{
    return FViewer ? FViewer->Model().GetRecordFileName(position) : QString();
}

void TFiscalMemoryViewerWindow::ReleaseStorageFiles()
{
    if (FViewer)
        FViewer->Model().ReleaseStorageFiles();
}

void TFiscalMemoryViewerWindow::ReopenStorageFiles()
{
    if (FViewer)
        FViewer->Model().ReopenStorageFiles();
}

// The four names are filled by the model; with no viewer they keep whatever the caller put in
// them.
void TFiscalMemoryViewerWindow::CreateStorageBackup(QString& indexFileName, QString& dataFileName,
                                                    QString& indexBackupFileName, QString& dataBackupFileName)
{
    if (FViewer)
        FViewer->Model().CreateStorageBackup(indexFileName, dataFileName, indexBackupFileName, dataBackupFileName);
}

void TFiscalMemoryViewerWindow::Print(TViewerPrintMode mode, const QString&)
{
    if (!FViewer)
        return;
    // Only the record list and record printouts have a fiscal-memory counterpart; any other mode
    // prints nothing.
    if (mode == TViewerPrintMode::RecordList)
        FViewer->Model().Print(TFiscalMemoryRecordsPrintMode::RecordList);
    else if (mode == TViewerPrintMode::Records)
        FViewer->Model().Print(TFiscalMemoryRecordsPrintMode::Records);
}

void TFiscalMemoryViewerWindow::Close()
{
    if (!FViewer)
        return;
    // The frame of a child window closes with it.
    if (QWidget* frame = FViewer->parentWidget())
        frame->close();
    else
        FViewer->close();
}

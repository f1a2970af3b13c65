/*
 * Adapts a protected-memory viewer to IViewerWindow by forwarding each call to the viewer's model.
 * The viewer is held in a QPointer, which becomes null once the widget is destroyed. For that
 * reason every method checks it first. Without a viewer, a method returns an empty string, zero or
 * false, or does nothing.
 */
#include "app/gui/ProtectedMemoryViewerWindow.h"

#include "viewers/gui/ProtectedMemoryViewer.h"

TProtectedMemoryViewerWindow::TProtectedMemoryViewerWindow(TProtectedMemoryViewer* viewer) : FViewer(viewer) {}

QString TProtectedMemoryViewerWindow::StorageFolder() const
{
    return FViewer ? FViewer->Model().StorageFolder() : QString();
}

QString TProtectedMemoryViewerWindow::UniqueNumber() const
{
    return FViewer ? FViewer->Model().DeviceInfo().NumerUnikatowy() : QString();
}

bool TProtectedMemoryViewerWindow::IndexAndDataStorage() const
{
    // True only for index-and-data storage, and false when the viewer is gone.
    return FViewer && FViewer->Model().StorageType() == TPMStorageType::IndexAndData;
}

int64_t TProtectedMemoryViewerWindow::CheckedCount() const
{
    // Counts are 64-bit and are 0 when there is no viewer.
    return FViewer ? FViewer->Model().CheckedCount() : 0;
}

int64_t TProtectedMemoryViewerWindow::ItemCount() const
{
    return FViewer ? FViewer->Model().DocumentCount() : 0;
}

bool TProtectedMemoryViewerWindow::ItemChecked(int64_t position) const
{
    return FViewer && FViewer->Model().GetDocumentChecked(position);
}

QString TProtectedMemoryViewerWindow::ItemFileName(int64_t position) const
{
    return FViewer ? FViewer->Model().GetDocumentFileName(position) : QString();
}

void TProtectedMemoryViewerWindow::ReleaseStorageFiles()
{
    if (FViewer)
        FViewer->Model().ReleaseStorageFiles();
}

void TProtectedMemoryViewerWindow::ReopenStorageFiles()
{
    if (FViewer)
        FViewer->Model().ReopenStorageFiles();
}

// When the viewer is gone, the four output strings are left unchanged.
void TProtectedMemoryViewerWindow::CreateStorageBackup(QString& indexFileName, QString& dataFileName,
                                                       QString& indexBackupFileName, QString& dataBackupFileName)
{
    if (FViewer)
        FViewer->Model().CreateStorageBackup(indexFileName, dataFileName, indexBackupFileName, dataBackupFileName);
}

void TProtectedMemoryViewerWindow::Print(TViewerPrintMode mode, const QString& folder)
{
    if (!FViewer)
        return;
    // Each viewer print mode maps one to one onto the document print mode of the same name; any
    // other value prints nothing.
    switch (mode) {
    case TViewerPrintMode::AsSinglePrintout:
        FViewer->Model().Print(TPMDocumentPrintMode::AsSinglePrintout, folder);
        break;
    case TViewerPrintMode::AsSeparatedPrintouts:
        FViewer->Model().Print(TPMDocumentPrintMode::AsSeparatedPrintouts, folder);
        break;
    case TViewerPrintMode::AsSinglePDF:
        FViewer->Model().Print(TPMDocumentPrintMode::AsSinglePDF, folder);
        break;
    case TViewerPrintMode::AsSeparatedPDFs:
        FViewer->Model().Print(TPMDocumentPrintMode::AsSeparatedPDFs, folder);
        break;
    default:
        break;
    }
}

void TProtectedMemoryViewerWindow::Close()
{
    if (!FViewer)
        return;
    // The frame of a child window closes with it.
    if (QWidget* frame = FViewer->parentWidget())
        frame->close();
    else
        FViewer->close();
}

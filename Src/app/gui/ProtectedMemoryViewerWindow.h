#pragma once
// The protected-memory viewer window in the shape the main window's data
// commands use (app/ViewerWindow.h). Holds the window weakly: once it is gone
// the adapter shows an empty viewer.

#include "app/ViewerWindow.h"

#include <QPointer>

class TProtectedMemoryViewer;

class TProtectedMemoryViewerWindow : public IViewerWindow {
public:
    explicit TProtectedMemoryViewerWindow(TProtectedMemoryViewer* viewer);

    TViewerKind Kind() const override { return TViewerKind::ProtectedMemory; }
    QString StorageFolder() const override;
    QString UniqueNumber() const override;
    bool IndexAndDataStorage() const override;
    int64_t CheckedCount() const override;
    int64_t ItemCount() const override;
    bool ItemChecked(int64_t position) const override;
    QString ItemFileName(int64_t position) const override;
    void ReleaseStorageFiles() override;
    void ReopenStorageFiles() override;
    void CreateStorageBackup(QString& indexFileName, QString& dataFileName, QString& indexBackupFileName,
                             QString& dataBackupFileName) override;
    void Print(TViewerPrintMode mode, const QString& folder) override;
    void Close() override;

private:
    QPointer<TProtectedMemoryViewer> FViewer;
};

#pragma once
// The viewer windows in the shape the main window's data commands use
// (app/ViewerWindow.h): one adapter over either window's model, which holds
// the window weakly (once the window is gone the adapter shows an empty
// viewer).

#include "app/ViewerWindow.h"

#include <QPointer>
#include <QWidget>
#include <memory>

// The adapter of a child widget that is a viewer window; null for any other.
std::shared_ptr<IViewerWindow> AdaptViewerWindow(QWidget* widget);

// What differs between the two windows' models (see ViewerWindows.cpp).
template <class TViewer>
struct TViewerWindowTraits;

template <class TViewer>
class TViewerWindowAdapter : public IViewerWindow {
public:
    using TTraits = TViewerWindowTraits<TViewer>;

    explicit TViewerWindowAdapter(TViewer* viewer) : FViewer(viewer) {}

    TViewerKind Kind() const override { return TTraits::Kind; }
    QString StorageFolder() const override { return FViewer ? FViewer->Model().StorageFolder() : QString(); }
    QString UniqueNumber() const override
    {
        return FViewer ? FViewer->Model().DeviceInfo().NumerUnikatowy() : QString();
    }
    bool IndexAndDataStorage() const override { return FViewer && TTraits::IndexAndData(FViewer->Model()); }
    int64_t CheckedCount() const override { return FViewer ? FViewer->Model().CheckedCount() : 0; }
    int64_t ItemCount() const override { return FViewer ? TTraits::ItemCount(FViewer->Model()) : 0; }
    bool ItemChecked(int64_t position) const override
    {
        return FViewer && TTraits::ItemChecked(FViewer->Model(), position);
    }
    QString ItemFileName(int64_t position) const override
    {
        return FViewer ? TTraits::ItemFileName(FViewer->Model(), position) : QString();
    }
    void ReleaseStorageFiles() override
    {
        if (FViewer)
            FViewer->Model().ReleaseStorageFiles();
    }
    void ReopenStorageFiles() override
    {
        if (FViewer)
            FViewer->Model().ReopenStorageFiles();
    }
    void CreateStorageBackup(QString& indexFileName, QString& dataFileName, QString& indexBackupFileName,
                             QString& dataBackupFileName) override
    {
        if (FViewer)
            FViewer->Model().CreateStorageBackup(indexFileName, dataFileName, indexBackupFileName, dataBackupFileName);
    }
    void Print(TViewerPrintMode mode, const QString& folder) override
    {
        if (FViewer)
            TTraits::Print(FViewer->Model(), mode, folder);
    }
    void Close() override
    {
        if (!FViewer)
            return;
        // The frame of a child window closes with it.
        if (QWidget* frame = FViewer->parentWidget())
            frame->close();
        else
            FViewer->close();
    }

private:
    QPointer<TViewer> FViewer;
};

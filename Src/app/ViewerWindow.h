#pragma once
// One open viewer as the main window's commands see it: the fiscal-memory or
// the protected-memory viewer, whatever its widgets. The window adapts the
// real viewers to this shape; tests give their own.
//
// Items are the records or documents listed in the viewer (after its filter),
// addressed by their position in the list.

#include "viewers/DeviceViewer.h"

#include <QString>
#include <cstdint>

// The print modes the main window passes on: the first two to a fiscal-memory
// viewer, the other four to a protected-memory viewer.
enum class TViewerPrintMode {
    RecordList,
    Records,
    AsSinglePrintout,
    AsSeparatedPrintouts,
    AsSinglePDF,
    AsSeparatedPDFs,
};

class IViewerWindow {
public:
    virtual ~IViewerWindow() = default;

    virtual TViewerKind Kind() const = 0;
    // The viewer's "FMData/" or "PMData/" folder, with a final "/".
    virtual QString StorageFolder() const = 0;
    virtual QString UniqueNumber() const = 0;
    // The store keeps an index file and a data file (else one file per item).
    virtual bool IndexAndDataStorage() const = 0;
    virtual int64_t CheckedCount() const = 0;

    virtual int64_t ItemCount() const = 0;
    virtual bool ItemChecked(int64_t position) const = 0;
    // The item's file with its folder (record file or document file).
    virtual QString ItemFileName(int64_t position) const = 0;

    // Close and reopen the store's index and data files (index-and-data only).
    virtual void ReleaseStorageFiles() = 0;
    virtual void ReopenStorageFiles() = 0;
    // The live index and data file names and fresh copies holding the checked
    // items, or all when none is checked; the caller removes the copies.
    virtual void CreateStorageBackup(QString& indexFileName, QString& dataFileName, QString& indexBackupFileName,
                                     QString& dataBackupFileName) = 0;

    // Prints in the mode; PDF modes write into the folder.
    virtual void Print(TViewerPrintMode mode, const QString& folder) = 0;
    // Asks the viewer to close (its own closing applies).
    virtual void Close() = 0;
};

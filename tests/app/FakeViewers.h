#pragma once
// Viewers and a main window without widgets for the data command tests: a
// viewer lists the records of a real fiscal-memory store (or given files),
// records what it is asked, and the window records every opening.

#include "app/ViewerCloseConfirmation.h"
#include "app/ViewerHost.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

class TFakeViewer : public IViewerWindow {
public:
    TFakeViewer(TViewerKind kind, QString storageFolder, QString uniqueNumber)
        : FKind(kind), FStorage(std::move(storageFolder)), FUnique(std::move(uniqueNumber))
    {
    }

    // Lists the records of the fiscal-memory store in the storage folder.
    void OpenStore(TFMStorageType type)
    {
        // FStorage is the store's folder, the one whose files ItemFileName prefixes.
        FM = std::make_unique<TFM>(type, FStorage);
        // Only the index-and-data layout has an index file to read before listing.
        if (type == TFMStorageType::IndexAndData)
            FM->LoadIndex();
        // Builds the list that ItemCount, ItemChecked and ItemFileName read by position. The tests
        // expect all ten written records on it afterwards.
        FM->Filter(nullptr);
    }
    // With a store the mark goes to the store's filtered position. Without one it goes to Checked,
    // which must already hold as many entries as Files.
    void Check(int64_t position)
    {
        if (FM)
            FM->SetChecked(position, true);
        else
            Checked[size_t(position)] = true;
    }

    TViewerKind Kind() const override { return FKind; }
    QString StorageFolder() const override { return FStorage; }
    QString UniqueNumber() const override { return FUnique; }
    // A viewer without a store is never index-and-data, so the data commands treat its items as
    // plain files.
    bool IndexAndDataStorage() const override { return FM && FM->StorageType() == TFMStorageType::IndexAndData; }
    int64_t CheckedCount() const override
    {
        if (FM)
            return FM->CheckedCount();
        return std::count(Checked.begin(), Checked.end(), true);
    }
    int64_t ItemCount() const override { return FM ? FM->GetFilteredIndexCount() : Files.size(); }
    bool ItemChecked(int64_t position) const override
    {
        return FM ? FM->GetChecked(position) : Checked[size_t(position)];
    }
    QString ItemFileName(int64_t position) const override
    {
        // The store's names are relative to its folder and get the folder prepended, while Files
        // already holds full paths.
        return FM ? FStorage + FM->GetFileName(position) : Files[position];
    }
    // Every call is counted, even without a store, but only an index-and-data store actually has
    // its files released; ReopenStorageFiles below follows the same rule.
    void ReleaseStorageFiles() override
    {
        ++Released;
        if (FM && IndexAndDataStorage())
            FM->ReleaseFiles();
    }
    void ReopenStorageFiles() override
    {
        ++Reopened;
        if (FM && IndexAndDataStorage())
            FM->ReopenFiles();
    }
    // Needs a store: FM is used without a check. The checked filtered positions are collected as
    // int32 and passed on, so with nothing checked the list is empty. Both backup paths are kept
    // in Backups, so a test can see that the copies were removed afterwards.
    void CreateStorageBackup(QString& index, QString& data, QString& indexBackup, QString& dataBackup) override
    {
        std::vector<int32_t> selected;
        for (int64_t i = 0; i < ItemCount(); ++i)
            if (ItemChecked(i))
                selected.push_back(int32_t(i));
        FM->BackupFiles(selected, index, data, indexBackup, dataBackup);
        Backups << indexBackup << dataBackup;
    }
    void Print(TViewerPrintMode mode, const QString& folder) override { Prints.emplace_back(mode, folder); }
    void Close() override { Closed = true; }

    // Set by OpenStore. When null, the Files and Checked pair below answers instead.
    std::unique_ptr<TFM> FM;
    QStringList Files;          // without a store: the listed files
    std::vector<bool> Checked;  // and their marks
    // Times ReleaseStorageFiles and ReopenStorageFiles were called. A test compares the two to
    // check that every release was undone.
    int Released = 0;
    int Reopened = 0;
    bool Closed = false;
    QStringList Backups;
    std::vector<std::pair<TViewerPrintMode, QString>> Prints;

private:
    TViewerKind FKind;
    QString FStorage;
    QString FUnique;
};

class TFakeHost : public IViewerHost {
public:
    QStringList Calls; // "OpenFM <folder>", "OpenPM <folder>", "ShowFM <number>", "ShowPM <number>", "Enable", "Menu FM|PM"
    std::vector<std::unique_ptr<TFakeViewer>> Windows;
    TFakeViewer* Active = nullptr;
    // Assign copies each shown device's information here, so a test can inspect what the last Show
    // call passed.
    TDeviceInfo Shown{QString()}; // the information of the last viewer shown

    // The new viewer becomes active. A test that needs another active viewer sets Active
    // afterwards.
    TFakeViewer& Add(TViewerKind kind, const QString& storageFolder, const QString& uniqueNumber)
    {
        Windows.push_back(std::make_unique<TFakeViewer>(kind, storageFolder, uniqueNumber));
        Active = Windows.back().get();
        return *Active;
    }

    // Closed viewers are left out, so commands never see a window that Close has marked.
    std::vector<IViewerWindow*> Viewers() override
    {
        std::vector<IViewerWindow*> r;
        for (auto& w : Windows)
            if (!w->Closed)
                r.push_back(w.get());
        return r;
    }
    // An active viewer that was closed counts as no active viewer at all.
    IViewerWindow* ActiveViewer() override { return Active && !Active->Closed ? Active : nullptr; }
    void OpenFiscalMemoryViewer(const QString& folder) override { Calls << "OpenFM " + folder; }
    void OpenProtectedMemoryViewer(const QString& folder) override { Calls << "OpenPM " + folder; }
    void ShowFiscalMemoryViewer(const TDeviceInfo& d) override
    {
        Calls << "ShowFM " + d.NumerUnikatowy();
        Shown.Assign(d);
    }
    void ShowProtectedMemoryViewer(const TDeviceInfo& d) override
    {
        Calls << "ShowPM " + d.NumerUnikatowy();
        Shown.Assign(d);
    }
    void EnableChildActions() override { Calls << "Enable"; }
    // Uses the real confirmation over the open viewers only, so its rules are tested through this
    // host.
    bool ConfirmCloseViewers(TViewerKind kind, const QString& uniqueNumber) override
    {
        return ConfirmCloseDeviceViewers(Viewers(), kind, uniqueNumber);
    }
    void ShowPrintMenu(TViewerKind kind) override
    {
        Calls << (kind == TViewerKind::FiscalMemory ? "Menu FM" : "Menu PM");
    }
};

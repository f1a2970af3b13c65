#pragma once
// What the checks of the protected-memory viewer need of the viewer: its
// store and folders, the marks, the list switches, the selection, and the
// enabling of the other windows while a check works on several threads.
// Documents are addressed by their position in the listed (filtered) list.
// Boxes go through TDialog, the log through WriteLog / ShowLog and the
// progress through the shared progress window.

#include <QString>
#include <cstdint>

class TDeviceInfo;
class TPM;

class IPMCheckHost {
public:
    virtual ~IPMCheckHost() = default;

    virtual TPM& Store() = 0;
    // The protected-memory folder, with a final "/".
    virtual QString StorageFolder() const = 0;
    // The device's certificates folder.
    virtual QString CertificatesFolder() const = 0;
    virtual TDeviceInfo* DeviceInfo() = 0;
    // Characters of one printout record (54 or 82).
    virtual int LineCharCount() const = 0;

    // Filter reset, every stored document listed, the first one shown.
    virtual void ShowAllDocuments() = 0;
    // Every listed document marked or unmarked (the check-all box follows).
    virtual void SetAllChecked(bool Value) = 0;
    virtual bool GetDocumentChecked(int64_t DocumentIndex) = 0;
    virtual void SetDocumentChecked(int64_t DocumentIndex, bool Value) = 0;
    // Only the marked documents stay listed.
    virtual void ShowCheckedDocumentsOnly() = 0;
    // The selected list position, -1 when none.
    virtual int64_t SelectedDocument() const = 0;
    // Selects a list position (without showing the document).
    virtual void SelectDocument(int64_t DocumentIndex) = 0;
    virtual void FocusDocumentList() = 0;
    virtual void Repaint() = 0;
    // Off while a check reads the store on several threads: no other window
    // may touch the store, the channel or the viewer meanwhile.
    virtual void SetOtherWindowsEnabled(bool Enabled) = 0;
};

// Keeps the other windows disabled for its lifetime.
class TOtherWindowsDisabled {
public:
    explicit TOtherWindowsDisabled(IPMCheckHost& Host) : FHost(Host) { FHost.SetOtherWindowsEnabled(false); }
    ~TOtherWindowsDisabled() { FHost.SetOtherWindowsEnabled(true); }
    TOtherWindowsDisabled(const TOtherWindowsDisabled&) = delete;
    TOtherWindowsDisabled& operator=(const TOtherWindowsDisabled&) = delete;

private:
    IPMCheckHost& FHost;
};

#pragma once
// The protected-memory viewer model as the document checks see it, and the
// commands of the check-data menu registered for the viewer's form.

#include "viewers/PMCheckHost.h"

#include <QString>
#include <functional>

class TProtectedMemoryViewerModel;

class TPMViewerCheckHost : public IPMCheckHost {
public:
    explicit TPMViewerCheckHost(TProtectedMemoryViewerModel& Model) : FModel(Model) {}

    TPM& Store() override;
    QString StorageFolder() const override;
    QString CertificatesFolder() const override;
    TDeviceInfo* DeviceInfo() override;
    int LineCharCount() const override;
    void ShowAllDocuments() override;
    void SetAllChecked(bool Value) override;
    bool GetDocumentChecked(int64_t DocumentIndex) override;
    void SetDocumentChecked(int64_t DocumentIndex, bool Value) override;
    void ShowCheckedDocumentsOnly() override;
    int64_t SelectedDocument() const override;
    void SelectDocument(int64_t DocumentIndex) override;
    void FocusDocumentList() override;
    void Repaint() override;
    void SetOtherWindowsEnabled(bool Enabled) override;

private:
    TProtectedMemoryViewerModel& FModel;
};

// The menu position of a check-data command by its action's name (the
// pairing, uniqueness, completeness, printout, chain, schema and version
// commands in this order); -1 for a name the menu does not list.
int PMCheckDataMenuPosition(const QString& ActionName);

// Registers the check-data commands of the document checks: uniqueness,
// completeness, printouts against JPK, SHA-256 chains, schema validation and
// schema versions; and the verification commands "ActionVerify",
// "ActionVerifySingleDocument" and "ActionVerifyMultipleDocuments", which
// the form runs from its tool button and verify menu. EReceiptChainMember gives the setting naming the e-receipt
// header member with chain data (null: none, e-receipts have no chain data).
void RegisterPMDocumentCheckCommands(std::function<QString()> EReceiptChainMember = {});

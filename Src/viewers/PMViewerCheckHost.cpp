/*
 * Adapts the protected-memory viewer model to the check-host interface that the document checks
 * and signature commands use, and registers the check-data menu commands for the viewer. Nearly
 * every host method forwards straight to the model, so a host holds no state beyond its model
 * reference. Each registered command wraps a check so that it runs only when the model has a
 * store, and it builds a short-lived host over the model for that one run. PMCheckDataMenuPosition
 * gives the menu order by action name.
 */
#include "viewers/PMViewerCheckHost.h"

#include "protected_memory/PM.h"
#include "viewers/JPKSchemaValidation.h"
#include "viewers/JPKSchemaVersionCheck.h"
#include "viewers/PMDocumentChains.h"
#include "viewers/PMIdentifierChecks.h"
#include "viewers/PMPrintoutComparison.h"
#include "viewers/PMSignatureCommands.h"
#include "viewers/PMViewerServices.h"
#include "viewers/ProtectedMemoryViewerModel.h"

TPM& TPMViewerCheckHost::Store()
{
    // Dereferences the model's store without a check, so a host is built here only after Store()
    // was found non-null.
    return *FModel.Store();
}

QString TPMViewerCheckHost::StorageFolder() const
{
    return FModel.StorageFolder();
}

QString TPMViewerCheckHost::CertificatesFolder() const
{
    return FModel.CertificatesFolder();
}

TDeviceInfo* TPMViewerCheckHost::DeviceInfo()
{
    // The verifiers keep the device information without changing it.
    return const_cast<TDeviceInfo*>(&FModel.DeviceInfo());
}

int TPMViewerCheckHost::LineCharCount() const
{
    return FModel.LineCharCount();
}

void TPMViewerCheckHost::ShowAllDocuments()
{
    FModel.ShowAllDocuments();
}

void TPMViewerCheckHost::SetAllChecked(bool Value)
{
    FModel.SetAllChecked(Value);
}

bool TPMViewerCheckHost::GetDocumentChecked(int64_t DocumentIndex)
{
    return FModel.GetDocumentChecked(DocumentIndex);
}

void TPMViewerCheckHost::SetDocumentChecked(int64_t DocumentIndex, bool Value)
{
    FModel.SetDocumentChecked(DocumentIndex, Value);
}

void TPMViewerCheckHost::ShowCheckedDocumentsOnly()
{
    FModel.ShowCheckedDocumentsOnly();
}

int64_t TPMViewerCheckHost::SelectedDocument() const
{
    return FModel.SelectedIndex();
}

void TPMViewerCheckHost::SelectDocument(int64_t DocumentIndex)
{
    FModel.SelectDocument(int(DocumentIndex));
}

void TPMViewerCheckHost::FocusDocumentList()
{
    // Focus is asked for through a model signal, so whichever view is connected moves it and the
    // host needs no widget.
    emit FModel.DocumentListFocusRequested();
}

void TPMViewerCheckHost::Repaint()
{
    // The list repaints itself on the store's notices.
}

void TPMViewerCheckHost::SetOtherWindowsEnabled(bool Enabled)
{
    // Disabling the other windows begins the model's work and enabling them ends it, so a check
    // that disables them must enable them again to close that work.
    if (Enabled)
        FModel.EndWork();
    else
        FModel.BeginWork();
}

void TProtectedMemoryViewerModel::VerifySingleDocument()
{
    // Without a store there is nothing to verify, and the host's Store() would dereference null.
    if (!Store())
        return;
    // The host only references this model and lives on the stack for this one command.
    TPMViewerCheckHost host(*this);
    ::VerifySingleDocument(host);
}

void TProtectedMemoryViewerModel::VerifyMultipleDocuments()
{
    if (!Store())
        return;
    TPMViewerCheckHost host(*this);
    ::VerifyMultipleDocuments(host);
}

// Linear search of the twelve names, where the index is the menu position:
// "ActionCheckDocumentChain" gives 6. Names not listed, such as the verify actions, give -1.
int PMCheckDataMenuPosition(const QString& ActionName)
{
    static const char* const Order[] = {
        "ActionCompareFMAndPMDailyReports", "ActionCheckSigns",
        "ActionCheckJPKIdentifiers",        "ActionCheckTransactionIdentifiers",
        "ActionSearchForUnregisteredDocuments", "ActionComparePrintoutAndJPK",
        "ActionCheckDocumentChain",         "ActionValidateJPK",
        "ActionValidateJPKAndIgnoreError3", "ActionCheckSchemaVersion1",
        "ActionCheckSchemaVersion2",        "ActionCheckSchemaVersion3",
    };
    for (int i = 0; i < int(std::size(Order)); ++i)
        if (ActionName == QLatin1String(Order[i]))
            return i;
    return -1;
}

namespace {

// A command that works on the viewer's store through the check host.
std::function<void(TProtectedMemoryViewerModel&)> OnStore(std::function<void(IPMCheckHost&)> Check)
{
    // The store check and host construction live here once rather than in every command's lambda;
    // the check is moved into the closure.
    return [Check = std::move(Check)](TProtectedMemoryViewerModel& Model) {
        if (!Model.Store())
            return;
        TPMViewerCheckHost host(Model);
        Check(host);
    };
}

void Validate(IPMCheckHost& Host, bool IgnoreError3)
{
    // Schema validators come from the running program's folder and the user's validator folder;
    // IgnoreError3 is the only difference between the two validate commands.
    TJPKSchemaValidation validation(Host, TJPKSchemaValidation::RunningProgramFolder(),
                                    TJPKSchemaValidation::UserValidatorFolder());
    validation.ValidateAll(IgnoreError3);
}

} // namespace

void RegisterPMDocumentCheckCommands(std::function<QString()> EReceiptChainMember)
{
    // Submenu captions are read once and shared by the commands of the same submenu; an empty
    // QString() submenu puts a command directly in the menu.
    const QString uniqueness = rstrUniquenessMenu.Text();
    const QString versions = rstrSchemaVersionMenu.Text();
    RegisterPMViewerCheckCommand({QStringLiteral("ActionCheckJPKIdentifiers"), uniqueness,
                                  rstrCheckJPKIdentifiersItem.Text(), QString(),
                                  OnStore([](IPMCheckHost& h) { CheckJPKIdentifiers(h); })});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionCheckTransactionIdentifiers"), uniqueness,
                                  rstrCheckTransactionIdentifiers.Text(), QString(),
                                  OnStore([](IPMCheckHost& h) { CheckTransactionIdentifiers(h); })});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionSearchForUnregisteredDocuments"), QString(),
                                  rstrSearchForUnregisteredDocuments.Text(), QString(),
                                  OnStore([](IPMCheckHost& h) { SearchForUnregisteredDocuments(h); })});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionComparePrintoutAndJPK"), QString(),
                                  rstrComparePrintoutAndJPK.Text(), QString(),
                                  OnStore([](IPMCheckHost& h) { ComparePrintoutAndJPK(h); })});
    RegisterPMViewerCheckCommand(
        {QStringLiteral("ActionCheckDocumentChain"), QString(), rstrCheckDocumentChain.Text(), QString(),
         OnStore([member = std::move(EReceiptChainMember)](IPMCheckHost& h) {
             // The member callback is called on each run, not at registration, so a later change
             // of its setting is used; with no callback the chain check gets an empty string.
             CheckDocumentChains(h, member ? member() : QString());
         })});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionValidateJPK"), QString(), rstrValidateJPK.Text(), QString(),
                                  OnStore([](IPMCheckHost& h) { Validate(h, false); })});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionValidateJPKAndIgnoreError3"), QString(),
                                  rstrValidateJPKAndIgnoreError3.Text(), QString(),
                                  OnStore([](IPMCheckHost& h) { Validate(h, true); })});
    // The verification commands: the tool button's and those of the verify
    // menu (the form keeps them out of the check-data menu).
    RegisterPMViewerCheckCommand({QStringLiteral("ActionVerify"), QString(), rstrVerify.Text(), QString(),
                                  [](TProtectedMemoryViewerModel& m) { m.VerifySingleDocument(); }});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionVerifySingleDocument"), QString(),
                                  rstrVerifySingleDocument.Text(), QString(),
                                  [](TProtectedMemoryViewerModel& m) { m.VerifySingleDocument(); }});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionVerifyMultipleDocuments"), QString(),
                                  rstrVerifyMultipleDocuments.Text(), QString(),
                                  [](TProtectedMemoryViewerModel& m) { m.VerifyMultipleDocuments(); }});
    // Each schema-version command pairs a version for receipts with one for other documents.
    const struct {
        const char* Name;
        const TUnitText& Caption;
        TSchemaVersionPair Versions;
    } versionCommands[] = {
        {"ActionCheckSchemaVersion1", rstrCheckSchemaVersion1, SchemaVersionOnline1},
        {"ActionCheckSchemaVersion2", rstrCheckSchemaVersion2, SchemaVersionVirtual},
        {"ActionCheckSchemaVersion3", rstrCheckSchemaVersion3, SchemaVersionOnline2},
    };
    for (const auto& c : versionCommands) {
        // The pair is copied into the lambda because versionCommands is a local array that ends
        // with this function.
        const TSchemaVersionPair pair = c.Versions;
        RegisterPMViewerCheckCommand(
            {QString::fromLatin1(c.Name), versions, c.Caption.Text(), QString(), OnStore([pair](IPMCheckHost& h) {
                 CheckSchemaVersion(h, QString::fromLatin1(pair.Receipts), QString::fromLatin1(pair.Others));
             })});
    }
}

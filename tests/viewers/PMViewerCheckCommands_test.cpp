// The document checks on the protected-memory viewer model: the check-data
// commands registered in the menu's order (also when a later command of the
// menu registers after them), a check run through its registered command on
// a viewer, the viewer busy while a check works on several threads, and the
// verification commands of the viewer.
#include "viewers/PMViewerCheckHost.h"

#include "common/SettingsStore.h"
#include "protected_memory/PMFilter.h"
#include "rendering/Fonts.h"
#include "viewers/PMViewerServices.h"
#include "viewers/ProtectedMemoryViewerModel.h"

#include "support/PMViewerTest.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Passed as the same argument to every document that AddDocuments appends, so the documents of a
// test differ only in id and in the second value.
constexpr int32_t ReceiptBit = 2;

// Lists the registered names in the registry's own order; the order test compares this whole list,
// so the order matters as much as the content.
QStringList Names()
{
    QStringList names;
    for (const TPMViewerCheckCommand& c : PMViewerCheckCommands())
        names << c.Name;
    return names;
}

// Scans the registry for an exact name match and returns a pointer to the element inside it, or
// nullptr when no command has that name.
const TPMViewerCheckCommand* Command(const QString& name)
{
    for (const TPMViewerCheckCommand& c : PMViewerCheckCommands())
        if (c.Name == name)
            return &c;
    return nullptr;
}

} // namespace

namespace {

// SetUp registers the document checks after the base setup, so each test starts with the full list
// of checks in place.
class PMViewerCheckCommands : public TPMViewerTest {
protected:
    void SetUp() override
    {
        TPMViewerTest::SetUp();
        RegisterPMDocumentCheckCommands();
    }

    // Appends one protected-memory document per id, keeping duplicates as separate documents. The
    // second value is 45000 plus n/1000 with floating division, so ids {4, 5, 4, 6} get 45000.001
    // through 45000.004. The store object is destroyed when the method returns, before Open reads
    // the folder.
    void AddDocuments(const std::vector<int64_t>& ids)
    {
        TPM pm(TPMStorageType::IndexAndData, Device->GetProtectedMemoryStorageFolder(true));
        int n = 0;
        for (int64_t id : ids)
            pm.Append(id, 45000 + ++n / 1000.0, ReceiptBit, R"({"content":[{"paragon":{"nrDok":1}}]})", {}, {},
                      {}, false);
    }
    // SetDeviceInfo points the model at the same device whose protected-memory folder AddDocuments
    // wrote to.
    std::unique_ptr<TProtectedMemoryViewerModel> Open()
    {
        auto model = std::make_unique<TProtectedMemoryViewerModel>(ViewerStore, MainStore);
        model->SetDeviceInfo(*Device);
        return model;
    }

    // Collects the dialogs the checks show, so the tests can count warnings and read the info
    // texts.
    TRecordingServicesScope Services;
};

} // namespace

TEST_F(PMViewerCheckCommands, AreRegisteredInTheMenusOrder)
{
    // The pairing commands come later and still stand first.
    RegisterPMViewerCheckCommand({QStringLiteral("ActionCheckSigns"), QStringLiteral("Sparowanie"),
                                  QStringLiteral("Podpisy dokumentów"), QString(), {}});
    RegisterPMViewerCheckCommand({QStringLiteral("ActionCompareFMAndPMDailyReports"), QStringLiteral("Sparowanie"),
                                  QStringLiteral("Raporty dobowe"), QString(), {}});
    // A command with no submenu and a name outside the menu's list is expected at the very end of
    // the list below.
    RegisterPMViewerCheckCommand({QStringLiteral("ActionSomethingElse"), QString(), QStringLiteral("x"), QString(),
                                  {}});
    // The daily-report pairing is registered after the signatures, yet expected before them: a
    // command's position comes from the menu's order, not from when it registered.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("ActionCompareFMAndPMDailyReports"),
                                    QStringLiteral("ActionCheckSigns"),
                                    QStringLiteral("ActionCheckJPKIdentifiers"),
                                    QStringLiteral("ActionCheckTransactionIdentifiers"),
                                    QStringLiteral("ActionSearchForUnregisteredDocuments"),
                                    QStringLiteral("ActionComparePrintoutAndJPK"),
                                    QStringLiteral("ActionCheckDocumentChain"),
                                    QStringLiteral("ActionValidateJPK"),
                                    QStringLiteral("ActionValidateJPKAndIgnoreError3"),
                                    QStringLiteral("ActionCheckSchemaVersion1"),
                                    QStringLiteral("ActionCheckSchemaVersion2"),
                                    QStringLiteral("ActionCheckSchemaVersion3"),
                                    QStringLiteral("ActionVerify"),
                                    QStringLiteral("ActionVerifySingleDocument"),
                                    QStringLiteral("ActionVerifyMultipleDocuments"),
                                    QStringLiteral("ActionSomethingElse")}));
    // Caption and submenu are checked for a few commands, to show that the registry keeps the
    // texts given at registration.
    EXPECT_EQ(Command(QStringLiteral("ActionCheckJPKIdentifiers"))->Caption,
              QStringLiteral("Unikalność identyfikatorów JPK"));
    EXPECT_EQ(Command(QStringLiteral("ActionCheckJPKIdentifiers"))->SubMenu, QStringLiteral("Unikalność"));
    EXPECT_EQ(Command(QStringLiteral("ActionCheckSchemaVersion2"))->Caption, QStringLiteral("Dla kas wirtualnych"));
    EXPECT_EQ(Command(QStringLiteral("ActionCheckSchemaVersion2"))->SubMenu, QStringLiteral("Wersja schemy"));
    EXPECT_EQ(Command(QStringLiteral("ActionValidateJPKAndIgnoreError3"))->Caption,
              QStringLiteral("Zgodność JPK ze schemą (ignorowany brak pola <wysyłka>)"));
    EXPECT_EQ(Command(QStringLiteral("ActionCheckDocumentChain"))->Caption, QStringLiteral("Łańcuchy Sha256"));
    // Registering again replaces, it does not add.
    const qsizetype count = Names().size();
    // Registering the same set a second time must not duplicate any entry.
    RegisterPMDocumentCheckCommands();
    EXPECT_EQ(Names().size(), count);
}

// Of the ids {4, 5, 4, 6}, two documents share id 4. The JPK check is expected to leave exactly
// two listed and two checked, and to warn once.
TEST_F(PMViewerCheckCommands, ARegisteredCheckWorksOnTheViewer)
{
    AddDocuments({4, 5, 4, 6});
    auto model = Open();
    ASSERT_EQ(model->DocumentCount(), 4);
    Command(QStringLiteral("ActionCheckJPKIdentifiers"))->Execute(*model);
    EXPECT_EQ(model->DocumentCount(), 2);
    EXPECT_EQ(model->CheckedCount(), 2);
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).size(), 1);

    // The transaction check reads on several threads: the viewer is busy
    // meanwhile.
    std::vector<bool> busy;
    // Records every busy change. At least two signals, the last being false, show that the viewer
    // was marked busy and then released.
    QObject::connect(model.get(), &TProtectedMemoryViewerModel::BusyChanged, [&](bool b) { busy.push_back(b); });
    Command(QStringLiteral("ActionCheckTransactionIdentifiers"))->Execute(*model);
    EXPECT_FALSE(model->Busy());
    ASSERT_GE(busy.size(), 2u);
    EXPECT_EQ(busy.back(), false);
    // The count goes back from two to four, so the filter left by the JPK check does not carry
    // over to this check.
    EXPECT_EQ(model->DocumentCount(), 4); // nothing found: all listed
}

// Without the certificates folder, verification stops with one warning and the document list is
// not asked for focus.
TEST_F(PMViewerCheckCommands, TheViewersVerificationNeedsTheCertificatesFolder)
{
    AddDocuments({1, 2});
    auto model = Open();
    int focused = 0;
    QObject::connect(model.get(), &TProtectedMemoryViewerModel::DocumentListFocusRequested, [&] { ++focused; });
    QDir(model->CertificatesFolder()).removeRecursively();
    model->VerifySingleDocument();
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Warning")).size(), 1);
    EXPECT_EQ(focused, 0);

    // Once the folder exists again, verification runs. The documents were appended with empty
    // signature data, so the first one gets the no-signature info.
    QDir().mkpath(model->CertificatesFolder());
    Command(QStringLiteral("ActionVerify"))->Execute(*model); // the first document: no signature
    EXPECT_EQ(Services.Dialogs->Texts(QStringLiteral("Info")),
              QStringList{QStringLiteral("Wybrany dokument nie podlega weryfikacji, gdyż nie zawiera podpisu.")});
    // Focus goes to the document list only when verification actually ran.
    EXPECT_EQ(focused, 1);
    Command(QStringLiteral("ActionVerifyMultipleDocuments"))->Execute(*model);
    // Only the start of the last info text is checked; the multi-document summary may carry more
    // after it.
    EXPECT_TRUE(Services.Dialogs->Texts(QStringLiteral("Info")).last().startsWith(
        QStringLiteral("Weryfikacja dokumentów zakończona bez błędów.")));
}

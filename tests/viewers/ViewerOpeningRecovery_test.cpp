// A viewer opening a device folder's store first finishes or undoes a
// replacement of that device folder that a kill interrupted, as the
// program's next start would: a folder opened after a run was killed (the
// program not started again) or from another disk shows the earlier store
// with the earlier "Device.Info" or the new store with the new one, and the
// disk is left as the next run's recovery leaves it. So does a folder whose
// store a read that adds in place grew before it was killed: its counters
// come up to the store.

#include "viewers/gui/FiscalMemoryViewer.h"
#include "viewers/gui/ProtectedMemoryViewer.h"

#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "device_model/FMRecordStore.h"
#include "protected_memory/PM.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreBuilder.h"
#include "support/PMViewerTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

using namespace TempFolder;
using namespace FMRecordBuilder;

namespace {

const QString Unique = QStringLiteral("ABC12345678");

// What a kill left in a device folder.
enum class TLeft {
    // The earlier store set aside, nothing in its place yet; the fresh
    // store, with the new "Device.Info" in it, still under its working name.
    SetAside,
    // The new store in place with the new "Device.Info" still in it and the
    // commit's mark; the earlier store set aside, waiting to be removed.
    DeviceInfoPending,
    // The earlier store set aside and an empty folder in its place (made by
    // anything but the commit, which carries its mark).
    EmptyInPlace,
};

class ViewerOpeningRecovery : public TPMViewerTest {
protected:
    std::unique_ptr<TDeviceInfo> Named(const QString& Name) const
    {
        auto info = std::make_unique<TDeviceInfo>(Device->ConfigString());
        info->Assign(*Device);
        info->SetNazwaUrzadzenia(Name);
        return info;
    }

    static void StorePM(const QString& Folder, const QList<int64_t>& Ids)
    {
        TPM pm(TPMStorageType::IndexAndData, Folder);
        for (const int64_t id : Ids)
            pm.Append(id, 45000 + id / 1000.0, 2,
                      R"({"content":[{"paragon":{"nrDok":)" + QByteArray::number(id) + "}}]}", {}, {}, {}, false);
    }

    static void StoreFM(const QString& Folder, const QList<int>& Numbers)
    {
        QDir().mkpath(Folder);
        TFM writer(TFMStorageType::IndexAndData, Folder);
        for (const int n : Numbers)
            writer.Append(n, FMStoreBuilder::DateTime(2024, 5, 17, 12), 20, true, true, false,
                          FiscalPrintout(FMDate(2024, 5, 17, 12), QByteArray(20, 'S'), 100), false);
    }

    // A device folder at DeviceFolder as a kill in the replacement of its
    // Store ("PMData", "FMData") left it: earlier store of Earlier items,
    // new store of Fresh items.
    void MakeKilled(const QString& DeviceFolder, const QString& Store, TLeft Left, const QList<int>& Earlier,
                    const QList<int>& Fresh)
    {
        const auto store = [&](const QString& Folder, const QList<int>& Items) {
            if (Store == "PMData")
                StorePM(Folder, QList<int64_t>(Items.cbegin(), Items.cend()));
            else
                StoreFM(Folder, Items);
        };
        QDir().mkpath(DeviceFolder);
        Named("Drukarka")->SaveTo(DeviceFolder);
        const QString aside = DeviceFolder + "/" + AsideFolderPrefix(Store) + "Ab12Cd";
        store(aside, Earlier);
        // A whole copy of the store that an earlier killed read left.
        store(DeviceFolder + "/" + ReadingFolderPrefix(Store) + "Zz9Yy8", Earlier);
        if (Left == TLeft::EmptyInPlace) {
            QDir().mkpath(DeviceFolder + "/" + Store);
            return;
        }
        const QString fresh = Left == TLeft::SetAside ? DeviceFolder + "/" + ReadingFolderPrefix(Store) + "Ab12Cd"
                                                      : DeviceFolder + "/" + Store;
        store(fresh, Fresh);
        Named("Drukarka nowa")->SaveToIniFile(fresh + "/" + PendingDeviceInfoName());
        if (Left == TLeft::DeviceInfoPending)
            TempFolder::WriteFile(fresh + "/.placed-Ab12Cd", "");
    }

    // What a killed run left in the device folder is gone.
    static void ExpectNoWorkingFolders(const QString& DeviceFolder)
    {
        for (const QString& name :
             QDir(DeviceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    }

    static void Copy(const QString& From, const QString& To)
    {
        QDir(To).removeRecursively();
        QDir().mkpath(QFileInfo(To).path());
        ASSERT_EQ(QProcess::execute("cp", {"-a", "--", From, To}), 0);
    }
};

TEST_F(ViewerOpeningRecovery, TheProtectedMemoryViewerShowsTheRecoveredPair)
{
    struct TCase {
        const char* Name;
        TLeft Left;
        int Documents;
        const char* DeviceName;
    };
    for (const TCase& c : {TCase{"set aside", TLeft::SetAside, 3, "Drukarka"},
                           TCase{"Device.Info pending", TLeft::DeviceInfoPending, 4, "Drukarka nowa"},
                           TCase{"an empty folder in its place", TLeft::EmptyInPlace, 3, "Drukarka"}}) {
        SCOPED_TRACE(c.Name);
        const QString device = P("root/") + Unique;
        QDir(P("root")).removeRecursively();
        QDir(P("left")).removeRecursively();
        MakeKilled(P("left/") + Unique, "PMData", c.Left, {5, 6, 7}, {5, 6, 7, 8});
        Copy(P("left/") + Unique, device);
        // What the next run's start leaves.
        Copy(P("left"), P("next"));
        RecoverStorageFolder(P("next"));

        TProtectedMemoryViewer* viewer = OpenProtectedMemoryViewer(device + "/PMData");
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->Model().DocumentCount(), c.Documents);
        EXPECT_EQ(viewer->Model().DeviceInfo().NazwaUrzadzenia(), c.DeviceName);
        delete viewer;
        // The viewer's own folder of printout graphics aside.
        QStringList opened = Snapshot(device);
        opened.removeAll("PMData/PGData/");
        EXPECT_EQ(opened, Snapshot(P("next/") + Unique));
        ExpectNoWorkingFolders(device);
        ExpectNoWorkingFolders(P("next/") + Unique);
    }
}

// A read that added to the store in place, killed before it saved
// "Device.Info", left its note beside the grown store: the viewer shows, and
// the disk holds, the counters of "Device.Info" brought up to the store, as
// the next run's start leaves them.
TEST_F(ViewerOpeningRecovery, TheProtectedMemoryViewerShowsTheCountersOfTheStoreAKilledReadGrew)
{
    const QString left = P("left/") + Unique;
    QDir().mkpath(left);
    std::unique_ptr<TDeviceInfo> earlier = Named("Drukarka");
    earlier->SetLiczbaRaportowDobowych(2);
    earlier->SetOstatniJPKID(7);
    earlier->SaveTo(left);
    StorePM(left + "/PMData", {5, 6, 7, 8, 9});
    WriteFile(left + "/" + AddingNoteName(), "LiczbaRaportowDobowych=4\nOstatniJPKID=9\nStoredUpTo=9\n");
    const QString device = P("root/") + Unique;
    Copy(left, device);
    Copy(P("left"), P("next"));
    RecoverStorageFolder(P("next"));

    TProtectedMemoryViewer* viewer = OpenProtectedMemoryViewer(device + "/PMData");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Model().DocumentCount(), 5);
    EXPECT_EQ(viewer->Model().DeviceInfo().LiczbaRaportowDobowych(), 4);
    EXPECT_EQ(viewer->Model().DeviceInfo().OstatniJPKID(), 9);
    delete viewer;
    QStringList opened = Snapshot(device);
    opened.removeAll("PMData/PGData/");
    EXPECT_EQ(opened, Snapshot(P("next/") + Unique));
    ExpectNoWorkingFolders(device);
}

// A device folder on another disk: it is recovered where it lies, and its
// recovered pair is what the device's own folder receives.
TEST_F(ViewerOpeningRecovery, AFolderFromAnotherDiskIsRecoveredBeforeItIsCopied)
{
    const QString other = P("usb/") + Unique;
    MakeKilled(other, "PMData", TLeft::DeviceInfoPending, {5, 6, 7}, {5, 6, 7, 8});
    Copy(P("usb"), P("next"));
    RecoverStorageFolder(P("next"));

    TProtectedMemoryViewer* viewer = OpenProtectedMemoryViewer(other + "/PMData");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Model().DocumentCount(), 4);
    EXPECT_EQ(viewer->Model().DeviceInfo().NazwaUrzadzenia(), "Drukarka nowa");
    delete viewer;
    EXPECT_EQ(Snapshot(other), Snapshot(P("next/") + Unique));
    EXPECT_EQ(ReadFile(P("root/") + Unique + "/Device.Info"), ReadFile(other + "/Device.Info"));
}

TEST_F(ViewerOpeningRecovery, TheFiscalMemoryViewerShowsTheRecoveredPair)
{
    struct TCase {
        const char* Name;
        TLeft Left;
        int Records;
        const char* DeviceName;
    };
    for (const TCase& c : {TCase{"set aside", TLeft::SetAside, 2, "Drukarka"},
                           TCase{"Device.Info pending", TLeft::DeviceInfoPending, 3, "Drukarka nowa"},
                           TCase{"an empty folder in its place", TLeft::EmptyInPlace, 2, "Drukarka"}}) {
        SCOPED_TRACE(c.Name);
        const QString device = P("root/") + Unique;
        QDir(P("root")).removeRecursively();
        QDir(P("left")).removeRecursively();
        MakeKilled(P("left/") + Unique, "FMData", c.Left, {1, 2}, {1, 2, 3});
        Copy(P("left/") + Unique, device);
        Copy(P("left"), P("next"));
        RecoverStorageFolder(P("next"));

        TFiscalMemoryViewer* viewer = OpenFiscalMemoryViewer(device + "/FMData");
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->Model().ListedCount(), c.Records);
        EXPECT_EQ(viewer->Model().DeviceInfo().NazwaUrzadzenia(), c.DeviceName);
        delete viewer;
        EXPECT_EQ(Snapshot(device), Snapshot(P("next/") + Unique));
        ExpectNoWorkingFolders(device);
    }
}

// A folder from elsewhere whose store holds a new "Device.Info" of another
// NIP, beside a set-aside store of its own: opening it publishes nothing of
// it, in the folder or in the device's own, and the copy leaves the working
// names out, saying so; the next start publishes nothing either.
TEST_F(ViewerOpeningRecovery, AForeignDeviceInfoInAChosenFolderIsNeverPublished)
{
    Device->SetNumerNIP("1234567890");
    const QString other = P("usb/") + Unique;
    const QString own = P("root/") + Unique;
    QDir().mkpath(other);
    Named("Drukarka")->SaveTo(other);
    StorePM(other + "/PMData", {5, 6, 7});
    auto foreign = Named("Obca");
    foreign->SetNumerNIP("9999999999");
    foreign->SaveToIniFile(other + "/PMData/" + PendingDeviceInfoName());
    StorePM(other + "/" + AsideFolderPrefix("PMData") + "Ab12Cd", {1, 2});
    const QStringList before = Snapshot(P("usb"));

    TProtectedMemoryViewer* viewer = OpenProtectedMemoryViewer(other + "/PMData");
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Model().DocumentCount(), 3);
    EXPECT_EQ(viewer->Model().DeviceInfo().NumerNIP(), "1234567890");
    delete viewer;
    EXPECT_EQ(Snapshot(P("usb")), before);
    EXPECT_FALSE(QFileInfo::exists(own + "/PMData/" + PendingDeviceInfoName()));
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList({"Nie skopiowano " + other + "/PMData/" + PendingDeviceInfoName() +
                           ": taką nazwę program nadaje tylko swoim plikom roboczym."}));
    const QByteArray ownInfo = ReadFile(own + "/Device.Info");
    EXPECT_TRUE(ownInfo.contains("NumerNIP=1234567890")) << ownInfo.toStdString();

    RecoverStorageFolder(P("root"));
    EXPECT_EQ(ReadFile(own + "/Device.Info"), ownInfo);
}

} // namespace

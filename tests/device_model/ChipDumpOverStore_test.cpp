// A chip dump opened for a device whose record store exists: the store folder
// and "Device.Info" are replaced whole or not at all, as one. The opening, in
// a child of the test, fails with ENOSPC and is killed at each of its steps in
// turn (every change of a name, sync and made folder, and the first, a middle
// and the last write into each file), where the file system exchanges two
// folders in one rename and where it refuses to; each time the record folder
// holds the earlier store byte for byte or the new one whole, with its earlier
// mode (or, after a kill, the earlier store lies set aside), after a kill the
// next run's recovery leaves the earlier store with the earlier "Device.Info"
// or the new with the new, and the next opening leaves no working folder
// behind. A run counts as killed when the child's end says so, and some kills
// come before the commit (the earlier pair stays), some after it.

#include "support/ExfatImage.h"
#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/ForkedFaultRun.h"
#include "support/RecordingServices.h"
#include "support/QtCatalogue.h"
#include "support/SmallFilesystem.h"
#include "support/EnglishScope.h"
#include "support/TempFolderTest.h"
#include "common/Exception.h"
#include "common/FolderReplacement.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMChipImage.h"
#include "device_model/FMRecordCatalogue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <iostream>
#include <sys/stat.h>

using namespace FMRecordBuilder;
using namespace TempFolder;
using FMImageBuilder::TFMImage;

namespace {

const QByteArray Date = FMDate(2024, 5, 17, 13, 45, 30);
const QString Device = "ABC1234567890";

// A dump of the device with Records further records after its producer data
// and start of fiscal mode. A short dump (the rest of the chip unknown) keeps
// each run of the opening quick.
QByteArray Dump(int Records)
{
    TFMImage b(16);
    b.Add(16, ProducerData(Date, 0, Device.toLatin1(), "P1", QByteArray(6, '\0')));
    b.Add(17, FiscalModeBeg(Date, "5250001090", "R1", "PM", 0, 0, 0, 0));
    for (int k = 0; k < Records; ++k)
        b.Add(20, MinimalRecord(20));
    return b.DumpFile(31 * 4096);
}

// Opens Root/new.dmp over Root/storage: "OK", or "FAILED:" and the message.
QString Open(const QString& Root, const QString& DumpName = "new.dmp")
{
    TRecordingServicesScope services;
    FMInfo().SetSaveDataInSeparateFiles(false);
    TDeviceInfo info("StorageFolderName=" + Root + "/storage;");
    try {
        OpenFiscalMemoryDumpFile(Root + "/" + DumpName, TFiscalMemoryType::FiscalMemoryECR64, info);
        return "OK";
    } catch (const Exception& e) {
        return "FAILED:" + e.Message();
    }
}

// The permission bits of Path; 0 when it is missing.
mode_t ModeOf(const QString& Path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The opening of Root/new.dmp as a fault run makes it, in a child of its
// own; Refused: the file system refuses to exchange two folders.
ForkedFaultRun::TOperation Opening(const QString& Root, bool Refused)
{
    return [Root, Refused] {
        if (Refused)
            TFolderReplacement::RefuseFlaggedRenamesForTests(EINVAL);
        return Open(Root);
    };
}

TEST(ChipDumpOverStore, EveryFaultLeavesTheEarlierStoreOrTheNewOneWhole)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    WriteFile(root + "/old.dmp", Dump(1));
    WriteFile(root + "/new.dmp", Dump(3));
    const QString deviceFolder = root + "/storage/" + Device;
    const QString store = deviceFolder + "/FMData";

    // The earlier store: an opening of another dump, a chip image kept beside
    // it, the folder's mode not the usual one. Every opening runs in a child
    // of its own, so that the test process stays small and each fork is cheap.
    ASSERT_EQ(ForkedFaultRun::Run([root] { return Open(root, "old.dmp"); }, {}).Outcome, "OK");
    WriteFile(store + "/Bin/FM.bin", "earlier chip image");
    ASSERT_TRUE(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    const QStringList earlier = Snapshot(store);
    // The earlier "Device.Info" differs from what the new opening writes.
    {
        TRecordingServicesScope services;
        TDeviceInfo info("StorageFolderName=" + root + "/storage;");
        info.LoadFrom(deviceFolder);
        info.SetNazwaUrzadzenia("Kasa zapisana wcześniej");
        info.SaveTo(deviceFolder);
    }
    const QStringList earlierDevice = Snapshot(deviceFolder);
    const QStringList earlierStorage = Snapshot(root + "/storage");
    CopyTree(root + "/storage", root + "/pristine");

    // The new store as a whole opening makes it.
    ASSERT_EQ(ForkedFaultRun::Run(Opening(root, false), {}).Outcome, "OK");
    const QStringList fresh = Snapshot(store);
    ASSERT_NE(fresh, earlier);
    ASSERT_TRUE(fresh.contains("Bin/FM.bin=" + QString::fromLatin1(QByteArray("earlier chip image").toHex())));
    EXPECT_EQ(ModeOf(store), 0750u);
    const QStringList freshDevice = Snapshot(deviceFolder);
    const QStringList freshStorage = Snapshot(root + "/storage");
    ASSERT_NE(freshDevice.filter("Device.Info="), earlierDevice.filter("Device.Info="));

    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "renames with flags refused" : "folders exchanged");
        const ForkedFaultRun::TOperation opening = Opening(root, refused);
        const QStringList handed = ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls + ForkedFaultRun::SyncCalls +
                                   ForkedFaultRun::FolderCalls;
        CopyTree(root + "/pristine", root + "/storage");
        const ForkedFaultRun::TRun counted = ForkedFaultRun::Run(opening, handed);
        ASSERT_EQ(counted.Outcome, "OK");
        EXPECT_EQ(Snapshot(root + "/storage"), freshStorage);
        // An opening over the new pair leaves it as it is.
        ASSERT_EQ(ForkedFaultRun::Run(opening, {}).Outcome, "OK");
        EXPECT_EQ(Snapshot(root + "/storage"), freshStorage);
        ASSERT_GE(ForkedFaultRun::CountOf(counted.Calls, "write"), 5);

        // Each step of the opening: every change of a name, sync and made
        // folder, and the first, a middle and the last write into each file.
        // Where the exchange is refused only the commit differs: its renames
        // and syncs are killed in turn.
        struct TCase {
            ForkedFaultRun::TCall Call;
            int Error; // 0: killed
        };
        std::vector<TCase> cases;
        for (const ForkedFaultRun::TCall& call : ForkedFaultRun::Steps(counted.Calls)) {
            const bool write = ForkedFaultRun::WriteCalls.contains(call.Name);
            if (write && refused)
                continue;
            if (write)
                cases.push_back({call, ENOSPC});
            cases.push_back({call, 0});
        }

        int failedRuns = 0;
        int killedRuns = 0;
        // Killed runs after whose recovery the earlier pair is there, or the
        // new one.
        int earlierKept = 0;
        int freshKept = 0;
        for (const TCase& c : cases) {
            SCOPED_TRACE(ForkedFaultRun::Describe(c.Call, c.Error ? "ENOSPC" : "kill"));
            CopyTree(root + "/pristine", root + "/storage");
            const ForkedFaultRun::TRun o = ForkedFaultRun::RunWithFault(opening, {c.Call.Name, c.Call.When, c.Error});
            ASSERT_TRUE(o.Faulted);
            ASSERT_EQ(o.Killed, c.Error == 0);
            const QStringList after = Snapshot(store);
            QStringList inPlace = after;
            inPlace.removeIf(
                [](const QString& e) { return e.startsWith(".Device.Info.pending=") || e.startsWith(".placed-"); });
            const QStringList aside =
                QDir(deviceFolder).entryList({".FMData.aside-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            ASSERT_TRUE(after == earlier || inPlace == fresh ||
                        (o.Killed && after.isEmpty() && aside.size() == 1 &&
                         Snapshot(deviceFolder + "/" + aside.value(0)) == earlier))
                << after.join('\n').toStdString();
            if (!after.isEmpty())
                EXPECT_EQ(ModeOf(store), 0750u);
            if (!o.Killed) {
                // What the opening says agrees with the disk.
                ASSERT_TRUE(o.Returned);
                EXPECT_EQ(o.Outcome == "OK", Snapshot(deviceFolder) == freshDevice) << o.Outcome.toStdString();
                if (o.Outcome != "OK") {
                    ++failedRuns;
                    EXPECT_EQ(Snapshot(deviceFolder), earlierDevice);
                    EXPECT_TRUE(
                        o.Outcome.endsWith("Dane zapisane wcześniej w folderze " + store + " pozostały bez zmian."))
                        << o.Outcome.toStdString();
                }
            } else {
                ++killedRuns;
                // The next run's recovery leaves the earlier pair or the new
                // one, byte for byte, and no working folder of the killed
                // opening: the next opening starts from one of the two states
                // the openings above start from, and puts the new store in
                // place as they do.
                {
                    TRecordingServicesScope services;
                    TFolderReplacement next(store, false);
                }
                const QStringList recovered = Snapshot(root + "/storage");
                EXPECT_TRUE(recovered == earlierStorage || recovered == freshStorage)
                    << recovered.join('\n').toStdString();
                earlierKept += recovered == earlierStorage;
                freshKept += recovered == freshStorage;
                EXPECT_EQ(ModeOf(store), 0750u);
            }
        }
        // The faults did bite: some openings failed, some were killed, as
        // the children's ends tell, and kills came before the commit (the
        // earlier pair stays) and after it (the new one stays).
        if (!refused)
            EXPECT_GT(failedRuns, 0);
        EXPECT_GT(killedRuns, 0);
        EXPECT_GT(earlierKept, 0);
        EXPECT_GT(freshKept, 0);
        EXPECT_EQ(earlierKept + freshKept, killedRuns);
    }
}

// On an exFAT stick, which refuses renames with flags, a dump opened for the
// first time and again over its store is stored each time, "Device.Info" with
// it, and nothing of the program's working names stays.
TEST(ChipDumpOverStore, OnAnExfatStickEveryOpeningIsStored)
{
    QTemporaryDir tmp;
    TExfatImage stick(tmp.path());
    if (!stick.Mounted())
        GTEST_SKIP() << stick.Reason().toStdString();
    const QString root = stick.MountPoint();
    WriteFile(root + "/old.dmp", Dump(1));
    WriteFile(root + "/new.dmp", Dump(3));
    const QString deviceFolder = root + "/storage/" + Device;
    ASSERT_EQ(Open(root, "old.dmp"), "OK");
    const QStringList earlier = Snapshot(deviceFolder + "/FMData");
    {
        TRecordingServicesScope services;
        TDeviceInfo info("StorageFolderName=" + root + "/storage;");
        info.LoadFrom(deviceFolder);
        info.SetNazwaUrzadzenia("Kasa zapisana wcześniej");
        info.SaveTo(deviceFolder);
    }
    ASSERT_EQ(Open(root), "OK");
    EXPECT_NE(Snapshot(deviceFolder + "/FMData"), earlier);
    // The new opening's store is the one a plain folder gets.
    ASSERT_EQ(Open(root), "OK");
    const QStringList again = Snapshot(deviceFolder + "/FMData");
    QTemporaryDir plain;
    CopyTree(root + "/new.dmp", plain.path() + "/new.dmp");
    ASSERT_EQ(Open(plain.path()), "OK");
    EXPECT_EQ(again, Snapshot(plain.path() + "/storage/" + Device + "/FMData"));
    // "Device.Info" is the new one, as the plain folder has it.
    EXPECT_EQ(ReadFile(deviceFolder + "/Device.Info"), ReadFile(plain.path() + "/storage/" + Device + "/Device.Info"));
    EXPECT_EQ(QDir(deviceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Device.Info", "FMData"}));
}

// On a full disk the opening names the store's own file, by its path in the
// store folder (never the working folder, which is gone), with the system's
// reason, then in a sentence of its own what became of the earlier data:
// kept, or nothing written when there were none. In both languages; the
// disk as it was.
TEST(ChipDumpOverStore, AFullDiskNamesTheStoresFileAndWhatBecameOfTheEarlierData)
{
    TSmallFilesystem disk(2 * 1024 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Error().toStdString();
    QTemporaryDir user;
    const QString root = disk.Path() + "/root";
    WriteFile(root + "/old.dmp", Dump(1));
    WriteFile(root + "/new.dmp", Dump(3));
    const QString store = root + "/storage/" + Device + "/FMData";
    for (const bool english : {false, true})
        for (const bool earlier : {true, false}) {
            SCOPED_TRACE(testing::Message() << (earlier ? "stored before" : "first") << (english ? " english" : ""));
            QDir(root + "/storage").removeRecursively();
            if (earlier)
                ASSERT_EQ(Open(root, "old.dmp"), "OK");
            const QStringList before = Snapshot(root + "/storage");
            std::unique_ptr<TEnglishScope> language;
            if (english)
                language = std::make_unique<TEnglishScope>(user.path());
            ApplyQtCatalogueAsTheProgramDoes();
            ASSERT_TRUE(disk.Fill(0));
            const QString outcome = Open(root);
            disk.Free();
            language.reset();
            ApplyQtCatalogueAsTheProgramDoes();
            const QString fate =
                english ? (earlier ? "The data stored earlier in the folder " + store + " have been left unchanged."
                                   : QString("Nothing has been written."))
                        : (earlier ? "Dane zapisane wcześniej w folderze " + store + " pozostały bez zmian."
                                   : QString::fromUtf8("Nic nie zostało zapisane."));
            const QString failure =
                english ? QString("Error while writing data to the fiscal memory file.")
                        : QString::fromUtf8("Błąd podczas zapisywania danych do pliku pamięci fiskalnej.");
            const QString reason =
                english ? QString("No space left on device") : QString::fromUtf8("Brak wolnego miejsca na urządzeniu");
            EXPECT_EQ(outcome, "FAILED:" + failure + "\r\n" + store + "/FM.BIN: " + reason + ". " + fate);
            EXPECT_EQ(Snapshot(root + "/storage"), before);
        }
}

} // namespace

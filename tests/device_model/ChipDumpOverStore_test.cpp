// A chip dump opened for a device whose record store exists: the store folder
// is replaced whole or not at all. Every write of the opening fails in turn
// with ENOSPC, and the opening is killed at every write and every change of a
// name in turn (strace, in a child run of this program); each time the
// record folder holds the earlier store byte for byte or the new one whole,
// with its earlier mode, and after a kill the next opening leaves no working
// folder behind.

#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FaultRun.h"
#include "support/RecordingServices.h"
#include "support/QtCatalogue.h"
#include "support/SmallFilesystem.h"
#include "support/EnglishScope.h"
#include "support/TempFolderTest.h"
#include "common/Exception.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMChipImage.h"
#include "device_model/FMRecordCatalogue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>
#include <sys/stat.h>

using namespace FMRecordBuilder;
using namespace TempFolder;
using FMImageBuilder::TFMImage;

namespace {

const QByteArray Date = FMDate(2024, 5, 17, 13, 45, 30);
const QString Device = "ABC1234567890";
const QString ChildTest = "ChipDumpOverStore.DISABLED_Child";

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

// The child's outcome line in its output; empty when it printed none.
QString OutcomeOf(const QString& Output)
{
    for (const QString& line : Output.split('\n'))
        if (line.startsWith("OUTCOME:"))
            return QString::fromUtf8(QByteArray::fromHex(line.mid(8).toLatin1()));
    return QString();
}

void CopyTree(const QString& From, const QString& To)
{
    QDir(To).removeRecursively();
    QProcess cp;
    cp.start("cp", {"-a", "--", From, To});
    ASSERT_TRUE(cp.waitForFinished(60 * 1000));
    ASSERT_EQ(cp.exitCode(), 0);
}

mode_t ModeOf(const QString& Path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(ChipDumpOverStore, DISABLED_Child)
{
    if (!FaultRun::IsChild())
        GTEST_SKIP();
    FaultRun::Mark();
    const QString outcome = Open(FaultRun::ChildArgument());
    FaultRun::Mark();
    std::cout << "OUTCOME:" << outcome.toUtf8().toHex().toStdString() << std::endl;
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
    // it, the folder's mode not the usual one.
    ASSERT_EQ(Open(root, "old.dmp"), "OK");
    WriteFile(store + "/Bin/FM.bin", "earlier chip image");
    ASSERT_TRUE(QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    const QStringList earlier = Snapshot(store);
    CopyTree(root + "/storage", root + "/pristine");

    // The new store as a whole opening makes it.
    ASSERT_EQ(Open(root), "OK");
    const QStringList fresh = Snapshot(store);
    ASSERT_NE(fresh, earlier);
    ASSERT_TRUE(fresh.contains("Bin/FM.bin=" + QString::fromLatin1(QByteArray("earlier chip image").toHex())));
    EXPECT_EQ(ModeOf(store), 0750u);

    CopyTree(root + "/pristine", root + "/storage");
    const QMap<QString, QList<int>> calls =
        FaultRun::CountCalls(ChildTest, root, FaultRun::WriteCalls + FaultRun::NameCalls);
    ASSERT_GE(calls.value("write").size(), 5);

    struct TCase {
        QString Call;
        int When;
        QString Fault;
    };
    std::vector<TCase> cases;
    for (auto it = calls.cbegin(); it != calls.cend(); ++it)
        for (int n : it.value()) {
            if (FaultRun::WriteCalls.contains(it.key()))
                cases.push_back({it.key(), n, "error=ENOSPC"});
            cases.push_back({it.key(), n, "signal=KILL"});
        }

    int failedRuns = 0;
    int killedRuns = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE((c.Fault + " at " + c.Call + " #" + QString::number(c.When)).toStdString());
        CopyTree(root + "/pristine", root + "/storage");
        const FaultRun::TOutcome o = FaultRun::RunWithFault(ChildTest, root, c.Call, c.When, c.Fault);
        const QStringList after = Snapshot(store);
        ASSERT_TRUE(after == earlier || after == fresh) << after.join('\n').toStdString();
        EXPECT_EQ(ModeOf(store), 0750u);
        const QString outcome = OutcomeOf(o.Output);
        if (o.Finished && !outcome.isEmpty()) {
            // What the child says agrees with the disk.
            EXPECT_EQ(outcome == "OK", after == fresh) << outcome.toStdString();
            if (outcome != "OK") {
                ++failedRuns;
                EXPECT_TRUE(outcome.endsWith("Dane zapisane wcześniej w folderze " + store + " pozostały bez zmian."))
                    << outcome.toStdString();
            }
        }
        if (!o.Finished) {
            ++killedRuns;
            // The next opening puts the new store in place and leaves no
            // working folder of the killed one behind.
            ASSERT_EQ(OutcomeOf(FaultRun::RunPlain(ChildTest, root).Output), "OK");
            EXPECT_EQ(Snapshot(store), fresh);
            EXPECT_EQ(
                QDir(deviceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                QStringList{"FMData"});
        }
    }
    // The faults did bite: some openings failed, some were killed.
    EXPECT_GT(failedRuns, 0);
    EXPECT_GT(killedRuns, 0);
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

// A stored device's new store and its new "Device.Info" are one commit. The
// commit, in a child of the test, is killed at each of its steps in turn
// (every change of a name, sync and made folder, and the first, a middle and
// the last write into each file), once where the file system exchanges two
// folders in one rename and once where it refuses to (as exFAT, NTFS, SMB and
// NFS do): after each kill the earlier store or the new one is whole on the
// disk, and after the next run's recovery the device folder holds the earlier
// store with the earlier "Device.Info" or the new with the new, byte for
// byte, and nothing of the program's working names.
// Every file of the fresh store and the store folder itself are synced before
// the rename that puts it in place, and the device folder after it (strace).

#include "device_link/DeviceStoreReplacement.h"

#include "support/FaultRun.h"
#include "support/ForkedFaultRun.h"
#include "support/TempFolderTest.h"
#include "common/Exception.h"
#include "common/FolderReplacement.h"
#include "device_model/DeviceInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <iostream>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
const QString ChildTest = QStringLiteral("DeviceStoreCommit.DISABLED_Child");

QString Device(const QString& Root)
{
    return Root + "/storage/" + Unique;
}

std::unique_ptr<TDeviceInfo> InfoFor(const QString& Root, const QString& Name)
{
    auto info = std::make_unique<TDeviceInfo>("StorageFolderName=" + Root + "/storage;");
    info->SetNumerUnikatowy(Unique);
    info->SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    info->SetNazwaUrzadzenia(Name);
    return info;
}

// The new store of Root's device, written and committed; "refused": the file
// system refuses to exchange folders. "OK", or "FAILED:" and the message.
QString CommitNewStore(const QString& Root, bool Refused)
{
    TRecordingServicesScope services;
    TFolderReplacement::RefuseFlaggedRenamesForTests(Refused ? EINVAL : 0);
    try {
        const auto info = InfoFor(Root, "Drukarka nowa");
        TDeviceStoreReplacement replacement(*info, "PMData", false);
        WriteFile(replacement.Folder() + "PM.IDX", QByteArray(3000, 'i'));
        WriteFile(replacement.Folder() + "PM.BIN", QByteArray(70000, 'b'));
        WriteFile(replacement.Folder() + "Certificates/C1.pem", "certificate");
        replacement.Commit(*info);
        return "OK";
    } catch (const Exception& e) {
        return "FAILED:" + e.Message();
    }
}

// What the next run does first beside the store: a replacement made and
// given up.
void NextRun(const QString& Root)
{
    TRecordingServicesScope services;
    TDeviceStoreReplacement replacement(*InfoFor(Root, "Drukarka"), "PMData", false);
}

// Root/storage with the earlier device: "Device.Info" and a store.
void MakeEarlier(const QString& Root)
{
    TRecordingServicesScope services;
    QDir().mkpath(Device(Root));
    InfoFor(Root, "Drukarka")->SaveTo(Device(Root) + "/");
    WriteFile(Device(Root) + "/PMData/PM.IDX", "earlier index");
    WriteFile(Device(Root) + "/PMData/PM.BIN", "earlier documents");
    WriteFile(Device(Root) + "/FMData/FM.BIN", "records");
}

// The child: "<refused 0|1> <root>".
TEST(DeviceStoreCommit, DISABLED_Child)
{
    if (!FaultRun::IsChild())
        GTEST_SKIP();
    const QStringList args = FaultRun::ChildArgument().split(' ');
    FaultRun::Mark();
    const QString outcome = CommitNewStore(args[1], args[0] == "1");
    FaultRun::Mark();
    FaultRun::TellOutcome(outcome);
}

TEST(DeviceStoreCommit, AKillAtAnyStepLeavesTheEarlierPairOrTheNewOne)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    MakeEarlier(root);
    const QString device = Device(root);
    const QStringList earlier = Snapshot(device);
    const QStringList earlierStore = Snapshot(device + "/PMData");
    CopyTree(root + "/storage", root + "/pristine");
    const QStringList handed = ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls + ForkedFaultRun::SyncCalls +
                               ForkedFaultRun::FolderCalls;

    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "renames with flags refused" : "folders exchanged");
        const ForkedFaultRun::TOperation commit = [root, refused] { return CommitNewStore(root, refused); };
        CopyTree(root + "/pristine", root + "/storage");
        const ForkedFaultRun::TRun counted = ForkedFaultRun::Run(commit, handed);
        ASSERT_EQ(counted.Outcome, "OK");
        const QStringList fresh = Snapshot(device);
        const QStringList freshStore = Snapshot(device + "/PMData");
        ASSERT_NE(fresh, earlier);
        ASSERT_TRUE(fresh.filter(QRegularExpression("^Device.Info="))
                        .first()
                        .contains(QString::fromLatin1(QByteArray("Drukarka nowa").toHex())));
        ASSERT_GE(ForkedFaultRun::CountOf(counted.Calls, "fsync"), 5);

        // Each step of the commit: every change of a name, sync and made
        // folder, and the first, a middle and the last write into each file.
        int killed = 0;
        int earlierKept = 0;
        int freshKept = 0;
        for (const ForkedFaultRun::TCall& step : ForkedFaultRun::Steps(counted.Calls)) {
            SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
            CopyTree(root + "/pristine", root + "/storage");
            const ForkedFaultRun::TRun o = ForkedFaultRun::RunWithFault(commit, {step.Name, step.When});
            ASSERT_TRUE(o.Killed);
            ++killed;
            // The earlier store or the new one is whole on the disk: in
            // its place, or set aside where nothing took its place yet.
            const QStringList store = Snapshot(device + "/PMData");
            const QStringList aside =
                QDir(device).entryList({".PMData.aside-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
            QStringList inPlace = store;
            inPlace.removeIf(
                [](const QString& e) { return e.startsWith(".Device.Info.pending=") || e.startsWith(".placed-"); });
            EXPECT_TRUE(store == earlierStore || inPlace == freshStore ||
                        (!QFileInfo::exists(device + "/PMData") && aside.size() == 1 &&
                         Snapshot(device + "/" + aside.value(0)) == earlierStore))
                << store.join('\n').toStdString();
            // The next run finishes or undoes the commit.
            NextRun(root);
            const QStringList after = Snapshot(device);
            ASSERT_TRUE(after == earlier || after == fresh) << after.join('\n').toStdString();
            (after == earlier ? earlierKept : freshKept) += 1;
        }
        // Kills came before the commit and after it.
        EXPECT_GT(earlierKept, 0);
        EXPECT_GT(freshKept, 0);
        EXPECT_EQ(earlierKept + freshKept, killed);
    }
}

// Every file of the fresh store and the store folder itself are synced before
// the rename that puts the store in place; the device folder after it.
TEST(DeviceStoreCommit, EveryFileIsSyncedBeforeTheRename)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "renames with flags refused" : "folders exchanged");
        QTemporaryDir tmp;
        const QString root = tmp.path();
        MakeEarlier(root);
        const QString log = root + "/calls";
        const FaultRun::TOutcome o =
            FaultRun::RunUnderStrace(ChildTest, QString(refused ? "1 " : "0 ") + root,
                                     {"-y", "-o", log, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2"});
        ASSERT_EQ(FaultRun::OutcomeOf(o.Output), "OK");
        QStringList lines = QString::fromUtf8(ReadFile(log)).split('\n');
        const QString device = QDir(Device(root)).canonicalPath();
        // The rename that puts the store in place names the store folder as
        // its target.
        qsizetype placed = -1;
        QString fresh;
        static const QRegularExpression placing(
            R"re(rename\w*\(.*"([^"]*\.PMData\.reading-\w{6})",.*"([^"]*/PMData)"[,)].*= 0$)re");
        for (qsizetype k = 0; k < lines.size(); ++k)
            if (const QRegularExpressionMatch m = placing.match(lines[k]); m.hasMatch()) {
                placed = k;
                fresh = QFileInfo(m.captured(1)).fileName();
            }
        ASSERT_GE(placed, 0) << lines.join('\n').toStdString();
        const QStringList before = lines.mid(0, placed);
        const QStringList after = lines.mid(placed + 1);
        const auto synced = [](const QStringList& Lines, const QString& Path) {
            const QString call = "<" + Path + ">) = 0";
            return std::any_of(Lines.cbegin(), Lines.cend(), [&](const QString& l) {
                return (l.contains("fsync(") || l.contains("fdatasync(")) && l.contains(call);
            });
        };
        for (const QString& file : {QString("PM.IDX"), QString("PM.BIN"), QString("Certificates/C1.pem"),
                                    QString("Certificates"), QString(".Device.Info.pending"), QString()}) {
            const QString path = device + "/" + fresh + (file.isEmpty() ? QString() : "/" + file);
            EXPECT_TRUE(synced(before, path)) << path.toStdString();
        }
        EXPECT_TRUE(synced(after, device));
    }
}

} // namespace

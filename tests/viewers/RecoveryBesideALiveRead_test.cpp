// The recovery of the storage folder (the program's start) and of a device
// folder (its opening) while a read that adds to the device's store in place
// is live, run in this process and in another one (a lock on a file belongs
// to the open file, so both must see it): the read's note stays byte for
// byte, nothing of the device folder changes, and the read then ends with the
// device folder a read never disturbed leaves.
//
// The read is held in the middle of its transfer by the test device, which
// takes a request only once the test lets it; and in the instant it puts its
// updated note in place (and in the one after) by a child of the test stopped
// at those calls (ForkedFaultRun).

#include "common/AddingNote.h"
#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "support/ForkedFaultRun.h"
#include "support/PMAddingRead.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/FolderRecovery.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("LIV1234567890");

QString Storage(const QString& Root)
{
    return Root + "/storage";
}

QString Device(const QString& Root)
{
    return Storage(Root) + "/" + Unique;
}

// The device folder as its entries, each file with a digest of its bytes:
// equal digests mean the same folder, byte for byte.
QStringList Digest(const QString& Folder)
{
    QStringList d;
    for (const QString& rel : Tree(Folder)) {
        if (rel.endsWith('/')) {
            d << rel;
            continue;
        }
        const QByteArray sum = QCryptographicHash::hash(ReadFile(Folder + "/" + rel), QCryptographicHash::Sha1);
        d << rel + "=" + QString::fromLatin1(sum.toHex());
    }
    return d;
}

// Whether anything has the name Path (a link not followed).
bool Exists(const QString& Path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

// The read that adds: the device holds twelve documents, two to a daily
// report (reports 1..6), read in stream mode from daily report 1.
TPMAddingRead AddingRead()
{
    return TPMAddingRead(Unique, TTestDeviceProtectedMemory::MakeDocuments(12, Unique, 2));
}

// Root/storage with the device as a read of daily reports 1 and 2 left it
// (documents 1..4), and a copy of it in Root/pristine.
void MakeEarlier(const QString& Root)
{
    TPMAddingRead first(Unique, TTestDeviceProtectedMemory::MakeDocuments(12, Unique, 2).mid(0, 4));
    ASSERT_EQ(first.Run(Storage(Root)), "OK");
    ASSERT_EQ(StoredDocumentsById(Device(Root) + "/PMData/").size(), 4);
    CopyTree(Storage(Root), Root + "/pristine");
}

// The program's settlement, the folders it is handed counted.
class TCountedSettlement {
public:
    TCountedSettlement()
        : FProgram(SetAddingNoteSettlement([this](const QString& Folder, const QByteArray& Note) {
              FFolders << Folder;
              return FProgram && FProgram(Folder, Note);
          }))
    {
    }
    ~TCountedSettlement() { SetAddingNoteSettlement(FProgram); }
    TCountedSettlement(const TCountedSettlement&) = delete;
    TCountedSettlement& operator=(const TCountedSettlement&) = delete;

    const QStringList& Folders() const { return FFolders; }

private:
    TAddingNoteSettlement FProgram;
    QStringList FFolders;
};

void Recover(const QString& Row, const QString& Root)
{
    RunFolderRecovery(Row, Storage(Root), Device(Root));
}

// Holds the test device at the first request that holds Marker: the device
// takes it only once the test lets it go.
class THeldRequest {
public:
    explicit THeldRequest(QByteArray Marker) : FMarker(std::move(Marker)) {}

    void Install(TTestDevice& Device)
    {
        Device.SetRawHandler([this](const QByteArray& Input, QByteArray&) -> qsizetype {
            std::unique_lock lock(FLock);
            if (!FHeld && Input.contains(FMarker)) {
                FHeld = true;
                FChanged.notify_all();
                FChanged.wait(lock, [this] { return FReleased; });
            }
            // Not taken here: the device takes the request as usual.
            return 0;
        });
    }

    // Whether the device holds the request; the limit only guards against a
    // read that never asks for it.
    bool WaitUntilHeld()
    {
        std::unique_lock lock(FLock);
        return FChanged.wait_for(lock, std::chrono::minutes(5), [this] { return FHeld; });
    }

    void Release()
    {
        std::lock_guard lock(FLock);
        FReleased = true;
        FChanged.notify_all();
    }

private:
    const QByteArray FMarker;
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FHeld = false;
    bool FReleased = false;
};

TEST(RecoveryBesideALiveRead, TheStartAndTheOpeningLeaveAReadHeldInItsTransferAlone)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    MakeEarlier(root);
    const QString device = Device(root);
    const QString note = device + "/" + AddingNoteName();
    // The device folder a read never disturbed leaves.
    ASSERT_EQ(AddingRead().Run(Storage(root)), "OK");
    const QStringList undisturbed = Digest(device);
    ASSERT_EQ(StoredDocumentsById(device + "/PMData/").size(), 12);
    ASSERT_FALSE(Exists(note));
    CopyTree(root + "/pristine", Storage(root));

    // Held at daily report 4: reports 1..3 are in the store, 4..6 to come.
    THeldRequest held("@PMF4/");
    TPMAddingRead read = AddingRead();
    read.PrepareDevice = [&held](TTestDevice& Device) { held.Install(Device); };
    QString outcome;
    std::thread reading([&] { outcome = read.Run(Storage(root)); });
    const bool live = held.WaitUntilHeld();
    if (live) {
        const QStringList before = Digest(device);
        EXPECT_TRUE(QFileInfo(note).isFile());
        TCountedSettlement settlement;
        for (const QString& row : FolderRecoveries) {
            SCOPED_TRACE(row.toStdString());
            Recover(row, root);
            EXPECT_EQ(Digest(device), before) << "in this process";
            const ForkedFaultRun::TRun other = ForkedFaultRun::Run(
                [&] {
                    Recover(row, root);
                    return "settled " + QString::number(settlement.Folders().size());
                },
                {});
            EXPECT_TRUE(other.Returned);
            EXPECT_EQ(other.Outcome, "settled 0");
            EXPECT_EQ(Digest(device), before) << "in another process";
        }
        EXPECT_EQ(settlement.Folders(), QStringList());
    }
    held.Release();
    reading.join();
    ASSERT_TRUE(live) << "the read never asked for daily report 4";
    EXPECT_EQ(outcome, "OK");
    EXPECT_EQ(Digest(device), undisturbed);
}

// Where the calls' paths "from -> to" end.
QString Target(const ForkedFaultRun::TCall& Call)
{
    const qsizetype arrow = Call.Path.indexOf(" -> ");
    return arrow < 0 ? Call.Path : Call.Path.mid(arrow + 4);
}

TEST(RecoveryBesideALiveRead, TheStartAndTheOpeningLeaveTheNoteAloneWhileTheReadPutsItsUpdateInPlace)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    MakeEarlier(root);
    const QString device = Device(root);
    const ForkedFaultRun::TOperation read = [root] { return AddingRead().Run(Storage(root)); };
    const ForkedFaultRun::TRun whole =
        ForkedFaultRun::Run(read, ForkedFaultRun::NameCalls + ForkedFaultRun::SyncCalls + ForkedFaultRun::LockCalls);
    ASSERT_EQ(whole.Outcome, "OK");
    const QStringList undisturbed = Digest(device);

    // The instants the recovery runs in: the change of name that puts the
    // read's updated note in place, the call that follows it, and the first
    // lock taken after it (which may be the read's on its new note).
    const QString note = QDir(device).canonicalPath() + "/" + AddingNoteName();
    qsizetype update = -1;
    for (qsizetype k = 0; k < whole.Calls.size(); ++k)
        if (whole.Calls[k].Name.startsWith("rename") && Target(whole.Calls[k]) == note)
            update = k;
    ASSERT_GE(update, 0);
    ASSERT_LT(update + 1, whole.Calls.size());
    QList<ForkedFaultRun::TCall> steps{whole.Calls[update], whole.Calls[update + 1]};
    for (qsizetype k = update + 1; k < whole.Calls.size(); ++k)
        if (ForkedFaultRun::LockCalls.contains(whole.Calls[k].Name)) {
            if (k > update + 1)
                steps << whole.Calls[k];
            break;
        }

    for (const ForkedFaultRun::TCall& step : steps) {
        SCOPED_TRACE(ForkedFaultRun::Describe(step, "recovery"));
        CopyTree(root + "/pristine", Storage(root));
        TCountedSettlement settlement;
        QStringList before;
        QStringList after;
        const auto recover = [&](const ForkedFaultRun::TCall&) {
            before = Digest(device);
            for (const QString& row : FolderRecoveries)
                Recover(row, root);
            after = Digest(device);
        };
        const ForkedFaultRun::TRun run = ForkedFaultRun::RunStoppedAt(read, {step.Name, step.When, 0}, recover);
        ASSERT_TRUE(run.Faulted);
        EXPECT_TRUE(std::any_of(before.cbegin(), before.cend(), [](const QString& Entry) {
            return Entry.startsWith(AddingNoteName() + "=");
        })) << "no note at that instant";
        EXPECT_EQ(after, before);
        EXPECT_EQ(settlement.Folders(), QStringList());
        EXPECT_EQ(run.Outcome, "OK");
        EXPECT_EQ(Digest(device), undisturbed);
    }
}

} // namespace

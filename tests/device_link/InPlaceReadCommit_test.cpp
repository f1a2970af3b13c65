// Reads that add to a stored device's protected-memory store write the store
// in place and save "Device.Info" once the store is complete and closed; the
// file of a software cash register raises only its counters. Each, in a
// child of the test, is killed at each of its steps in turn (every change of a
// name, sync and made folder, and the first, a middle and the last write into
// each file): after each kill "Device.Info" is the earlier one or the new one
// byte for byte, the new one only over the whole new store, and after the
// next run's recovery also the earlier one with its last JPK id brought up to
// the documents stored; the store holds every earlier document whole
// and no document but those of the earlier store and the new one; the
// fiscal-memory store beside it is untouched. A kill before "Device.Info" is
// saved leaves what a failed or cancelled read that adds leaves by design: the
// earlier "Device.Info" over the documents read so far, which the next read
// goes on from. Every file of the store is synced before the new
// "Device.Info" is renamed into place, so a power cut cannot keep the new
// "Device.Info" without the documents it goes with.
//
// A read that adds also finishes first what a killed replacement left: an
// earlier store set aside comes back to its name before anything is added,
// so the next recovery does not take the store made in its place for the
// one that replaced it.

#include "common/Exception.h"
#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryFileReader.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/FaultRun.h"
#include "support/ForkedFaultRun.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
const QString ChildTest = QStringLiteral("InPlaceReadCommit.DISABLED_Child");
using TDoc = TTestDeviceProtectedMemory::TDocument;

// The readers that add in place, one row each.
const QStringList Readers{"device", "card", "file"};

QList<TDoc> Documents()
{
    return TTestDeviceProtectedMemory::MakeDocuments(8, Unique, 2);
}

QString Storage(const QString& Root)
{
    return Root + "/storage";
}

QString Device(const QString& Root)
{
    return Storage(Root) + "/" + Unique;
}

void Describe(TDeviceInfo& Info, const QString& Nip)
{
    Info.SetNumerUnikatowy(Unique);
    Info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    Info.SetNumerNIP(Nip);
}

// A card of daily reports 1..Reports of the documents.
void WriteCard(const QString& Card, int Reports)
{
    TTestDeviceProtectedMemory pm;
    pm.SetDocuments(Documents());
    QDir(Card).removeRecursively();
    WriteFile(Card + "/PAR.TXT", "par");
    for (int n = 1; n <= Reports; ++n)
        WriteFile(Card + "/DATA/DOC/0001/" + QString::number(n) + ".TXT", pm.DailyReportData(n));
}

// A software cash register's dump of two documents, 900 and 901.
void WriteDump(const QString& File)
{
    QByteArray text = "header|line\r\n";
    for (const int id : {900, 901}) {
        const QByteArray jpk = PMStreamBuilder::JPKText(id, "paragon", "2024-03-01T10:00:00Z", Unique);
        text += "x|" + QByteArray::number(id) + "|1|1|2|30000000000|4|5|t|6|" +
                PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(jpk)) + "\r\n";
    }
    WriteFile(File, text);
}

// Root/storage with the earlier device: "Device.Info" of the earlier NIP, the
// documents of daily reports 1 and 2 (a card read), a fiscal-memory store.
void MakeEarlier(const QString& Root)
{
    TRecordingServicesScope services;
    WriteCard(Root + "/earlier card", 2);
    TDeviceInfo info("StorageFolderName=" + Storage(Root) + ";");
    Describe(info, "1111111111");
    TProtectedMemoryReaderParameters p(&info);
    p.ClearPreviousData = false;
    TInternalStorageProtectedMemoryReader reader(Root + "/earlier card", &info, &p, false);
    ASSERT_TRUE(reader.Execute());
    WriteFile(Device(Root) + "/FMData/FM.BIN", "records");
    WriteCard(Root + "/card", 4);
    WriteDump(Root + "/data.SDFDump");
}

// The read of Reader that adds daily reports 3 and 4 (the dump: its two
// documents) to the device of Root; "OK", or "FAILED:" and the message.
QString ReadInPlace(const QString& Reader, const QString& Root)
{
    TRecordingServicesScope services;
    TDeviceInfo info("StorageFolderName=" + Storage(Root) + ";");
    Describe(info, "2222222222");
    TProtectedMemoryReaderParameters p(&info);
    p.StreamMode = true;
    p.ClearPreviousData = false;
    p.FromDailyReportNumber = 3;
    try {
        if (Reader == "device") {
            TTestDeviceChannel link{0, 2000};
            TTestDeviceProtectedMemory pm;
            pm.SetDocuments(Documents());
            pm.Install(*link.Device);
            info.SetLiczbaRaportowDobowych(pm.DailyReportCount());
            info.SetPierwszyRaportDobowyWPamieciChronionej(1);
            info.SetOstatniJPKID(Documents().last().JPKId);
            TProtectedMemoryReader reader(&link.Channel, &info, &p, QString(), false);
            reader.Execute();
        } else if (Reader == "card") {
            TInternalStorageProtectedMemoryReader reader(Root + "/card", &info, &p, false);
            reader.Execute();
        } else {
            TProtectedMemoryFileReader reader(&info, Root + "/data.SDFDump", true);
            reader.Execute();
        }
        return "OK";
    } catch (const Exception& e) {
        return "FAILED:" + e.Message();
    }
}

// The child: "<reader> <root>".
TEST(InPlaceReadCommit, DISABLED_Child)
{
    if (!FaultRun::IsChild())
        GTEST_SKIP();
    const QStringList args = FaultRun::ChildArgument().split(' ');
    FaultRun::Mark();
    const QString outcome = ReadInPlace(args[0], args[1]);
    FaultRun::Mark();
    FaultRun::TellOutcome(outcome);
}

// Whether every document of Part is one of Whole (the same bytes).
bool Within(const QList<TStoredDocument>& Part, const QList<TStoredDocument>& Whole)
{
    return std::all_of(Part.cbegin(), Part.cend(), [&](const TStoredDocument& d) { return Whole.contains(d); });
}

// The lines of a "Device.Info" but those of its two counters.
QList<QByteArray> LinesButCounters(const QByteArray& Info)
{
    QList<QByteArray> lines = Info.split('\n');
    lines.removeIf(
        [](const QByteArray& l) { return l.startsWith("LiczbaRaportowDobowych=") || l.startsWith("OstatniJPKID="); });
    return lines;
}

// Whether Info is Earlier with its last JPK id raised to the highest of Docs.
bool CountersRaised(const QByteArray& Earlier, const QByteArray& Info, const QList<TStoredDocument>& Docs)
{
    int64_t highest = -1;
    for (const TStoredDocument& d : Docs)
        highest = std::max<int64_t>(highest, d.Id);
    const QList<QByteArray> lines = Info.split('\n');
    return LinesButCounters(Info) == LinesButCounters(Earlier) &&
           lines.contains("OstatniJPKID=" + QByteArray::number(highest) + (Info.contains('\r') ? "\r" : ""));
}

TEST(InPlaceReadCommit, AKillAtAnyStepLeavesTheEarlierDeviceInfoOrTheNewOverTheWholeStore)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    MakeEarlier(root);
    const QString device = Device(root);
    const QString pmData = device + "/PMData/";
    const QByteArray earlierInfo = ReadFile(device + "/Device.Info");
    const QList<TStoredDocument> earlierDocs = StoredDocumentsById(pmData);
    const QStringList fmData = Snapshot(device + "/FMData");
    ASSERT_EQ(earlierDocs.size(), 4);
    CopyTree(Storage(root), root + "/pristine");

    const QStringList handed = ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls + ForkedFaultRun::SyncCalls +
                               ForkedFaultRun::FolderCalls;
    for (const QString& row : Readers) {
        SCOPED_TRACE(row.toStdString());
        const ForkedFaultRun::TOperation read = [row, root] { return ReadInPlace(row, root); };
        CopyTree(root + "/pristine", Storage(root));
        const ForkedFaultRun::TRun counted = ForkedFaultRun::Run(read, handed);
        ASSERT_EQ(counted.Outcome, "OK");
        const QByteArray newInfo = ReadFile(device + "/Device.Info");
        const QList<TStoredDocument> newDocs = StoredDocumentsById(pmData);
        ASSERT_TRUE(Within(earlierDocs, newDocs));
        ASSERT_GT(newDocs.size(), earlierDocs.size());
        // The dump of a software cash register tells nothing of the device
        // beyond its documents: only the counters follow the store.
        ASSERT_NE(newInfo, earlierInfo);
        if (row == "file")
            ASSERT_TRUE(CountersRaised(earlierInfo, newInfo, newDocs)) << newInfo.toStdString();

        // Each step of the read: every change of a name, sync and made
        // folder, and the first, a middle and the last write into each file.
        int killed = 0;
        int newInfoSeen = 0;
        for (const ForkedFaultRun::TCall& step : ForkedFaultRun::Steps(counted.Calls)) {
            SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
            CopyTree(root + "/pristine", Storage(root));
            const ForkedFaultRun::TRun o = ForkedFaultRun::RunWithFault(read, {step.Name, step.When});
            ASSERT_TRUE(o.Killed);
            ++killed;
            for (const bool recovered : {false, true}) {
                SCOPED_TRACE(recovered ? "after the next run's recovery" : "as the kill left it");
                if (recovered)
                    RecoverStorageFolder(Storage(root));
                const QByteArray info = ReadFile(device + "/Device.Info");
                const QList<TStoredDocument> docs = StoredDocumentsById(pmData);
                // The recovery brings the counters of the earlier file up to
                // the store a kill left grown.
                EXPECT_TRUE(info == earlierInfo || info == newInfo ||
                            (recovered && CountersRaised(earlierInfo, info, docs)))
                    << info.toStdString();
                EXPECT_TRUE(Within(earlierDocs, docs));
                EXPECT_TRUE(Within(docs, newDocs));
                if (info == newInfo && newInfo != earlierInfo) {
                    EXPECT_EQ(docs, newDocs);
                    newInfoSeen += recovered ? 1 : 0;
                }
                EXPECT_EQ(Snapshot(device + "/FMData"), fmData);
            }
        }
        EXPECT_GT(killed, 0);
        EXPECT_GT(newInfoSeen, 0);
    }
}

// "Device.Info" reaches the disk only after the documents it goes with: every
// file of the store and the store folder itself are synced before the rename
// that puts the new "Device.Info" in place.
TEST(InPlaceReadCommit, TheStoreIsSyncedBeforeDeviceInfoIsRenamed)
{
    for (const QString& row : {QString("device"), QString("card")}) {
        SCOPED_TRACE(row.toStdString());
        QTemporaryDir tmp;
        const QString root = tmp.path();
        MakeEarlier(root);
        const QString log = root + "/calls";
        const FaultRun::TOutcome o = FaultRun::RunUnderStrace(
            ChildTest, row + " " + root, {"-y", "-o", log, "-e", "trace=fsync,fdatasync,rename,renameat,renameat2"});
        ASSERT_EQ(FaultRun::OutcomeOf(o.Output), "OK");
        const QStringList lines = QString::fromUtf8(ReadFile(log)).split('\n');
        const QString device = QDir(Device(root)).canonicalPath();
        qsizetype published = -1;
        for (qsizetype k = 0; k < lines.size(); ++k)
            if (lines[k].contains("rename") && lines[k].contains("\"" + device + "/Device.Info\"") &&
                lines[k].endsWith("= 0"))
                published = k;
        ASSERT_GE(published, 0) << lines.join('\n').toStdString();
        const QStringList before = lines.mid(0, published);
        for (const QString& file : {QString("/PMData/PM.IDX"), QString("/PMData/PM.BIN"), QString("/PMData")}) {
            const QString call = "<" + device + file + ">) = 0";
            EXPECT_TRUE(std::any_of(before.cbegin(), before.cend(), [&](const QString& l) {
                return (l.contains("fsync(") || l.contains("fdatasync(")) && l.contains(call);
            })) << file.toStdString();
        }
    }
}

// A kill in the middle of a replacement that had to set the earlier store
// aside (a file system that refuses to exchange folders) left the device
// folder without its store folder. A read that adds puts the earlier store
// back first and adds to it; the next run's recovery keeps it.
TEST(InPlaceReadCommit, AnEarlierStoreSetAsideComesBackBeforeAReadAddsToIt)
{
    for (const QString& row : Readers) {
        SCOPED_TRACE(row.toStdString());
        QTemporaryDir tmp;
        const QString root = tmp.path();
        MakeEarlier(root);
        const QString device = Device(root);
        const QList<TStoredDocument> earlierDocs = StoredDocumentsById(device + "/PMData/");
        ASSERT_FALSE(earlierDocs.isEmpty());
        const QString aside = device + "/" + AsideFolderPrefix("PMData") + "Ab12Cd";
        ASSERT_TRUE(QDir().rename(device + "/PMData", aside));

        ASSERT_EQ(ReadInPlace(row, root), "OK");
        RecoverStorageFolder(Storage(root));
        const QList<TStoredDocument> docs = StoredDocumentsById(device + "/PMData/");
        EXPECT_TRUE(Within(earlierDocs, docs));
        EXPECT_GT(docs.size(), earlierDocs.size());
        EXPECT_FALSE(QFileInfo::exists(aside));
    }
}

} // namespace

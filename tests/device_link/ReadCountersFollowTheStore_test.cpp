// The counters of "Device.Info" follow the store after the readers that take
// their data from a card or a file, as after a read over the line:
//   - a software cash register's file tells no daily-report count and no last
//     document: the daily reports it stored (their "nrRap") and its highest
//     document give them, whether the file replaces the device's store or
//     adds to it (then only the counters of "Device.Info" change);
//   - a card read killed between two daily-report files: the recovery of the
//     device folder (the program's start, the opening, the next read) brings
//     the daily-report count to the reports whose documents the store then
//     holds whole, never past them.

#include "common/Exception.h"
#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryFileReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/ForkedFaultRun.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("RCF1234567890");

QString Device(const QString& Storage)
{
    return Storage + "/" + Unique;
}

// The value of a counter in the bytes of a "Device.Info".
int64_t Counter(const QByteArray& Info, const QByteArray& Key)
{
    for (const QByteArray& line : Info.split('\n'))
        if (line.startsWith(Key + "="))
            return line.mid(Key.size() + 1).trimmed().toLongLong();
    return std::numeric_limits<int64_t>::min();
}

// The lines of a "Device.Info" but those of its two counters.
QList<QByteArray> LinesButCounters(const QByteArray& Info)
{
    QList<QByteArray> lines = Info.split('\n');
    lines.removeIf(
        [](const QByteArray& l) { return l.startsWith("LiczbaRaportowDobowych=") || l.startsWith("OstatniJPKID="); });
    return lines;
}

// A backup file of documents First..Last, a receipt each but every third,
// which is the daily report numbered by its place among them.
QByteArray BackupFile(int First, int Last)
{
    QByteArray text;
    for (int id = First; id <= Last; ++id) {
        const bool report = id % 3 == 0;
        const QString time = QStringLiteral("2024-03-01T10:%1:00Z").arg(id % 60, 2, 10, QLatin1Char('0'));
        QByteArray jpk;
        if (report)
            jpk = QStringLiteral("{\"JPKID\":%1,\"naglowek\":{\"dataJPK\":\"%2\",\"nrUnik\":\"%3\"},"
                                 "\"content\":[{\"rapDob\":{\"nrRap\":%4,\"nrDok\":%1}}]}")
                      .arg(id)
                      .arg(time, Unique)
                      .arg(id / 3)
                      .toUtf8();
        else
            jpk = PMStreamBuilder::JPKText(id, "paragon", time, Unique);
        text += "0 0001 " + QByteArray::number(id).rightJustified(8, '0') + (report ? " 0032 " : " 0002 ") +
                PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(jpk)) + "\r\n";
    }
    return text;
}

TEST(ReadCountersFollowTheStore, AFileGivesTheDailyReportsAndTheLastDocumentItStored)
{
    QTemporaryDir tmp;
    const QString storage = tmp.path() + "/storage";
    TRecordingServicesScope services;
    // The first file of the device: documents 1..12, daily reports 1..4.
    WriteFile(tmp.path() + "/first.SDF", BackupFile(1, 12));
    {
        TDeviceInfo info("StorageFolderName=" + storage + ";");
        TProtectedMemoryFileReader reader(&info, tmp.path() + "/first.SDF", true);
        ASSERT_TRUE(reader.Execute());
    }
    const QByteArray first = ReadFile(Device(storage) + "/Device.Info");
    EXPECT_EQ(Counter(first, "LiczbaRaportowDobowych"), 4);
    EXPECT_EQ(Counter(first, "OstatniJPKID"), 12);

    // A later file added to the device named: documents 13..20, daily
    // reports 5 and 6. Only the counters change.
    WriteFile(tmp.path() + "/later.SDF", BackupFile(13, 20));
    {
        TDeviceInfo info("StorageFolderName=" + storage + ";");
        info.SetNumerUnikatowy(Unique);
        TProtectedMemoryFileReader reader(&info, tmp.path() + "/later.SDF", true);
        ASSERT_TRUE(reader.Execute());
    }
    const QByteArray later = ReadFile(Device(storage) + "/Device.Info");
    EXPECT_EQ(StoredDocumentsById(Device(storage) + "/PMData/").size(), 20);
    EXPECT_EQ(Counter(later, "LiczbaRaportowDobowych"), 6);
    EXPECT_EQ(Counter(later, "OstatniJPKID"), 20);
    EXPECT_EQ(LinesButCounters(later), LinesButCounters(first));
    EXPECT_FALSE(QFileInfo::exists(Device(storage) + "/" + AddingNoteName()));
}

// Twelve documents, two to a daily report: reports 1..6 on the card; the
// device folder holds what a card of reports 1 and 2 gave.
using TDoc = TTestDeviceProtectedMemory::TDocument;

QList<TDoc> CardDocuments()
{
    return TTestDeviceProtectedMemory::MakeDocuments(12, Unique, 2);
}

void WriteCard(const QString& Card, int Reports)
{
    TTestDeviceProtectedMemory pm;
    pm.SetDocuments(CardDocuments());
    QDir(Card).removeRecursively();
    WriteFile(Card + "/PAR.TXT", "par");
    for (int n = 1; n <= Reports; ++n)
        WriteFile(Card + "/DATA/DOC/0001/" + QString::number(n).rightJustified(2, '0') + ".TXT",
                  pm.DailyReportData(n));
}

// A card read adding daily reports From on; the card tells Told of them.
QString ReadCard(const QString& Storage, const QString& Card, int32_t From, int32_t Told)
{
    TRecordingServicesScope services;
    TDeviceInfo info("StorageFolderName=" + Storage + ";");
    info.SetNumerUnikatowy(Unique);
    info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    info.SetLiczbaRaportowDobowych(Told);
    TProtectedMemoryReaderParameters p(&info);
    p.ClearPreviousData = false;
    p.FromDailyReportNumber = From;
    try {
        TInternalStorageProtectedMemoryReader reader(Card, &info, &p, false);
        reader.Execute();
        return "OK";
    } catch (const Exception& e) {
        return "FAILED:" + e.Message();
    }
}

// The daily reports from 1 on whose documents the store holds, in a row.
int32_t ReportsHeldWhole(const QString& PMData)
{
    QSet<int64_t> stored;
    for (const TStoredDocument& d : StoredDocumentsById(PMData))
        stored.insert(d.Id);
    int32_t reports = 0;
    for (int32_t n = 1; n <= 6; ++n) {
        for (const TDoc& d : CardDocuments())
            if (d.DailyReport == n && !stored.contains(d.JPKId))
                return reports;
        reports = n;
    }
    return reports;
}

TEST(ReadCountersFollowTheStore, ACardReadKilledBetweenItsFilesIsCountedAsFarAsItsStoreHoldsWhole)
{
    QTemporaryDir tmp;
    const QString storage = tmp.path() + "/storage";
    WriteCard(tmp.path() + "/earlier", 2);
    ASSERT_EQ(ReadCard(storage, tmp.path() + "/earlier", 1, 2), "OK");
    WriteCard(tmp.path() + "/card", 6);
    CopyTree(storage, tmp.path() + "/pristine");
    const QString device = Device(storage);
    const ForkedFaultRun::TOperation read = [&] { return ReadCard(storage, tmp.path() + "/card", 3, 6); };
    const ForkedFaultRun::TRun whole =
        ForkedFaultRun::Run(read, ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls);
    ASSERT_EQ(whole.Outcome, "OK");
    ASSERT_EQ(Counter(ReadFile(device + "/Device.Info"), "LiczbaRaportowDobowych"), 6);

    // Killed at the first write into the store after each change of the
    // read's note (it tells the recovery what the store vouches for after
    // each daily report): the store then holds whole the documents of the
    // reports before.
    QList<ForkedFaultRun::TCall> kills;
    bool noted = false;
    for (const ForkedFaultRun::TCall& call : whole.Calls) {
        if (ForkedFaultRun::NameCalls.contains(call.Name) && call.Path.endsWith("/" + AddingNoteName()))
            noted = true;
        else if (noted && ForkedFaultRun::WriteCalls.contains(call.Name) && call.Path.contains("/PMData/")) {
            kills << call;
            noted = false;
        }
    }
    ASSERT_GE(kills.size(), 4);
    int raised = 0;
    for (const ForkedFaultRun::TCall& kill : kills) {
        SCOPED_TRACE(ForkedFaultRun::Describe(kill, "kill"));
        for (const bool opening : {false, true}) {
            SCOPED_TRACE(opening ? "opening" : "program start");
            CopyTree(tmp.path() + "/pristine", storage);
            ASSERT_TRUE(ForkedFaultRun::RunWithFault(read, {kill.Name, kill.When}).Killed);
            if (opening)
                RecoverDeviceFolder(device);
            else
                RecoverStorageFolder(storage);
            const int32_t held = ReportsHeldWhole(device + "/PMData/");
            const int64_t counted = Counter(ReadFile(device + "/Device.Info"), "LiczbaRaportowDobowych");
            EXPECT_EQ(counted, std::max(held, 2));
            raised += counted > 2;
        }
    }
    // Some kills came after daily reports the earlier file did not count.
    EXPECT_GT(raised, 0);
}

} // namespace

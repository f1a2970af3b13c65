// The counters of "Device.Info" (daily reports, last JPK id) after a read
// that adds to a stored device in place is killed between the sync of its
// store and the save of "Device.Info": the device folder then holds the grown
// store beside the earlier "Device.Info". The program's start, the opening of
// the device folder and the next read of the device (which finds nothing
// new) each end with the device folder the read would have left had it not
// been killed, byte for byte: the counters a whole read writes, the store it
// left, and nothing else. Also when the read's note is gone, a read finding
// nothing new brings the counters up to the store. A read that finds nothing
// new over a "Device.Info" already right leaves the file as it is (same
// inode, same time), also once the counters were brought up after a kill.
// So too for a device whose last documents belong to the day still open,
// after its last closed daily report: the count stays at the closed reports.
//
// Each read runs in a child of the test (ForkedFaultRun), killed at the first
// sync of its store, at the rename that puts its "Device.Info" in place, and
// at a step halfway between. Each kind of read of each device is a test of
// its own.

#include "common/Exception.h"
#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/ForkedFaultRun.h"
#include "support/PMStoreContents.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("CNT1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

// Twelve documents, two to a daily report: reports 1..6.
QList<TDoc> Documents()
{
    return TTestDeviceProtectedMemory::MakeDocuments(12, Unique, 2);
}

QString Storage(const QString& Root)
{
    return Root + "/storage";
}

QString Device(const QString& Root)
{
    return Storage(Root) + "/" + Unique;
}

void Describe(TDeviceInfo& Info)
{
    Info.SetNumerUnikatowy(Unique);
    Info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    Info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    Info.SetNumerNIP("5555555555");
    Info.SetPierwszyRaportDobowyWPamieciChronionej(1);
}

// A card of daily reports 1..Reports.
void WriteCard(const QString& Card, int Reports)
{
    TTestDeviceProtectedMemory pm;
    pm.SetDocuments(Documents());
    QDir(Card).removeRecursively();
    WriteFile(Card + "/PAR.TXT", "par");
    for (int n = 1; n <= Reports; ++n)
        WriteFile(Card + "/DATA/DOC/0001/" + QString::number(n) + ".TXT", pm.DailyReportData(n));
}

// Root/storage with the device as an earlier card read of daily reports 1
// and 2 left it (documents 1..4); the card of all six reports beside it.
void MakeEarlier(const QString& Root)
{
    TRecordingServicesScope services;
    WriteCard(Root + "/earlier card", 2);
    TDeviceInfo info("StorageFolderName=" + Storage(Root) + ";");
    Describe(info);
    info.SetLiczbaRaportowDobowych(2);
    TProtectedMemoryReaderParameters p(&info);
    p.ClearPreviousData = false;
    TInternalStorageProtectedMemoryReader reader(Root + "/earlier card", &info, &p, false);
    ASSERT_TRUE(reader.Execute());
    WriteCard(Root + "/card", 6);
}

// The reads that add in place, one row each: over the line in stream mode
// and in document mode, a card, and the unattended incremental read (stream
// mode from the stored schedule up to the device's count + 1); each of a
// device that has closed every daily report its documents belong to, and
// (but the card, which holds closed reports only) of one that tells five
// closed reports, its documents 11 and 12 being those of the open day 6.
struct TRow {
    QString Read;
    int32_t Closed = 6; // the daily reports the device tells
};

const TRow Rows[] = {{"stream"},    {"document"},    {"card"},         {"unattended"},
                     {"stream", 5}, {"document", 5}, {"unattended", 5}};

void PrintTo(const TRow& Row, std::ostream* Out)
{
    *Out << Row.Read.toStdString() << ", " << Row.Closed << " closed daily reports";
}

// The read Row of the device of Root, adding what follows daily report 2
// (document 4); "OK", or "FAILED:" and the message.
QString Read(const TRow& Row, const QString& Root)
{
    TRecordingServicesScope services;
    TDeviceInfo info("StorageFolderName=" + Storage(Root) + ";");
    Describe(info);
    TProtectedMemoryReaderParameters p(&info);
    p.ClearPreviousData = false;
    try {
        if (Row.Read == "card") {
            // As the card's own information gives it: the last daily report,
            // no last document.
            info.SetLiczbaRaportowDobowych(6);
            p.FromDailyReportNumber = 3;
            TInternalStorageProtectedMemoryReader reader(Root + "/card", &info, &p, false);
            reader.Execute();
            return "OK";
        }
        TTestDeviceChannel link{0, 2000};
        TTestDeviceProtectedMemory pm;
        pm.SetDocuments(Documents());
        pm.Install(*link.Device);
        info.SetLiczbaRaportowDobowych(Row.Closed);
        info.SetOstatniJPKID(Documents().last().JPKId);
        p.StreamMode = Row.Read != "document";
        p.FromDailyReportNumber = 3;
        p.FromJPKId = 5;
        if (Row.Read == "unattended")
            p.ToDailyReportNumber = info.LiczbaRaportowDobowych() + 1;
        TProtectedMemoryReader reader(&link.Channel, &info, &p, QString(), false);
        reader.Execute();
        return "OK";
    } catch (const Exception& e) {
        return "FAILED:" + e.Message();
    }
}

// Where the calls' paths "from -> to" end.
QString Target(const ForkedFaultRun::TCall& Call)
{
    const qsizetype arrow = Call.Path.indexOf(" -> ");
    return arrow < 0 ? Call.Path : Call.Path.mid(arrow + 4);
}

// The steps of Calls from the first sync of a file of the store folder to the
// change of name that puts the device folder's "Device.Info" in place.
QList<ForkedFaultRun::TCall> StepsBeforeDeviceInfo(const QList<ForkedFaultRun::TCall>& Calls, const QString& Device)
{
    const QString device = QDir(Device).canonicalPath();
    qsizetype published = -1;
    for (qsizetype k = 0; k < Calls.size(); ++k)
        if (ForkedFaultRun::NameCalls.contains(Calls[k].Name) && Target(Calls[k]) == device + "/Device.Info")
            published = k;
    if (published < 0)
        return {};
    qsizetype first = published;
    for (qsizetype k = published; k >= 0; --k) {
        if (ForkedFaultRun::WriteCalls.contains(Calls[k].Name) && Calls[k].Path.startsWith(device + "/PMData/"))
            break;
        if (ForkedFaultRun::SyncCalls.contains(Calls[k].Name) && Calls[k].Path.startsWith(device + "/PMData"))
            first = k;
    }
    // The first, one halfway and the last: a fork and a read each.
    const QList<ForkedFaultRun::TCall> steps = ForkedFaultRun::Steps(Calls.mid(first, published - first + 1));
    if (steps.size() <= 3)
        return steps;
    return {steps.first(), steps.at(steps.size() / 2), steps.last()};
}

// The device folder as a short text: its entries, a digest of each file
// outside the store, and the documents of the store by id (the documents of
// a document-mode read are stored in the order their tasks end).
QStringList Digest(const QString& Folder)
{
    QStringList d;
    for (const QString& rel : Tree(Folder)) {
        if (rel.endsWith('/') || rel.startsWith("PMData/PM."))
            d << rel;
        else
            d << rel + "=" +
                     QString::fromLatin1(
                         QCryptographicHash::hash(ReadFile(Folder + "/" + rel), QCryptographicHash::Sha1).toHex());
    }
    QCryptographicHash documents(QCryptographicHash::Sha1);
    for (const TStoredDocument& doc : StoredDocumentsById(Folder + "/PMData/"))
        documents.addData(QByteArray::number(doc.Id) + ':' + QByteArray::number(doc.Type) + ':' + doc.JPK + ':' +
                          doc.JWS + ':' + doc.PRN + ':' + doc.MTD + '\n');
    d << "documents=" + QString::fromLatin1(documents.result().toHex());
    return d;
}

// A file as the file system tells it apart: inode and modification time.
struct TFileIdentity {
    ino_t Inode = 0;
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;
    bool operator==(const TFileIdentity&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TFileIdentity& Id)
{
    return Out << "inode " << Id.Inode << ", modified " << Id.Seconds << "." << Id.Nanoseconds;
}

TFileIdentity IdentityOf(const QString& File)
{
    struct stat st {};
    if (::stat(QFile::encodeName(File).constData(), &st) != 0)
        return {};
    return {st.st_ino, int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec)};
}

// What follows the kill, one row each.
const QStringList Afterwards{"program start", "opening the device folder", "next read", "next read, note gone"};

void Follow(const QString& After, const TRow& Row, const QString& Root)
{
    if (After == "program start") {
        RecoverStorageFolder(Storage(Root));
    } else if (After == "opening the device folder") {
        RecoverDeviceFolder(Device(Root));
    } else {
        if (After == "next read, note gone")
            QFile::remove(Device(Root) + "/" + AddingNoteName());
        ASSERT_EQ(Read(Row, Root), "OK");
    }
}

class AddingReadCounters : public ::testing::TestWithParam<TRow> {};

TEST_P(AddingReadCounters, AfterAKillBeforeDeviceInfoTheNextRunEndsWithTheFolderOfAWholeRead)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    MakeEarlier(root);
    const QString device = Device(root);
    const QByteArray earlierInfo = ReadFile(device + "/Device.Info");
    ASSERT_EQ(StoredDocumentsById(device + "/PMData/").size(), 4);
    CopyTree(Storage(root), root + "/pristine");

    const QStringList handed = ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls + ForkedFaultRun::SyncCalls;
    const TRow row = GetParam();
    const ForkedFaultRun::TOperation read = [row, root] { return Read(row, root); };
    CopyTree(root + "/pristine", Storage(root));
    const ForkedFaultRun::TRun whole = ForkedFaultRun::Run(read, handed);
    ASSERT_EQ(whole.Outcome, "OK");
    // The device folder a read that is not killed leaves.
    const QStringList wholeFolder = Digest(device);
    ASSERT_EQ(StoredDocumentsById(device + "/PMData/").size(), 12);
    TDeviceInfo wholeInfo;
    wholeInfo.LoadFrom(device);
    EXPECT_EQ(wholeInfo.LiczbaRaportowDobowych(), row.Closed);
    EXPECT_EQ(wholeInfo.OstatniJPKID(), 12);
    // A read that finds nothing new leaves that "Device.Info" as it is:
    // the same file, not written again.
    const TFileIdentity wholeFile = IdentityOf(device + "/Device.Info");
    ASSERT_EQ(Read(row, root), "OK");
    EXPECT_EQ(IdentityOf(device + "/Device.Info"), wholeFile);
    EXPECT_EQ(Digest(device), wholeFolder);

    const QList<ForkedFaultRun::TCall> steps = StepsBeforeDeviceInfo(whole.Calls, device);
    ASSERT_FALSE(steps.isEmpty());
    for (const ForkedFaultRun::TCall& step : steps) {
        SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
        for (const QString& after : Afterwards) {
            SCOPED_TRACE(after.toStdString());
            CopyTree(root + "/pristine", Storage(root));
            const ForkedFaultRun::TRun killed = ForkedFaultRun::RunWithFault(read, {step.Name, step.When});
            ASSERT_TRUE(killed.Killed);
            // The kill left the grown store beside the earlier file.
            ASSERT_EQ(ReadFile(device + "/Device.Info"), earlierInfo);
            ASSERT_EQ(StoredDocumentsById(device + "/PMData/").size(), 12);
            Follow(after, row, root);
            EXPECT_EQ(Digest(device), wholeFolder);
            TDeviceInfo info;
            info.LoadFrom(device);
            EXPECT_EQ(info.LiczbaRaportowDobowych(), row.Closed);
            EXPECT_EQ(info.OstatniJPKID(), 12);
            if (after == "program start") {
                // Once right, the file stays as it is.
                const TFileIdentity right = IdentityOf(device + "/Device.Info");
                ASSERT_EQ(Read(row, root), "OK");
                EXPECT_EQ(IdentityOf(device + "/Device.Info"), right);
                EXPECT_EQ(Digest(device), wholeFolder);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, AddingReadCounters, ::testing::ValuesIn(Rows), [](const auto& Info) {
    QString name = Info.param.Read;
    name[0] = name[0].toUpper();
    return (name + (Info.param.Closed == 6 ? "" : "WithAnOpenDay")).toStdString();
});

} // namespace

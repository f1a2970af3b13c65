// A read that adds to a stored device's protected-memory store writes again
// into files the store holds: the certificates the device gives again and,
// in a separate-files store, the documents of the daily reports read again.
// Such a file is never emptied: a read killed at its first write into the
// folder of those files (strace, in a child run of this program) leaves each
// of them byte for byte as it was; a read that ends well leaves a file of the
// same contents untouched (its time and its inode as they were) and puts one
// of new contents in place whole.
//
// A read that adds from a device (or its memory card) that holds no document
// leaves the device folder as it was, "Device.Info" byte for byte, and no read that adds writes
// counters that fall behind what the store holds.

#include "common/Exception.h"
#include "device_link/InternalStorageProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"
#include "support/FaultRun.h"
#include "support/PMAddingRead.h"
#include "support/PMStoreContents.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/StoreKindScope.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
const QString ChildTest = QStringLiteral("AddingReadsKeepStoredFiles.DISABLED_Child");
using TDoc = TTestDeviceProtectedMemory::TDocument;
using TCertificate = TTestDeviceProtectedMemory::TCertificate;

// The store kind for the life of the scope.
QString Device(const QString& Root)
{
    return Root + "/" + Unique;
}

// Daily reports 1 and 2 of the device, 20 documents each; with Changed the
// printout of document 1 differs from the one stored first.
QList<TDoc> Documents(bool Changed)
{
    QList<TDoc> docs = TTestDeviceProtectedMemory::MakeDocuments(40, Unique, 20);
    if (Changed)
        docs[0].PRN[10] = char(docs[0].PRN[10] ^ 0x5a);
    return docs;
}

QList<TCertificate> Certificates(bool Changed)
{
    return {{1, QByteArray(512, Changed ? 'b' : 'a')}, {2, QByteArray("two")}};
}

// Reads Docs and Certificates from a test device into the storage folder
// Root, adding to what it holds (from daily report 1 in stream mode, from the
// first document served in document mode), the device telling Reports daily
// reports and LastId as its last document; "OK", or "FAILED:" and the message. Info
// takes the device information as the read left it.
QString Read(const QString& Root, const QList<TDoc>& Docs, const QList<TCertificate>& Certificates, bool Stream,
             int32_t Reports, int64_t LastId, TDeviceInfo* Info = nullptr, QString* Said = nullptr)
{
    TPMAddingRead read(Unique, Docs);
    read.Certificates = Certificates;
    read.StreamMode = Stream;
    read.DailyReports = Reports;
    read.LastJPKId = LastId;
    return read.Run(Root, Info, Said);
}

// The device as first stored: daily report 1 and both certificates as first
// given.
void StoreEarlier(const QString& Root)
{
    const QList<TDoc> docs = Documents(false).mid(0, 20);
    ASSERT_EQ(Read(Root, docs, Certificates(false), true, 1, docs.last().JPKId), "OK");
}

// The child: "<root> <index|separate> <same|changed>", a read that adds
// daily reports 1 and 2, and a third certificate.
TEST(AddingReadsKeepStoredFiles, DISABLED_Child)
{
    if (!FaultRun::IsChild())
        GTEST_SKIP();
    const QStringList args = FaultRun::ChildArgument().split(' ');
    TStoreKindScope separate(args[1] == "separate");
    const bool changed = args[2] == "changed";
    const QList<TDoc> docs = Documents(changed);
    FaultRun::Mark();
    const QString outcome =
        Read(args[0], docs, Certificates(changed) << TCertificate{3, "three"}, true, 2, docs.last().JPKId);
    FaultRun::Mark();
    FaultRun::TellOutcome(outcome);
}

struct TWriteCall {
    QString Call; // empty: none
    int When = 0;
};

// The child's first write into a file below Folder on the thread that runs
// its operation, numbered as FaultRun counts calls.
TWriteCall FirstWriteBelow(const QString& Argument, const QString& Folder)
{
    const QString below = QDir(Folder).canonicalPath() + "/";
    TWriteCall first;
    const FaultRun::TOutcome o =
        FaultRun::ForEachMarkedCall(ChildTest, Argument, FaultRun::WriteCalls, [&](const FaultRun::TTracedCall& c) {
            if (!c.OnMarkingThread || !c.Descriptor.startsWith(below))
                return true;
            first = {c.Call, c.Ordinal};
            return false;
        });
    EXPECT_EQ(FaultRun::OutcomeOf(o.Output), "OK");
    return first;
}

// A file's contents (their digest), inode and time of change.
struct TFileState {
    std::string Digest;
    ino_t Inode = 0;
    time_t Time = 0;
    bool operator==(const TFileState&) const = default;
};

void PrintTo(const TFileState& State, std::ostream* Out)
{
    *Out << State.Digest << " inode " << State.Inode << " time " << State.Time;
}

std::string DigestOf(const QByteArray& Bytes)
{
    return (QByteArray::number(Bytes.size()) + " bytes " +
            QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex().left(16))
        .toStdString();
}

TFileState StateOf(const QString& File)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(File).constData(), &st) != 0)
        return {"<missing>"};
    return {DigestOf(ReadFile(File)), st.st_ino, st.st_mtim.tv_sec};
}

// Every file below Folder, with its state; each gets an old time first, so
// that a file written again shows it.
QMap<QString, TFileState> Files(const QString& Folder, bool Age = false)
{
    QMap<QString, TFileState> out;
    for (const QString& rel : Tree(Folder)) {
        if (rel.endsWith('/'))
            continue;
        const QString file = Folder + "/" + rel;
        if (Age) {
            const timespec old[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01
            EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
        }
        out[rel] = StateOf(file);
    }
    return out;
}

// A read that adds, killed at its first write into the files the store holds
// (the certificates; every file of a separate-files store), leaves each of
// them as it was; ended well, it leaves those of the same contents untouched
// and has those of new contents (certificate 1, and the printout of document 1
// in a separate-files store) whole.
TEST(AddingReadsKeepStoredFiles, AKillAtTheFirstWriteIntoStoredFilesLeavesThemWhole)
{
    const struct {
        const char* Store;
        bool Changed;
        const char* Folder; // the files written into, below the protected-memory folder
    } rows[] = {
        {"index", false, "Certificates"},
        {"index", true, "Certificates"},
        {"separate", false, ""},
        {"separate", true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.Store << (row.Changed ? " changed" : " same"));
        const bool separate = QString(row.Store) == "separate";
        QTemporaryDir tmp;
        const QString root = tmp.path() + "/storage";
        {
            TStoreKindScope scope(separate);
            StoreEarlier(root);
        }
        const QString folder = Device(root) + "/PMData/" + row.Folder;
        const QMap<QString, TFileState> earlier = Files(folder, true);
        ASSERT_GE(earlier.size(), 2);
        QMap<QString, QByteArray> changedTo; // the files of new contents: their new bytes
        if (row.Changed) {
            changedTo[separate ? "Certificates/1.crt" : "1.crt"] = Certificates(true)[0].Data;
            const QStringList printouts = QDir(folder).entryList({"*.PRINTOUT"}, QDir::Files, QDir::Name);
            if (separate) {
                ASSERT_FALSE(printouts.isEmpty());
                ASSERT_EQ(ReadFile(folder + "/" + printouts.first()), Documents(false)[0].PRN);
                changedTo[printouts.first()] = Documents(true)[0].PRN;
            }
        }
        for (const QString& file : changedTo.keys())
            ASSERT_TRUE(earlier.contains(file)) << file.toStdString();
        CopyTree(root, tmp.path() + "/pristine");

        const QString argument = root + " " + row.Store + (row.Changed ? " changed" : " same");
        const TWriteCall first = FirstWriteBelow(argument, folder);
        ASSERT_FALSE(first.Call.isEmpty());
        CopyTree(tmp.path() + "/pristine", root);
        const FaultRun::TOutcome killed =
            FaultRun::RunWithFault(ChildTest, argument, first.Call, first.When, "signal=KILL");
        ASSERT_FALSE(killed.Finished);
        const QMap<QString, TFileState> afterKill = Files(folder);
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
            EXPECT_EQ(afterKill.value(it.key()).Digest, it.value().Digest) << it.key().toStdString();

        CopyTree(tmp.path() + "/pristine", root);
        const QMap<QString, TFileState> restored = Files(folder); // new inodes, the same times
        ASSERT_EQ(restored.keys(), earlier.keys());
        ASSERT_EQ(FaultRun::OutcomeOf(FaultRun::RunPlain(ChildTest, argument).Output), "OK");
        const QMap<QString, TFileState> after = Files(folder);
        for (auto it = restored.cbegin(); it != restored.cend(); ++it) {
            if (changedTo.contains(it.key())) {
                EXPECT_EQ(after.value(it.key()).Digest, DigestOf(changedTo[it.key()])) << it.key().toStdString();
            } else {
                EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
    }
}

int64_t Counter(const QByteArray& DeviceInfoFile, const QString& Key)
{
    const QRegularExpression line("^" + Key + "=(-?\\d+)\\r?$", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(DeviceInfoFile));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// Reads the memory card Card of the device, holding no daily report, into the
// storage folder Root, adding, the device telling no daily report and no last
// document; as Read.
QString ReadEmptyCard(const QString& Root, const QString& Card, TDeviceInfo& Info, QString& Said)
{
    TRecordingServicesScope services;
    WriteFile(Card + "/PAR.TXT", "par");
    EXPECT_TRUE(QDir().mkpath(Card + "/DATA/DOC/0001"));
    TDeviceInfo info("StorageFolderName=" + Root + ";");
    info.SetNumerUnikatowy(Unique);
    info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    info.SetLiczbaRaportowDobowych(0);
    info.SetOstatniJPKID(0);
    TProtectedMemoryReaderParameters p(&info);
    p.ClearPreviousData = false;
    p.FromDailyReportNumber = 1;
    try {
        TInternalStorageProtectedMemoryReader reader(Card, &info, &p, false);
        reader.Execute();
        Said = reader.LeftOutMessage();
    } catch (const Exception& e) {
        return "FAILED:" + e.Message();
    }
    Info.Assign(info);
    return "OK";
}

// The same device read again holds no document and tells no daily report and
// no last document: a read that adds, in either mode or from its memory card,
// stores nothing new, says so, and leaves the device folder as it was,
// "Device.Info" byte for byte; the counters it gives back do not fall behind
// the stored ones.
TEST(AddingReadsKeepStoredFiles, AReadFromADeviceThatHoldsNothingLeavesTheDeviceFolderAsItWas)
{
    for (const QString row : {"stream", "document", "card"}) {
        SCOPED_TRACE(row.toStdString());
        QTemporaryDir tmp;
        const QString root = tmp.path() + "/storage";
        const QList<TDoc> docs = Documents(false);
        ASSERT_EQ(Read(root, docs, Certificates(false), true, 2, 40), "OK");
        const QStringList before = Snapshot(Device(root));
        const QByteArray info = ReadFile(Device(root) + "/Device.Info");
        ASSERT_EQ(Counter(info, "LiczbaRaportowDobowych"), 2);
        ASSERT_EQ(Counter(info, "OstatniJPKID"), 40);

        TDeviceInfo after;
        QString said;
        if (row == "card")
            EXPECT_EQ(ReadEmptyCard(root, tmp.path() + "/card", after, said), "OK");
        else
            EXPECT_EQ(Read(root, {}, {}, row == "stream", 0, 0, &after, &said), "OK");
        EXPECT_EQ(said, QString::fromUtf8("Nie zapisano żadnego nowego dokumentu."));
        EXPECT_EQ(Snapshot(Device(root)), before);
        EXPECT_EQ(after.LiczbaRaportowDobowych(), 2);
        EXPECT_EQ(after.OstatniJPKID(), 40);
    }
}

// A device that tells fewer daily reports than "Device.Info" holds and no
// last document gives new documents 41..60: the read adds them, and the
// counters it saves are those of the store, never behind them.
TEST(AddingReadsKeepStoredFiles, TheCountersOfAReadThatAddsNeverFallBehindTheStore)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/storage";
    QList<TDoc> docs = TTestDeviceProtectedMemory::MakeDocuments(60, Unique, 20);
    ASSERT_EQ(Read(root, docs.mid(0, 40), {}, true, 2, 40), "OK");
    QList<TDoc> later = docs.mid(40);
    for (TDoc& d : later)
        d.DailyReport = 1;
    ASSERT_EQ(Read(root, later, {}, false, 1, 0), "OK");
    QList<int64_t> ids;
    for (const TStoredDocument& d : StoredDocumentsById(Device(root) + "/PMData/"))
        ids << d.Id;
    ASSERT_EQ(ids.size(), 60);
    ASSERT_EQ(ids.last(), 60);
    const QByteArray info = ReadFile(Device(root) + "/Device.Info");
    EXPECT_EQ(Counter(info, "LiczbaRaportowDobowych"), 2);
    EXPECT_EQ(Counter(info, "OstatniJPKID"), 60);
}

} // namespace

// A power loss while a read adds to a stored device in place, on a real ext4
// file system (Ext4Image), for either kind of store: the device folder holds
// an earlier store (daily reports 1 and 2, synced, with its "Device.Info");
// a read that adds daily reports 3 on (stream mode, or document mode from
// the document after the earlier ones) runs in a child of the test
// (ForkedFaultRun), and at a chosen call of it the journal commits what was
// done so far and the power goes (TExt4Image::PowerCut), the child killed
// there; the file system is mounted again (the journal replayed). The cut
// comes at the first sync of a file of the store before "Device.Info" is
// saved, halfway through the transfer (at a link of a new file of a
// separate-files store, a write of "PM.BIN" of an index store), (index
// store) at a write of "PM.IDX" halfway through the read's, and (index store,
// document mode, whose read saves its index sorted at its end) as the index
// saved sorted takes its name.
//
// Then the program's start, the opening of the device folder, or nothing,
// and the next read of the device (whose own recovery comes first):
//   - as the cut left it, the store lost documents the read had written, and
//     names of the store show what the read never wrote (files of 0 bytes,
//     records of "PM.IDX" of zeros or naming data that never reached the
//     disk): each case fails when the power cut does not cut;
//   - once recovered (by the start, the opening, or the next read's own
//     recovery, looked at as that read asks the device for its first
//     documents), no counter of "Device.Info" is above what the store then
//     holds whole, none below the earlier one, no document shows with a part
//     empty or cut, and the cut read's note is gone;
//   - after the next read the device folder is the one a read never cut
//     leaves (followed by the same next read): the same documents byte for
//     byte, the same counters, no note and no working name, no empty or cut
//     file under a stored name, and "PM.IDX" holds one whole record for each
//     document.
// The test reads the stores from their layouts itself and tells a whole
// document by the bytes the read never cut stored.
//
// What a cut leaves is no matter of timing: the cut comes at a call (the
// child waits there, whatever the machine's load); PowerCut's own fsync
// commits the journal, which then holds every name and size the read changed
// before that call; and the files' new contents, which only the page cache
// held, are lost, since the kernel writes data back when it is 30 s old or a
// sync asks for it, and each case cuts within seconds of the writes. So a
// file linked since the store's last sync, which has no blocks yet (delayed
// allocation), comes back with 0 bytes; "PM.IDX", growing within the block
// it already has on the disk, comes back at its new size with zeros for its
// new records. Only a sync of the whole machine by
// another program within that moment could write them first.
//
// Each case is a test of its own.

#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"
#include "support/Ext4Image.h"
#include "support/ForkedFaultRun.h"
#include "support/PMAddingRead.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/StoreKindScope.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("PWR1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;
using ForkedFaultRun::TCall;

// Forty documents, four to a daily report (reports 1..10). The device tells
// nine closed daily reports: documents 37..40 belong to the day still open,
// which a read in stream mode takes as well.
const QList<TDoc>& Documents()
{
    static const QList<TDoc> documents = TTestDeviceProtectedMemory::MakeDocuments(40, Unique, 4);
    return documents;
}
constexpr int32_t ClosedReports = 9;
// The earlier store: daily reports 1 and 2.
constexpr int EarlierDocuments = 8;
constexpr int32_t EarlierReports = 2;

// The first read of the device, when it held daily reports 1 and 2.
QString EarlierRead(const QString& Storage)
{
    return TPMAddingRead(Unique, Documents().mid(0, EarlierDocuments)).Run(Storage);
}

// The read that adds what follows: from daily report 3 in stream mode, from
// the ninth document in document mode.
TPMAddingRead AddingRead(bool StreamMode)
{
    TPMAddingRead read(Unique, Documents());
    read.DailyReports = ClosedReports;
    read.StreamMode = StreamMode;
    read.FromDailyReportNumber = EarlierReports + 1;
    read.FromJPKId = EarlierDocuments + 1;
    return read;
}

// Where the cut comes.
enum class TCut {
    StoreSync,  // the first sync of a file of the store before "Device.Info" is saved
    Transfer,   // halfway through the transfer: a link of a new file (separate files), a write of "PM.BIN" (index)
    IndexWrite, // a write of "PM.IDX" halfway through the read's (index)
    IndexSort,  // the change of name that puts the index saved sorted in place (index, document mode)
};

// What follows the cut.
enum class TAfter { ProgramStart, Opening, NextReadAlone };

struct TCase {
    bool Separate;
    bool StreamMode;
    TCut Cut;
    TAfter After;
};

std::string CaseName(const TCase& Case)
{
    static const char* const cuts[] = {"AtTheStoreSync", "InTheTransfer", "AtAnIndexWrite", "AtTheIndexSort"};
    static const char* const afters[] = {"ThenProgramStart", "ThenOpening", "ThenNextReadAlone"};
    return std::string(Case.Separate ? "SeparateFiles" : "IndexAndData") + (Case.StreamMode ? "Stream" : "Document") +
           cuts[int(Case.Cut)] + afters[int(Case.After)];
}

void PrintTo(const TCase& Case, std::ostream* Out)
{
    *Out << CaseName(Case);
}

QList<TCase> Cases()
{
    QList<TCase> cases;
    const auto add = [&](bool Separate, bool StreamMode, TCut Cut) {
        for (const TAfter after : {TAfter::ProgramStart, TAfter::Opening, TAfter::NextReadAlone})
            cases << TCase{Separate, StreamMode, Cut, after};
    };
    add(true, true, TCut::StoreSync);
    add(true, true, TCut::Transfer);
    add(false, true, TCut::StoreSync);
    add(false, true, TCut::Transfer);
    add(false, true, TCut::IndexWrite);
    add(false, false, TCut::IndexSort);
    return cases;
}

bool IsCompanion(const QString& Name)
{
    return Name.endsWith(".JWS") || Name.endsWith(".PRINTOUT") || Name.endsWith(".METADATA");
}

// The document file a companion belongs to.
QString OwnFileOf(const QString& Companion)
{
    return Companion.left(Companion.lastIndexOf('.'));
}

// The visible files of a separate-files store (its certificates aside), by
// name.
QMap<QString, QByteArray> StoreFiles(const QString& PMFolder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& f : QDir(PMFolder).entryInfoList(QDir::Files | QDir::System, QDir::Name))
        if (!f.isSymLink())
            files[f.fileName()] = ReadFile(f.filePath());
    return files;
}

// What a read never cut stored: the files of a separate-files store, the
// documents of an index store.
struct TReference {
    QMap<QString, QByteArray> Files;
    QMap<int64_t, TStoredDocument> Documents;
};

// What a store holds under its stored names, read from the files' layouts:
// the documents (by JPK id) held whole, as the reference holds them, the
// files or records under a stored name that hold anything else (empty, cut,
// zero-filled, torn), and the whole records of "PM.IDX".
struct TStoreView {
    QSet<int64_t> Whole;
    QStringList Damaged;
    int WholeRecords = 0;
};

TStoreView SeparateFilesView(const QString& PMFolder, const TReference& Reference)
{
    TStoreView v;
    const QMap<QString, QByteArray> files = StoreFiles(PMFolder);
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        if (!Reference.Files.contains(f.key()) || Reference.Files[f.key()] != f.value())
            v.Damaged << f.key();
    for (auto own = Reference.Files.cbegin(); own != Reference.Files.cend(); ++own) {
        if (IsCompanion(own.key()))
            continue;
        bool whole = true;
        for (const QString& name : {own.key(), TPMInfo::GetReceiptJWSFileName(own.key()),
                                    TPMInfo::GetPrintoutFileName(own.key()), TPMInfo::GetMetaDataFileName(own.key())})
            whole = whole && files.value(name, "<absent>") == Reference.Files.value(name, "<absent>");
        if (whole)
            v.Whole.insert(own.key().left(8).toLongLong());
    }
    return v;
}

// "PM.IDX" field by field: the JPK id at 0, the type at 16, each part's
// offset and size at 20/28 (JPK), 32/40 (JWS), 44/52 (printout), 56/64
// (metadata), 68 bytes a record.
TStoreView IndexView(const QString& PMFolder, const TReference& Reference)
{
    TStoreView v;
    if (!QFileInfo::exists(PMFolder + "/PM.IDX"))
        return v;
    const QByteArray idx = ReadFile(PMFolder + "/PM.IDX");
    const QByteArray bin = ReadFile(PMFolder + "/PM.BIN");
    const auto part = [&](const char* Record, int At) {
        const int64_t offset = qFromLittleEndian<int64_t>(Record + At);
        const int32_t size = qFromLittleEndian<int32_t>(Record + At + 8);
        return offset >= 0 && size >= 0 && offset + size <= bin.size() ? bin.mid(offset, size) : QByteArray("<out>");
    };
    constexpr int RecordSize = 68;
    for (qsizetype at = 0; at + RecordSize <= idx.size(); at += RecordSize) {
        const char* r = idx.constData() + at;
        const int64_t id = qFromLittleEndian<int64_t>(r);
        const auto d = Reference.Documents.constFind(id);
        if (d != Reference.Documents.cend() && qFromLittleEndian<int32_t>(r + 16) == d->Type && part(r, 20) == d->JPK &&
            part(r, 32) == d->JWS && part(r, 44) == d->PRN && part(r, 56) == d->MTD) {
            v.Whole.insert(id);
            ++v.WholeRecords;
        } else {
            v.Damaged << QString("PM.IDX record %1 (id %2)").arg(at / RecordSize).arg(id);
        }
    }
    if (idx.size() % RecordSize != 0)
        v.Damaged << QString("PM.IDX: %1 bytes of a record at its end").arg(idx.size() % RecordSize);
    return v;
}

TStoreView View(bool Separate, const QString& PMFolder, const TReference& Reference)
{
    return Separate ? SeparateFilesView(PMFolder, Reference) : IndexView(PMFolder, Reference);
}

struct TCounters {
    int32_t DailyReports = -1;
    int64_t LastJPKId = -1;
    bool operator==(const TCounters&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TCounters& C)
{
    return Out << C.DailyReports << " daily reports, last JPK id " << C.LastJPKId;
}

TCounters CountersOf(const QString& Device)
{
    TDeviceInfo info;
    info.LoadFrom(Device);
    return {info.LiczbaRaportowDobowych(), info.OstatniJPKID()};
}

// Where the calls' paths "from -> to" end.
QString Target(const TCall& Call)
{
    const qsizetype arrow = Call.Path.indexOf(" -> ");
    return arrow < 0 ? Call.Path : Call.Path.mid(arrow + 4);
}

// The call of the listed read Calls where Cut comes; none when the read made
// no such call.
std::optional<TCall> CutCall(const QList<TCall>& Calls, const QString& Device, TCut Cut, bool Separate)
{
    const QString store = Device + "/PMData/";
    const auto changesStore = [&](const TCall& c) {
        return (ForkedFaultRun::WriteCalls.contains(c.Name) && c.Path.startsWith(store)) ||
               (ForkedFaultRun::NameCalls.contains(c.Name) && Target(c).startsWith(store));
    };
    qsizetype published = -1;
    for (qsizetype k = 0; k < Calls.size(); ++k)
        if (ForkedFaultRun::NameCalls.contains(Calls[k].Name) && Target(Calls[k]) == Device + "/Device.Info")
            published = k;
    qsizetype lastChange = -1;
    for (qsizetype k = 0; k < published; ++k)
        if (changesStore(Calls[k]))
            lastChange = k;
    qsizetype sync = -1;
    for (qsizetype k = lastChange + 1; k < published && sync < 0; ++k)
        if (ForkedFaultRun::SyncCalls.contains(Calls[k].Name) && Calls[k].Path.startsWith(store))
            sync = k;
    if (lastChange < 0 || sync < 0)
        return std::nullopt;
    if (Cut == TCut::StoreSync)
        return Calls[sync];
    if (Cut == TCut::IndexSort) {
        for (qsizetype k = 0; k < sync; ++k)
            if (ForkedFaultRun::NameCalls.contains(Calls[k].Name) && Target(Calls[k]) == store + "PM.IDX")
                return Calls[k];
        return std::nullopt;
    }
    const auto isCandidate = [&](const TCall& c) {
        const bool write = ForkedFaultRun::WriteCalls.contains(c.Name);
        if (Cut == TCut::IndexWrite)
            return write && c.Path == store + "PM.IDX";
        if (Separate)
            return c.Name == "linkat" && Target(c).startsWith(store);
        return write && c.Path == store + "PM.BIN";
    };
    QList<TCall> candidates;
    for (qsizetype k = 0; k < sync; ++k)
        if (isCandidate(Calls[k]))
            candidates << Calls[k];
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.at(candidates.size() / 2);
}

// The entries below Folder with a hidden name: the note of a read that adds
// (AddingNoteName()) and the working names of the program; a read that ended
// leaves none.
QStringList HiddenEntries(const QString& Folder)
{
    QStringList hidden;
    for (const QString& rel : Tree(Folder))
        if (rel.section('/', -1, -1, QString::SectionSkipEmpty).startsWith('.'))
            hidden << rel;
    return hidden;
}

// What is wrong with a device folder once a recovery has settled what a cut
// read left, as a read or the viewer then meets it: a document shown with a
// part empty or cut, a counter above what the store holds whole (the last
// JPK id above the documents held whole from the first on, the daily-report
// count above the closed reports whose documents are all held whole) or
// below the earlier one, a hidden name left but Allowed.
QStringList RecoveryFaults(bool Separate, const QString& Device, const TReference& Reference,
                           const QStringList& Allowed = {})
{
    QStringList faults;
    const QString store = Device + "/PMData";
    const TStoreView v = View(Separate, store, Reference);
    // A separate-files store lists a document by its own file, which comes
    // last: a part of one whose own file went shows nowhere.
    for (const QString& damaged : v.Damaged)
        if (!Separate || !IsCompanion(damaged) || QFileInfo::exists(store + "/" + OwnFileOf(damaged)))
            faults << "shown empty or cut: " + damaged;
    int64_t lastWhole = EarlierDocuments;
    while (v.Whole.contains(lastWhole + 1))
        ++lastWhole;
    int32_t reportsWhole = 0;
    for (int32_t r = 1; r <= ClosedReports; ++r) {
        bool all = true;
        for (const TDoc& d : Documents())
            all = all && (d.DailyReport != r || v.Whole.contains(d.JPKId));
        if (!all)
            break;
        reportsWhole = r;
    }
    const TCounters counters = CountersOf(Device);
    if (counters.LastJPKId > lastWhole || counters.LastJPKId < EarlierDocuments)
        faults << QString("last JPK id %1, documents 1..%2 held whole").arg(counters.LastJPKId).arg(lastWhole);
    if (counters.DailyReports > reportsWhole || counters.DailyReports < EarlierReports)
        faults << QString("%1 daily reports, reports 1..%2 held whole").arg(counters.DailyReports).arg(reportsWhole);
    for (const QString& hidden : HiddenEntries(Device))
        if (!Allowed.contains(hidden))
            faults << "left: " + hidden;
    return faults;
}

// The read Read, which looks at the device folder with Look as the device
// gets its first request for documents: its own recovery is done then, and
// nothing stored yet. The read's outcome, then what Look found, a line each.
QString ReadLookingAfterItsRecovery(TPMAddingRead Read, const QString& Storage,
                                    const std::function<QStringList()>& Look)
{
    std::optional<QStringList> seen;
    Read.PrepareDevice = [&](TTestDevice& Device) {
        Device.SetRawHandler([&](const QByteArray& Input, QByteArray&) -> qsizetype {
            if (!seen && (Input.contains("@PMF") || Input.contains("@PMI")))
                seen = Look();
            return 0; // the device answers as usual
        });
    };
    const QString outcome = Read.Run(Storage);
    return (QStringList{outcome} + seen.value_or(QStringList{"no documents were asked for"})).join('\n');
}

// Syncs the whole file system of Folder.
bool SyncFileSystem(const QString& Folder)
{
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

class PowerLossDuringAddingRead : public ::testing::TestWithParam<TCase> {};

TEST_P(PowerLossDuringAddingRead, TheRecoveryAndTheNextReadEndWhereAReadNeverCutEnds)
{
    const TCase c = GetParam();
    QTemporaryDir tmp;
    TExt4Image image(QDir(tmp.path()).canonicalPath());
    if (!image.Mounted())
        GTEST_SKIP() << image.Reason().toStdString();
    TStoreKindScope kind(c.Separate);
    const QString storage = image.MountPoint() + "/storage";
    const QString device = storage + "/" + Unique;
    const QString store = device + "/PMData";
    const ForkedFaultRun::TOperation read = [storage, c] { return AddingRead(c.StreamMode).Run(storage); };
    // Every read runs in a child, so that the test process forks each time as
    // it forked for the listing.
    const auto inChild = [](const ForkedFaultRun::TOperation& Operation) {
        return ForkedFaultRun::Run(Operation, {}).Outcome;
    };
    // The device folder as the earlier read left it, on the disk.
    const auto makeEarlier = [&] {
        QDir(storage).removeRecursively();
        ASSERT_EQ(inChild([storage] { return EarlierRead(storage); }), "OK");
        ASSERT_TRUE(SyncFileSystem(image.MountPoint()));
        ASSERT_EQ(CountersOf(device), (TCounters{EarlierReports, EarlierDocuments}));
    };

    // The read never cut, its calls listed, and the same next read after it.
    ASSERT_NO_FATAL_FAILURE(makeEarlier());
    const ForkedFaultRun::TRun whole =
        ForkedFaultRun::Run(read, ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls + ForkedFaultRun::SyncCalls);
    ASSERT_EQ(whole.Outcome, "OK");
    ASSERT_EQ(inChild(read), "OK");
    TReference reference;
    if (c.Separate)
        reference.Files = StoreFiles(store);
    for (const TStoredDocument& d : StoredDocumentsById(store + "/"))
        reference.Documents[d.Id] = d;
    const TStoreView wholeView = View(c.Separate, store, reference);
    ASSERT_EQ(wholeView.Whole.size(), Documents().size());
    ASSERT_TRUE(wholeView.Damaged.isEmpty());
    const TCounters wholeCounters = CountersOf(device);
    EXPECT_EQ(wholeCounters, (TCounters{ClosedReports, Documents().last().JPKId}));
    const QStringList wholeTree = Tree(device);
    ASSERT_EQ(HiddenEntries(device), QStringList());

    const std::optional<TCall> cut = CutCall(whole.Calls, device, c.Cut, c.Separate);
    ASSERT_TRUE(cut);
    SCOPED_TRACE(ForkedFaultRun::Describe(*cut, "power cut"));
    RecordProperty("cut", ForkedFaultRun::Describe(*cut, "power cut"));

    // The cut read: what it had stored whole when the power went, and what
    // the disk holds once mounted again.
    ASSERT_NO_FATAL_FAILURE(makeEarlier());
    TStoreView written;
    bool down = false;
    const auto cutThePower = [&] {
        written = View(c.Separate, store, reference);
        down = image.PowerCut();
    };
    const ForkedFaultRun::TRun cutRun = ForkedFaultRun::RunWithFault(read, {cut->Name, cut->When, 0, cutThePower});
    ASSERT_TRUE(cutRun.Killed);
    // At the call listed (which file a store's sync takes first may differ).
    const TCall& at = cutRun.Calls.last();
    ASSERT_TRUE(Target(at).startsWith(store + "/")) << at.Path.toStdString();
    if (!ForkedFaultRun::SyncCalls.contains(at.Name)) {
        ASSERT_EQ(Target(at), Target(*cut));
    }
    ASSERT_TRUE(down) << image.Reason().toStdString();
    ASSERT_TRUE(image.Remount()) << image.Reason().toStdString();
    const TStoreView left = View(c.Separate, store, reference);
    ASSERT_TRUE(written.Damaged.isEmpty()) << written.Damaged.join(", ").toStdString();
    // What the cut left: documents the read had written whole are lost, and
    // names of the store show what the read never wrote (a file of 0 bytes,
    // a record of "PM.IDX" of zeros or naming data that never reached the
    // disk). Either missing, the power cut did not cut.
    EXPECT_FALSE((written.Whole - left.Whole).isEmpty()) << "the power cut lost nothing the read wrote";
    EXPECT_FALSE(left.Damaged.isEmpty()) << "the power cut left nothing empty or cut under a stored name";

    if (c.After == TAfter::NextReadAlone) {
        // The next read's own recovery comes first: as the read starts to
        // ask for documents, the folder is as a recovery leaves it (with the
        // read's own note).
        const auto look = [&] { return RecoveryFaults(c.Separate, device, reference, {AddingNoteName()}); };
        const QStringList outcome =
            inChild([&] { return ReadLookingAfterItsRecovery(AddingRead(c.StreamMode), storage, look); }).split('\n');
        ASSERT_EQ(outcome.first(), "OK");
        EXPECT_EQ(outcome.mid(1), QStringList());
    } else {
        if (c.After == TAfter::ProgramStart)
            RecoverStorageFolder(storage);
        else
            RecoverDeviceFolder(device);
        EXPECT_EQ(RecoveryFaults(c.Separate, device, reference), QStringList());
        ASSERT_EQ(inChild(read), "OK");
    }

    EXPECT_EQ(HiddenEntries(device), QStringList());
    EXPECT_EQ(Tree(device), wholeTree);
    EXPECT_EQ(CountersOf(device), wholeCounters);
    const TStoreView after = View(c.Separate, store, reference);
    EXPECT_TRUE(after.Damaged.isEmpty()) << after.Damaged.join(", ").toStdString();
    EXPECT_EQ(after.Whole, wholeView.Whole);
    if (c.Separate) {
        EXPECT_EQ(StoreFiles(store), reference.Files);
    } else {
        EXPECT_EQ(after.WholeRecords, Documents().size());
        EXPECT_EQ(StoredDocumentsById(store + "/"), reference.Documents.values());
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, PowerLossDuringAddingRead, ::testing::ValuesIn(Cases()),
                         [](const auto& Info) { return CaseName(Info.param); });

} // namespace

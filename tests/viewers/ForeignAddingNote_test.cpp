// The recovery of a device folder (at the program's start, at its opening)
// over a note that is not what a read left beside its store: one written by
// hand, an empty one, one naming a store beyond the one held, one whose
// counters are no numbers; and a read's own note met while the catalogue
// names the other kind of store than the folder holds. The note goes once
// settled against the store the folder really holds: the counters of
// "Device.Info" never run ahead of that store (the daily reports stay, the
// last JPK id rises to the highest document the store holds whole and no
// further) and nothing else of the file changes. The next read that adds
// then stores every document the device holds beyond the store.

#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"
#include "support/ForkedFaultRun.h"
#include "support/PMAddingRead.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/StoreKindScope.h"
#include "support/FolderRecovery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("FRN1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

// The device: twenty documents, two to a daily report (reports 1..10).
QList<TDoc> Documents()
{
    return TTestDeviceProtectedMemory::MakeDocuments(20, Unique, 2);
}

QString Storage(const QString& Root)
{
    return Root + "/storage";
}

QString Device(const QString& Root)
{
    return Storage(Root) + "/" + Unique;
}

QString Note(const QString& Root)
{
    return Device(Root) + "/" + AddingNoteName();
}

// Whether anything has the name Path (a link not followed).
bool Exists(const QString& Path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

// The store kind for the life of the scope.
QString KindName(bool Separate)
{
    return Separate ? "separate files" : "index and data";
}

// The ids of the documents the store of the device holds, ascending: from
// its index, or from the names of its document files ("%08d", a space and
// the time; printout, metadata and signature files aside).
QList<int64_t> StoredIds(const QString& Root, bool Separate)
{
    const QString store = Device(Root) + "/PMData";
    QList<int64_t> ids;
    if (!Separate) {
        for (const TStoredDocument& d : StoredDocumentsById(store + "/"))
            ids << d.Id;
        return ids;
    }
    static const QRegularExpression document(R"(^(\d{8}) .*$)");
    static const QRegularExpression part(R"(\.(JWS|PRINTOUT|METADATA)$)");
    for (const QString& name : QDir(store).entryList(QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = document.match(name);
        if (m.hasMatch() && !part.match(name).hasMatch())
            ids << m.captured(1).toLongLong();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<int64_t> IdsUpTo(int64_t Last)
{
    QList<int64_t> ids;
    for (int64_t id = 1; id <= Last; ++id)
        ids << id;
    return ids;
}

void Recover(const QString& Row, const QString& Root)
{
    RunFolderRecovery(Row, Storage(Root), Device(Root));
}

// A read that adds every document of the device (stream mode from daily
// report 1) stores those the store did not hold: all twenty are there.
void ExpectTheNextReadStoresAll(const QString& Root, bool Separate)
{
    EXPECT_EQ(TPMAddingRead(Unique, Documents()).Run(Storage(Root)), "OK");
    EXPECT_EQ(StoredIds(Root, Separate), IdsUpTo(20));
}

// The file Before with the value of its line "OstatniJPKID=..." made Last.
QByteArray WithLastJPKId(const QByteArray& Before, int64_t Last)
{
    static const QRegularExpression line(R"((^|\n)OstatniJPKID=[^\r\n]*)");
    QString text = QString::fromLatin1(Before);
    qsizetype lines = 0;
    for (auto it = line.globalMatch(text); it.hasNext(); it.next())
        ++lines;
    EXPECT_EQ(lines, 1) << Before.toStdString();
    text.replace(line, "\\1OstatniJPKID=" + QString::number(Last));
    return text.toLatin1();
}

// The store holds documents 1..12 (daily reports 1..6) whole; "Device.Info"
// tells 3 daily reports and 5 as the last JPK id.
constexpr int64_t Highest = 12;
constexpr int32_t EarlierReports = 3;
constexpr int64_t EarlierLastJPKId = 5;

void MakeStored(const QString& Root)
{
    ASSERT_EQ(TPMAddingRead(Unique, Documents().mid(0, int(Highest))).Run(Storage(Root)), "OK");
    TDeviceInfo info;
    info.LoadFrom(Device(Root));
    info.SetLiczbaRaportowDobowych(EarlierReports);
    info.SetOstatniJPKID(EarlierLastJPKId);
    info.SaveTo(Device(Root));
}

TEST(ForeignAddingNote, ANoteNoReadLeftNeverRaisesACounterPastTheStore)
{
    struct TNote {
        const char* Name;
        QByteArray Text;
    };
    const QList<TNote> notes{
        {"counters alone", "LiczbaRaportowDobowych=99\nOstatniJPKID=9999\n"},
        {"counters for any store", "LiczbaRaportowDobowych=999999\nOstatniJPKID=88888888\nStoredUpTo=-1\n"},
        {"empty", ""},
        {"a store beyond the one held", "LiczbaRaportowDobowych=7\nOstatniJPKID=14\nStoredUpTo=13\n"},
        {"no numbers", "LiczbaRaportowDobowych=many\nOstatniJPKID=0x20\nStoredUpTo=twelve\n"},
    };
    QTemporaryDir tmp;
    const QString root = tmp.path();
    for (const bool separate : {false, true}) {
        SCOPED_TRACE(KindName(separate).toStdString());
        TStoreKindScope kind(separate);
        QDir(Storage(root)).removeRecursively();
        MakeStored(root);
        ASSERT_EQ(StoredIds(root, separate), IdsUpTo(Highest));
        const QByteArray before = ReadFile(Device(root) + "/Device.Info");
        const QByteArray settled = WithLastJPKId(before, Highest);
        CopyTree(Storage(root), root + "/pristine");
        for (const TNote& note : notes) {
            for (const QString& recovery : FolderRecoveries) {
                SCOPED_TRACE(note.Name + (", " + recovery).toStdString());
                CopyTree(root + "/pristine", Storage(root));
                WriteFile(Note(root), note.Text);
                Recover(recovery, root);
                EXPECT_FALSE(Exists(Note(root)));
                EXPECT_EQ(QString::fromLatin1(ReadFile(Device(root) + "/Device.Info")), QString::fromLatin1(settled));
                ExpectTheNextReadStoresAll(root, separate);
            }
        }
    }
}

// Where the calls' paths "from -> to" end.
QString Target(const ForkedFaultRun::TCall& Call)
{
    const qsizetype arrow = Call.Path.indexOf(" -> ");
    return arrow < 0 ? Call.Path : Call.Path.mid(arrow + 4);
}

TEST(ForeignAddingNote, AReadsNoteIsSettledAgainstTheStoreTheFolderHoldsWhateverTheCatalogueSays)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // A read of documents 1..12 over a store of 1..4, killed as it puts its
    // "Device.Info" in place: the store holds all twelve, "Device.Info"
    // tells 2 daily reports and 4 as the last JPK id, and the read's note
    // is there.
    const ForkedFaultRun::TOperation read = [root] {
        return TPMAddingRead(Unique, Documents().mid(0, int(Highest))).Run(Storage(root));
    };
    for (const bool separate : {false, true}) {
        SCOPED_TRACE("a store of " + KindName(separate).toStdString());
        {
            TStoreKindScope kind(separate);
            QDir(Storage(root)).removeRecursively();
            ASSERT_EQ(TPMAddingRead(Unique, Documents().mid(0, 4)).Run(Storage(root)), "OK");
            CopyTree(Storage(root), root + "/earlier");
            const ForkedFaultRun::TRun whole = ForkedFaultRun::Run(read, ForkedFaultRun::NameCalls);
            ASSERT_EQ(whole.Outcome, "OK");
            const QString deviceInfo = QDir(Device(root)).canonicalPath() + "/Device.Info";
            qsizetype published = -1;
            for (qsizetype k = 0; k < whole.Calls.size(); ++k)
                if (Target(whole.Calls[k]) == deviceInfo)
                    published = k;
            ASSERT_GE(published, 0);
            CopyTree(root + "/earlier", Storage(root));
            const ForkedFaultRun::TCall& step = whole.Calls[published];
            ASSERT_TRUE(ForkedFaultRun::RunWithFault(read, {step.Name, step.When, 0}).Killed);
            ASSERT_TRUE(QFileInfo(Note(root)).isFile());
            ASSERT_EQ(StoredIds(root, separate), IdsUpTo(Highest));
            TDeviceInfo info;
            info.LoadFrom(Device(root));
            ASSERT_EQ(info.OstatniJPKID(), 4);
            CopyTree(Storage(root), root + "/killed");
        }
        for (const QString& recovery : FolderRecoveries) {
            SCOPED_TRACE(recovery.toStdString());
            CopyTree(root + "/killed", Storage(root));
            {
                TStoreKindScope other(!separate);
                Recover(recovery, root);
            }
            TDeviceInfo info;
            info.LoadFrom(Device(root));
            EXPECT_EQ(info.OstatniJPKID(), Highest);
            EXPECT_FALSE(Exists(Note(root)));
            TStoreKindScope kind(separate);
            ExpectTheNextReadStoresAll(root, separate);
        }
    }
}

} // namespace

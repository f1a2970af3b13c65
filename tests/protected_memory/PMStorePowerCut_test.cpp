// A power cut on a real ext4 file system while documents are appended to a
// store in place, as a read that adds appends them: the store, synced whole
// before, takes new documents in a child of the test (TPM::Append, one file
// per document or index and data), and the power goes at a chosen call of
// theirs, once the journal has committed what came before it (Ext4Image,
// ForkedFaultRun). Mounted again (the journal replayed), the folder is
// checked and repaired with the scope a note of the read gives: afterwards
// every file under a stored name and every record of "PM.IDX" holds exactly
// what was written, the documents stored before are all there, and the check
// counted as whole exactly the documents the test finds whole on the disk by
// its own reading of the files (the record layout read field by field).
//
// What a cut leaves depends on the kernel having written none of the new
// data yet (it writes data that is 30 s old, or when the page cache is
// flooded): each cut comes within a second of the writes, and the test
// requires that at least one of its cuts left damage, which shows that the
// harness does cut; the checks of the repair hold whatever it left.
#include "common/FolderSync.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMStoreCheck.h"
#include "support/Ext4Image.h"
#include "support/ForkedFaultRun.h"
#include "support/PrintoutRecordBuilder.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <ctime>

namespace {

struct TDoc {
    int64_t Id;
    QByteArray JPK, JWS, PRN, MTD;
};

TDateTime When(int64_t Id)
{
    return 45352.0 + double(Id) / 1440.0;
}

// Documents of varied sizes, some larger than a block: a signature on every
// second one, a printout and metadata on each.
QList<TDoc> Docs(int64_t First, int Count)
{
    QList<TDoc> docs;
    for (int64_t id = First; id < First + Count; ++id) {
        TDoc d;
        d.Id = id;
        d.JPK = "{\"JPKID\":" + QByteArray::number(id) + ",\"pole\":\"" +
                QByteArray(int(300 + (id * 1777) % 5000), 'x') + "\"}\r\n";
        if (id % 2 == 0)
            d.JWS = "eyJhbGciOiJSUzI1NiJ9." + QByteArray(int(100 + id * 37), 'j') + ".c2ln";
        for (int r = 0; r < 3 + id % 5; ++r)
            d.PRN += PrintoutRecordBytes(r == 0 ? 0x40 : 0, 42, 0, "LINE " + QByteArray::number(r), 54);
        d.MTD = "{\"id_transaction\":\"T" + QByteArray::number(id) + "\"}";
        docs << d;
    }
    return docs;
}

void AppendAll(TPM& Store, const QList<TDoc>& Docs)
{
    for (const TDoc& d : Docs)
        Store.Append(d.Id, When(d.Id), 2, d.JPK, d.JWS, d.PRN, d.MTD, true);
}

// What the test finds on the disk by itself: the documents whose every part
// holds what was written, and how many files or records under a stored name
// do not.
struct TView {
    QSet<int64_t> Whole;
    int Damaged = 0;
};

TView SeparateFilesView(const QString& Folder, const QList<TDoc>& All)
{
    TView v;
    QMap<QString, QByteArray> expected; // every file a document has
    QMap<QString, QString> absent;      // the companions it has not
    for (const TDoc& d : All) {
        const QString own = TPMInfo::MakePMDocFileName(d.Id, When(d.Id), 2);
        const std::pair<QString, QByteArray> parts[] = {{own, d.JPK},
                                                        {TPMInfo::GetReceiptJWSFileName(own), d.JWS},
                                                        {TPMInfo::GetPrintoutFileName(own), d.PRN},
                                                        {TPMInfo::GetMetaDataFileName(own), d.MTD}};
        bool whole = true;
        for (const auto& [name, bytes] : parts) {
            const QString path = Folder + "/" + name;
            if (bytes.isEmpty())
                whole = whole && !QFileInfo::exists(path);
            else
                whole = whole && QFileInfo(path).isFile() && TempFolder::ReadFile(path) == bytes;
            expected[name] = bytes;
        }
        if (whole)
            v.Whole.insert(d.Id);
    }
    for (const QString& name : QDir(Folder).entryList(QDir::Files | QDir::Hidden))
        if (expected.contains(name) && TempFolder::ReadFile(Folder + "/" + name) != expected[name])
            ++v.Damaged;
    return v;
}

// "PM.IDX" read field by field from its layout (JPKId at 0, each part's
// offset and size at 20/28, 32/40, 44/52, 56/64).
TView IndexView(const QString& Folder, const QList<TDoc>& All)
{
    TView v;
    const QByteArray idx = TempFolder::ReadFile(Folder + "/PM.IDX");
    const QByteArray bin = TempFolder::ReadFile(Folder + "/PM.BIN");
    const auto part = [&](const char* Record, int At) {
        const int64_t offset = qFromLittleEndian<int64_t>(Record + At);
        const int32_t size = qFromLittleEndian<int32_t>(Record + At + 8);
        return offset >= 0 && size >= 0 && offset + size <= bin.size() ? bin.mid(offset, size) : QByteArray("<out>");
    };
    for (qsizetype at = 0; at + 68 <= idx.size(); at += 68) {
        const char* r = idx.constData() + at;
        const int64_t id = qFromLittleEndian<int64_t>(r);
        const auto d = std::find_if(All.cbegin(), All.cend(), [&](const TDoc& x) { return x.Id == id; });
        if (d != All.cend() && part(r, 20) == d->JPK && part(r, 32) == d->JWS && part(r, 44) == d->PRN &&
            part(r, 56) == d->MTD)
            v.Whole.insert(id);
        else
            ++v.Damaged;
    }
    v.Damaged += idx.size() % 68 != 0 ? 1 : 0;
    return v;
}

int64_t Now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

TEST(PMStorePowerCutTest, AfterACutOnlyWholeDocumentsStayEachAsWritten)
{
    QTemporaryDir tmp;
    TExt4Image image(tmp.path());
    if (!image.Mounted())
        GTEST_SKIP() << image.Reason().toStdString();
    const QList<TDoc> earlier = Docs(1, 6);
    const QList<TDoc> added = Docs(7, 8);
    const QList<TDoc> all = earlier + added;
    const QSet<int64_t> earlierIds{1, 2, 3, 4, 5, 6};
    int damagedRuns = 0;
    for (const TPMStorageType kind : {TPMStorageType::SeparateFiles, TPMStorageType::IndexAndData}) {
        const bool separate = kind == TPMStorageType::SeparateFiles;
        SCOPED_TRACE(separate ? "separate files" : "index and data");
        const QString folder = image.MountPoint() + "/ABC12345678/PMData";
        const auto view = [&] { return separate ? SeparateFilesView(folder, all) : IndexView(folder, all); };
        // The store as its last read left it: synced whole.
        TPMStoreCheckScope scope;
        const auto prepare = [&] {
            QDir(image.MountPoint() + "/ABC12345678").removeRecursively();
            {
                TPM store(kind, folder);
                AppendAll(store, earlier);
            }
            ASSERT_EQ(SyncFolderTree(image.MountPoint()), 0);
            scope.DataBytesTrusted = separate ? -1 : QFileInfo(folder + "/PM.BIN").size();
            scope.ChangedSinceNs = Now();
        };
        const ForkedFaultRun::TOperation append = [&] {
            TPM store(kind, folder);
            if (!separate)
                store.LoadIndex();
            AppendAll(store, added);
            return QString("OK");
        };
        const QString call = separate ? "linkat" : "write";
        prepare();
        const ForkedFaultRun::TRun listed = ForkedFaultRun::Run(append, {call});
        ASSERT_EQ(listed.Outcome, "OK");
        ASSERT_EQ(view().Whole.size(), all.size());
        // Separate files: the second, a middle and the last link; index and
        // data: the same of the writes of records, and a middle write of data.
        QList<ForkedFaultRun::TCall> steps, data;
        for (const ForkedFaultRun::TCall& c : listed.Calls)
            (c.Path.endsWith("/PM.BIN") ? data : steps) << c;
        ASSERT_GE(steps.size(), added.size());
        QList<ForkedFaultRun::TCall> cuts{steps[1], steps[steps.size() / 2], steps.last()};
        if (!separate)
            cuts << data[data.size() / 2];
        for (const ForkedFaultRun::TCall& cut : cuts) {
            SCOPED_TRACE(ForkedFaultRun::Describe(cut, "power cut"));
            prepare();
            bool down = false;
            const ForkedFaultRun::TRun run =
                ForkedFaultRun::RunWithFault(append, {cut.Name, cut.When, 0, [&] { down = image.PowerCut(); }});
            ASSERT_TRUE(run.Killed);
            ASSERT_TRUE(down) << image.Reason().toStdString();
            ASSERT_TRUE(image.Remount()) << image.Reason().toStdString();

            const TView before = view();
            damagedRuns += before.Damaged > 0 ? 1 : 0;
            const TPMStoreCheck check = CheckPMStore(folder, true, scope);
            EXPECT_TRUE(check.Readable);
            EXPECT_FALSE(check.RepairFailed);
            EXPECT_EQ(check.Whole, before.Whole);
            const TView after = view();
            EXPECT_EQ(after.Damaged, 0);
            EXPECT_EQ(after.Whole, before.Whole);
            EXPECT_TRUE(after.Whole.contains(earlierIds));
            const TPMStoreCheck again = CheckPMStore(folder, false, scope);
            EXPECT_EQ(again.Whole, after.Whole);
            EXPECT_TRUE(again.NotWhole.isEmpty());
        }
    }
    EXPECT_GT(damagedRuns, 0) << "no cut left anything to repair: the power cut did not cut";
}

} // namespace

// A read that adds to a stored device in place meets a full disk: each write
// it makes into the device folder (its note, each new file of the store, the
// appends of the index store, "Device.Info") fails in turn with ENOSPC, for
// either store. The read fails naming the system's reason; every file that
// was there keeps its bytes; a new file of the store is whole or absent; once
// the folder is recovered no working name and no note is left; and the next
// read with room (and one after it that finds nothing new) leaves the
// counters of "Device.Info" where a read that never failed leaves them.

#include "common/Leftovers.h"
#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMInfo.h"
#include "support/ForkedFaultRun.h"
#include "support/PMAddingRead.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/StoreKindScope.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <cerrno>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("FUL1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;
using TCertificate = TTestDeviceProtectedMemory::TCertificate;

// Reads the first Documents of daily reports 1 and 2 (four documents each)
// and Certificates into Storage, adding to what it holds.
QString AddingRead(const QString& Storage, int Documents, const QList<TCertificate>& Certificates,
                   TDeviceInfo* Info = nullptr)
{
    TPMAddingRead read(Unique, TTestDeviceProtectedMemory::MakeDocuments(8, Unique, 4).mid(0, Documents));
    read.Certificates = Certificates;
    return read.Run(Storage, Info);
}

QList<TCertificate> Earlier()
{
    return {{1, QByteArray(700, 'a')}, {2, QByteArray("two")}};
}

QList<TCertificate> All()
{
    return Earlier() << TCertificate{3, QByteArray(900, 'c')};
}

QMap<QString, QByteArray> FilesBelow(const QString& Folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& rel : Tree(Folder))
        if (!rel.endsWith('/'))
            files[rel] = ReadFile(Folder + "/" + rel);
    return files;
}

QString Counters(const QString& Device)
{
    TDeviceInfo info;
    info.LoadFrom(Device);
    return QString("%1 daily reports, last JPK id %2").arg(info.LiczbaRaportowDobowych()).arg(info.OstatniJPKID());
}

// Each store is a test of its own: true, a file for each part of a document.
class AddingReadOnFullDisk : public ::testing::TestWithParam<bool> {};

TEST_P(AddingReadOnFullDisk, AFullDiskAtAnyWriteFailsTheReadAndTheNextReadEndsWhereAWholeOneDoes)
{
    const QString reason = SystemErrorReason(ENOSPC);
    const bool separate = GetParam();
    TStoreKindScope scope(separate);
    QTemporaryDir tmp;
    const QString storage = tmp.path() + "/storage";
    const QString pristine = tmp.path() + "/pristine";
    ASSERT_EQ(AddingRead(storage, 4, Earlier()), "OK");
    const QString device = QDir(storage + "/" + Unique).canonicalPath();
    ASSERT_FALSE(device.isEmpty());
    const QMap<QString, QByteArray> earlier = FilesBelow(device);
    CopyTree(storage, pristine);

    const ForkedFaultRun::TOperation read = [storage] { return AddingRead(storage, 8, All()); };
    const ForkedFaultRun::TRun whole = ForkedFaultRun::Run(read, ForkedFaultRun::WriteCalls);
    ASSERT_EQ(whole.Outcome, "OK");
    const QMap<QString, QByteArray> complete = FilesBelow(device);
    const QString wholeCounters = Counters(device);
    // The index store's documents, each once, in the order read.
    const QList<TStoredDocument> wholeDocuments = StoredDocuments(device + "/PMData/");
    ASSERT_EQ(wholeDocuments.size(), separate ? 0 : 8);
    ASSERT_EQ(wholeCounters, "2 daily reports, last JPK id 8");

    int faulted = 0;
    for (const ForkedFaultRun::TCall& step : ForkedFaultRun::Steps(whole.Calls)) {
        if (!step.Path.startsWith(device + "/"))
            continue;
        SCOPED_TRACE(ForkedFaultRun::Describe(step, "ENOSPC"));
        CopyTree(pristine, storage);
        const ForkedFaultRun::TRun o = ForkedFaultRun::RunWithFault(read, {step.Name, step.When, ENOSPC});
        ASSERT_TRUE(o.Faulted);
        ASSERT_TRUE(o.Returned);
        ++faulted;
        EXPECT_TRUE(o.Outcome.startsWith("FAILED:")) << o.Outcome.toStdString();
        EXPECT_TRUE(o.Outcome.contains(reason)) << o.Outcome.toStdString();
        EXPECT_TRUE(o.Outcome.contains(QDir::toNativeSeparators(device))) << o.Outcome.toStdString();

        // As the failed read left the folder, and once it is recovered:
        // what was there keeps its bytes (the index store's files, once
        // synced, may hold all the read gives them), a new file of the store is whole or absent, and after
        // the recovery no working name and no note is left.
        for (const bool recovered : {false, true}) {
            SCOPED_TRACE(recovered ? "recovered" : "as the read left it");
            if (recovered)
                RecoverDeviceFolder(device);
            const QMap<QString, QByteArray> now = FilesBelow(device);
            for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
                // The recovery raises the counters of "Device.Info" to
                // what the store holds whole; the next read checks them.
                if (recovered && it.key() == "Device.Info")
                    continue;
                // The index store's files take whole documents one after
                // another: what the read gave them is a start of what a
                // whole read gives.
                const QByteArray bytes = now.value(it.key(), "<none>");
                const bool appended = !separate && it.key() != "Device.Info";
                EXPECT_TRUE(bytes == it.value() ||
                            (appended && bytes.startsWith(it.value()) && complete.value(it.key()).startsWith(bytes)))
                    << it.key().toStdString() << ": " << now.value(it.key()).size() << " bytes";
            }
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                const QString& rel = it.key();
                if (rel.section('/', -1).startsWith('.')) {
                    EXPECT_FALSE(recovered) << rel.toStdString();
                    continue;
                }
                if (!earlier.contains(rel)) {
                    EXPECT_TRUE(it.value() == complete.value(rel))
                        << rel.toStdString() << ": " << it.value().size() << " bytes";
                }
            }
        }

        // The next read with room, then one that finds nothing new, each
        // in a child as well, so that every faulted run starts from the
        // test process as the listing run did.
        for (const char* next : {"next read", "read finding nothing new"}) {
            SCOPED_TRACE(next);
            ASSERT_EQ(ForkedFaultRun::Run(read, {}).Outcome, "OK");
            EXPECT_EQ(Counters(device), wholeCounters);
        }
        const QMap<QString, QByteArray> after = FilesBelow(device);
        EXPECT_EQ(after.keys(), complete.keys());
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!it.key().startsWith("PMData/PM.")) {
                EXPECT_TRUE(it.value() == complete.value(it.key())) << it.key().toStdString();
            }
        }
        EXPECT_EQ(StoredDocuments(device + "/PMData/"), wholeDocuments);
    }
    // The note, Device.Info, and in a separate-files store the parts of
    // four documents and a certificate at least.
    EXPECT_GE(faulted, separate ? 2 + 4 * 2 + 1 : 3);
}

INSTANTIATE_TEST_SUITE_P(Stores, AddingReadOnFullDisk, ::testing::Values(true, false),
                         [](const auto& Info) { return Info.param ? "SeparateFiles" : "IndexAndData"; });

} // namespace

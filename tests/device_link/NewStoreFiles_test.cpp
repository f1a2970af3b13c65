// A read that adds to a stored device's protected-memory store writes new
// files into it: the parts of the documents of the daily report it adds (a
// separate-files store) and the certificate the device gives anew (either
// store). A new file shows under its name only whole. The read, in a child of
// the test, is killed at each of its steps in the store's folders (every
// write and change of a name there), with unnamed files and as on a file
// system without them: after each kill every file of the store holds its
// earlier bytes or all of the bytes the read gives it, or is absent; a
// document the store lists has every part the read gives it; a working name
// the kill left is hidden, and the next start removes it. The index and data
// files of the other store are appended to in place by design; only its
// certificates are looked at here.

#include "common/Leftovers.h"
#include "common/WholeFileSave.h"
#include "common/WorkingNames.h"
#include "protected_memory/PMInfo.h"
#include "support/ExfatImage.h"
#include "support/ForkedFaultRun.h"
#include "support/PMAddingRead.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/StoreKindScope.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <functional>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;
using TCertificate = TTestDeviceProtectedMemory::TCertificate;

// The store kind, and whether saves may write unnamed files, for the life of
// the scope.
class TNewFilesStoreScope {
public:
    TNewFilesStoreScope(bool Separate, bool UnnamedFiles) : FKind(Separate)
    {
        TWholeFileSave::SetUnnamedFilesAllowed(UnnamedFiles);
    }
    ~TNewFilesStoreScope() { TWholeFileSave::SetUnnamedFilesAllowed(true); }

private:
    TStoreKindScope FKind;
};

QString DeviceOf(const QString& Storage)
{
    return Storage + "/" + Unique;
}

// Daily reports 1 and 2 of the device, four documents each.
QList<TDoc> AllDocuments()
{
    return TTestDeviceProtectedMemory::MakeDocuments(8, Unique, 4);
}

QList<TCertificate> EarlierCertificates()
{
    return {{1, QByteArray(700, 'a')}, {2, QByteArray("two")}};
}

// Reads Docs and Certificates from a test device into Storage in stream mode,
// adding to what it holds from daily report 1; "OK", or "FAILED:" and the
// message.
QString AddingRead(const QString& Storage, const QList<TDoc>& Docs, const QList<TCertificate>& Certificates)
{
    TPMAddingRead read(Unique, Docs);
    read.Certificates = Certificates;
    return read.Run(Storage);
}

// Every file below Folder with its bytes (links and folders left out).
QMap<QString, QByteArray> FilesBelow(const QString& Folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& rel : Tree(Folder))
        if (!rel.endsWith('/'))
            files[rel] = ReadFile(Folder + "/" + rel);
    return files;
}

bool IsHidden(const QString& Rel)
{
    return Rel.section('/', -1).startsWith('.');
}

// The companions of the separate-files document file Rel.
QStringList CompanionsOf(const QString& Rel)
{
    return {Rel + ".JWS", Rel + ".PRINTOUT", Rel + ".METADATA"};
}

bool IsDocumentFile(const QString& Rel)
{
    return !Rel.contains('/') && !IsHidden(Rel) && !Rel.endsWith(".JWS") && !Rel.endsWith(".PRINTOUT") &&
           !Rel.endsWith(".METADATA");
}

// Makes To a copy of the files below From (a file system that keeps no modes
// takes no "cp -a").
void CopyFiles(const QString& From, const QString& To)
{
    QDir(To).removeRecursively();
    for (const QString& rel : Tree(From)) {
        if (rel.endsWith('/')) {
            ASSERT_TRUE(QDir().mkpath(To + "/" + rel));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(To + "/" + rel).absolutePath()));
            ASSERT_TRUE(QFile::copy(From + "/" + rel, To + "/" + rel)) << rel.toStdString();
        }
    }
}

// The store of Storage as a first read left it (daily report 1, two
// certificates) is copied to Pristine and restored from there (Restore)
// before each run of the read that adds daily report 2 and certificate 3,
// killed at each of its steps in the store's folders; Separate: the store is
// of separate files. A working name a kill left may stay until the next start
// where WorkingNames (a file system without unnamed files).
void KillAtEachStep(const QString& Storage, const QString& Pristine, bool Separate, bool WorkingNames,
                    const std::function<void(const QString& From, const QString& To)>& Restore)
{
    const QList<TDoc> docs = AllDocuments();
    ASSERT_EQ(AddingRead(Storage, docs.mid(0, 4), EarlierCertificates()), "OK");
    const QString pmData = QDir(DeviceOf(Storage) + "/PMData").canonicalPath();
    ASSERT_FALSE(pmData.isEmpty());
    // The files looked at: the whole store, or its certificates.
    const QString watched = Separate ? pmData : pmData + "/Certificates";
    const QMap<QString, QByteArray> earlier = FilesBelow(watched);
    ASSERT_GE(earlier.size(), 2);
    Restore(Storage, Pristine);

    const ForkedFaultRun::TOperation read = [Storage, docs] {
        return AddingRead(Storage, docs, EarlierCertificates() << TCertificate{3, QByteArray(900, 'c')});
    };
    const QStringList handed = ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls;
    const ForkedFaultRun::TRun whole = ForkedFaultRun::Run(read, handed);
    ASSERT_EQ(whole.Outcome, "OK");
    const QMap<QString, QByteArray> complete = FilesBelow(watched);
    QStringList added;
    for (auto it = complete.cbegin(); it != complete.cend(); ++it) {
        EXPECT_FALSE(IsHidden(it.key())) << it.key().toStdString();
        if (!earlier.contains(it.key()))
            added << it.key();
    }
    // Certificate 3 and, in a separate-files store, the parts of the four
    // documents of daily report 2.
    ASSERT_TRUE(added.contains("3.crt") || added.contains("Certificates/3.crt")) << added.join(", ").toStdString();
    if (Separate)
        ASSERT_GE(added.size(), 1 + 4 * 2);

    int killed = 0;
    int workingLeft = 0;
    for (const ForkedFaultRun::TCall& step : ForkedFaultRun::Steps(whole.Calls)) {
        if (!step.Path.contains(watched + "/"))
            continue;
        SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
        Restore(Pristine, Storage);
        const ForkedFaultRun::TRun o = ForkedFaultRun::RunWithFault(read, {step.Name, step.When});
        ASSERT_TRUE(o.Killed);
        ++killed;
        for (const bool started : {false, true}) {
            SCOPED_TRACE(started ? "after the next start" : "as the kill left it");
            if (started)
                RecoverStorageFolder(Storage);
            const QMap<QString, QByteArray> now = FilesBelow(watched);
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                const QString& rel = it.key();
                if (IsHidden(rel)) {
                    // A working name of a save, where the file system has no
                    // unnamed files, until the next start.
                    EXPECT_TRUE(!started && WorkingNames && IsWorkingName(rel.section('/', -1))) << rel.toStdString();
                    workingLeft += started ? 0 : 1;
                    continue;
                }
                EXPECT_TRUE(it.value() == earlier.value(rel, "<none>") || it.value() == complete.value(rel))
                    << rel.toStdString() << ": " << it.value().size() << " bytes";
                // A document listed has all of its parts.
                if (Separate && IsDocumentFile(rel))
                    for (const QString& part : CompanionsOf(rel))
                        EXPECT_EQ(now.contains(part), complete.contains(part)) << part.toStdString();
            }
        }
    }
    // At least a write and a change of a name for each new file.
    EXPECT_GE(killed, 2 * added.size());
    // Without unnamed files, a kill before a new file took its name left its
    // working name.
    EXPECT_EQ(workingLeft > 0, WorkingNames);
}

TEST(NewStoreFiles, AKillAtAnyStepLeavesEachFileOfTheStoreWholeOrAbsent)
{
    const struct {
        bool Separate;
        bool UnnamedFiles;
    } rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.Separate ? "separate files" : "index and data")
                                        << (row.UnnamedFiles ? ", unnamed files" : ", no unnamed files"));
        TNewFilesStoreScope scope(row.Separate, row.UnnamedFiles);
        QTemporaryDir tmp;
        KillAtEachStep(tmp.path() + "/storage", tmp.path() + "/pristine", row.Separate, !row.UnnamedFiles,
                       [](const QString& From, const QString& To) { CopyTree(From, To); });
    }
}

// The same on an exFAT stick (an image mounted through FUSE), whose file
// system has no unnamed files and refuses renames with flags. Skipped where
// the machine cannot mount the image.
TEST(NewStoreFiles, OnAnExfatStickAKillLeavesEachFileOfTheStoreWholeOrAbsent)
{
    QTemporaryDir tmp;
    const TExfatImage stick(tmp.path());
    if (!stick.Mounted())
        GTEST_SKIP() << stick.Reason().toStdString();
    for (const bool separate : {true, false}) {
        SCOPED_TRACE(separate ? "separate files" : "index and data");
        TNewFilesStoreScope scope(separate, true);
        const QString storage = stick.MountPoint() + "/Dane" + (separate ? "1" : "2");
        KillAtEachStep(storage, tmp.path() + (separate ? "/pristine1" : "/pristine2"), separate, true, CopyFiles);
    }
}

} // namespace

// A whole-file save killed at every write and at every change of a name in
// its folder: the earlier file stays byte for byte, an unnamed working file
// leaves nothing behind, and the next save of the same file leaves nothing of
// the killed one. Many files saved in a batch sync their folder once; one that
// fails to sync there keeps its target and is told when the batch ends. A
// batch killed midway leaves no working name in the folder it saved into once
// the next start has looked at its notes; one whose files are new and unnamed
// leaves none at all.
#include "common/WholeFileSave.h"

#include "common/SystemErrorReason.h"
#include "support/FaultRun.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <utility>
#include <iostream>
#include <vector>

namespace {

using TempFolder::ReadFile;
using TempFolder::WriteFile;

const QString ChildTest = "WholeFileSaveFaults.DISABLED_Child";

QByteArray Pattern(qsizetype Size, char First)
{
    QByteArray b(Size, Qt::Uninitialized);
    for (qsizetype i = 0; i < Size; ++i)
        b[i] = char(First + (i * 7 + i / 64) % 26);
    return b;
}

QStringList Names(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// "<unnamed|named> <single|batch> <count> <folder>": saves count files, the
// first of 300 000 bytes in pieces over "report.txt", the others small.
QString Save(const QString& Argument)
{
    const QStringList a = Argument.split(' ');
    TWholeFileSave::SetUnnamedFilesAllowed(a[0] == "unnamed");
    std::unique_ptr<TWholeFileSaveBatch> batch;
    if (a[1] == "batch")
        batch = std::make_unique<TWholeFileSaveBatch>();
    const QString folder = a.mid(3).join(' ');
    const QByteArray report = Pattern(300000, 'a');
    TWholeFileSave f(folder + "/report.txt");
    bool ok = f.open(QIODevice::WriteOnly);
    for (qsizetype at = 0; ok && at < report.size(); at += 10000)
        ok = f.write(report.mid(at, 10000)) == 10000;
    if (!ok || !f.commit())
        return f.errorString();
    for (int i = 1; i < a[2].toInt(); ++i) {
        QString reason;
        if (!SaveWholeFile(folder + QString("/%1.txt").arg(i), "small", reason))
            return reason;
    }
    const bool finished = !batch || batch->Finish();
    TWholeFileSave::SetUnnamedFilesAllowed(true);
    if (!finished)
        return "FAILED " + batch->FailedFile() + ": " + batch->FailureReason();
    return "OK";
}

TEST(WholeFileSaveFaults, DISABLED_Child)
{
    if (!FaultRun::IsChild())
        GTEST_SKIP();
    FaultRun::Mark();
    const QString outcome = Save(FaultRun::ChildArgument());
    FaultRun::Mark();
    std::cout << "OUTCOME:" << outcome.toStdString() << std::endl;
}

const QString BatchChildTest = "WholeFileSaveFaults.DISABLED_BatchChild";
constexpr int BatchFiles = 20;

QString BatchTarget(const QString& Folder, int I)
{
    return Folder + QString("/document %1.pdf").arg(I, 2, 10, QChar('0'));
}

// "<unnamed|named> <notes folder> <folder>" (no blanks in the notes folder's
// path): a batch saves BatchFiles files, each as the program saves a PDF per
// document.
TEST(WholeFileSaveFaults, DISABLED_BatchChild)
{
    if (!FaultRun::IsChild())
        GTEST_SKIP();
    const QStringList a = FaultRun::ChildArgument().split(' ');
    TWholeFileSave::SetUnnamedFilesAllowed(a[0] == "unnamed");
    TWholeFileSaveBatch::SetNotesFolder(a[1]);
    const QString folder = a.mid(2).join(' ');
    FaultRun::Mark();
    QString outcome = "OK";
    {
        TWholeFileSaveBatch batch(folder);
        for (int i = 0; i < BatchFiles && outcome == "OK"; ++i)
            if (!SaveWholeFile(BatchTarget(folder, i), Pattern(3000 + i, 'a'), outcome))
                break;
        if (outcome == "OK" && !batch.Finish())
            outcome = batch.FailureReason();
    }
    FaultRun::Mark();
    FaultRun::TellOutcome(outcome);
}

TEST(WholeFileSaveFaults, ABatchKilledMidwayLeavesNoWorkingNameOnceTheNextStartHasLookedAtItsNotes)
{
    struct TCase {
        const char* Way;
        bool Replacing;   // the targets are there before
        const char* Call; // the kill, at the When-th such call of a thread
        int When;
        bool NoneAtAll; // nothing is left even before the next start
    };
    // The first rename of a thread: a replacing file has its working name; a
    // new unnamed one takes its target's name in one link, and is never
    // renamed. The tenth write: nine named files wait for their group.
    const std::vector<TCase> cases{
        {"unnamed", true, "rename", 1, false},
        {"unnamed", false, "rename", 1, true},
        {"named", false, "write", 10, false},
        {"named", true, "rename", 1, false},
    };
    QTemporaryDir tmp;
    const QString notes = tmp.path() + "/user";
    const QString folder = tmp.path() + "/user's folder";
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Way) + (c.Replacing ? " replacing" : " new") + ", " + c.Call + " #" +
                     std::to_string(c.When));
        QDir(folder).removeRecursively();
        QDir(notes).removeRecursively();
        QDir().mkpath(folder);
        QDir().mkpath(notes);
        QStringList targets;
        for (int i = 0; i < BatchFiles; ++i) {
            targets << QFileInfo(BatchTarget(folder, i)).fileName();
            if (c.Replacing)
                WriteFile(BatchTarget(folder, i), Pattern(100 + i, 'A'));
        }
        const FaultRun::TOutcome o = FaultRun::RunWithFault(BatchChildTest, QString(c.Way) + " " + notes + " " + folder,
                                                            c.Call, c.When, "signal=KILL");
        // Each target is its earlier file or its new one, whole.
        for (int i = 0; i < BatchFiles; ++i) {
            const QString target = BatchTarget(folder, i);
            const bool there = QFileInfo::exists(target);
            if (there || c.Replacing) {
                EXPECT_TRUE(ReadFile(target) == Pattern(3000 + i, 'a') ||
                            (c.Replacing && ReadFile(target) == Pattern(100 + i, 'A')))
                    << target.toStdString();
            }
        }
        const auto workingNames = [&folder] {
            QStringList left;
            for (const QString& name : Names(folder))
                if (name.startsWith('.'))
                    left << name;
            return left;
        };
        if (c.NoneAtAll)
            EXPECT_EQ(workingNames(), QStringList());
        else
            EXPECT_FALSE(o.Finished) << o.Output.toStdString();
        // The next start.
        RemoveSaveBatchLeftovers(notes);
        EXPECT_EQ(workingNames(), QStringList());
        EXPECT_EQ(Names(notes), QStringList());
        for (const QString& name : Names(folder))
            EXPECT_TRUE(targets.contains(name)) << name.toStdString();
    }
}

TEST(WholeFileSaveFaults, AKillAtAnyStepKeepsTheEarlierFileAndTheNextSaveLeavesNothing)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/user's folder";
    const QString target = folder + "/report.txt";
    const QByteArray earlier = Pattern(120000, 'A');
    const QStringList calls = FaultRun::WriteCalls + QStringList{"linkat", "rename"};
    for (const QString way : {"unnamed", "named"}) {
        SCOPED_TRACE(way.toStdString());
        const QString argument = way + " single 1 " + folder;
        QDir(folder).removeRecursively();
        WriteFile(target, earlier);
        const QMap<QString, QList<int>> counted = FaultRun::CountCalls(ChildTest, argument, calls);
        ASSERT_GE(counted.value("write").size(), 4);
        ASSERT_EQ(counted.value("rename").size(), 1);
        ASSERT_EQ(counted.value("linkat").size(), way == "unnamed" ? 1 : 0);
        ASSERT_EQ(ReadFile(target), Pattern(300000, 'a'));
        for (auto it = counted.cbegin(); it != counted.cend(); ++it)
            for (const int when : it.value()) {
                SCOPED_TRACE((it.key() + " #" + QString::number(when)).toStdString());
                QDir(folder).removeRecursively();
                WriteFile(target, earlier);
                const FaultRun::TOutcome o = FaultRun::RunWithFault(ChildTest, argument, it.key(), when, "signal=KILL");
                EXPECT_FALSE(o.Finished);
                EXPECT_EQ(ReadFile(target), earlier);
                // An unnamed file goes with the killed run until it is whole.
                if (way == "unnamed" && it.key() != "rename")
                    EXPECT_EQ(Names(folder), QStringList{"report.txt"});

                // The next save of the same file leaves nothing of the killed one.
                TWholeFileSave::SetUnnamedFilesAllowed(way == "unnamed");
                QString reason;
                EXPECT_TRUE(SaveWholeFile(target, "next", reason)) << reason.toStdString();
                TWholeFileSave::SetUnnamedFilesAllowed(true);
                EXPECT_EQ(Names(folder), QStringList{"report.txt"});
                EXPECT_EQ(ReadFile(target), QByteArray("next"));
            }
    }
}

TEST(WholeFileSaveFaults, ABatchSyncsEachFileAndItsFolderOnce)
{
    QTemporaryDir tmp;
    for (const QString way : {"unnamed", "named"}) {
        SCOPED_TRACE(way.toStdString());
        const QMap<QString, QList<int>> single =
            FaultRun::CountCalls(ChildTest, way + " single 5 " + tmp.path(), {"fsync", "fdatasync"});
        // The batch syncs on threads of its own.
        const QMap<QString, QList<int>> batch =
            FaultRun::CountCalls(ChildTest, way + " batch 5 " + tmp.path(), {"fsync", "fdatasync"}, true);
        // Each file, and the folder after each rename.
        EXPECT_EQ(single.value("fsync").size() + single.value("fdatasync").size(), 10);
        // Each file, and the folder once.
        EXPECT_EQ(batch.value("fsync").size() + batch.value("fdatasync").size(), 6);
        EXPECT_EQ(Names(tmp.path()), QStringList({"1.txt", "2.txt", "3.txt", "4.txt", "report.txt"}));
    }
}

TEST(WholeFileSaveFaults, AFileThatFailsToSyncInABatchKeepsItsTargetAndTheLaterOnesAreDropped)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/user's folder";
    const QString target = folder + "/report.txt";
    const QByteArray earlier = Pattern(120000, 'A');
    // The first file replaces one of the same mode (its data alone is
    // synced); a named working file gets its mode changed (all of it is).
    // The fault comes at the first such sync of each thread: the batch's
    // files are synced on one of its threads, in the order they were saved.
    for (const auto& [way, call] : {std::pair<QString, QString>{"unnamed", "fdatasync"}, {"named", "fsync"}}) {
        SCOPED_TRACE(way.toStdString());
        QDir(folder).removeRecursively();
        WriteFile(target, earlier);
        const FaultRun::TOutcome o =
            FaultRun::RunWithFault(ChildTest, way + " batch 5 " + folder, call, 1, "error=EIO");
        ASSERT_TRUE(o.Finished);
        EXPECT_TRUE(o.Output.contains("OUTCOME:FAILED " + target + ": " + SystemErrorReason(EIO) + "\n"))
            << o.Output.toStdString();
        EXPECT_EQ(ReadFile(target), earlier);
        // Nothing of the failed file nor of the four handed over after it.
        EXPECT_EQ(Names(folder), QStringList{"report.txt"});
    }
}

} // namespace

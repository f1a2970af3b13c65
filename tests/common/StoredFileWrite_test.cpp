// Writing a file of a store again: a file there of the same contents is left
// untouched (inode and time), one of other contents (one cut short or emptied
// among them) is replaced whole by a new file, a link is replaced and never
// written through, and a name not taken is created; on a disk that is full,
// or fills midway, a file there stays byte for byte and a new one is not left
// half written. A new file shows under its name only whole: a run killed at
// any of its steps leaves the name free or the file with all of its bytes,
// with unnamed files and where the file system has none. Against the disk
// itself (stat, the bytes).
#include "common/StoredFileWrite.h"

#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"
#include "common/WorkingNames.h"
#include "support/ForkedFaultRun.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using TempFolder::ReadFile;
using TempFolder::Tree;
using TempFolder::WriteFile;

struct stat StatOf(const QString& File)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(File).constData(), &st), 0) << File.toStdString();
    return st;
}

// Gives the file an old time, so that a file written again shows it.
void Age(const QString& File)
{
    const timespec old[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(File).constData(), old, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(StoredFileWrite, ASameFileStaysUntouchedAnotherIsReplacedWhole)
{
    QTemporaryDir tmp;
    const QString outside = tmp.path() + "/outside";
    WriteFile(outside, "outside");
    const struct {
        const char* Name;
        const char* Earlier; // nullptr: no file; "->": a link to the outside file
        QByteArray Bytes;
        bool Untouched;
    } cases[] = {
        {"new", nullptr, "new contents", false},
        {"same", "stored", "stored", true},
        {"longer", "stored", "stored and more", false},
        {"shorter", "stored", "sto", false},
        {"same size", "stored", "STORED", false},
        {"empty", "stored", "", false},
        // Left by a run killed while writing it in place.
        {"cut", "stored and", "stored and more", false},
        {"emptied", "", "stored", false},
        {"link", "->", "outside", false},
        {"dangling link", "->nowhere", "outside", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = tmp.path() + "/" + c.Name;
        if (QByteArray(c.Earlier ? c.Earlier : "").startsWith("->"))
            ASSERT_TRUE(QFile::link(c.Earlier == QByteArray("->") ? outside : tmp.path() + "/nowhere", file));
        else if (c.Earlier)
            WriteFile(file, c.Earlier);
        if (c.Earlier)
            Age(file);
        struct stat before {};
        if (c.Earlier)
            before = StatOf(file);
        QString reason;
        ASSERT_TRUE(WriteStoredFile(file, c.Bytes, reason)) << reason.toStdString();
        const struct stat after = StatOf(file);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        EXPECT_EQ(ReadFile(file), c.Bytes);
        if (c.Earlier) {
            EXPECT_EQ(after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec, c.Untouched);
            // Replaced, never rewritten in place.
            if (!c.Untouched) {
                EXPECT_NE(after.st_ino, before.st_ino);
            }
        }
    }
    EXPECT_EQ(ReadFile(outside), "outside");
    // Nothing but the files written.
    EXPECT_EQ(Tree(tmp.path()), QStringList({"cut", "dangling link", "emptied", "empty", "link", "longer", "new",
                                             "outside", "same", "same size", "shorter"}));
}

// Where the file system has no unnamed files, for the time of the scope.
class TNoUnnamedFilesScope {
public:
    explicit TNoUnnamedFilesScope(bool Refused) { TWholeFileSave::SetUnnamedFilesAllowed(!Refused); }
    ~TNoUnnamedFilesScope() { TWholeFileSave::SetUnnamedFilesAllowed(true); }
};

TEST(StoredFileWrite, AFullDiskKeepsAStoredFileAndLeavesNoPartOfANewOne)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no unnamed files" : "unnamed files");
        TNoUnnamedFilesScope scope(refused);
        TSmallFilesystem disk{512 * 1024};
        ASSERT_TRUE(disk.Mounted());
        const QString folder = disk.Path() + "/store";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray stored(20000, 's');
        WriteFile(folder + "/stored", stored);
        const QByteArray bytes(64 * 1024, 'n');
        // Full, and room for part of the new contents only.
        for (const qint64 left : {qint64(0), qint64(8192)}) {
            SCOPED_TRACE(left);
            ASSERT_TRUE(disk.Fill(left));
            for (const QString name : {"stored", "new"}) {
                SCOPED_TRACE(name.toStdString());
                QString reason;
                EXPECT_FALSE(WriteStoredFile(folder + "/" + name, bytes, reason));
                EXPECT_EQ(reason, SystemErrorReason(ENOSPC));
            }
            EXPECT_EQ(ReadFile(folder + "/stored"), stored);
            EXPECT_EQ(Tree(folder), QStringList({"stored"}));
            ASSERT_TRUE(QFile::remove(disk.FillerName()));
        }
        // With room again, the new contents replace it whole.
        QString reason;
        EXPECT_TRUE(WriteStoredFile(folder + "/stored", bytes, reason)) << reason.toStdString();
        EXPECT_EQ(ReadFile(folder + "/stored"), bytes);
    }
}

mode_t Umask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// A new file, written in a child of the test killed at each of its steps in
// turn (every write, change of a name and sync): after each kill the stored
// file beside it is as it was and the new name is free or holds all of the
// new bytes; a working name the kill left is hidden and of the program's own
// shape (where the file system has no unnamed files; with them, none is ever
// left). Written to the end, the file has the usual mode under the umask and
// no working name stays; it is not synced on its own.
TEST(StoredFileWrite, ANewFileShowsUnderItsNameOnlyWhole)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/store";
    const QByteArray stored = "stored";
    QByteArray bytes;
    for (int k = 0; k < 200000; ++k)
        bytes += char('a' + k % 23);
    const auto reset = [&] {
        QDir(folder).removeRecursively();
        WriteFile(folder + "/stored", stored);
    };
    const QStringList handed = ForkedFaultRun::WriteCalls + ForkedFaultRun::NameCalls + ForkedFaultRun::SyncCalls;
    const ForkedFaultRun::TOperation write = [folder, bytes] {
        QString reason;
        return WriteStoredFile(folder + "/new", bytes, reason) ? QString("OK") : "FAILED:" + reason;
    };
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no unnamed files" : "unnamed files");
        TNoUnnamedFilesScope scope(refused);
        reset();
        const ForkedFaultRun::TRun whole = ForkedFaultRun::Run(write, handed);
        ASSERT_EQ(whole.Outcome, "OK");
        EXPECT_EQ(Tree(folder), QStringList({"new", "stored"}));
        EXPECT_EQ(ReadFile(folder + "/new"), bytes);
        EXPECT_EQ(StatOf(folder + "/new").st_mode & 07777, 0666 & ~Umask());
        EXPECT_EQ(ForkedFaultRun::CountOf(whole.Calls, "fsync") + ForkedFaultRun::CountOf(whole.Calls, "fdatasync"), 0);

        int killed = 0;
        for (const ForkedFaultRun::TCall& step : whole.Calls) {
            SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
            reset();
            const ForkedFaultRun::TRun o = ForkedFaultRun::RunWithFault(write, {step.Name, step.When});
            ASSERT_TRUE(o.Killed);
            ++killed;
            EXPECT_EQ(ReadFile(folder + "/stored"), stored);
            QStringList visible;
            for (const QString& name : Tree(folder)) {
                if (!name.startsWith('.'))
                    visible << name;
                else if (refused)
                    EXPECT_TRUE(IsSavingFileOf(name, "new")) << name.toStdString();
                else
                    ADD_FAILURE() << "left: " << name.toStdString();
            }
            if (visible.contains("new"))
                EXPECT_EQ(ReadFile(folder + "/new"), bytes);
            visible.removeAll("new");
            EXPECT_EQ(visible, QStringList({"stored"}));
        }
        EXPECT_GE(killed, 2);
    }
}

} // namespace

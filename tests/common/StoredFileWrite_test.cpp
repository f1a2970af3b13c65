// Writing a file of a store again: a file there of the same contents is left
// untouched (inode and time), one of other contents is replaced whole by a
// new file, a link is replaced and never written through, and a name not
// taken is created; on a disk that is full, or fills midway, a file there
// stays byte for byte and a new one is not left half written. Against the
// disk itself (stat, the bytes).
#include "common/StoredFileWrite.h"

#include "common/SystemErrorReason.h"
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
        {"link", "->", "outside", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = tmp.path() + "/" + c.Name;
        if (c.Earlier == QByteArray("->"))
            ASSERT_TRUE(QFile::link(outside, file));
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
    EXPECT_EQ(Tree(tmp.path()),
              QStringList({"empty", "link", "longer", "new", "outside", "same", "same size", "shorter"}));
}

TEST(StoredFileWrite, AFullDiskKeepsAStoredFileAndLeavesNoPartOfANewOne)
{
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

} // namespace

// Something that no read wrote under the name of a read's note
// (".Device.Info.adding") in a device folder: a folder, a link, a pipe, a
// socket, a device. No read that adds could put its note there; but the name
// is the program's own, so the recovery of the folder (at the program's
// start, at its opening, and the read's own) removes it: a link itself, never
// what it leads to; a folder with what it holds, following no link in it; a
// pipe, a socket or a device without opening it. The read that adds then
// ends well and leaves no such entry, and nothing outside the device folder
// changes.

#include "common/Leftovers.h"
#include "common/WorkingNames.h"
#include "support/PMAddingRead.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceProtectedMemory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace TempFolder;

namespace {

const QString Unique = QStringLiteral("TKN1234567890");

QString Storage(const QString& Root)
{
    return Root + "/storage";
}

QString Device(const QString& Root)
{
    return Storage(Root) + "/" + Unique;
}

QList<TTestDeviceProtectedMemory::TDocument> Documents()
{
    return TTestDeviceProtectedMemory::MakeDocuments(12, Unique, 2);
}

// Whether anything has the name Path (a link not followed).
bool Exists(const QString& Path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

QByteArray Encoded(const QString& Path)
{
    return QFile::encodeName(Path);
}

void MakeLink(const QString& To, const QString& Path)
{
    ASSERT_EQ(::symlink(Encoded(To).constData(), Encoded(Path).constData()), 0);
}

// A socket bound to Path, closed again: its name stays.
void MakeSocket(const QString& Path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = Encoded(Path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// What is put under the note's name, one row each; Outside is a folder
// outside the storage folder holding "file" and "folder/inner".
const QStringList Entries{
    "a folder", "a link to a file outside", "a link to a folder outside", "a dangling link", "a pipe",
    "a socket", "a character device"};

void Make(const QString& Entry, const QString& Path, const QString& Outside)
{
    if (Entry == "a folder") {
        // Folders in folders, a link to the folder outside and a pipe in
        // them.
        WriteFile(Path + "/file", "in the folder");
        WriteFile(Path + "/sub/subsub/file", "deeper");
        MakeLink(Outside + "/folder", Path + "/sub/link to a folder outside");
        MakeLink(Outside + "/file", Path + "/sub/subsub/link to a file outside");
        ASSERT_EQ(::mkfifo(Encoded(Path + "/sub/pipe").constData(), 0600), 0);
    } else if (Entry == "a link to a file outside") {
        MakeLink(Outside + "/file", Path);
    } else if (Entry == "a link to a folder outside") {
        MakeLink(Outside + "/folder", Path);
    } else if (Entry == "a dangling link") {
        MakeLink(Outside + "/nothing", Path);
    } else if (Entry == "a pipe") {
        ASSERT_EQ(::mkfifo(Encoded(Path).constData(), 0600), 0);
    } else if (Entry == "a socket") {
        MakeSocket(Path);
    } else {
        // A character device, that of /dev/null (the tests run as root).
        ASSERT_EQ(::mknod(Encoded(Path).constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    ASSERT_TRUE(Exists(Path));
}

// The recoveries that meet the entry, one row each.
const QStringList Recoveries{"program start", "opening the device folder", "the read's own"};

TEST(AddingNoteNameTaken, TheRecoveryRemovesWhatIsNoNoteAndTheReadThatAddsEndsWell)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    const QString outside = root + "/outside";
    WriteFile(outside + "/file", "outside the storage folder");
    WriteFile(outside + "/folder/inner", "inside a folder outside");
    const QStringList outsideBefore = Snapshot(outside);
    ASSERT_EQ(TPMAddingRead(Unique, Documents().mid(0, 4)).Run(Storage(root)), "OK");
    CopyTree(Storage(root), root + "/pristine");

    const QString note = Device(root) + "/" + AddingNoteName();
    for (const QString& entry : Entries) {
        for (const QString& recovery : Recoveries) {
            SCOPED_TRACE((entry + ", " + recovery).toStdString());
            CopyTree(root + "/pristine", Storage(root));
            Make(entry, note, outside);
            if (recovery == "program start")
                RecoverStorageFolder(Storage(root));
            else if (recovery == "opening the device folder")
                RecoverDeviceFolder(Device(root));
            if (recovery != "the read's own")
                EXPECT_FALSE(Exists(note)) << "left by the recovery";

            EXPECT_EQ(TPMAddingRead(Unique, Documents()).Run(Storage(root)), "OK");
            EXPECT_FALSE(Exists(note));
            EXPECT_EQ(StoredDocumentsById(Device(root) + "/PMData/").size(), 12);
            EXPECT_EQ(Snapshot(outside), outsideBefore);
        }
    }
}

} // namespace

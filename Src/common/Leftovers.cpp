#include "common/Leftovers.h"

#include "common/FolderSync.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String DeviceInfoName("Device.Info");

QStringList EntriesOf(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool LStat(const QString& Path, struct stat& St)
{
    return ::lstat(QFile::encodeName(Path).constData(), &St) == 0;
}

bool Exists(const QString& Path)
{
    struct stat st {};
    return LStat(Path, st);
}

// Removes a working folder unless a live run holds its lock. The folder is
// opened without following a link, and removed while the lock is held here.
void RemoveFolderUnlessLive(const QString& Path)
{
    const QByteArray name = QFile::encodeName(Path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        QDir(Path).removeRecursively();
    ::close(fd);
}

// Removes the working file of a save unless the save is still running: a live
// save holds a lock on its file until it ends.
void RemoveFileUnlessLive(const QString& Path)
{
    const QByteArray name = QFile::encodeName(Path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(name.constData());
    ::close(fd);
}

// Whether the working folder Path exists and a live run holds its lock.
bool IsLive(const QString& Path)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool live = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return live;
}

// Removes a folder, or a link in its place (never what it leads to).
void RemoveEntry(const QString& Path)
{
    struct stat st {};
    if (!LStat(Path, st))
        return;
    if (S_ISDIR(st.st_mode))
        QDir(Path).removeRecursively();
    else
        ::unlink(QFile::encodeName(Path).constData());
}

} // namespace

void RecoverInterruptedReplacements(const QString& Folder)
{
    const QDir dir(Folder);
    const QStringList names = EntriesOf(Folder);
    bool renamed = false;
    for (const QString& name : names) {
        QString target;
        QString suffix;
        if (!IsAsideFolderName(name, &target, &suffix))
            continue;
        // The replacement that set it aside still runs while its fresh
        // folder, of the same random characters, is locked.
        if (IsLive(dir.filePath(ReadingFolderPrefix(target) + suffix)))
            continue;
        const QString aside = dir.filePath(name);
        const QString original = dir.filePath(target);
        if (Exists(original)) {
            // The new folder took its place: the earlier one only waited to
            // be removed.
            RemoveEntry(aside);
        } else if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(original).constData()) == 0) {
            // Nothing took its place: the earlier folder comes back.
            renamed = true;
        }
    }
    if (renamed)
        SyncFolder(Folder);
    // A store folder in place that brought its "Device.Info" along.
    for (const QString& name : EntriesOf(Folder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString sub = dir.filePath(name);
        struct stat st {};
        if (LStat(sub, st) && S_ISDIR(st.st_mode))
            PublishPendingDeviceInfo(sub, Folder);
    }
}

void RecoverStorageFolder(const QString& StorageFolder)
{
    RecoverInterruptedReplacements(StorageFolder);
    const QDir dir(StorageFolder);
    for (const QString& name : EntriesOf(StorageFolder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        struct stat st {};
        if (LStat(dir.filePath(name), st) && S_ISDIR(st.st_mode))
            RecoverInterruptedReplacements(dir.filePath(name));
    }
}

void RemoveLeftovers(const QString& Folder)
{
    const QDir dir(Folder);
    for (const QString& name : EntriesOf(Folder)) {
        const bool folderName = IsWorkingFolderName(name);
        if (!folderName && !IsWorkingFileName(name))
            continue;
        const QString path = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            ::unlink(encoded.constData());
        else if (folderName && S_ISDIR(st.st_mode))
            RemoveFolderUnlessLive(path);
        else if (!folderName && S_ISREG(st.st_mode))
            RemoveFileUnlessLive(path);
    }
}

int PublishPendingDeviceInfo(const QString& StoreFolder, const QString& DeviceFolder)
{
    const QString pending = QDir(StoreFolder).filePath(PendingDeviceInfoName());
    struct stat st {};
    if (!LStat(pending, st) || !S_ISREG(st.st_mode))
        return 0;
    QString target = QDir(DeviceFolder).filePath(DeviceInfoName);
    for (const QString& name : EntriesOf(DeviceFolder))
        if (name.compare(DeviceInfoName, Qt::CaseInsensitive) == 0) {
            target = QDir(DeviceFolder).filePath(name);
            break;
        }
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        // Another run finished it in the meantime.
        if (error == ENOENT && !Exists(pending))
            return 0;
        return error;
    }
    if (const int error = SyncFolder(DeviceFolder))
        return error;
    return SyncFolder(StoreFolder);
}

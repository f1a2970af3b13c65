#include "common/Leftovers.h"

#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

} // namespace

void RemoveLeftovers(const QString& Folder, bool InDeviceFolder)
{
    const QDir dir(Folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const bool folderName = IsWorkingFolderName(name);
        if (!folderName && !IsWorkingFileName(name, InDeviceFolder))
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
            ::unlink(encoded.constData());
    }
}

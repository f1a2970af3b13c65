/*
 * Makes a fresh hidden working folder inside a parent folder and removes it again when the object
 * goes. The constructor draws random names until mkdir makes a new folder. It then holds the
 * folder open, takes an exclusive flock on it and, through NameLeadsTo, checks the name against
 * the open descriptor. The destructor removes the folder unless Keep() was called, then closes the
 * descriptor, which ends the lock.
 */
#include "common/WorkingFolder.h"

#include "common/NameLeadsTo.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TWorkingFolder::TWorkingFolder(const QString& Parent, const QString& Prefix)
{
    QString parent = Parent;
    // Trailing slashes are cut so that exactly one "/" joins the parent and the name; a lone "/"
    // is left as it is.
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    // Only EEXIST, a name already taken, draws a new suffix. Any other mkdir error ends at once
    // with its errno in FError. After 100 taken names FError stays EEXIST and the object is
    // invalid.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = parent + QLatin1Char('/') + Prefix + RandomWorkingSuffix();
        const QByteArray name = QFile::encodeName(path);
        if (::mkdir(name.constData(), 0777) != 0) {
            FError = errno;
            if (FError == EEXIST)
                continue;
            return;
        }
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            FError = errno;
            return;
        }
        struct stat opened {};
        // Locked, and still the folder made here: a clean-up of another
        // process may have taken it in the moment before the lock.
        if (::flock(fd, LOCK_EX) == 0 && NameLeadsTo(name, fd) && ::fstat(fd, &opened) == 0) {
            FDescriptor = fd;
            FPath = path;
            // Keeps the permission bits, including setuid, setgid and sticky, and drops the file
            // type bits.
            FMode = opened.st_mode & 07777;
            FError = 0;
            return;
        }
        FError = ENOENT;
        ::close(fd);
    }
}

TWorkingFolder::~TWorkingFolder()
{
    if (FDescriptor < 0)
        return;
    // The folder is removed before the descriptor is closed, so the lock still keeps other
    // clean-ups away while it goes.
    if (!FKeep)
        QDir(FPath).removeRecursively();
    ::close(FDescriptor);
}

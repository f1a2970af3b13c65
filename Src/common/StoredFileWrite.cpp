#include "common/StoredFileWrite.h"

#include "common/SystemErrorReason.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the regular file Name (not a link) holds exactly Bytes.
bool HoldsAlready(const QByteArray& Name, const QString& FileName, const QByteArray& Bytes)
{
    struct stat st {};
    if (::lstat(Name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != Bytes.size())
        return false;
    QByteArray earlier;
    QString ignored;
    return ReadWholeFile(FileName, Bytes.size(), earlier, ignored) && earlier == Bytes;
}

} // namespace

bool WriteStoredFile(const QString& FileName, const QByteArray& Bytes, QString& Reason)
{
    const QByteArray name = QFile::encodeName(FileName);
    int fd;
    do
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno != EEXIST) {
            Reason = SystemErrorReason(errno);
            return false;
        }
        if (HoldsAlready(name, FileName, Bytes))
            return true;
        return SaveWholeFile(FileName, Bytes, Reason);
    }
    int error = WriteFully(fd, Bytes.constData(), Bytes.size());
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (!error)
        return true;
    ::unlink(name.constData());
    Reason = SystemErrorReason(error);
    return false;
}

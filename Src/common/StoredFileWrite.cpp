#include "common/StoredFileWrite.h"

#include "common/SystemErrorReason.h"
#include "common/WholeFile.h"
#include "common/WholeFileSave.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Whether FileName, a regular file (not a link) of the status St, holds
// exactly Bytes: a file of another size, one cut short among them, never.
bool HoldsAlready(const struct stat& St, const QString& FileName, const QByteArray& Bytes)
{
    if (!S_ISREG(St.st_mode) || St.st_size != Bytes.size())
        return false;
    QByteArray earlier;
    QString ignored;
    return ReadWholeFile(FileName, Bytes.size(), earlier, ignored) && earlier == Bytes;
}

} // namespace

bool WriteStoredFile(const QString& FileName, const QByteArray& Bytes, QString& Reason)
{
    // Most files a read writes are new: the name is looked at only when it
    // turns out to be taken.
    const int error = WriteNewFile(FileName, Bytes);
    if (error == 0)
        return true;
    struct stat st {};
    if (error != EEXIST || ::lstat(QFile::encodeName(FileName).constData(), &st) != 0) {
        Reason = SystemErrorReason(error);
        return false;
    }
    if (HoldsAlready(st, FileName, Bytes))
        return true;
    return SaveWholeFile(FileName, Bytes, Reason);
}

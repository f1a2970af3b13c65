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

// Whether the last file this thread wrote had its name taken already. The
// files of a read come in runs (a daily report read again brings the files
// stored before, the next ones are new): while names are found taken, each
// is looked at first, so that no new file is written in vain; while they are
// new, none is.
thread_local bool LastNameTaken = false;

} // namespace

bool WriteStoredFile(const QString& FileName, const QByteArray& Bytes, QString& Reason)
{
    const QByteArray name = QFile::encodeName(FileName);
    struct stat st {};
    bool taken = false;
    if (LastNameTaken) {
        taken = ::lstat(name.constData(), &st) == 0;
        if (!taken && errno != ENOENT) {
            Reason = SystemErrorReason(errno);
            return false;
        }
    }
    if (!taken) {
        const int error = WriteNewFile(FileName, Bytes);
        if (error == 0) {
            LastNameTaken = false;
            return true;
        }
        if (error != EEXIST || ::lstat(name.constData(), &st) != 0) {
            Reason = SystemErrorReason(error);
            return false;
        }
    }
    LastNameTaken = true;
    if (HoldsAlready(st, FileName, Bytes))
        return true;
    return SaveWholeFile(FileName, Bytes, Reason);
}

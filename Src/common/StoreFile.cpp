/*
 * Wraps a read-write QFile for a store file: opening, a backup copy, whole-file replacement,
 * appends, syncs and positioned reads. Open and the helpers raise through the caller's
 * TStoreFileErrors with a formatted message, while Replace and Append return false and keep a
 * reason for the caller. Release closes the stream but remembers its name and position, so Reopen
 * can restore both. Appends and reads use the descriptor directly, after Qt's buffer is flushed so
 * both views of the file agree.
 */
#include "common/StoreFile.h"

#include "common/Exception.h"
#include "common/Format.h"
#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copy block of 1 MiB, and the number of items filled per write during Replace.
constexpr int64_t CopyBlockSize = 1048576;
constexpr size_t ItemsPerBlock = 16384;

[[noreturn]] void Raise(const TStoreFileErrors& Errors, const TUnitText& Text, const QString& FileName,
                        const QString& Detail)
{
    const QString message = Format(Text, FileName, Detail);
    Errors.Raise(message);
    throw Exception(message); // Raise always throws; never reached
}

} // namespace

std::unique_ptr<QFile> StoreOpenReadWrite(const QString& FileName, bool MustExist, const TStoreFileErrors& Errors)
{
    auto f = std::make_unique<QFile>(FileName);
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    if (MustExist)
        mode |= QIODevice::ExistingOnly;
    // Without MustExist a missing file is created; with it, opening fails instead.
    if (!f->open(mode))
        Raise(Errors, *Errors.OpenError, FileName, f->errorString());
    return f;
}

void StoreCopyFile(QFile& Source, const QString& BackupFileName, const TStoreFileErrors& Errors)
{
    const int64_t pos = Source.pos();
    // Puts the source back at its old position on every exit, thrown errors included.
    struct Restore {
        QFile& f;
        int64_t pos;
        ~Restore() { f.seek(pos); }
    } restore{Source, pos};
    // The source is ready before the copy is created, so a failure here
    // leaves no empty copy behind.
    if (!Source.flush() || !Source.seek(0))
        Raise(Errors, *Errors.OpenError, Source.fileName(), Source.errorString());
    QFile target(BackupFileName);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Raise(Errors, *Errors.CreateError, BackupFileName, target.errorString());
    QByteArray block;
    for (;;) {
        block = Source.read(CopyBlockSize);
        if (block.isEmpty())
            break;
        if (target.write(block) != block.size())
            Raise(Errors, *Errors.CreateError, BackupFileName, target.errorString());
    }
    // An empty read ends the loop both at end of file and on error; only an error away from the
    // end is raised.
    if (Source.error() != QFileDevice::NoError && !Source.atEnd())
        Raise(Errors, *Errors.OpenError, Source.fileName(), Source.errorString());
    // Closing flushes the target, so write errors that surface only then are caught.
    target.close();
    if (target.error() != QFileDevice::NoError)
        Raise(Errors, *Errors.CreateError, BackupFileName, target.errorString());
}

QString StoreWriteErrorText(const TUnitText& Text, const QString& FileName, const QString& Reason)
{
    QString where = FileName;
    // The file a.dat and the reason disk full give the text, CRLF, then a.dat: disk full; with
    // neither given, only the text remains.
    if (!Reason.isEmpty())
        where += (where.isEmpty() ? QString() : QStringLiteral(": ")) + Reason;
    return where.isEmpty() ? Text.Text() : Text.Text() + QStringLiteral("\r\n") + where;
}

// ---------------------------------------------------------------------------
// TStoreFile

void TStoreFile::Open(const QString& FileName, bool MustExist)
{
    FStream = StoreOpenReadWrite(FileName, MustExist, FErrors);
    FFileName = FileName;
}

void TStoreFile::OpenAtEnd(const QString& FileName)
{
    FStream = StoreOpenReadWrite(FileName, true, FErrors);
    FStream->seek(FStream->size());
}

void TStoreFile::Release()
{
    if (!FStream)
        return;
    FStream->flush();
    FStreamPos = FStream->pos();
    FFileName = FStream->fileName();
    FStream.reset();
}

void TStoreFile::Reopen()
{
    // Does nothing while the file is open or when no name is known; the file must still exist.
    if (FStream || FFileName.isEmpty())
        return;
    Open(FFileName, true);
    FStream->seek(FStreamPos);
}

void TStoreFile::Backup(const QString& BackupFileName)
{
    if (FStream)
        StoreCopyFile(*FStream, BackupFileName, FErrors);
}

bool TStoreFile::Replace(size_t Count, int ItemSize,
                         const std::function<void(size_t First, size_t N, char* Out)>& FillBlock)
{
    if (!FStream)
        return false;
    const QString fileName = FStream->fileName();
    TWholeFileSave out(fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        FReplaceError = out.errorString();
        return false;
    }
    QByteArray block;
    // FillBlock writes n items from index First into Out; 40000 items go as blocks of 16384, 16384
    // and 7232.
    for (size_t done = 0; done < Count;) {
        const size_t n = std::min(ItemsPerBlock, Count - done);
        block.resize(qsizetype(n) * ItemSize);
        FillBlock(done, n, block.data());
        if (out.write(block) != block.size()) {
            FReplaceError = out.errorString();
            // On a failed write the save is cancelled and the reason is kept in FReplaceError.
            out.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!out.commit()) {
        FReplaceError = out.errorString();
        return false;
    }
    // The stream is reopened on the new file and placed at its end, ready for appends.
    OpenAtEnd(fileName);
    return true;
}

bool TStoreFile::Replace(const QByteArray& Bytes)
{
    if (!FStream)
        return false;
    const QString fileName = FStream->fileName();
    TWholeFileSave out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(Bytes) != Bytes.size() || !out.commit()) {
        FReplaceError = out.errorString();
        return false;
    }
    OpenAtEnd(fileName);
    return true;
}

int TStoreFile::Sync()
{
    // Returns 0 or an errno value: EBADF when closed, EIO when Qt's buffer cannot be flushed, and
    // otherwise the result of fdatasync.
    if (!FStream)
        return EBADF;
    if (!FStream->flush())
        return EIO;
    return ::fdatasync(FStream->handle()) == 0 ? 0 : errno;
}

bool TStoreFile::Append(const QByteArray& Bytes, int64_t& Offset, QString& Detail)
{
    // FStream must be open. Offset is where the block starts, and it is set even for empty input.
    Offset = FStream->size();
    if (Bytes.isEmpty())
        return true;
    // Written by position straight to the file, so that a failure at any
    // part of the block (a disk that fills midway) is seen with its reason.
    int error = 0;
    // Qt's buffer is flushed first so that earlier buffered writes land before this one; an errno
    // of 0 after a failure is reported as EIO.
    if (!FStream->flush() || ::lseek(FStream->handle(), off_t(Offset), SEEK_SET) != off_t(Offset))
        error = errno != 0 ? errno : EIO;
    else
        error = WriteFully(FStream->handle(), Bytes.constData(), Bytes.size());
    if (error != 0) {
        Detail = SystemErrorReason(error);
        // No partial block stays behind a failed write.
        FStream->resize(Offset);
        return false;
    }
    // Moves the Qt stream past the new bytes, since the direct write did not move it.
    FStream->seek(Offset + Bytes.size());
    return true;
}

bool TStoreFile::ReadRange(int64_t Offset, int64_t Size, QByteArray& Out) const
{
    const int fd = FStream ? FStream->handle() : -1;
    struct stat st{};
    // The range is checked against the file's current size. pread leaves the stream position
    // unchanged.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !StoreRangeFits(Offset, Size, st.st_size))
        return false;
    Out.resize(Size);
    for (int64_t done = 0; done < Size;) {
        const ssize_t n = ::pread(fd, Out.data() + done, size_t(Size - done), off_t(Offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before Size bytes were read; both that and an error leave Out
        // empty.
        if (n <= 0) {
            Out.clear();
            return false;
        }
        done += n;
    }
    return true;
}

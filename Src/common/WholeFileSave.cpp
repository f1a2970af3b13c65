#include "common/WholeFileSave.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 65536;

// The process's umask, read without changing it (other threads may create
// files meanwhile); the usual 022 when it cannot be read.
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text))
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
    return 022;
}

// The mode the new file gets: the one of the file it replaces, else the mode
// a newly created file would have.
mode_t NewFileMode(const QByteArray& Target)
{
    struct stat st {};
    if (::stat(Target.constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

// Syncs the folder holding Name so that the rename itself is on disk.
void SyncFolderOf(const QByteArray& Name)
{
    const qsizetype slash = Name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : Name.left(slash);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TWholeFileSave::TWholeFileSave(const QString& Target) : FTarget(Target)
{
}

TWholeFileSave::~TWholeFileSave()
{
    Discard();
}

QString TWholeFileSave::temporaryFileName() const
{
    return FTemporary.isEmpty() ? QString() : QFile::decodeName(FTemporary);
}

bool TWholeFileSave::open(OpenMode Mode)
{
    if (isOpen() || (Mode & ReadOnly) || !(Mode & WriteOnly) || (Mode & Append)) {
        setErrorString(qt_error_string(EINVAL));
        return false;
    }
    FFailed = false;
    FBuffer.clear();
    const QFileInfo target(FTarget);
    const QString folder = target.path();
    QByteArray pattern = QFile::encodeName(folder + u'/' + u'.' + target.fileName() + QStringLiteral(".saving-"));
    pattern += "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        setErrorString(qt_error_string(errno));
        return false;
    }
    FDescriptor = fd;
    FTemporary = pattern;
    // Unbuffered for QIODevice: this class keeps its own buffer and sees every
    // failure of writing it.
    return QIODevice::open(WriteOnly | Unbuffered | (Mode & Text));
}

bool TWholeFileSave::Fail(int Error)
{
    if (!FFailed)
        setErrorString(qt_error_string(Error));
    FFailed = true;
    return false;
}

int WriteFully(int Descriptor, const char* Data, qint64 Size)
{
    while (Size > 0) {
        const ssize_t n = ::write(Descriptor, Data, size_t(Size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        Data += n;
        Size -= n;
    }
    return 0;
}

bool TWholeFileSave::FlushBuffer()
{
    if (const int error = WriteFully(FDescriptor, FBuffer.constData(), FBuffer.size()))
        return Fail(error);
    FBuffer.clear();
    return true;
}

qint64 TWholeFileSave::readData(char*, qint64)
{
    return -1;
}

qint64 TWholeFileSave::writeData(const char* Data, qint64 Size)
{
    if (FFailed || FDescriptor < 0)
        return -1;
    if (FBuffer.size() + Size < BufferSize) {
        FBuffer.append(Data, qsizetype(Size));
        return Size;
    }
    if (!FlushBuffer())
        return -1;
    // A large piece goes straight to the file, without a copy.
    if (Size >= BufferSize) {
        if (const int error = WriteFully(FDescriptor, Data, Size)) {
            Fail(error);
            return -1;
        }
        return Size;
    }
    FBuffer.append(Data, qsizetype(Size));
    return Size;
}

bool TWholeFileSave::commit()
{
    if (!isOpen() || FDescriptor < 0) {
        setErrorString(qt_error_string(EBADF));
        return false;
    }
    const QByteArray target = QFile::encodeName(FTarget);
    bool ok = !FFailed && FlushBuffer();
    if (ok && ::fchmod(FDescriptor, NewFileMode(target)) != 0)
        ok = Fail(errno);
    if (ok && ::fsync(FDescriptor) != 0)
        ok = Fail(errno);
    const int fd = FDescriptor;
    FDescriptor = -1;
    if (::close(fd) != 0 && ok)
        ok = Fail(errno);
    if (ok && std::rename(FTemporary.constData(), target.constData()) != 0)
        ok = Fail(errno);
    if (ok) {
        FTemporary.clear();
        SyncFolderOf(target);
    }
    Discard();
    return ok;
}

void TWholeFileSave::cancelWriting()
{
    if (isOpen() && !FFailed)
        setErrorString(qt_error_string(ECANCELED));
    FFailed = true;
    Discard();
}

void TWholeFileSave::Discard()
{
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
    if (!FTemporary.isEmpty()) {
        ::unlink(FTemporary.constData());
        FTemporary.clear();
    }
    FBuffer.clear();
    if (isOpen()) {
        const QString reason = errorString();
        QIODevice::close();
        setErrorString(reason);
    }
}

bool SaveWholeFile(const QString& Target, const QByteArray& Bytes, QString& Reason)
{
    TWholeFileSave f(Target);
    if (f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size() && f.commit())
        return true;
    Reason = f.errorString();
    return false;
}

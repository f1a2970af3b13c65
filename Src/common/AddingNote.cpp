#include "common/AddingNote.h"

#include "common/Format.h"
#include "common/IniFile.h"
#include "common/InstalledService.h"
#include "common/UnitText.h"
#include "common/WholeFileSave.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most a note is read to: a few counters.
constexpr qint64 NoteSizeLimit = 4096;

TInstalledService<TAddingNoteSettlement>& Settlement()
{
    static TInstalledService<TAddingNoteSettlement> settlement;
    return settlement;
}

// The note's regular file opened for reading (not through a link); -1 when
// there is none.
int OpenNote(const QString& File)
{
    const int fd = ::open(QFile::encodeName(File).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TAddingNote::TAddingNote(const QString& DeviceFolder, const QByteArray& Content)
    : FFile(QDir(DeviceFolder).filePath(AddingNoteName()))
{
    Write(Content);
}

TAddingNote::~TAddingNote()
{
    Unlock();
}

void TAddingNote::Update(const QByteArray& Content)
{
    Write(Content);
}

void TAddingNote::Remove()
{
    ::unlink(QFile::encodeName(FFile).constData());
    Unlock();
}

void TAddingNote::Write(const QByteArray& Content)
{
    QString reason;
    if (!SaveWholeFile(FFile, Content, reason))
        throw EIniFileError(Format(rstrIniFileWriteError, FFile, reason));
    Unlock();
    Lock();
}

void TAddingNote::Lock()
{
    FDescriptor = OpenNote(FFile);
    if (FDescriptor >= 0)
        ::flock(FDescriptor, LOCK_SH | LOCK_NB);
}

void TAddingNote::Unlock()
{
    if (FDescriptor >= 0)
        ::close(FDescriptor);
    FDescriptor = -1;
}

TAddingNoteSettlement SetAddingNoteSettlement(TAddingNoteSettlement Settlement_)
{
    return Settlement().Set(std::move(Settlement_));
}

void SettleAddingNote(const QString& Folder)
{
    const QString file = QDir(Folder).filePath(AddingNoteName());
    const int fd = OpenNote(file);
    if (fd < 0)
        return;
    // A live read holds its note.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        QByteArray note;
        char part[512];
        ssize_t n = 0;
        while (note.size() <= NoteSizeLimit && (n = ::read(fd, part, sizeof part)) > 0)
            note.append(part, qsizetype(n));
        const TAddingNoteSettlement settle = Settlement().Get();
        if (n == 0 && note.size() <= NoteSizeLimit && settle && settle(Folder, note))
            ::unlink(QFile::encodeName(file).constData());
    }
    ::close(fd);
}

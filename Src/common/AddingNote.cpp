#include "common/AddingNote.h"

#include "common/Format.h"
#include "common/IniFile.h"
#include "common/InstalledService.h"
#include "common/NameLeadsTo.h"
#include "common/UnitText.h"
#include "common/WholeFileSave.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>

#include <cstring>
#include <dirent.h>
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

// Whether the entry Name of the folder Folder (a descriptor) is a folder
// itself, not a link to one.
bool IsFolderEntry(int Folder, const char* Name, unsigned char Type)
{
    if (Type != DT_UNKNOWN)
        return Type == DT_DIR;
    struct stat st {};
    return ::fstatat(Folder, Name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The entries of the folder Folder (a descriptor), each with whether it is a
// folder itself.
QList<QPair<QByteArray, bool>> EntryNamesIn(int Folder)
{
    QList<QPair<QByteArray, bool>> entries;
    const int fd = ::fcntl(Folder, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return entries;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    // The copy shares the position of an earlier listing.
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        entries.append({QByteArray(entry->d_name), IsFolderEntry(Folder, entry->d_name, entry->d_type)});
    }
    ::closedir(dir);
    return entries;
}

// Removes the folder Name of the folder Parent (a descriptor) with all it
// holds, following no link and opening nothing but folders: a link, a pipe,
// a socket or a device in it is unlinked itself. What a folder in it holds
// is moved up into the top folder before that folder goes, so the walk keeps
// two folders open at any depth and ends once a pass changes nothing.
void RemoveFolderUnfollowed(int Parent, const char* Name)
{
    const int top = ::openat(Parent, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0)
        return;
    quint64 moved = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto& [name, folder] : EntryNamesIn(top)) {
            if (!folder) {
                changed |= ::unlinkat(top, name.constData(), 0) == 0;
                continue;
            }
            const int sub = ::openat(top, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                continue;
            for (const auto& [inner, innerFolder] : EntryNamesIn(sub)) {
                if (!innerFolder) {
                    changed |= ::unlinkat(sub, inner.constData(), 0) == 0;
                    continue;
                }
                // A name of the top folder that nothing has.
                QByteArray up;
                struct stat st {};
                do
                    up = ".up-" + QByteArray::number(moved++);
                while (::fstatat(top, up.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0);
                changed |= ::renameat(sub, inner.constData(), top, up.constData()) == 0;
            }
            ::close(sub);
            changed |= ::unlinkat(top, name.constData(), AT_REMOVEDIR) == 0;
        }
    }
    ::close(top);
    ::unlinkat(Parent, Name, AT_REMOVEDIR);
}

// Removes what has the note's name in Folder but is no regular file, so no
// read wrote it: a link itself (never what it leads to), a folder with all
// it holds (following no link in it), a pipe, socket or device unlinked
// without being opened (opening a pipe would wait for a writer). The name is
// the program's own, and a read that adds could not put its note there.
void RemoveNoNote(const QString& Folder)
{
    const int folder = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    const QByteArray name = QFile::encodeName(AddingNoteName());
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            RemoveFolderUnfollowed(folder, name.constData());
        else
            ::unlinkat(folder, name.constData(), 0);
        ::fsync(folder);
    }
    ::close(folder);
}

} // namespace

TAddingNote::TAddingNote(const QString& DeviceFolder, const QByteArray& Content)
    : FFile(QDir(DeviceFolder).filePath(AddingNoteName()))
{
    Write(Content, true);
}

TAddingNote::~TAddingNote()
{
    Unlock();
}

void TAddingNote::Update(const QByteArray& Content, bool Durable)
{
    Write(Content, Durable);
}

void TAddingNote::Remove()
{
    ::unlink(QFile::encodeName(FFile).constData());
    Unlock();
}

void TAddingNote::Write(const QByteArray& Content, bool Durable)
{
    // The new note shows under its name already locked (written unnamed or
    // under a working name, locked before it has any name, then put in
    // place), and the earlier note's lock goes only once the new one is in
    // place: a recovery running meanwhile, in this process or another, never
    // finds the note of this live read unlocked.
    TWholeFileSave save(FFile);
    save.KeepLockedOpen();
    if (!Durable)
        save.WithoutSync();
    if (!save.open(QIODevice::WriteOnly) || save.write(Content) != Content.size() || !save.commit())
        throw EIniFileError(Format(rstrIniFileWriteError, FFile, save.errorString()));
    const int fd = save.TakeLockedDescriptor();
    Unlock();
    FDescriptor = fd;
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
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode)) {
        RemoveNoNote(Folder);
        return;
    }
    const int fd = OpenNote(file);
    if (fd < 0)
        return;
    // A live read holds its note; one that put a new note in place since it
    // was opened here (the name leads elsewhere now) holds that one.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameLeadsTo(path, fd)) {
        QByteArray note;
        char part[512];
        ssize_t n = 0;
        while (note.size() <= NoteSizeLimit && (n = ::read(fd, part, sizeof part)) > 0)
            note.append(part, qsizetype(n));
        const TAddingNoteSettlement settle = Settlement().Get();
        if (n == 0 && note.size() <= NoteSizeLimit && settle && settle(Folder, note) && NameLeadsTo(path, fd))
            ::unlink(path.constData());
    }
    ::close(fd);
}

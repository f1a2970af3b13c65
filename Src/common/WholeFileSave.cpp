#include "common/NameLeadsTo.h"
#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"

#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 65536;

std::atomic<bool> UnnamedFilesAllowed{true};
thread_local TWholeFileSaveBatch* CurrentBatch = nullptr;

// The notes files of batches (SaveBatchNotesPrefix and six random
// characters) lie in the program's per-user folder; the clean-up of an
// interrupted run there (common/Leftovers.h) leaves them to
// RemoveSaveBatchLeftovers.
// A notes file holds a line per folder; more than this is not read.
constexpr qint64 SaveBatchMostNotes = 4 * 1024 * 1024;

std::mutex SaveBatchNotesLock;
QString& SaveBatchNotesFolderName()
{
    static QString folder;
    return folder;
}

QString SaveBatchNotesFolder()
{
    std::lock_guard<std::mutex> lock(SaveBatchNotesLock);
    return SaveBatchNotesFolderName();
}

// The process's umask, read without changing it (other threads may create
// files meanwhile); the usual 022 when it cannot be read.
mode_t ReadUmask()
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

// The umask, learnt once per process: the program never changes it.
mode_t ProcessUmask()
{
    static const mode_t mask = ReadUmask();
    return mask;
}

// The folder holding Name ("." for a bare name).
QByteArray FolderOf(const QByteArray& Name)
{
    const qsizetype slash = Name.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : Name.left(slash);
}

// Syncs a folder so that the renames in it are on disk.
void SyncFolder(const QByteArray& Folder)
{
    const int fd = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The working files of saves found directly in Folder.
QSet<QString> WorkingFilesIn(const QByteArray& Folder)
{
    QSet<QString> names;
    DIR* dir = ::opendir(Folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (IsWorkingFileName(name))
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

// Removes an earlier save's working file unless a live save still holds it
// (its owner keeps it locked); a link of that name is removed itself.
void RemoveUnlessLive(const QByteArray& Path)
{
    struct stat st {};
    if (::lstat(Path.constData(), &st) != 0)
        return;
    if (S_ISLNK(st.st_mode)) {
        ::unlink(Path.constData());
        return;
    }
    if (!S_ISREG(st.st_mode))
        return;
    const int fd = ::open(Path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(Path.constData());
    ::close(fd);
}

// Removes what earlier, interrupted saves of FileName left in Folder.
void RemoveEarlierWorkingFiles(const QByteArray& Folder, const QString& FileName)
{
    TWholeFileSaveBatch* batch = TWholeFileSaveBatch::Current();
    QSet<QString> scanned;
    QSet<QString>& names = batch ? batch->EarlierWorkingFiles(Folder) : (scanned = WorkingFilesIn(Folder));
    for (auto it = names.begin(); it != names.end();)
        if (IsSavingFileOf(*it, FileName)) {
            RemoveUnlessLive(Folder + '/' + QFile::encodeName(*it));
            it = names.erase(it);
        } else {
            ++it;
        }
}

// Whether open(2) refused O_TMPFILE as such (the file system or the kernel
// has no unnamed files), not the folder.
bool RefusesUnnamedFiles(int Error)
{
    return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL || Error == ENOSYS || Error == ENOTSUP;
}

// Whether linkat may link a descriptor itself (AT_EMPTY_PATH): a process
// with the capability to, or any on a kernel that lets the opener; learnt at
// the first refusal.
std::atomic<bool> DescriptorLinksRefused{false};

// Gives an unnamed file the name Name (which must be free): 0, or the
// system's error number.
int LinkUnnamedFile(int Descriptor, const QByteArray& Name)
{
    // The descriptor itself where the process may (no path to look up),
    // else through /proc.
    if (!DescriptorLinksRefused.load(std::memory_order_relaxed)) {
        if (::linkat(Descriptor, "", AT_FDCWD, Name.constData(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno == EEXIST)
            return EEXIST;
        if (errno == ENOENT || errno == EPERM || errno == EINVAL)
            DescriptorLinksRefused = true;
    }
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(Descriptor);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, Name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    return errno;
}

// Gives a finished unnamed file a hidden working name beside Target, from
// which it is renamed over the target: 0, or the system's error number.
int NameUnnamedFile(int Descriptor, const QString& Target, QByteArray& Name)
{
    const QFileInfo target(Target);
    const QByteArray prefix =
        QFile::encodeName(target.path()) + '/' + QFile::encodeName(SavingFilePrefix(target.fileName()));
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = prefix + RandomWorkingSuffix().toLatin1();
        const int error = LinkUnnamedFile(Descriptor, name);
        if (error == 0)
            Name = name;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

// Syncs a written file: its data and what reading it needs, or its whole
// inode. 0, or the system's error number.
int SyncWrittenFile(const TWholeFileSaveBatch::TWrittenFile& File)
{
    return (File.WholeInode ? ::fsync(File.Descriptor) : ::fdatasync(File.Descriptor)) == 0 ? 0 : errno;
}

// Puts a synced file in place. An unnamed file (an empty Temporary) of a
// new target takes the target's name in one link; one that replaces a file
// is given a working name, first noted by Batch (if any) for the next start,
// and renamed over Target, as a named file is. 0, or the system's error
// number; Temporary then names what is left to remove, if anything.
int RenameSyncedFile(const TWholeFileSaveBatch::TWrittenFile& File, QByteArray& Temporary, TWholeFileSaveBatch* Batch)
{
    if (Temporary.isEmpty()) {
        struct stat st {};
        if (::lstat(File.Target.constData(), &st) != 0 && errno == ENOENT &&
            LinkUnnamedFile(File.Descriptor, File.Target) == 0)
            return 0;
        // The target is there (or came meanwhile): the way through a
        // working name.
        if (Batch)
            Batch->NoteWorkingFolder(FolderOf(File.Target));
        if (const int error = NameUnnamedFile(File.Descriptor, File.TargetName, Temporary))
            return error;
    }
    if (std::rename(Temporary.constData(), File.Target.constData()) != 0)
        return errno;
    Temporary.clear();
    return 0;
}

// Creates the working file of a save of FileName in Folder and locks it with
// Lock: its descriptor, its name in Name; or -1 with errno set. Between its
// creation and its lock, the clean-up of another run may take it for a
// leftover and remove it: another one is made then.
int CreateLockedWorkingFile(const QByteArray& Folder, const QString& FileName, int Lock, QByteArray& Name)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray pattern = Folder + '/' + QFile::encodeName(SavingFilePrefix(FileName)) + "XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        // A file system without locks keeps the file unlocked, as it must.
        const bool taken = ::flock(fd, Lock) != 0 && errno == EWOULDBLOCK;
        if (!taken && NameLeadsTo(pattern, fd)) {
            Name = pattern;
            return fd;
        }
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

TWholeFileSave::TWholeFileSave(const QString& Target) : FTarget(Target)
{
}

TWholeFileSave::~TWholeFileSave()
{
    Discard();
    if (FKept >= 0)
        ::close(FKept);
}

int TWholeFileSave::TakeLockedDescriptor()
{
    const int fd = FKept;
    FKept = -1;
    return fd;
}

void TWholeFileSave::SetUnnamedFilesAllowed(bool Allowed)
{
    UnnamedFilesAllowed = Allowed;
}

QString TWholeFileSave::temporaryFileName() const
{
    return FTemporary.isEmpty() ? QString() : QFile::decodeName(FTemporary);
}

bool TWholeFileSave::open(OpenMode Mode)
{
    if (isOpen() || (Mode & ReadOnly) || !(Mode & WriteOnly) || (Mode & Append)) {
        setErrorString(SystemErrorReason(EINVAL));
        return false;
    }
    FFailed = false;
    FUnnamed = false;
    FBuffer.clear();
    const QFileInfo target(FTarget);
    const QByteArray folder = QFile::encodeName(target.path());
    RemoveEarlierWorkingFiles(folder, target.fileName());
    int fd = -1;
    if (UnnamedFilesAllowed) {
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && !RefusesUnnamedFiles(errno)) {
            setErrorString(SystemErrorReason(errno));
            return false;
        }
        FUnnamed = fd >= 0;
    }
    // Held until the save ends, so that another save of the same target (or
    // the recovery of the folder) never takes this one's working file for a
    // leftover; shared when the file stays locked in place.
    const int lock = (FKeepLocked ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (fd >= 0) {
        ::flock(fd, lock);
    } else {
        // A batch notes the folder before its working name is there.
        if (TWholeFileSaveBatch* batch = TWholeFileSaveBatch::Current())
            batch->NoteWorkingFolder(folder);
        fd = CreateLockedWorkingFile(folder, target.fileName(), lock, FTemporary);
        if (fd < 0) {
            setErrorString(SystemErrorReason(errno));
            return false;
        }
    }
    FDescriptor = fd;
    // Unbuffered for QIODevice: this class keeps its own buffer and sees every
    // failure of writing it.
    return QIODevice::open(WriteOnly | Unbuffered | (Mode & Text));
}

bool TWholeFileSave::Fail(int Error)
{
    if (!FFailed)
        setErrorString(SystemErrorReason(Error));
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
        setErrorString(SystemErrorReason(EBADF));
        return false;
    }
    const QByteArray target = QFile::encodeName(FTarget);
    bool ok = !FFailed && FlushBuffer();
    mode_t mode = 0;
    if (ok) {
        // The mode of the file replaced; a new file keeps the one it was
        // made with (an unnamed one got the umask's) or gets the umask's.
        struct stat st {};
        if (::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
        else if (!FUnnamed)
            mode = 0666 & ~ProcessUmask();
        struct stat own {};
        if (mode != 0 && ::fstat(FDescriptor, &own) == 0 && (own.st_mode & 07777) == mode)
            mode = 0;
        if (mode != 0 && ::fchmod(FDescriptor, mode) != 0)
            ok = Fail(errno);
    }
    TWholeFileSaveBatch::TWrittenFile file;
    file.Descriptor = FDescriptor;
    file.Temporary = FUnnamed ? QByteArray() : FTemporary;
    file.Target = target;
    file.TargetName = FTarget;
    // The whole inode when its mode changed here.
    file.WholeInode = mode != 0;
    if (ok) {
        TWholeFileSaveBatch* batch = FKeepLocked || !FSync ? nullptr : TWholeFileSaveBatch::Current();
        if (batch && batch->TakesFilesOf(FolderOf(target))) {
            // The batch syncs it and puts it in place; it owns the
            // descriptor and the working file from here.
            FDescriptor = -1;
            FTemporary.clear();
            batch->HandOver(std::move(file));
        } else {
            int error = FSync ? SyncWrittenFile(file) : 0;
            if (error == 0)
                error = RenameSyncedFile(file, FTemporary, batch);
            if (error != 0)
                ok = Fail(error);
            else if (batch)
                batch->FolderWritten(FolderOf(target));
            else if (FSync)
                SyncFolder(FolderOf(target));
            // In place with its lock: the earlier file's owner may let its
            // own lock go now.
            if (ok && FKeepLocked) {
                FKept = FDescriptor;
                FDescriptor = -1;
            }
        }
    }
    Discard();
    return ok;
}

void TWholeFileSave::cancelWriting()
{
    if (isOpen() && !FFailed)
        setErrorString(SystemErrorReason(ECANCELED));
    FFailed = true;
    Discard();
}

void TWholeFileSave::Discard()
{
    // The working file goes while its lock is still held.
    if (!FTemporary.isEmpty()) {
        ::unlink(FTemporary.constData());
        FTemporary.clear();
    }
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
    FUnnamed = false;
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

namespace {

// Creates a working file of FileName's saves in Folder, with the usual mode
// under the umask: its descriptor, its name in Name; or -1 with errno set.
int CreateWorkingFile(const QByteArray& Folder, const QString& FileName, QByteArray& Name)
{
    const QByteArray prefix = Folder + '/' + QFile::encodeName(SavingFilePrefix(FileName));
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = prefix + RandomWorkingSuffix().toLatin1();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            Name = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    // EEXIST would say the target is there.
    errno = EAGAIN;
    return -1;
}

// Gives the written working file Temporary the name Target unless a file
// has that name: 0, or the system's error number (EEXIST: Target is there).
int RenameUnlessTaken(const QByteArray& Temporary, const QByteArray& Target)
{
    if (::renameat2(AT_FDCWD, Temporary.constData(), AT_FDCWD, Target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    // A file system that cannot rename on that condition (NFS and the
    // like): the name is looked at first, and a file that comes between is
    // replaced by a whole one.
    struct stat st {};
    if (::lstat(Target.constData(), &st) == 0)
        return EEXIST;
    return std::rename(Temporary.constData(), Target.constData()) == 0 ? 0 : errno;
}

} // namespace

int WriteNewFile(const QString& Target, const QByteArray& Bytes)
{
    const QByteArray target = QFile::encodeName(Target);
    const QByteArray folder = FolderOf(target);
    if (UnnamedFilesAllowed) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            int error = WriteFully(fd, Bytes.constData(), Bytes.size());
            if (error == 0)
                error = LinkUnnamedFile(fd, target);
            ::close(fd);
            return error;
        }
        if (!RefusesUnnamedFiles(errno))
            return errno;
    }
    QByteArray temporary;
    const int fd = CreateWorkingFile(folder, QFileInfo(Target).fileName(), temporary);
    if (fd < 0)
        return errno;
    // Locked until it has its name, so that no recovery takes it for a
    // leftover; the lock is held by a second descriptor of the same open
    // file, since some file systems (NFS) tell a failed write only when the
    // descriptor written through is closed.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    int error = WriteFully(fd, Bytes.constData(), Bytes.size());
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0)
        error = RenameUnlessTaken(temporary, target);
    if (error != 0)
        ::unlink(temporary.constData());
    if (held >= 0)
        ::close(held);
    return error;
}

bool TakesUnnamedFiles(const QString& Folder)
{
    if (!UnnamedFilesAllowed)
        return false;
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return !RefusesUnnamedFiles(errno);
}

TWholeFileSaveBatch::TWholeFileSaveBatch(const QString& Folder)
    : FPrevious(CurrentBatch), FFolder(Folder.isEmpty() ? QByteArray() : QFile::encodeName(QDir::cleanPath(Folder)))
{
    CurrentBatch = this;
}

TWholeFileSaveBatch::~TWholeFileSaveBatch()
{
    Finish();
    {
        std::lock_guard<std::mutex> lock(FLock);
        FStopping = true;
    }
    FWork.notify_all();
    for (std::thread& thread : FThreads)
        thread.join();
    // Every file is in place or dropped, with no working name left.
    if (FNotes >= 0) {
        ::unlink(FNotesName.constData());
        ::close(FNotes);
    }
    CurrentBatch = FPrevious;
}

void TWholeFileSaveBatch::SetNotesFolder(const QString& Folder)
{
    std::lock_guard<std::mutex> lock(SaveBatchNotesLock);
    SaveBatchNotesFolderName() = Folder;
}

void TWholeFileSaveBatch::NoteWorkingFolder(const QByteArray& Folder)
{
    const QString notesFolder = SaveBatchNotesFolder();
    if (notesFolder.isEmpty())
        return;
    // The next start runs elsewhere: the folder's whole path.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(Folder)).absoluteFilePath());
    std::lock_guard<std::mutex> lock(FNotesLock);
    if (FNoted.contains(folder))
        return;
    if (FNotes < 0) {
        const QByteArray notes = QFile::encodeName(notesFolder);
        for (int attempt = 0; FNotes < 0 && attempt < 16; ++attempt) {
            const QByteArray name = notes + '/' + QFile::encodeName(SaveBatchNotesPrefix() + RandomWorkingSuffix());
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                return;
            if (fd >= 0) {
                // Held while the batch lives: the start leaves a live
                // batch's notes alone.
                ::flock(fd, LOCK_EX | LOCK_NB);
                FNotes = fd;
                FNotesName = name;
            }
        }
        if (FNotes < 0)
            return;
        SyncFolder(notes);
    }
    // Each line stands alone: one cut by a full disk spoils no other.
    const QByteArray line = '\n' + folder.toPercentEncoding() + '\n';
    if (WriteFully(FNotes, line.constData(), line.size()) == 0 && ::fdatasync(FNotes) == 0)
        FNoted.insert(folder);
}

void RemoveSaveBatchLeftovers(const QString& NotesFolder)
{
    const QByteArray notes = QFile::encodeName(NotesFolder);
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(notes.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (IsSaveBatchNotesName(QFile::decodeName(name)))
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : std::as_const(names)) {
        const QByteArray path = notes + '/' + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray text;
        char block[65536];
        for (ssize_t n; text.size() < SaveBatchMostNotes && (n = ::read(fd, block, sizeof block)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            text.append(block, n);
        }
        for (const QByteArray& line : text.split('\n')) {
            const QByteArray folder = QByteArray::fromPercentEncoding(line);
            if (!folder.startsWith('/'))
                continue;
            for (const QString& working : WorkingFilesIn(folder))
                RemoveUnlessLive(folder + '/' + QFile::encodeName(working));
        }
        ::unlink(path.constData());
        ::close(fd);
    }
}

namespace {

// Files synced together: their syncs share the file system's journal
// commits and the disk's cache flushes, which cost far more than the files.
constexpr size_t SyncGroup = 16;
// Files written but not yet in place, each with its descriptor open.
constexpr size_t MostWaiting = 4 * SyncGroup;
// Groups synced at once.
constexpr size_t SyncThreads = 2;

} // namespace

void TWholeFileSaveBatch::HandOver(TWrittenFile File)
{
    std::unique_lock<std::mutex> lock(FLock);
    if (FThreads.empty())
        for (size_t i = 0; i < SyncThreads; ++i)
            FThreads.emplace_back([this] { Work(); });
    FDone.wait(lock, [this] { return FQueue.size() < MostWaiting; });
    FQueue.push_back(std::move(File));
    const bool group = FQueue.size() >= SyncGroup;
    lock.unlock();
    if (group)
        FWork.notify_one();
}

void TWholeFileSaveBatch::Work()
{
    std::unique_lock<std::mutex> lock(FLock);
    for (;;) {
        // A whole group, or what is left when the batch finishes.
        FWork.wait(lock,
                   [this] { return FQueue.size() >= SyncGroup || (!FQueue.empty() && FFinishing > 0) || FStopping; });
        if (FQueue.empty())
            return;
        std::vector<TWrittenFile> files;
        while (!FQueue.empty() && files.size() < SyncGroup) {
            files.push_back(std::move(FQueue.front()));
            FQueue.pop_front();
        }
        ++FBusy;
        const quint64 group = FGroupsTaken++;
        lock.unlock();
        FDone.notify_all();
        // Each file's data goes to the disk before any waits for it, then
        // each is synced and, only once synced, renamed over its target.
        for (const TWrittenFile& file : files)
            ::sync_file_range(file.Descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
        std::vector<int> errors;
        for (const TWrittenFile& file : files)
            errors.push_back(SyncWrittenFile(file));
        // The groups are renamed in the order they were taken, so that a
        // target saved twice ends with its later file.
        lock.lock();
        FDone.wait(lock, [this, group] { return FGroupsRenamed == group; });
        lock.unlock();
        for (size_t i = 0; i < files.size(); ++i) {
            const TWrittenFile& file = files[i];
            lock.lock();
            // After a failure the files handed over later are dropped.
            const bool drop = FError != 0;
            lock.unlock();
            QByteArray temporary = file.Temporary;
            int error = drop ? 0 : errors[i];
            if (!drop && error == 0)
                error = RenameSyncedFile(file, temporary, this);
            // The working file goes while its lock is still held.
            if (!temporary.isEmpty())
                ::unlink(temporary.constData());
            ::close(file.Descriptor);
            lock.lock();
            if (error != 0 && FError == 0) {
                FError = error;
                FFailedFile = file.TargetName;
            } else if (error == 0 && !drop) {
                FFolders.insert(FolderOf(file.Target));
            }
            lock.unlock();
        }
        lock.lock();
        ++FGroupsRenamed;
        --FBusy;
        FDone.notify_all();
    }
}

bool TWholeFileSaveBatch::Finish()
{
    QSet<QByteArray> folders;
    {
        std::unique_lock<std::mutex> lock(FLock);
        ++FFinishing;
        FWork.notify_all();
        FDone.wait(lock, [this] { return FQueue.empty() && FBusy == 0; });
        --FFinishing;
        folders.swap(FFolders);
    }
    for (const QByteArray& folder : std::as_const(folders))
        SyncFolder(folder);
    return !Failed();
}

bool TWholeFileSaveBatch::Failed() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FError != 0;
}

QString TWholeFileSaveBatch::FailedFile() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FFailedFile;
}

QString TWholeFileSaveBatch::FailureReason() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FError != 0 ? SystemErrorReason(FError) : QString();
}

TWholeFileSaveBatch* TWholeFileSaveBatch::Current()
{
    return CurrentBatch;
}

bool TWholeFileSaveBatch::TakesFilesOf(const QByteArray& Folder) const
{
    return FFolder.isEmpty() || QFile::encodeName(QDir::cleanPath(QFile::decodeName(Folder))) == FFolder;
}

void TWholeFileSaveBatch::FolderWritten(const QByteArray& Folder)
{
    std::lock_guard<std::mutex> lock(FLock);
    FFolders.insert(Folder);
}

QSet<QString>& TWholeFileSaveBatch::EarlierWorkingFiles(const QByteArray& Folder)
{
    const auto found = FScanned.find(Folder);
    if (found != FScanned.end())
        return found->second;
    return FScanned.emplace(Folder, WorkingFilesIn(Folder)).first->second;
}

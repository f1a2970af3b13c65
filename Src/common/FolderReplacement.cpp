#include "common/FolderReplacement.h"

#include "common/FileOps.h"
#include "common/FolderSync.h"
#include "common/Format.h"
#include "common/Leftovers.h"
#include "common/UnitText.h"
#include "common/WorkingFolder.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

TUnitText rstrCannotMakeFreshFolder{"FolderReplacement", "Nie można utworzyć folderu roboczego obok %s: %s"};
TUnitText rstrCannotReplaceFolder{"FolderReplacement", "Nie można zastąpić folderu %s odczytanymi danymi: %s"};

QString WithoutSlash(QString Path)
{
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
        Path.chop(1);
    return Path;
}

QString ErrorText(int Error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(Error, buffer, sizeof buffer));
}

std::atomic<int> RefusedFlaggedRenames{0};

// renameat2 with flags, or the refusal a test asked for.
int FlaggedRename(const QByteArray& From, const QByteArray& To, unsigned Flags)
{
    if (const int error = RefusedFlaggedRenames.load()) {
        errno = error;
        return -1;
    }
    return ::renameat2(AT_FDCWD, From.constData(), AT_FDCWD, To.constData(), Flags);
}

// Whether a rename failed because the file system does not know its flags.
bool IsRefusedFlag(int Error)
{
    return Error == EINVAL || Error == ENOSYS || Error == EOPNOTSUPP;
}

// Removes the old contents at Path: a link goes itself, never what it leads to.
void RemoveOld(const QString& Path)
{
    const QFileInfo old(Path);
    if (old.isSymLink() || !old.isDir())
        QFile::remove(Path);
    else
        QDir(Path).removeRecursively();
}

// Makes the empty file Path and puts it on the disk with the folder holding
// it; 0 or the system's error number.
int MakeSyncedMark(const QString& Path)
{
    const int fd =
        ::open(QFile::encodeName(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error ? error : SyncFolder(QFileInfo(Path).path());
}

} // namespace

TFolderReplacement::TFolderReplacement(const QString& Target, bool CopyContents) : FTarget(WithoutSlash(Target))
{
    const QFileInfo target(FTarget);
    const QString parent = target.absolutePath();
    RecoverDeviceFolder(parent);

    FWork = std::make_unique<TWorkingFolder>(parent, ReadingFolderPrefix(target.fileName()));
    if (!FWork->IsValid())
        throw EFolderReplacementError(Format(rstrCannotMakeFreshFolder, FTarget, ErrorText(FWork->Error())));
    FFresh = FWork->Path() + QLatin1Char('/');
    if (CopyContents && QFileInfo(FTarget).isDir())
        CopyFolder(FTarget, FFresh, FTarget);
}

TFolderReplacement::~TFolderReplacement() = default;

void TFolderReplacement::RefuseFlaggedRenamesForTests(int Error)
{
    RefusedFlaggedRenames.store(Error);
}

void TFolderReplacement::Commit(const std::function<void()>& Published)
{
    const QString freshPath = WithoutSlash(FFresh);
    const QByteArray fresh = QFile::encodeName(freshPath);
    const QByteArray target = QFile::encodeName(FTarget);
    const QString parent = QFileInfo(FTarget).absolutePath();
    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    // The folder put in place keeps the mode of the one it replaces; a new
    // one has the mode of a plain mkdir (the fresh folder may meanwhile have
    // been exchanged for another working folder).
    const mode_t mode = exists && S_ISDIR(existing.st_mode) ? existing.st_mode & 07777 : FWork->Mode();
    if (::chmod(fresh.constData(), mode) != 0)
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(errno)));
    // All of the new folder is on the disk before a name shows it.
    if (const int error = SyncFolderTree(freshPath))
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(error)));
    const int rc = FlaggedRename(fresh, target, exists ? RENAME_EXCHANGE : RENAME_NOREPLACE);
    bool setAside = false;
    if (rc != 0) {
        const int error = errno;
        if (!IsRefusedFlag(error))
            throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(error)));
        if (exists) {
            PlaceBySettingAside(fresh, target);
            setAside = true;
        } else if (::lstat(target.constData(), &existing) == 0) {
            throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(EEXIST)));
        } else if (std::rename(fresh.constData(), target.constData()) != 0) {
            throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(errno)));
        }
    }
    // The fresh folder's lock now guards the new store folder: it stays until
    // the replacement goes.
    FWork->Keep();
    // The rename itself on the disk. The new folder is in place whatever this
    // gives: a failure here is passed over.
    SyncFolder(parent);
    if (Published)
        Published();
    // The old contents now lie where the fresh folder was, or set aside.
    if (setAside) {
        RemoveOld(AsidePath());
        // The mark goes only once the earlier folder is gone.
        ::unlink(QFile::encodeName(MarkPath()).constData());
    } else if (exists) {
        RemoveOld(freshPath);
    }
}

QString TFolderReplacement::MarkPath() const
{
    return FTarget + QLatin1Char('/') + PlacedMarkPrefix() + WithoutSlash(FFresh).right(WorkingSuffixLength);
}

QString TFolderReplacement::AsidePath() const
{
    // The set-aside name ends in the fresh folder's random characters: while
    // the fresh folder is locked, the clean-up of another run leaves it alone.
    const QFileInfo target(FTarget);
    return target.absolutePath() + QLatin1Char('/') + AsideFolderPrefix(target.fileName()) +
           WithoutSlash(FFresh).right(WorkingSuffixLength);
}

void TFolderReplacement::PlaceBySettingAside(const QByteArray& Fresh, const QByteArray& Target)
{
    const QString parent = QFileInfo(FTarget).absolutePath();
    const QByteArray aside = QFile::encodeName(AsidePath());
    struct stat st {};
    if (::lstat(aside.constData(), &st) == 0)
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(EEXIST)));
    // The fresh folder carries the mark of this replacement into the
    // target's place, on the disk before the first rename: a later run
    // removes the set-aside folder only beside a folder holding it, and puts
    // it back otherwise.
    const QString freshPath = WithoutSlash(FFresh);
    if (const int error = MakeSyncedMark(freshPath + QLatin1Char('/') + QFileInfo(MarkPath()).fileName()))
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(error)));
    if (std::rename(Target.constData(), aside.constData()) != 0)
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(errno)));
    SyncFolder(parent);
    if (std::rename(Fresh.constData(), Target.constData()) != 0) {
        const int error = errno;
        // The earlier folder goes back; should that fail too, the next
        // replacement beside it puts it back.
        if (std::rename(aside.constData(), Target.constData()) == 0)
            SyncFolder(parent);
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(error)));
    }
}

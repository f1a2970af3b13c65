#include "common/Leftovers.h"

#include "common/AddingNote.h"
#include "common/FolderSync.h"
#include "common/InstalledService.h"
#include "common/WholeFileSave.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String DeviceInfoName("Device.Info");

// Made on first use, so a check installed while the program's units start
// finds it there.
TInstalledService<TPendingDeviceInfoCheck>& PendingDeviceInfoCheck()
{
    static TInstalledService<TPendingDeviceInfoCheck> check;
    return check;
}

QStringList EntriesOf(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool LStat(const QString& Path, struct stat& St)
{
    return ::lstat(QFile::encodeName(Path).constData(), &St) == 0;
}

bool Exists(const QString& Path)
{
    struct stat st {};
    return LStat(Path, st);
}

// Removes a working folder unless a live run holds its lock. The folder is
// opened without following a link, and removed while the lock is held here.
void RemoveFolderUnlessLive(const QString& Path)
{
    const QByteArray name = QFile::encodeName(Path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        QDir(Path).removeRecursively();
    ::close(fd);
}

// Removes the working file of a save unless the save is still running: a live
// save holds a lock on its file until it ends.
void RemoveFileUnlessLive(const QString& Path)
{
    const QByteArray name = QFile::encodeName(Path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(name.constData());
    ::close(fd);
}

// Whether the working folder Path exists and a live run holds its lock.
bool IsLive(const QString& Path)
{
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool live = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return live;
}

// Removes a folder, or a link in its place (never what it leads to).
void RemoveEntry(const QString& Path)
{
    struct stat st {};
    if (!LStat(Path, st))
        return;
    if (S_ISDIR(st.st_mode))
        QDir(Path).removeRecursively();
    else
        ::unlink(QFile::encodeName(Path).constData());
}

bool IsRealFolderAt(const QString& Path)
{
    struct stat st {};
    return LStat(Path, st) && S_ISDIR(st.st_mode);
}

// Whether the folder Path (not a link) holds the mark that the replacement of
// the random characters Suffix put into it before it took its place.
bool HoldsPlacedMark(const QString& Path, const QString& Suffix)
{
    struct stat st {};
    return IsRealFolderAt(Path) && LStat(QDir(Path).filePath(PlacedMarkPrefix() + Suffix), st) && S_ISREG(st.st_mode);
}

// Removes the marks in Folder (a folder in place) whose set-aside folder, in
// Parent, is gone: the replacement they marked is over.
void RemoveSpentMarks(const QString& Folder, const QString& Parent)
{
    const QString name = QFileInfo(Folder).fileName();
    for (const QString& entry : EntriesOf(Folder)) {
        QString suffix;
        if (IsPlacedMarkName(entry, &suffix) && !Exists(QDir(Parent).filePath(AsideFolderPrefix(name) + suffix)))
            ::unlink(QFile::encodeName(QDir(Folder).filePath(entry)).constData());
    }
}

// PublishPendingDeviceInfo for a store folder found in place, when the
// installed check takes its new "Device.Info" for one of DeviceFolder's
// device.
void PublishCheckedPendingDeviceInfo(const QString& StoreFolder, const QString& DeviceFolder)
{
    const QString pending = QDir(StoreFolder).filePath(PendingDeviceInfoName());
    struct stat st {};
    if (!LStat(pending, st) || !S_ISREG(st.st_mode))
        return;
    const TPendingDeviceInfoCheck check = PendingDeviceInfoCheck().Get();
    if (check && check(pending, DeviceFolder))
        PublishPendingDeviceInfo(StoreFolder, DeviceFolder);
}

// Whether the folder holds "Device.Info" (any letter case).
bool HoldsDeviceInfo(const QString& Folder)
{
    const QStringList files = QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files)
        if (name.compare(DeviceInfoName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RecoverAndClear(const QString& Folder)
{
    RecoverInterruptedReplacements(Folder);
    // A read that adds in place and did not end: "Device.Info" is brought up
    // to the store it left (after a new "Device.Info" that came with a store
    // is in place).
    SettleAddingNote(Folder);
    RemoveLeftovers(Folder);
}

// Removes the working files of saves found directly in Folder (a link of such
// a name itself), and adds the visible folders in it to Folders, when given.
// One pass over the names, no status read of the files: a store folder may
// hold many.
void RemoveWorkingFilesIn(const QString& Folder, QStringList* Folders)
{
    const QByteArray folder = QFile::encodeName(Folder);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QList<QByteArray> working;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.')) {
            if (IsWorkingFileName(QFile::decodeName(name)))
                working << name;
        } else if (Folders && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)) {
            const QString path = Folder + QLatin1Char('/') + QFile::decodeName(name);
            if (entry->d_type == DT_DIR || IsRealFolderAt(path))
                *Folders << path;
        }
    }
    ::closedir(dir);
    for (const QByteArray& name : std::as_const(working)) {
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            ::unlink(path.constData());
        else if (S_ISREG(st.st_mode))
            RemoveFileUnlessLive(QFile::decodeName(path));
    }
}

// Removes the working files of saves left in the store folders of the device
// folder Folder: each visible folder in it and each visible folder in one of
// those. A store's new files are written under a working name only where the
// file system has no unnamed files (common/WholeFileSave.h); with Anywhere
// false, a store folder that takes unnamed files is passed over unread.
void RemoveStoreLeftovers(const QString& Folder, bool Anywhere)
{
    QStringList stores;
    for (const QString& name : EntriesOf(Folder)) {
        const QString path = QDir(Folder).filePath(name);
        if (!name.startsWith(QLatin1Char('.')) && IsRealFolderAt(path))
            stores << path;
    }
    for (const QString& store : std::as_const(stores)) {
        if (!Anywhere && TakesUnnamedFiles(store))
            continue;
        QStringList inner;
        RemoveWorkingFilesIn(store, &inner);
        for (const QString& folder : std::as_const(inner))
            RemoveWorkingFilesIn(folder, nullptr);
    }
}

} // namespace

TPendingDeviceInfoCheck SetPendingDeviceInfoCheck(TPendingDeviceInfoCheck Check)
{
    return PendingDeviceInfoCheck().Set(std::move(Check));
}

void RecoverInterruptedReplacements(const QString& Folder)
{
    const QDir dir(Folder);
    const QStringList names = EntriesOf(Folder);
    bool renamed = false;
    for (const QString& name : names) {
        QString target;
        QString suffix;
        if (!IsAsideFolderName(name, &target, &suffix))
            continue;
        // The replacement that set it aside still runs while its fresh
        // folder, of the same random characters, is locked.
        if (IsLive(dir.filePath(ReadingFolderPrefix(target) + suffix)))
            continue;
        const QString aside = dir.filePath(name);
        const QString original = dir.filePath(target);
        const QByteArray asideName = QFile::encodeName(aside);
        const QByteArray originalName = QFile::encodeName(original);
        if (!Exists(original)) {
            // Nothing took its place: the earlier folder comes back.
            if (std::rename(asideName.constData(), originalName.constData()) == 0)
                renamed = true;
        } else if (HoldsPlacedMark(original, suffix)) {
            // The new folder took its place: the earlier one only waited to
            // be removed.
            RemoveEntry(aside);
        } else if (::rmdir(originalName.constData()) == 0) {
            // An empty folder is not the new one, which carries its mark:
            // the earlier folder comes back in its place.
            renamed = true;
            std::rename(asideName.constData(), originalName.constData());
        }
        // Otherwise what lies in its place is not known to be the new folder:
        // both stay, neither taken for the other.
    }
    if (renamed)
        SyncFolder(Folder);
    // A store folder in place that brought its "Device.Info" along.
    for (const QString& name : EntriesOf(Folder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString sub = dir.filePath(name);
        if (!IsRealFolderAt(sub))
            continue;
        RemoveSpentMarks(sub, Folder);
        PublishCheckedPendingDeviceInfo(sub, Folder);
    }
}

void RecoverDeviceFolder(const QString& Folder)
{
    QString folder = Folder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const bool device = HoldsDeviceInfo(folder);
    if (device)
        RecoverAndClear(QFileInfo(folder).absolutePath());
    RecoverAndClear(folder);
    // What follows reads or writes its stores, and reads them whole.
    if (device)
        RemoveStoreLeftovers(folder, true);
}

void RecoverStorageFolder(const QString& StorageFolder)
{
    RecoverAndClear(StorageFolder);
    const QDir dir(StorageFolder);
    for (const QString& name : EntriesOf(StorageFolder)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        if (IsRealFolderAt(dir.filePath(name))) {
            RecoverAndClear(dir.filePath(name));
            RemoveStoreLeftovers(dir.filePath(name), false);
        }
    }
}

void RemoveLeftovers(const QString& Folder)
{
    const QDir dir(Folder);
    for (const QString& name : EntriesOf(Folder)) {
        const bool folderName = IsWorkingFolderName(name);
        if (!folderName && !IsWorkingFileName(name))
            continue;
        const QString path = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            ::unlink(encoded.constData());
        else if (folderName && S_ISDIR(st.st_mode))
            RemoveFolderUnlessLive(path);
        else if (!folderName && S_ISREG(st.st_mode))
            RemoveFileUnlessLive(path);
    }
}

int PublishPendingDeviceInfo(const QString& StoreFolder, const QString& DeviceFolder)
{
    const QString pending = QDir(StoreFolder).filePath(PendingDeviceInfoName());
    struct stat st {};
    if (!LStat(pending, st) || !S_ISREG(st.st_mode))
        return 0;
    QString target = QDir(DeviceFolder).filePath(DeviceInfoName);
    for (const QString& name : EntriesOf(DeviceFolder))
        if (name.compare(DeviceInfoName, Qt::CaseInsensitive) == 0) {
            target = QDir(DeviceFolder).filePath(name);
            break;
        }
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        // Another run finished it in the meantime.
        if (error == ENOENT && !Exists(pending))
            return 0;
        return error;
    }
    if (const int error = SyncFolder(DeviceFolder))
        return error;
    return SyncFolder(StoreFolder);
}

#include "common/FolderReplacement.h"

#include "common/FileOps.h"
#include "common/Format.h"
#include "common/Leftovers.h"
#include "common/UnitText.h"
#include "common/WorkingFolder.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// Whether the folder holds "Device.Info" (any letter case).
bool IsDeviceFolder(const QString& Folder)
{
    const QStringList files = QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files)
        if (name.compare(QLatin1String("Device.Info"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TFolderReplacement::TFolderReplacement(const QString& Target, bool CopyContents) : FTarget(WithoutSlash(Target))
{
    const QFileInfo target(FTarget);
    const QString parent = target.absolutePath();
    const bool deviceFolder = IsDeviceFolder(parent);
    RemoveLeftovers(parent, deviceFolder);
    if (deviceFolder)
        RemoveLeftovers(QFileInfo(parent).absolutePath(), false);

    FWork = std::make_unique<TWorkingFolder>(parent, ReadingFolderPrefix(target.fileName()));
    if (!FWork->IsValid())
        throw EFolderReplacementError(Format(rstrCannotMakeFreshFolder, FTarget, ErrorText(FWork->Error())));
    FFresh = FWork->Path() + QLatin1Char('/');
    if (CopyContents && QFileInfo(FTarget).isDir())
        CopyFolder(FTarget, FFresh);
}

TFolderReplacement::~TFolderReplacement() = default;

void TFolderReplacement::Commit()
{
    const QByteArray fresh = QFile::encodeName(WithoutSlash(FFresh));
    const QByteArray target = QFile::encodeName(FTarget);
    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    // The folder put in place keeps the mode of the one it replaces; a new
    // one has the mode of a plain mkdir (the fresh folder may meanwhile have
    // been exchanged for another working folder).
    const mode_t mode = exists && S_ISDIR(existing.st_mode) ? existing.st_mode & 07777 : FWork->Mode();
    if (::chmod(fresh.constData(), mode) != 0)
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(errno)));
    const int rc = exists ? renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
                          : renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc != 0)
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, ErrorText(errno)));
    // The fresh folder's lock now guards the new store folder: it stays until
    // the replacement goes.
    FWork->Keep();
    // The old contents now lie where the fresh folder was. A link that stood
    // in the target's place goes, never what it points to.
    if (!exists)
        return;
    const QString old = WithoutSlash(FFresh);
    if (QFileInfo(old).isSymLink() || !QFileInfo(old).isDir())
        QFile::remove(old);
    else
        QDir(old).removeRecursively();
}

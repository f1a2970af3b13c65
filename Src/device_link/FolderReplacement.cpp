/*
 * Creates a temporary sibling of the target folder and optionally fills it with a copy of the
 * target. Commit swaps the temporary folder into the target's place with one rename and deletes
 * the old contents. If Commit never succeeds, the destructor deletes the temporary folder, so the
 * target stays untouched.
 */
#include "device_link/FolderReplacement.h"

#include "common/FileOps.h"
#include "common/Format.h"
#include "common/UnitText.h"
#include "device_link/ByteTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>

namespace {

TUnitText rstrCannotMakeFreshFolder{"FolderReplacement", "Nie można utworzyć folderu roboczego obok %s: %s"};
TUnitText rstrCannotReplaceFolder{"FolderReplacement", "Nie można zastąpić folderu %s odczytanymi danymi: %s"};

// Trailing slashes are cut but a lone "/" is kept. For example, "/data/store//" becomes
// "/data/store".
QString WithoutSlash(QString Path)
{
    while (Path.size() > 1 && Path.endsWith(QLatin1Char('/')))
        Path.chop(1);
    return Path;
}

} // namespace

TFolderReplacement::TFolderReplacement(const QString& Target, bool CopyContents) : FTarget(WithoutSlash(Target))
{
    const QFileInfo target(FTarget);
    // The fresh folder is a hidden sibling in the target's own parent, so the rename in Commit
    // stays within one directory tree. For example, "/data/store" gives
    // "/data/.store.reading-XXXXXX", where mkdtemp replaces the X characters.
    QByteArray pattern = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                           QStringLiteral(".reading-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        throw EFolderReplacementError(Format(rstrCannotMakeFreshFolder, FTarget, SystemErrorText(errno)));
    FFresh = QFile::decodeName(pattern) + QLatin1Char('/');
    try {
        // Copies only when the target is a directory; otherwise the fresh folder starts empty.
        if (CopyContents && QFileInfo(FTarget).isDir())
            CopyFolder(FTarget, FFresh);
    } catch (...) {
        // Removes the half-filled fresh folder before raising again, because the destructor does
        // not run for an object whose constructor threw.
        QDir(FFresh).removeRecursively();
        throw;
    }
}

TFolderReplacement::~TFolderReplacement()
{
    if (!FCommitted)
        QDir(FFresh).removeRecursively();
}

void TFolderReplacement::Commit()
{
    const QByteArray fresh = QFile::encodeName(WithoutSlash(FFresh));
    const QByteArray target = QFile::encodeName(FTarget);
    // The symlink test covers a link whose destination is missing, which exists() reports as
    // absent.
    const bool exists = QFileInfo(FTarget).exists() || QFileInfo(FTarget).isSymLink();
    // RENAME_EXCHANGE swaps the two paths in one step. RENAME_NOREPLACE fails when something
    // appeared at the target after the check, instead of overwriting it.
    const int rc = exists ? renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
                          : renameat2(AT_FDCWD, fresh.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc != 0)
        throw EFolderReplacementError(Format(rstrCannotReplaceFolder, FTarget, SystemErrorText(errno)));
    FCommitted = true;
    // The old contents now lie where the fresh folder was. A link that stood
    // in the target's place goes, never what it points to.
    if (!exists)
        return;
    // After the exchange, the fresh path holds the old target. A link or a plain file there is
    // removed as a single entry, so the folder a link pointed to is never deleted.
    const QString old = WithoutSlash(FFresh);
    if (QFileInfo(old).isSymLink() || !QFileInfo(old).isDir())
        QFile::remove(old);
    else
        QDir(old).removeRecursively();
}

/*
 * Works out the program's name and the folders where it keeps files, all of them ending in "/".
 * The per-user folder is built on the XDG config location and the shared data folder on the XDG
 * data location, each with a home-based fallback when Qt reports none. The shared folder's
 * sub-folders are picked by position from ProgramFolderNames. The program name can be overridden
 * under a mutex for tests.
 */
#include "common/Folders.h"

#include "common/Common.h"
#include "common/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <mutex>

namespace {

// Function-local statics are built on first use, so the lock and the override exist before any
// caller, including one running during static initialisation.
std::mutex& NameLock()
{
    static std::mutex m;
    return m;
}

QString& NameOverride()
{
    static QString s;
    return s;
}

QString SubFolder(const QString& name, bool create)
{
    const QString f = GetCommonDataFolder() + name + QLatin1Char('/');
    if (create)
        ForceFolder(f);
    return f;
}

} // namespace

QString ProgramName()
{
    {
        std::lock_guard<std::mutex> g(NameLock());
        if (!NameOverride().isEmpty())
            return NameOverride();
    }
    QString name = QCoreApplication::applicationName();
    // Falls back to the executable's name without its extension, then to a fixed name, so the
    // result is never empty.
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("Quorvel");
    return name;
}

void SetProgramName(const QString& name)
{
    std::lock_guard<std::mutex> g(NameLock());
    NameOverride() = name;
}

QString ProgramFileName()
{
    const QString f = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return f.isEmpty() ? ProgramName() : f;
}

QString IncludeTrailingPathDelimiter(const QString& folder)
{
    QString f = folder;
    // Strips every trailing "/" but keeps a lone "/": "a//" becomes "a/", "/" stays "/", and an
    // empty text becomes "/".
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

QString ExcludeTrailingPathDelimiter(const QString& folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

void ForceFolder(const QString& folder)
{
    // An empty path is refused, and both mkpath's result and a final isDir check must pass, or
    // EFileOperationError is raised.
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        throw EFileOperationError(Format(rstrCannotCreateFolder, folder));
}

QString GetUserDataFolder(bool create)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    const QString f = IncludeTrailingPathDelimiter(base) + QStringLiteral("Velanto/") + ProgramName() +
                      QLatin1Char('/');
    if (create)
        ForceFolder(f);
    return f;
}

QString GetIniFileName()
{
    return GetUserDataFolder(true) + ProgramName() + QStringLiteral(".ini");
}

QString GetCommonDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return IncludeTrailingPathDelimiter(base) + QStringLiteral("Velanto/Ormidal/");
}

const QStringList& ProgramFolderNames()
{
    // The order matters: GetDownloadedFolder, GetLogsFolder, GetReportsFolder and
    // GetAttachmentsFolder take entries 0 to 3 by position.
    static const QStringList names{QStringLiteral("Downloaded"), QStringLiteral("Logs"), QStringLiteral("Reports"),
                                   QStringLiteral("Attachments")};
    return names;
}

bool IsProgramFolderName(const QString& name)
{
    return ProgramFolderNames().contains(name, Qt::CaseInsensitive);
}

QString GetDownloadedFolder(bool create)
{
    return SubFolder(ProgramFolderNames()[0], create);
}
QString GetLogsFolder(bool create)
{
    return SubFolder(ProgramFolderNames()[1], create);
}
QString GetReportsFolder(bool create)
{
    return SubFolder(ProgramFolderNames()[2], create);
}
QString GetAttachmentsFolder(bool create)
{
    return SubFolder(ProgramFolderNames()[3], create);
}

QString GetFileVersionText(const QString& fileName)
{
    // Only the program's own executable carries a version.
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty() || fileName.isEmpty())
        return QString();
    const QFileInfo a(fileName);
    const QFileInfo b(QCoreApplication::applicationFilePath());
    // Canonical paths match a relative path or a link to the executable; a missing file has an
    // empty canonical path, so it is refused first by the exists check.
    if (!a.exists() || a.canonicalFilePath() != b.canonicalFilePath())
        return QString();
    return version + QStringLiteral(" (64bit)");
}

/*
 * Looks up resources carried under ":/", reads their bytes and writes them to files only when
 * those files are missing. The manual and the dictionary go to the per-user folder, and only when
 * their resources are carried. ExtractCarriedFiles notes a failed write in a mutex-guarded list
 * instead of raising it, and TakeUnwrittenFiles empties that list.
 */
#include "common/Resources.h"

#include "common/Common.h"
#include "common/FileOps.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

QString FindResource(const QString& resourceName)
{
    if (resourceName.isEmpty())
        return QString();
    const QString direct = QStringLiteral(":/") + resourceName;
    // The exact path comes first. After that only the root entries are scanned, sorted by name,
    // and the first case-insensitive match wins: "manual_pdf" finds "Manual_PDF". Subfolders are
    // never searched.
    if (QFileInfo(direct).isFile())
        return direct;
    const QStringList names = QDir(QStringLiteral(":/")).entryList(QDir::Files, QDir::Name);
    for (const QString& n : names)
        if (n.compare(resourceName, Qt::CaseInsensitive) == 0)
            return QStringLiteral(":/") + n;
    return QString();
}

QByteArray ReadResource(const QString& resourceName)
{
    const QString path = FindResource(resourceName);
    if (path.isEmpty())
        throw EResNotFound(Format(rstrResourceNotFound, resourceName));
    QFile res(path);
    if (!res.open(QIODevice::ReadOnly))
        throw EResNotFound(Format(rstrResourceNotFound, resourceName));
    return res.readAll();
}

bool TryExtractResourceToFile(const QString& fileName, const QString& resourceName, QString& reason)
{
    // An existing file is kept whatever its content, and true is returned without reading the
    // resource.
    if (QFileInfo::exists(fileName))
        return true;
    return SaveWholeFile(fileName, ReadResource(resourceName), reason);
}

void ExtractResourceToFile(const QString& fileName, const QString& resourceName)
{
    QString reason;
    if (!TryExtractResourceToFile(fileName, resourceName, reason))
        throw EFileOperationError(Format(rstrIniFileWriteError, fileName, reason));
}

void ExtractLibeay32() {}

namespace {

// The per-user file of a carried resource when the resource is carried;
// empty otherwise.
QString CarriedTarget(const QString& fileName, const QString& resourceName)
{
    // An empty name or a resource that is not carried gives an empty target. Callers then skip the
    // write, so ReadResource cannot raise EResNotFound for it.
    if (fileName.isEmpty() || FindResource(resourceName).isEmpty())
        return QString();
    return GetUserDataFolder(true) + fileName;
}

void ExtractIfCarried(const QString& fileName, const QString& resourceName)
{
    const QString target = CarriedTarget(fileName, resourceName);
    if (!target.isEmpty())
        ExtractResourceToFile(target, resourceName);
}

const QString ManualResource = QStringLiteral("Manual_PDF");
const QString DictionaryResource = QStringLiteral("Dictionary_TXT");

std::mutex& UnwrittenLock()
{
    static std::mutex m;
    return m;
}

std::vector<TUnwrittenFile>& Unwritten()
{
    static std::vector<TUnwrittenFile> files;
    return files;
}

} // namespace

void ExtractManual(const QString& fileName)
{
    ExtractIfCarried(fileName, ManualResource);
}

void ExtractDictionary(const QString& fileName)
{
    ExtractIfCarried(fileName, DictionaryResource);
}

void ExtractCarriedFiles(const QString& manualName, const QString& dictionaryName)
{
    for (const auto& [fileName, resourceName] :
         {std::pair{manualName, ManualResource}, std::pair{dictionaryName, DictionaryResource}}) {
        const QString target = CarriedTarget(fileName, resourceName);
        QString reason;
        // A failed write is noted, not raised, and the loop goes on to the dictionary.
        if (!target.isEmpty() && !TryExtractResourceToFile(target, resourceName, reason))
            NoteUnwrittenFile({target, reason});
    }
}

void NoteUnwrittenFile(const TUnwrittenFile& file)
{
    std::lock_guard<std::mutex> g(UnwrittenLock());
    std::vector<TUnwrittenFile>& files = Unwritten();
    // Only the first note per file name is kept, with its reason.
    if (std::any_of(files.begin(), files.end(), [&](const TUnwrittenFile& f) { return f.FileName == file.FileName; }))
        return;
    files.push_back(file);
    // An Error of 0 means none was given, so it is taken from the reason.
    if (files.back().Error == 0)
        files.back().Error = SystemErrorOfReason(file.Reason);
}

std::vector<TUnwrittenFile> TakeUnwrittenFiles()
{
    std::lock_guard<std::mutex> g(UnwrittenLock());
    // The vector is cleared after the move because a moved-from vector is valid but its contents
    // are unspecified.
    std::vector<TUnwrittenFile> files = std::move(Unwritten());
    Unwritten().clear();
    return files;
}

#include "common/Resources.h"

#include "common/Common.h"
#include "common/FileOps.h"
#include "common/Folders.h"
#include "common/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FindResource(const QString& resourceName)
{
    if (resourceName.isEmpty())
        return QString();
    const QString direct = QStringLiteral(":/") + resourceName;
    if (QFileInfo(direct).isFile())
        return direct;
    const QStringList names = QDir(QStringLiteral(":/")).entryList(QDir::Files, QDir::Name);
    for (const QString& n : names)
        if (n.compare(resourceName, Qt::CaseInsensitive) == 0)
            return QStringLiteral(":/") + n;
    return QString();
}

void ExtractResourceToFile(const QString& fileName, const QString& resourceName)
{
    if (QFileInfo::exists(fileName))
        return;
    const QString path = FindResource(resourceName);
    if (path.isEmpty())
        throw EResNotFound(Format(rstrResourceNotFound, resourceName));
    QFile res(path);
    if (!res.open(QIODevice::ReadOnly))
        throw EResNotFound(Format(rstrResourceNotFound, resourceName));
    WriteFileAtomically(fileName, res.readAll());
}

void ExtractLibeay32() {}

namespace {
void ExtractIfCarried(const QString& fileName, const QString& resourceName)
{
    if (fileName.isEmpty() || FindResource(resourceName).isEmpty())
        return;
    const QString target = GetUserDataFolder(true) + fileName;
    if (!QFileInfo::exists(target))
        ExtractResourceToFile(target, resourceName);
}
} // namespace

void ExtractManual(const QString& fileName)
{
    ExtractIfCarried(fileName, QStringLiteral("Manual_PDF"));
}

void ExtractDictionary(const QString& fileName)
{
    ExtractIfCarried(fileName, QStringLiteral("Dictionary_TXT"));
}

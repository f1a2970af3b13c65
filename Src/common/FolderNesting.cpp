/*
 * Compares where folders lie by resolving each path, then testing string prefixes that end in a
 * slash.
 */
#include "common/FolderNesting.h"

#include <QDir>
#include <QFileInfo>

QString ResolvedFolderPath(const QString& folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QString probe = absolute;
    // Climbs to the nearest existing parent. If nothing exists up to the root, the absolute path
    // comes back unresolved.
    while (!QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            return absolute;
        probe = parent;
    }
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    return QDir::cleanPath(canonical + absolute.mid(probe.size()));
}

namespace {
QString WithSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
} // namespace

bool IsFolderOrInside(const QString& inner, const QString& outer)
{
    // The added slash keeps /a/bc from counting as inside /a/b.
    return WithSlash(ResolvedFolderPath(inner)).startsWith(WithSlash(ResolvedFolderPath(outer)));
}

bool IsStrictlyInsideFolder(const QString& inner, const QString& outer)
{
    const QString i = WithSlash(ResolvedFolderPath(inner));
    const QString o = WithSlash(ResolvedFolderPath(outer));
    // The length test leaves out equal paths, so a folder is never strictly inside itself.
    return i.size() > o.size() && i.startsWith(o);
}

bool FoldersOverlap(const QString& a, const QString& b)
{
    return IsFolderOrInside(a, b) || IsFolderOrInside(b, a);
}

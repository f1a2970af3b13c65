/*
 * Resolves a fixed name inside a folder by trying the exact spelling first and then scanning the
 * folder's listing without regard to case. The two public functions only choose which kinds of
 * entry count as a match.
 */
#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFileInfo>

namespace {

enum class TEntryKind { File, Folder, Any };

QString FindNoCase(const QString& folder, const QString& name, TEntryKind kind)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QDir dir(folder);
    const auto matches = [kind](const QFileInfo& fi) {
        switch (kind) {
        case TEntryKind::File:
            return fi.isFile();
        case TEntryKind::Folder:
            return fi.isDir();
        case TEntryKind::Any:
            // A symlink to nothing has exists() false, so isSymLink keeps it findable under Any.
            return fi.exists() || fi.isSymLink();
        }
        return false;
    };
    const QFileInfo exact(dir.filePath(name));
    if (matches(exact))
        return exact.filePath();
    // Hidden and System entries are included in the scan. The listing is sorted by name, so with
    // "pm.idx" and "Pm.Idx" both present, the first one in that order wins.
    const QDir::Filters filters = (kind == TEntryKind::File     ? QDir::Files
                                   : kind == TEntryKind::Folder ? QDir::Dirs
                                                                : QDir::AllEntries) |
                                  QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QFileInfoList list = dir.entryInfoList(filters, QDir::Name);
    for (const QFileInfo& fi : list)
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0 && matches(fi))
            return fi.filePath();
    return QString();
}

} // namespace

QString FindEntryNoCase(const QString& folder, const QString& name, bool wantFolder)
{
    return FindNoCase(folder, name, wantFolder ? TEntryKind::Folder : TEntryKind::File);
}

QString FindAnyEntryNoCase(const QString& folder, const QString& name)
{
    return FindNoCase(folder, name, TEntryKind::Any);
}

#include "device_model/FileNameNoCase.h"

#include <QDir>
#include <QFileInfo>

QString FindEntryNoCase(const QString& folder, const QString& name, bool wantFolder)
{
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    const QDir dir(folder);
    const auto matches = [wantFolder](const QFileInfo& fi) {
        return wantFolder ? fi.isDir() : fi.isFile();
    };
    const QFileInfo exact(dir.filePath(name));
    if (exact.exists() && matches(exact))
        return exact.filePath();
    const QDir::Filters filters = (wantFolder ? QDir::Dirs : QDir::Files) | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot;
    const QFileInfoList list = dir.entryInfoList(filters, QDir::Name);
    for (const QFileInfo& fi : list)
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0 && matches(fi))
            return fi.filePath();
    return QString();
}

#include "common/FileOps.h"

#include "common/Common.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cstdio>

namespace {

constexpr QDir::Filters AllEntries =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QFileInfoList Entries(const QString& folder)
{
    QDir d(folder);
    return d.entryInfoList(AllEntries, QDir::Name);
}

bool IsRealFolder(const QFileInfo& fi)
{
    return fi.isDir() && !fi.isSymLink();
}

struct TEmptier {
    bool showProgress = false;
    int64_t handled = 0;
    QString firstFailure;

    void Fail(const QString& text)
    {
        if (firstFailure.isEmpty())
            firstFailure = text;
    }

    void Step()
    {
        ++handled;
        if (showProgress)
            if (TProgressInfo* p = ProgressInfoForm())
                p->SetPosition(handled);
    }

    void Walk(const QString& folder)
    {
        for (const QFileInfo& fi : Entries(folder)) {
            const QString path = fi.absoluteFilePath();
            if (IsRealFolder(fi)) {
                Walk(path);
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                if (!QDir().rmdir(path))
                    Fail(Format(rstrCannotDeleteFolder, path));
            } else {
                if (!QFile::remove(path))
                    Fail(Format(rstrCannotDeleteFile, path));
                Step();
            }
        }
    }
};

void CopyWalk(const QString& source, const QString& target)
{
    ForceFolder(target);
    for (const QFileInfo& fi : Entries(source)) {
        const QString to = target + QLatin1Char('/') + fi.fileName();
        if (fi.isDir()) {
            if (!fi.isSymLink())
                CopyWalk(fi.absoluteFilePath(), to);
            continue;
        }
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetPosition(p->Position() + 1);
        const QString tmp = to + QStringLiteral(".copy~");
        QFile::remove(tmp);
        const bool copied = QFile::copy(fi.absoluteFilePath(), tmp);
        if (!copied || std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(to).constData()) != 0) {
            QFile::remove(tmp);
            throw EFileOperationError(Format(rstrCannotCopyFile, fi.absoluteFilePath(), to));
        }
    }
}

} // namespace

int32_t CountFolderFiles(const QString& folder)
{
    int64_t n = 0;
    for (const QFileInfo& fi : Entries(folder)) {
        if (IsRealFolder(fi))
            n += CountFolderFiles(fi.absoluteFilePath());
        else if (!fi.isDir())
            ++n;
    }
    return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
}

void EmptyFolder(const QString& folder)
{
    const QFileInfo root(folder);
    if (!root.exists())
        return;
    if (!root.isDir())
        throw EFileOperationError(Format(rstrFolderNotFound, folder));
    const int32_t count = CountFolderFiles(folder);
    TEmptier e;
    e.showProgress = count > 100;
    if (e.showProgress) {
        ShowProgressInfoEmptyingFolder(folder);
        ProgressInfoForm()->SetMax(count);
    }
    struct THide {
        bool on;
        ~THide()
        {
            if (on)
                HideProgressInfo();
        }
    } hide{e.showProgress};
    e.Walk(root.absoluteFilePath());
    if (!e.firstFailure.isEmpty())
        throw EFileOperationError(e.firstFailure);
}

void CopyFolder(const QString& sourceFolder, const QString& targetFolder)
{
    const QFileInfo src(sourceFolder);
    if (!src.isDir())
        throw EFileOperationError(Format(rstrFolderNotFound, sourceFolder));
    // A target inside the source would copy itself without end.
    const QString srcCanon = src.canonicalFilePath() + QLatin1Char('/');
    QString probe = QFileInfo(targetFolder).absoluteFilePath();
    while (!probe.isEmpty() && !QFileInfo::exists(probe))
        probe = QFileInfo(probe).path() == probe ? QString() : QFileInfo(probe).path();
    const QString rest = QFileInfo(targetFolder).absoluteFilePath().mid(probe.size());
    const QString tgtCanon = QFileInfo(probe).canonicalFilePath() + rest + QLatin1Char('/');
    if (tgtCanon.startsWith(srcCanon))
        throw EFileOperationError(Format(rstrCopyIntoItself, sourceFolder, targetFolder));

    ShowProgressInfoCopyingFolder(sourceFolder);
    TProgressInfoGuard hide;
    ProgressInfoForm()->SetMax(CountFolderFiles(sourceFolder));
    CopyWalk(src.absoluteFilePath(), ExcludeTrailingPathDelimiter(QFileInfo(targetFolder).absoluteFilePath()));
}

void WriteFileAtomically(const QString& target, const QByteArray& bytes)
{
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EFileOperationError(Format(rstrCannotWriteFile, target));
}

#include "common/FileOps.h"

#include "common/Common.h"
#include "common/FolderNesting.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/ProgressInfo.h"
#include "common/RegularFile.h"
#include "common/UnitText.h"
#include "common/WholeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <utility>

TUnitText rstrCopyThroughLink{"Common",
    "Nie można skopiować folderu do %s: element folderu docelowego jest dowiązaniem."};
TUnitText rstrCopyLinkCycle{"Common",
                            "Nie można skopiować folderu %s: dowiązanie %s prowadzi do folderu, w którym samo leży."};
TUnitText rstrCopyLinkToTarget{"Common",
                               "Nie można skopiować folderu %s: dowiązanie %s prowadzi do folderu docelowego %s."};
TUnitText rstrCopyNotRegularFile{
    "Common", "Nie można skopiować folderu %s: %s nie jest zwykłym plikiem, lecz urządzeniem, potokiem lub gniazdem."};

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
                // Rights first, so a folder without them is listed and emptied
                // by this one call.
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                Walk(path);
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

// A copy never writes through a link of the target: every name the copy
// would write (files and folders, at every depth) is checked before anything
// is written, and again on the way.
void RefuseLink(const QString& path)
{
    if (QFileInfo(path).isSymLink())
        throw EFileOperationError(Format(rstrCopyThroughLink, path));
}

// What a copy does, worked out before anything is read or written: the
// folders to make and the files to copy. A link in the source is copied as
// what it leads to, a link to a folder as that folder; only regular files
// are copied, so a pipe, a device or a socket anywhere in the source is
// refused, and so is a link to a folder that holds it (a cycle) or to the
// target. No name the copy would write may be a link in the target.
struct TCopyPlan {
    QString Root;                             // the source as the caller named it
    QString TargetFolder;                     // the target's top folder
    QStringList Walked;                       // canonical paths of the source folders being walked
    QStringList Folders;                      // target folders, each after the one it lies in
    QList<std::pair<QString, QString>> Files; // source file, target file

    void Walk(const QString& source, const QString& target)
    {
        Folders << target;
        const bool targetThere = QFileInfo(target).isDir();
        for (const QFileInfo& fi : Entries(source)) {
            const QString from = fi.absoluteFilePath();
            const QString to = target + QLatin1Char('/') + fi.fileName();
            if (targetThere)
                RefuseLink(to);
            if (fi.isDir()) {
                // Only a link can lead back to a folder being walked.
                const QString canonical = fi.canonicalFilePath();
                if (Walked.contains(canonical))
                    throw EFileOperationError(Format(rstrCopyLinkCycle, Root, from));
                if (fi.isSymLink() && FoldersOverlap(canonical, TargetFolder))
                    throw EFileOperationError(Format(rstrCopyLinkToTarget, Root, from, TargetFolder));
                Walked << canonical;
                Walk(from, to);
                Walked.removeLast();
                continue;
            }
            // A link to nothing is left to the copy, which fails on it.
            QString reason;
            if (fi.exists() && !IsRegularFile(from, reason))
                throw EFileOperationError(Format(rstrCopyNotRegularFile, Root, from));
            Files.append({from, to});
        }
    }
};

// Copies the file's bytes and rights to a fresh hidden name beside `to`, then
// renames it over `to`: a target file is only ever replaced by a whole copy,
// and no other file of the target can stand in the way of the temporary name.
// The source is opened without waiting and looked at once open, so a pipe or
// device put in a regular file's place meanwhile is refused, not read.
bool CopyFileReplacing(const QString& root, const QString& from, const QString& to)
{
    QFile in(from);
    QString reason;
    if (!OpenRegularFile(in, reason)) {
        if (reason == rstrFileIsNotRegular.Text() || reason == rstrFileIsFolder.Text())
            throw EFileOperationError(Format(rstrCopyNotRegularFile, root, from));
        return false;
    }
    QTemporaryFile tmp(QFileInfo(to).path() + QStringLiteral("/.copy-XXXXXX"));
    if (!tmp.open())
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (tmp.write(buffer.constData(), n) != n)
            return false;
    }
    if (!tmp.flush() || !tmp.setPermissions(in.permissions()))
        return false;
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    tmp.setAutoRemove(false);
    return true;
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
    if (IsFolderOrInside(targetFolder, sourceFolder))
        throw EFileOperationError(Format(rstrCopyIntoItself, sourceFolder, targetFolder));

    const QString target = ExcludeTrailingPathDelimiter(QFileInfo(targetFolder).absoluteFilePath());
    TCopyPlan plan;
    plan.Root = ExcludeTrailingPathDelimiter(sourceFolder);
    plan.TargetFolder = target;
    plan.Walked << src.canonicalFilePath();
    plan.Walk(src.absoluteFilePath(), target);

    ShowProgressInfoCopyingFolder(sourceFolder);
    TProgressInfoGuard hide;
    ProgressInfoForm()->SetMax(static_cast<int32_t>(std::min<qsizetype>(plan.Files.size(), INT32_MAX)));
    for (const QString& folder : plan.Folders) {
        if (folder != target)
            RefuseLink(folder);
        ForceFolder(folder);
    }
    for (const auto& [from, to] : plan.Files) {
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetPosition(p->Position() + 1);
        RefuseLink(to);
        if (!CopyFileReplacing(plan.Root, from, to))
            throw EFileOperationError(Format(rstrCannotCopyFile, from, to));
    }
}

void WriteFileAtomically(const QString& target, const QByteArray& bytes)
{
    QString reason;
    if (!SaveWholeFile(target, bytes, reason))
        throw EFileOperationError(Format(rstrIniFileWriteError, target, reason));
}

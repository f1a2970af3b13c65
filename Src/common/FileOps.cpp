#include "common/FileOps.h"

#include "common/Common.h"
#include "common/FolderNesting.h"
#include "common/Folders.h"
#include "common/FirstFewAndCount.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/ProgressInfo.h"
#include "common/RegularFile.h"
#include "common/SystemErrorReason.h"
#include "common/UnitText.h"
#include "common/WholeFileSave.h"
#include "common/WorkingNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

TUnitText rstrCopyThroughLink{"Common",
    "Nie można skopiować folderu do %s: element folderu docelowego jest dowiązaniem."};
TUnitText rstrCopyLinkCycle{"Common",
                            "Nie można skopiować folderu %s: dowiązanie %s prowadzi do folderu, w którym samo leży."};
TUnitText rstrCopyLinkToTarget{"Common",
                               "Nie można skopiować folderu %s: dowiązanie %s prowadzi do folderu docelowego %s."};
TUnitText rstrCopyFileFailed{"Common", "Nie można skopiować pliku %s do %s: %s."};
TUnitText rstrCopyFolderNotMade{"Common", "Nie można utworzyć folderu %s: %s."};
TUnitText rstrCopyPassedOver{"Common", "Nie skopiowano %s: ten sam folder skopiowano już jako %s."};
TUnitText rstrCopyMorePassedOver{
    "Common", "Kolejne ścieżki do folderów skopiowanych już wcześniej, których nie skopiowano ponownie: %d."};
TUnitText rstrCopyLeftOut{"Common", "Nie skopiowano %s: taką nazwę program nadaje tylko swoim plikom roboczym."};
TUnitText rstrCopyMoreLeftOut{"Common", "Kolejne pominięte pliki i foldery o nazwach roboczych programu: %d."};
TUnitText rstrEarlierFolderKept{"Common", "Dane zapisane wcześniej w folderze %s pozostały bez zmian."};
TUnitText rstrFolderNotMade{"Common", "Folder %s nie został utworzony."};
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

// A real folder, told by its device and inode whatever the path to it.
using TFolderKey = QPair<quint64, quint64>;

bool FolderKeyOf(const QString& path, TFolderKey& key)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    key = {quint64(st.st_dev), quint64(st.st_ino)};
    return true;
}

// What a copy does, worked out before anything is read or written: the
// folders to make and the files to copy. A link in the source is copied as
// what it leads to, a link to a folder as that folder; only regular files
// are copied, so a pipe, a device or a socket anywhere in the source is
// refused, and so is a link to a folder that holds it (a cycle) or to the
// target. No name the copy would write may be a link in the target. Each
// real folder is walked once: the source's own folders are marked at their
// places first, and a link or path to a folder marked or walked already is
// passed over and noted, so the work is bounded by the folders there are,
// not by the paths that lead to them.
struct TCopyPlan {
    QString Root;                             // the source as the caller named it
    QString TargetFolder;                     // the target's top folder
    QString ShownTarget;                      // the name the target will have once in place
    QList<TFolderKey> Walking;                // the folders being walked, the source first
    QHash<TFolderKey, QString> CopiedAs;      // each folder copied: its target (shown name)
    QSet<QString> OwnPlaces;                  // targets of the source's own folders
    QStringList Folders;                      // target folders, each after the one it lies in
    QList<std::pair<QString, QString>> Files; // source file, target file
    TFolderCopyResult Result;

    QString Shown(const QString& target) const { return ShownTarget + target.mid(TargetFolder.size()); }

    // The source's own folders (no link followed), each at its place.
    void MarkOwnFolders(const QString& source, const QString& target)
    {
        TFolderKey key;
        if (FolderKeyOf(source, key) && !CopiedAs.contains(key)) {
            CopiedAs.insert(key, Shown(target));
            OwnPlaces.insert(target);
        }
        for (const QFileInfo& fi : Entries(source))
            if (IsRealFolder(fi) && !IsWorkingName(fi.fileName()))
                MarkOwnFolders(fi.absoluteFilePath(), target + QLatin1Char('/') + fi.fileName());
    }

    void Walk(const QString& source, const QString& target)
    {
        Folders << target;
        const bool targetThere = QFileInfo(target).isDir();
        for (const QFileInfo& fi : Entries(source)) {
            const QString from = fi.absoluteFilePath();
            if (IsWorkingName(fi.fileName())) {
                Result.LeftOut << from;
                continue;
            }
            const QString to = target + QLatin1Char('/') + fi.fileName();
            if (targetThere)
                RefuseLink(to);
            if (fi.isDir()) {
                TFolderKey key;
                if (!FolderKeyOf(from, key))
                    throw EFileOperationError(Format(rstrFolderNotFound, from));
                // Only a link can lead back to a folder being walked.
                if (Walking.contains(key))
                    throw EFileOperationError(Format(rstrCopyLinkCycle, Root, from));
                const QString canonical = fi.canonicalFilePath();
                if (fi.isSymLink() && FoldersOverlap(canonical, TargetFolder))
                    throw EFileOperationError(Format(rstrCopyLinkToTarget, Root, from, TargetFolder));
                const auto copied = CopiedAs.constFind(key);
                if (copied != CopiedAs.cend() && !(copied.value() == Shown(to) && OwnPlaces.contains(to))) {
                    Result.PassedOver.append({from, copied.value()});
                    continue;
                }
                CopiedAs.insert(key, Shown(to));
                Walking << key;
                Walk(from, to);
                Walking.removeLast();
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
// device put in a regular file's place meanwhile is refused, not read. False
// with the system's reason.
bool CopyFileReplacing(const QString& root, const QString& from, const QString& to, QString& reason)
{
    QFile in(from);
    if (!OpenRegularFile(in, reason)) {
        if (reason == rstrFileIsNotRegular.Text() || reason == rstrFileIsFolder.Text())
            throw EFileOperationError(Format(rstrCopyNotRegularFile, root, from));
        return false;
    }
    QTemporaryFile tmp(QFileInfo(to).path() + QStringLiteral("/.copy-XXXXXX"));
    if (!tmp.open()) {
        reason = tmp.errorString();
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            reason = in.errorString();
            return false;
        }
        if (n == 0)
            break;
        // Straight to the file, so a full disk is told with its reason.
        if (const int error = WriteFully(tmp.handle(), buffer.constData(), n)) {
            reason = SystemErrorReason(error);
            return false;
        }
    }
    if (!tmp.setPermissions(in.permissions())) {
        reason = tmp.errorString();
        return false;
    }
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(to).constData()) != 0) {
        reason = SystemErrorReason(errno);
        return false;
    }
    tmp.setAutoRemove(false);
    return true;
}

// Makes the folder and those above it that are missing; false with the
// system's reason.
bool MakeFolder(const QString& folder, QString& reason)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !MakeFolder(parent, reason))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || (errno == EEXIST && QFileInfo(folder).isDir()))
        return true;
    reason = SystemErrorReason(errno);
    return false;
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

void AddFolderFate(Exception& e, bool Earlier, const QString& Folder)
{
    if (!dynamic_cast<EOperationCancelledByUser*>(&e))
        e.SetMessage(e.Message() + QStringLiteral("\r\n") +
                     Format(Earlier ? rstrEarlierFolderKept : rstrFolderNotMade, Folder));
}

QString FolderCopyNotice(const TFolderCopyResult& Result)
{
    constexpr qsizetype Named = 10;
    const QStringList lines =
        FirstFewAndCount(
            Result.PassedOver.size(), Named,
            [&Result](qsizetype i) {
                return Format(rstrCopyPassedOver, Result.PassedOver[i].Path, Result.PassedOver[i].CopiedAs);
            },
            rstrCopyMorePassedOver) +
        FirstFewAndCount(
            Result.LeftOut.size(), Named, [&Result](qsizetype i) { return Format(rstrCopyLeftOut, Result.LeftOut[i]); },
            rstrCopyMoreLeftOut);
    return lines.join(QStringLiteral("\r\n"));
}

TFolderCopyResult CopyFolder(const QString& sourceFolder, const QString& targetFolder, const QString& shownTarget)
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
    plan.ShownTarget = shownTarget.isEmpty() ? target : ExcludeTrailingPathDelimiter(shownTarget);
    TFolderKey rootKey;
    if (!FolderKeyOf(src.absoluteFilePath(), rootKey))
        throw EFileOperationError(Format(rstrFolderNotFound, sourceFolder));
    plan.Walking << rootKey;
    plan.MarkOwnFolders(src.absoluteFilePath(), target);
    plan.Walk(src.absoluteFilePath(), target);

    ShowProgressInfoCopyingFolder(sourceFolder);
    TProgressInfoGuard hide;
    ProgressInfoForm()->SetMax(static_cast<int32_t>(std::min<qsizetype>(plan.Files.size(), INT32_MAX)));
    QString reason;
    for (const QString& folder : plan.Folders) {
        if (folder != target)
            RefuseLink(folder);
        if (!MakeFolder(folder, reason))
            throw EFileOperationError(Format(rstrCopyFolderNotMade, plan.Shown(folder), reason));
    }
    for (const auto& [from, to] : plan.Files) {
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetPosition(p->Position() + 1);
        RefuseLink(to);
        if (!CopyFileReplacing(plan.Root, from, to, reason))
            throw EFileOperationError(Format(rstrCopyFileFailed, from, plan.Shown(to), reason));
    }
    return plan.Result;
}

void WriteFileAtomically(const QString& target, const QByteArray& bytes)
{
    QString reason;
    if (!SaveWholeFile(target, bytes, reason))
        throw EFileOperationError(Format(rstrIniFileWriteError, target, reason));
}

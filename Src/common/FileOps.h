#pragma once
// Recursive counting, emptying and copying of folders, with the shared
// progress window. Counting and emptying never follow a symbolic link: a link
// is counted as a file and emptying removes the link itself, never what it
// leads to. A copy copies what a link leads to: a link to a file as that
// file, a link to a folder as that folder (each folder once).

#include "common/UnitText.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <cstdint>

// What became of a folder a failed copy or replacement was to write: the
// earlier data stayed as they were (%s the folder), or the folder was never
// made (%s the folder).
extern TUnitText rstrEarlierFolderKept;
extern TUnitText rstrFolderNotMade;

class Exception;

// Adds to the message of a failed copy or replacement of Folder what became
// of it: its earlier data stayed (Earlier), or it was never made. A cancel
// is left as it is.
void AddFolderFate(Exception& e, bool Earlier, const QString& Folder);

// Files in the folder and all its sub-folders, hidden ones included; folders
// themselves are not counted. A missing folder holds 0 files.
int32_t CountFolderFiles(const QString& folder);

// Deletes everything inside the folder; the folder itself stays. Sub-folders
// get the owner's rights before they are walked. More than
// 100 files show the progress window. Whatever cannot be deleted stays and is
// reported afterwards with EFileOperationError (the rest is still deleted). A
// missing folder is already empty. A confirmed cancel raises
// EOperationCancelledByUser; the files deleted so far stay deleted.
void EmptyFolder(const QString& folder);

// What a copy left out: each folder is copied once, whatever the number of
// links (or paths) that lead to it, so a further way to a folder already
// copied is passed over and named here, with where that folder was copied;
// and a file or folder of one of the program's working names
// (common/WorkingNames.h) is never copied, whatever it holds.
struct TFolderCopyResult {
    struct TPassedOver {
        QString Path;     // in the source: the link (or folder) not copied again
        QString CopiedAs; // where the folder it leads to was copied (shown name)
    };
    QList<TPassedOver> PassedOver;
    QStringList LeftOut; // in the source: the entries of a working name
};

// The end-of-copy words for what the copy passed over or left out, one
// sentence a line (of each, the first ten named, the rest counted); empty
// when nothing was.
QString FolderCopyNotice(const TFolderCopyResult& Result);

// Copies the source folder's contents into the target folder (created with
// its parents), replacing files of the same names and keeping the target's
// other files. A file is replaced only by a complete copy, written under a
// fresh hidden temporary name. Nothing is written through a link of the
// target: a name the copy would write that is a link there (a file or a
// folder) is refused before anything is copied. A link in the source is
// copied as what it leads to (a link to a folder as a folder of the same
// name); each real folder (told by its device and inode) is copied once:
// the source's own folders at their places, a folder outside them at the
// first link met in name order, and every further link or path to a folder
// already copied is passed over and named in the result. An entry whose name
// is one of the program's working names, at any depth, is left out (its
// contents unread) and named in the result: what comes from elsewhere never
// brings one in. A link to a folder
// that holds the link (a cycle) or to a folder that holds or lies in the
// target is refused by name before anything is read or written. Only regular
// files are copied: a pipe, a device or a socket in the source, or a link to
// one, is refused by name before anything is read or written, and no file is
// opened in a way that could wait. Raises EFileOperationError for a missing
// source, a target inside the source, a link in the target, a link cycle, a
// file that is not a regular file or a file that cannot be copied; a file or
// folder that cannot be written is named as ShownTarget (the name the target
// will have once in place; empty: the target itself) followed by its path,
// with the system's reason.
TFolderCopyResult CopyFolder(const QString& sourceFolder, const QString& targetFolder,
                             const QString& shownTarget = QString());

// Replaces (or creates) the file at `target` with the bytes, through a
// temporary file beside it, so an existing file stays whole when writing fails.
void WriteFileAtomically(const QString& target, const QByteArray& bytes);

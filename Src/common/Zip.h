#pragma once
// Zip archives through libzip: entries under their paths relative to the
// zipped folder ("/" between folder names, UTF-8 names), compressed with
// Deflate. Unzipping treats every archive as coming from a stranger: the
// whole archive is checked first, then extracted into a fresh temporary folder
// inside the target, and only a complete extraction is moved into place; a
// move that fails puts back everything moved before it.

#include "common/Exception.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

ORM_DECLARE_EXCEPTION(EZipError, Exception);

// Default bound of the total unpacked size of one archive.
constexpr int64_t DefaultUnzipSizeLimit = int64_t(4) << 30;

// Writes a new archive (an existing file of that name is replaced only when the
// new one is complete) with every file of the folder and its sub-folders,
// showing the zipping progress window. An archive inside the folder is not
// packed into itself, nor anything of one of the program's working names
// (common/WorkingNames.h: what an interrupted run left). A confirmed cancel raises EOperationCancelledByUser and
// leaves any earlier archive of that name as it was.
void ZipFolder(const QString& folder, const QString& zipFileName);

// Extracts every entry of the archive into the target folder (created when
// missing), replacing files of the same names, showing the unzipping progress
// window. Refused with EZipError, before anything is written: unreadable or
// damaged archives, absolute names, "..", names that are not safe path
// components or are one of the program's working names (common/WorkingNames.h,
// in any letter case), names that differ only in letter case in one folder (the
// program finds its fixed names without regard to case), links and other
// special entries, encrypted entries, unknown methods, and archives
// unpacking to more than `sizeLimit` bytes; an entry
// whose content is longer or shorter than its headers declare is a damaged
// archive. A failure at any point leaves the target as it was. Files of the
// target are never written through a link, and a folder of the target is never
// replaced by a file (or the other way round). A file that cannot be written
// is named as it lies in ShownTarget (the name the target will have once in
// place; empty: the target itself), with the system's reason.
void UnzipFile(const QString& zipFileName, const QString& targetFolder, int64_t sizeLimit = DefaultUnzipSizeLimit,
               const QString& shownTarget = QString());

// The bytes of the archive's entry Name in its main folder (found without
// regard to case), read before the archive is unzipped to learn where it will
// go; false when the archive cannot be read, holds no such entry or holds more
// than SizeLimit bytes in it. UnzipFile still checks the whole archive.
bool ReadZipRootFileNoCase(const QString& zipFileName, const QString& name, int64_t sizeLimit, QByteArray& bytes);

// Writes a new archive (replacing a file of that name only when complete) with
// the files given as (path, entry name) pairs, in that order; entry names use
// "/" between folders. The progress window shown, if any, advances while the
// archive is written. A file that cannot be read raises EZipError.
void ZipFiles(const QString& zipFileName, const std::vector<std::pair<QString, QString>>& files);

// Creates the archive anew with the one file under its name without folder.
void AddFileToZip(const QString& fileName, const QString& zipFileName);

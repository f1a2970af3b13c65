/*
 * Packs files into zip archives and unpacks them through libzip, turning libzip's error codes into
 * the program's own texts. Writing builds (path, stored name) pairs, either from a folder walk or
 * from the caller, and hands them to libzip. libzip's progress and cancel callbacks share one
 * TWriteState, so a cancel raised in the progress window stops the write and is rethrown
 * afterwards. Unpacking runs in fixed phases: every entry is checked and its declared size summed,
 * then names are checked for letter-case twins, entries are extracted into a working folder inside
 * the target, the target is checked for conflicts, and files are moved in under a journal that
 * undoes every move when one fails. TZipCloser owns each open archive and discards it on any exit
 * that did not close it.
 */
#include "common/SystemErrorReason.h"
#include "common/Zip.h"

#include "common/Common.h"
#include "common/FileOps.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/PathComponent.h"
#include "common/ProgressInfo.h"
#include "common/UnitText.h"
#include "common/WorkingFolder.h"
#include "common/WorkingNames.h"
#include "common/WholeFileSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

// Texts of the errors; their %s and %d fields are filled by Format in the order the arguments are
// given.
TUnitText rstrZipCannotOpen{"Common", "Nie można otworzyć archiwum %s: %s"};
TUnitText rstrZipCannotWrite{"Common", "Nie można zapisać archiwum %s: %s"};
TUnitText rstrZipUnsafeName{"Common", "Archiwum %s zawiera niedozwoloną nazwę pliku \"%s\"."};
TUnitText rstrZipSpecialEntry{"Common", "Archiwum %s zawiera dowiązanie lub plik specjalny \"%s\"."};
TUnitText rstrZipEncrypted{"Common", "Archiwum %s zawiera zaszyfrowany plik \"%s\"."};
TUnitText rstrZipUnsupportedMethod{"Common", "Archiwum %s zawiera plik \"%s\" spakowany nieobsługiwaną metodą."};
TUnitText rstrZipDuplicateName{"Common", "Archiwum %s zawiera powtórzoną nazwę \"%s\"."};
TUnitText rstrZipCaseTwins{"Common", "Archiwum %s zawiera nazwy różniące się tylko wielkością liter: \"%s\" i \"%s\"."};
TUnitText rstrZipTooLarge{"Common", "Rozpakowana zawartość archiwum %s przekracza dopuszczalny rozmiar %d bajtów."};
TUnitText rstrZipReadError{"Common", "Błąd odczytu pliku \"%s\" z archiwum %s: %s"};
TUnitText rstrZipTargetConflict{"Common",
    "Nie można rozpakować \"%s\": w folderze %s istnieje już element innego rodzaju o tej nazwie."};
TUnitText rstrZipEntryWriteFailed{"Common", "Nie można zapisać pliku %s: %s."};
TUnitText rstrZipErrNotZip{"Common", "plik nie jest archiwum zip"};
TUnitText rstrZipErrNotFound{"Common", "plik nie istnieje"};
TUnitText rstrZipErrOpen{"Common", "nie można otworzyć pliku"};
TUnitText rstrZipErrDamaged{"Common", "archiwum jest uszkodzone"};
TUnitText rstrZipErrCrc{"Common", "niezgodna suma kontrolna CRC"};
TUnitText rstrZipErrRead{"Common", "błąd odczytu"};
TUnitText rstrZipErrWrite{"Common", "błąd zapisu"};
TUnitText rstrZipErrMemory{"Common", "brak pamięci"};
TUnitText rstrZipErrOther{"Common", "błąd biblioteki zip (%s)"};

namespace {

// Maps a libzip error code to one of the texts above. Codes with the same meaning share a text;
// any other code shows the library's own text, or an empty one when it gives none.
QString ZipErrorText(int code, const char* libraryText)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return rstrZipErrNotZip.Text();
    case ZIP_ER_NOENT:
        return rstrZipErrNotFound.Text();
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
        return rstrZipErrOpen.Text();
    case ZIP_ER_INCONS:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
#ifdef ZIP_ER_COMPRESSED_DATA
    case ZIP_ER_COMPRESSED_DATA:
#endif
        return rstrZipErrDamaged.Text();
    case ZIP_ER_CRC:
        return rstrZipErrCrc.Text();
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return rstrZipErrRead.Text();
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
        return rstrZipErrWrite.Text();
    case ZIP_ER_MEMORY:
        return rstrZipErrMemory.Text();
    default:
        return Format(rstrZipErrOther, QString::fromUtf8(libraryText ? libraryText : ""));
    }
}

// Takes the code and the library's text from an error reported by an archive or a file handle.
QString ZipErrorText(zip_error_t* e)
{
    return ZipErrorText(zip_error_code_zip(e), zip_error_strerror(e));
}

// zip_open reports a bare integer code. It is wrapped in a zip_error_t only to get the library's
// text for it, and released before returning.
QString OpenErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString t = ZipErrorText(&e);
    zip_error_fini(&e);
    return t;
}

// Owns an open archive. Any exit before a successful zip_close discards it, so its changes are not
// written and the handle is freed. Set za to null once zip_close has succeeded, because that call
// has already freed the archive.
struct TZipCloser {
    zip_t* za = nullptr;
    ~TZipCloser()
    {
        if (za)
            zip_discard(za);
    }
};

// Progress and cancel of a write, passed through libzip's C callbacks: an
// exception (a confirmed cancel) is kept and makes libzip stop.
struct TWriteState {
    // The number of files written; the progress position is this count times libzip's fraction.
    int64_t count = 0;
    std::exception_ptr error;
};

// Called by libzip during zip_close. Once an exception is kept it does nothing more, so the
// progress window is not asked again after a cancel.
void WriteProgress(zip_t*, double fraction, void* state)
{
    auto* s = static_cast<TWriteState*>(state);
    if (s->error)
        return;
    try {
        if (TProgressInfo* p = ProgressInfoForm())
            p->SetPosition(std::llround(fraction * static_cast<double>(s->count)));
    } catch (...) {
        s->error = std::current_exception();
    }
}

// libzip stops the write when this returns nonzero, which happens once WriteProgress has kept an
// exception.
int WriteCancel(zip_t*, void* state)
{
    return static_cast<TWriteState*>(state)->error ? 1 : 0;
}

// An archive without entries: libzip writes none, so write its end record.
void WriteEmptyZip(const QString& zipFileName)
{
    // The record is 22 bytes. Every field after the first four bytes stays zero, which gives no
    // entries and no comment.
    QByteArray eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    WriteFileAtomically(zipFileName, eocd);
}

// Appends to out every file below root as a path relative to it, with "/" between folders. Each
// folder is walked in name order, and a sub-folder is descended into before its later siblings.
// Folders that are links are not entered, and skip (the archive's absolute path) is left out.
// Example: root /d holding b.txt and a/c.txt gives "a/c.txt", then "b.txt".
void CollectFiles(const QString& root, const QString& rel, const QString& skip, QStringList& out)
{
    // rel is empty only at the top level, where the folder is root itself.
    const QDir d(rel.isEmpty() ? root : root + QLatin1Char('/') + rel);
    const QFileInfoList list =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : list) {
        // What an interrupted run left is no part of the data.
        if (IsWorkingName(fi.fileName()))
            continue;
        const QString name = rel.isEmpty() ? fi.fileName() : rel + QLatin1Char('/') + fi.fileName();
        if (fi.isDir()) {
            if (!fi.isSymLink())
                CollectFiles(root, name, skip, out);
        } else if (fi.absoluteFilePath() != skip) {
            out << name;
        }
    }
}

// Writes the archive with the given (absolute path, stored name) pairs.
void WriteZip(const QString& zipFileName, const std::vector<std::pair<QString, QString>>& files)
{
    // For an archive without entries, libzip would write no file, so that case is written by hand.
    if (files.empty()) {
        WriteEmptyZip(zipFileName);
        return;
    }
    int err = 0;
    TZipCloser z;
    // ZIP_TRUNCATE starts from an empty archive even when the file exists; libzip writes nothing
    // until zip_close.
    z.za = zip_open(QFile::encodeName(zipFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z.za)
        throw EZipError(Format(rstrZipCannotWrite, zipFileName, OpenErrorText(err)));
    for (const auto& [path, name] : files) {
        // Offsets 0, 0 take the whole file. Its content is read only when zip_close writes the
        // archive, so a file that cannot be read then makes the close fail.
        zip_source_t* src = zip_source_file(z.za, QFile::encodeName(path).constData(), 0, 0);
        if (!src)
            throw EZipError(Format(rstrZipCannotWrite, zipFileName, ZipErrorText(zip_get_error(z.za))));
        const zip_int64_t idx = zip_file_add(z.za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // On failure the source still belongs to the caller and must be freed here; on success the
        // archive owns it.
        if (idx < 0) {
            zip_source_free(src);
            throw EZipError(Format(rstrZipCannotWrite, zipFileName, ZipErrorText(zip_get_error(z.za))));
        }
        // Level 0 asks for the method's default level.
        zip_set_file_compression(z.za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0);
    }
    TWriteState state;
    state.count = static_cast<int64_t>(files.size());
    // libzip calls back each time the written fraction grows by this step. With 3 files the step
    // is 1/8, so the position, llround(fraction * 3), moves from 0 to 3, which matches the SetMax
    // that ZipFolder sets.
    zip_register_progress_callback_with_state(z.za, 1.0 / (2.0 * static_cast<double>(files.size()) + 2.0),
                                              WriteProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(z.za, WriteCancel, nullptr, &state);
    // A failure caused by the cancel callback rethrows the kept exception instead of reporting a
    // libzip text.
    if (zip_close(z.za) < 0) {
        if (state.error)
            std::rethrow_exception(state.error);
        throw EZipError(Format(rstrZipCannotWrite, zipFileName, ZipErrorText(zip_get_error(z.za))));
    }
    // zip_close succeeded and freed the archive, so the closer must not discard it.
    z.za = nullptr;
    // An exception kept after libzip's last cancel check still propagates, even though the archive
    // was written.
    if (state.error)
        std::rethrow_exception(state.error);
}

// One checked archive entry: its index in the archive, its name, whether it is a folder, and its
// declared unpacked size (0 when undeclared).
struct TEntry {
    zip_uint64_t index = 0;
    QString name; // checked, "/" separated, without a final "/"
    bool isDir = false;
    zip_uint64_t size = 0;
};

// Raises EZipError naming the first two entry paths that differ only in
// letter case in one folder of the archive (a file or folder of either):
// fixed names are found without regard to case, so either could be taken
// for the other.
void RefuseCaseTwins(const QString& zipFileName, const std::vector<TEntry>& entries)
{
    // Maps each case-folded path prefix to the first spelling seen. Example: "Data/a.txt" then
    // "data/b.txt": the second entry finds key "data" held by "Data" and raises with both
    // spellings. Identical spellings pass here; exact duplicates are caught while extracting.
    QHash<QString, QString> seen;
    for (const TEntry& e : entries) {
        QString path;
        for (const QString& part : e.name.split(QLatin1Char('/'))) {
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
            const QString key = path.toCaseFolded();
            const auto it = seen.constFind(key);
            if (it == seen.cend())
                seen.insert(key, path);
            else if (*it != path)
                throw EZipError(Format(rstrZipCaseTwins, zipFileName, *it, path));
        }
    }
}

} // namespace

void ZipFolder(const QString& folder, const QString& zipFileName)
{
    // The trailing delimiter is dropped before taking the absolute path, so root has no final "/"
    // and stored names are relative to it.
    const QString root = QFileInfo(ExcludeTrailingPathDelimiter(folder)).absoluteFilePath();
    if (!QFileInfo(root).isDir())
        throw EFileOperationError(Format(rstrFolderNotFound, folder));
    ShowProgressInfoZippingFolder(ExcludeTrailingPathDelimiter(folder));
    TProgressInfoGuard hide;
    QStringList names;
    CollectFiles(root, QString(), QFileInfo(zipFileName).absoluteFilePath(), names);
    // The progress range counts files, and WriteProgress moves within it.
    ProgressInfoForm()->SetMin(0);
    ProgressInfoForm()->SetMax(names.size());
    std::vector<std::pair<QString, QString>> files;
    // Each pair is (absolute path, name relative to root).
    for (const QString& n : names)
        files.emplace_back(root + QLatin1Char('/') + n, n);
    WriteZip(zipFileName, files);
}

void ZipFiles(const QString& zipFileName, const std::vector<std::pair<QString, QString>>& files)
{
    WriteZip(zipFileName, files);
}

void AddFileToZip(const QString& fileName, const QString& zipFileName)
{
    const QFileInfo fi(fileName);
    // Anything QFileInfo does not see as a file, a missing one included, is reported with the "not
    // found" text before any archive is opened.
    if (!fi.isFile())
        throw EZipError(Format(rstrZipCannotWrite, zipFileName, OpenErrorText(ZIP_ER_NOENT)));
    // The entry is the bare file name, so no folder part of fileName is stored.
    WriteZip(zipFileName, {{fi.absoluteFilePath(), fi.fileName()}});
}

// Scans entries in index order and reads the first one whose name, with backslashes turned to "/",
// equals name ignoring case. An entry in a sub-folder matches only if name includes that folder
// too. Any failure returns false without raising, and bytes is changed only on success.
bool ReadZipRootFileNoCase(const QString& zipFileName, const QString& name, int64_t sizeLimit, QByteArray& bytes)
{
    int err = 0;
    TZipCloser z;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening, so a damaged
    // directory fails here.
    z.za = zip_open(QFile::encodeName(zipFileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z.za)
        return false;
    const zip_int64_t count = zip_get_num_entries(z.za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* guessed = zip_get_name(z.za, index, ZIP_FL_ENC_GUESS);
        QString entry = QString::fromUtf8(guessed ? guessed : "");
        entry.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry of undeclared size is refused, since the buffer is sized from it.
        if (zip_stat_index(z.za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > static_cast<zip_uint64_t>(sizeLimit))
            return false;
        zip_file_t* zf = zip_fopen_index(z.za, index, 0);
        if (!zf)
            return false;
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        // One read of the whole declared size; a shorter read counts as a failure.
        const zip_int64_t n = zip_fread(zf, data.data(), st.size);
        zip_fclose(zf);
        if (n < 0 || static_cast<zip_uint64_t>(n) != st.size)
            return false;
        bytes = data;
        return true;
    }
    return false;
}

void UnzipFile(const QString& zipFileName, const QString& targetFolder, int64_t sizeLimit, const QString& shownTarget)
{
    ShowProgressInfoUnzippingFile(zipFileName);
    TProgressInfoGuard hide;

    int err = 0;
    TZipCloser z;
    // Opened read-only with the consistency check, as in ReadZipRootFileNoCase.
    z.za = zip_open(QFile::encodeName(zipFileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z.za) {
        // The library also says "no such file" of an archive whose directory
        // points at data it cannot find (a size of 0xFFFFFFFF without its
        // 64-bit value): a file that is there is a damaged archive.
        if (err == ZIP_ER_NOENT && QFileInfo(zipFileName).isFile())
            err = ZIP_ER_INCONS;
        throw EZipError(Format(rstrZipCannotOpen, zipFileName, OpenErrorText(err)));
    }
    const zip_int64_t count = zip_get_num_entries(z.za, 0);
    // The progress range counts entries; OnZipProgress advances it after each extracted entry.
    ProgressInfoForm()->SetMax(count);

    // Every entry is checked before anything is written.
    std::vector<TEntry> entries;
    int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.za, index, 0, &st) != 0)
            throw EZipError(Format(rstrZipCannotOpen, zipFileName, ZipErrorText(zip_get_error(z.za))));
        // The guessed name is libzip's UTF-8 rendering of the stored name. It is the name shown in
        // messages and used for paths.
        const char* guessed = zip_get_name(z.za, index, ZIP_FL_ENC_GUESS);
        const QString shown = QString::fromUtf8(guessed ? guessed : "");
        // Control bytes are refused as stored, before a code page could turn
        // them into harmless-looking characters.
        const char* raw = zip_get_name(z.za, index, ZIP_FL_ENC_RAW);
        // raw is walked byte by byte; a null raw name skips this loop.
        for (const char* r = raw; r && *r; ++r)
            if (static_cast<unsigned char>(*r) < 0x20 || *r == 0x7F)
                throw EZipError(Format(rstrZipUnsafeName, zipFileName, shown));
        QString name = shown;
        // Backslashes count as folder separators, so an entry "a\b.txt" lands in folder a.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        TEntry e;
        e.index = index;
        // A final "/" marks a folder entry and is dropped once: "docs/" becomes folder "docs".
        e.isDir = name.endsWith(QLatin1Char('/'));
        if (e.isDir)
            name.chop(1);
        const QStringList parts = name.split(QLatin1Char('/'));
        // Refused here: an empty name, a name starting with "/", and a name whose second character
        // is ":", as in "C:/x".
        bool safe = !name.isEmpty() && !name.startsWith(QLatin1Char('/')) &&
                    !(name.size() >= 2 && name[1] == QLatin1Char(':'));
        // The program's working names are its own: an archive never brings
        // one in (a set-aside store, a "Device.Info" waiting to be put in
        // place).
        for (const QString& p : parts)
            safe = safe && IsSafePathComponent(p) && !IsWorkingName(p);
        if (!safe)
            throw EZipError(Format(rstrZipUnsafeName, zipFileName, shown));
        e.name = name;

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(z.za, index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // For Unix-made entries the high 16 bits hold the file mode. Type 0 means no type was
            // recorded, and such an entry passes.
            const unsigned type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR)
                throw EZipError(Format(rstrZipSpecialEntry, zipFileName, shown));
            // A folder mode marks a folder even without a final "/".
            if (type == S_IFDIR)
                e.isDir = true;
        }
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            throw EZipError(Format(rstrZipEncrypted, zipFileName, shown));
        if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
            throw EZipError(Format(rstrZipUnsupportedMethod, zipFileName, shown));
        // An undeclared size counts as 0, so such an entry with content fails the length check
        // while extracting.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (!e.isDir) {
            // The first test keeps size within int64 before the cast. The second is written as
            // total > sizeLimit - size so the sum cannot overflow. Example: sizeLimit 100, total
            // 60, size 50: 60 > 50, so it is refused; with size 40 it passes and total becomes
            // 100.
            if (e.size > static_cast<zip_uint64_t>(sizeLimit) ||
                total > sizeLimit - static_cast<int64_t>(e.size))
                throw EZipError(Format(rstrZipTooLarge, zipFileName, sizeLimit));
            total += static_cast<int64_t>(e.size);
        }
        entries.push_back(e);
    }

    // Runs on the full list, so twins in separate entries are found before anything is written.
    RefuseCaseTwins(zipFileName, entries);

    // Extraction into a fresh folder inside the target.
    const QString target = ExcludeTrailingPathDelimiter(QFileInfo(targetFolder).absoluteFilePath());
    // The target must exist because the working folder is made inside it.
    ForceFolder(target);
    // Extracting inside the target keeps every later move a rename within the target.
    TWorkingFolder tmp(target, UnzipFolderPrefix());
    if (!tmp.IsValid())
        throw EFileOperationError(Format(rstrCannotCreateFolder, target));
    const QString tmpRoot = tmp.Path();
    // Used only in messages about failed writes.
    const QString shown = shownTarget.isEmpty() ? target : ExcludeTrailingPathDelimiter(shownTarget);
    int64_t written = 0;
    // One 64 KiB buffer serves every entry.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const TEntry& e : entries) {
        const QString path = tmpRoot + QLatin1Char('/') + e.name;
        if (e.isDir) {
            // mkpath succeeds on a folder that already exists, so repeated folder entries pass. A
            // file already at that path fails the isDir test and is reported as a duplicate.
            if (!QDir().mkpath(path) || !QFileInfo(path).isDir())
                throw EZipError(Format(rstrZipDuplicateName, zipFileName, e.name));
        } else {
            const QString parent = QFileInfo(path).path();
            if (!QDir().mkpath(parent) || !QFileInfo(parent).isDir())
                throw EZipError(Format(rstrZipDuplicateName, zipFileName, e.name));
            QFile out(path);
            // NewOnly refuses a path that is already there, so a second entry of the same name
            // fails here, as does a file where a folder entry stood.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw EZipError(Format(rstrZipDuplicateName, zipFileName, e.name));
            zip_file_t* zf = zip_fopen_index(z.za, e.index, 0);
            if (!zf)
                throw EZipError(
                    Format(rstrZipReadError, e.name, zipFileName, ZipErrorText(zip_get_error(z.za))));
            // Closes the entry on every exit, including the throws below.
            struct TFileCloser {
                zip_file_t* f;
                ~TFileCloser() { zip_fclose(f); }
            } closer{zf};
            int64_t entryWritten = 0;
            for (;;) {
                const zip_int64_t n = zip_fread(zf, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
                if (n < 0)
                    throw EZipError(Format(rstrZipReadError, e.name, zipFileName, ZipErrorText(zip_file_get_error(zf))));
                if (n == 0)
                    break;
                entryWritten += n;
                written += n;
                // Never more than the archive declared, never beyond the bound.
                if (entryWritten > static_cast<int64_t>(e.size))
                    throw EZipError(Format(rstrZipReadError, e.name, zipFileName, rstrZipErrDamaged.Text()));
                if (written > sizeLimit)
                    throw EZipError(Format(rstrZipTooLarge, zipFileName, sizeLimit));
                // Straight to the file, so a full disk is told with its reason.
                if (const int error = WriteFully(out.handle(), buffer.constData(), n))
                    throw EFileOperationError(
                        Format(rstrZipEntryWriteFailed, shown + QLatin1Char('/') + e.name, SystemErrorReason(error)));
            }
            // Less than declared is a damaged entry as well.
            if (entryWritten != static_cast<int64_t>(e.size))
                throw EZipError(Format(rstrZipReadError, e.name, zipFileName, rstrZipErrDamaged.Text()));
        }
        // Advances for folders as well as files.
        ProgressInfoForm()->OnZipProgress(e.name);
    }

    // Nothing of the target is touched until every conflict is ruled out: no
    // link on the way, no folder where a file goes and no file where a folder goes.
    for (const TEntry& e : entries) {
        // Walks every prefix of the entry's path in the target. Example: "a/b.txt" needs target/a
        // to be a folder or absent, and target/a/b.txt to be no folder; a link at either step is
        // refused.
        const QStringList parts = e.name.split(QLatin1Char('/'));
        QString path = target;
        for (qsizetype k = 0; k < parts.size(); ++k) {
            path += QLatin1Char('/') + parts[k];
            const QFileInfo fi(path);
            const bool last = k + 1 == parts.size();
            const bool wantDir = !last || e.isDir;
            if (fi.isSymLink() || (fi.exists() && fi.isDir() != wantDir))
                throw EZipError(Format(rstrZipTargetConflict, e.name, target));
        }
    }
    // Into place with a journal: when a move fails (a read-only or immutable
    // sub-folder, a full disk), everything moved so far goes back, so the
    // target is left exactly as it was. Replaced files wait in a folder of
    // their own beside the extracted ones until the last move succeeded.
    // Never removed by the clean-up of an interrupted run: after a kill it may
    // hold the only copy of a replaced file.
    QTemporaryDir replaced(target + QLatin1Char('/') + UnzipOldFolderPrefix() + QStringLiteral("XXXXXX"));
    if (!replaced.isValid())
        throw EFileOperationError(Format(rstrCannotCreateFolder, target));
    struct TMove {
        QString to;
        QString backup; // where the file it replaced waits; empty: none
        bool placed = false;
    };
    std::vector<TMove> moves;
    QStringList createdFolders;
    // True when the rename succeeded.
    auto renameFile = [](const QString& from, const QString& to) {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    // Creates the missing folders of a relative path one by one, noting each.
    auto makeFolders = [&](const QString& rel) {
        QString path = target;
        for (const QString& part : rel.split(QLatin1Char('/'))) {
            path += QLatin1Char('/') + part;
            if (QFileInfo(path).isDir())
                continue;
            // mkdir rather than mkpath, so each folder made is known and can be removed on
            // rollback.
            if (!QDir().mkdir(path))
                throw EFileOperationError(Format(rstrCannotCreateFolder, path));
            createdFolders << path;
        }
    };
    try {
        for (const TEntry& e : entries) {
            if (e.isDir) {
                makeFolders(e.name);
                continue;
            }
            const qsizetype slash = e.name.lastIndexOf(QLatin1Char('/'));
            if (slash > 0)
                makeFolders(e.name.left(slash));
            const QString to = target + QLatin1Char('/') + e.name;
            // placed stays false until the new file is in, so a rollback removes only files this
            // run put there.
            TMove m{to, QString(), false};
            if (QFileInfo::exists(to)) {
                // Backups are named by their index in moves ("0", "1" and so on), which never
                // repeats within one run.
                const QString backup = replaced.path() + QLatin1Char('/') + QString::number(moves.size());
                if (!renameFile(to, backup))
                    throw EFileOperationError(Format(rstrCannotWriteFile, to));
                m.backup = backup;
            }
            // Recorded before the move, so if the move fails, the backup taken just before is
            // still restored.
            moves.push_back(m);
            if (!renameFile(tmpRoot + QLatin1Char('/') + e.name, to))
                throw EFileOperationError(Format(rstrCannotWriteFile, to));
            moves.back().placed = true;
        }
    } catch (...) {
        // Undone in reverse order: each placed file is removed, then the file it replaced is
        // renamed back.
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            if (it->placed)
                QFile::remove(it->to);
            // A file that cannot be put back stays where it waits.
            if (!it->backup.isEmpty() && !renameFile(it->backup, it->to))
                replaced.setAutoRemove(false);
        }
        // Folders created later lie deeper, so reverse order removes children first; rmdir leaves
        // any folder that is not empty.
        for (auto it = createdFolders.crbegin(); it != createdFolders.crend(); ++it)
            QDir().rmdir(*it);
        // The original exception propagates once the target is restored.
        throw;
    }
}

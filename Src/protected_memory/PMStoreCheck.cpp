/*
 * Opens the store folder without following links, lists it once, runs the document-file, index and
 * empty-certificate checks in that order, and merges their ids into the whole and not-whole sets.
 * Any read error stops the check before anything is changed and marks the folder unreadable. With
 * Repair, the document files are repaired first, then the index, then the empty certificates. Each
 * folder whose names changed is synced, and the counts and the first failure go to the log.
 */
#include "protected_memory/PMStoreCheck.h"

#include "common/Format.h"
#include "common/Logger.h"
#include "common/SystemErrorReason.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PMDocumentFilesCheck.h"
#include "protected_memory/PMFolderEntries.h"
#include "protected_memory/PMIndexFileCheck.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Arguments: the folder shown without its trailing slash, the documents removed from files and
// index together, and the certificate files removed.
TUnitText rstrPMStoreRepaired{"ProtectedMemory.Storage",
                              "Z folderu %s usunięto niepełne dokumenty pozostawione przez przerwany odczyt "
                              "(dokumentów: %d, pustych plików certyfikatów: %d)."};
TUnitText rstrPMStoreRepairFailed{"ProtectedMemory.Storage",
                                  "Nie udało się usunąć niepełnych dokumentów z folderu %s.\r\n%s"};

namespace {

// The certificate files of 0 bytes in the store's certificates folder.
struct TEmptyCertificates {
    TPMDescriptor Folder;
    std::vector<TPMFolderEntry> Files;
};

// "<number>.crt", as a read names a certificate.
bool IsCertificateName(const QString& Name)
{
    // The four characters of ".crt" are left out, so "12.crt" gives 2 digits, while ".crt" alone
    // gives 0 and is refused.
    const qsizetype digits = Name.size() - 4;
    return digits > 0 && Name.endsWith(QLatin1String(".crt"), Qt::CaseInsensitive) &&
           std::all_of(Name.cbegin(), Name.cbegin() + digits, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

int FindEmptyCertificates(int Folder, const std::vector<TPMFolderEntry>& Entries, TEmptyCertificates& Found)
{
    const TPMFolderEntry* e = PMFixedEntry(Entries, TDeviceInfo::GetProtectedMemoryCertificatesStorageName());
    // A missing certificates entry, or one that is not a folder, is no error: nothing is found.
    if (!e || !S_ISDIR(e->Status.st_mode))
        return 0;
    Found.Folder.Reset(::openat(Folder, e->Encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (Found.Folder.Get() < 0)
        return errno;
    std::vector<TPMFolderEntry> all;
    if (const int error = PMListFolder(Found.Folder.Get(), all))
        return error;
    for (const TPMFolderEntry& c : all)
        if (c.Regular() && c.Status.st_size == 0 && IsCertificateName(c.Name))
            Found.Files.push_back(c);
    return 0;
}

// Syncs the names of a folder; a file system that cannot counts as synced.
bool SyncNames(int Folder, QString& Failure)
{
    if (::fsync(Folder) == 0 || errno == EINVAL)
        return true;
    // Only the first failure reason is kept, so later failures never overwrite it.
    if (Failure.isEmpty())
        Failure = SystemErrorReason(errno);
    return false;
}

} // namespace

int64_t TPMStoreCheck::LowestNotWhole() const
{
    return NotWhole.isEmpty() ? -1 : *std::min_element(NotWhole.cbegin(), NotWhole.cend());
}

TPMStoreCheck CheckPMStore(const QString& Folder, bool Repair, const TPMStoreCheckScope& Scope)
{
    TPMStoreCheck result;
    // A trailing slash is added here and dropped again for the log messages.
    const QString folderName = Folder.endsWith(u'/') ? Folder : Folder + u'/';
    const TPMDescriptor folder(
        ::open(QFile::encodeName(folderName).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Get() < 0) {
        // Only a missing folder is readable, and it holds nothing; any other open failure reports
        // the folder unreadable.
        result.Readable = errno == ENOENT;
        return result;
    }
    // Everything is read before anything changes.
    std::vector<TPMFolderEntry> entries;
    TPMDocumentFilesCheck files;
    TPMIndexFileCheck index;
    TEmptyCertificates certificates;
    int error = PMListFolder(folder.Get(), entries);
    if (error == 0)
        error = files.Check(folder.Get(), entries, Scope.ChangedSinceNs);
    if (error == 0)
        error = index.Check(folder.Get(), entries, Scope);
    if (error == 0)
        error = FindEmptyCertificates(folder.Get(), entries, certificates);
    if (error != 0) {
        result.Readable = false;
        return result;
    }
    QSet<int64_t> named;
    files.Ids(result.Whole, named);
    index.Ids(result.Whole, named);
    // An id is not whole only when neither kind of store holds it whole; 0 and negative ids are
    // never reported.
    for (const int64_t id : std::as_const(named))
        if (id > 0 && !result.Whole.contains(id))
            result.NotWhole.insert(id);
    if (!Repair)
        return result;

    QString failure;
    int64_t documents = files.Repair(folder.Get(), failure);
    bool folderChanged = documents > 0;
    const int64_t records = index.Repair(folder.Get(), folderName, folderChanged, failure);
    // A negative count from the index repair adds nothing to the documents removed.
    documents += std::max<int64_t>(records, 0);
    int64_t removedCertificates = 0;
    for (const TPMFolderEntry& c : certificates.Files) {
        // A certificate that is already gone counts as removed; any other failure leaves the file
        // in place and records the first reason.
        if (::unlinkat(certificates.Folder.Get(), c.Encoded.constData(), 0) == 0 || errno == ENOENT)
            ++removedCertificates;
        else if (failure.isEmpty())
            failure = SystemErrorReason(errno);
    }
    if (removedCertificates > 0)
        SyncNames(certificates.Folder.Get(), failure);
    if (folderChanged)
        SyncNames(folder.Get(), failure);
    const QString shown = folderName.chopped(1);
    if (documents > 0 || removedCertificates > 0)
        WriteLog(Format(rstrPMStoreRepaired, shown, documents, removedCertificates));
    if (!failure.isEmpty()) {
        result.RepairFailed = true;
        WriteLog(Format(rstrPMStoreRepairFailed, shown, failure));
    }
    return result;
}

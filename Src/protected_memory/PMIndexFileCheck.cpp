/*
 * Decides which records of "PM.IDX" are whole and then either reports their ids or repairs the
 * file so that only those records remain. Check reads the index into FBytes and fills FWhole,
 * FFirstNotWhole and FWholeFirst; Ids and Repair only read that state, so Check must run first, on
 * the same object. A record is judged from its own fields against the size of "PM.BIN", and the
 * data file is read only for records the scope does not vouch for. Repair either truncates the
 * index in place or writes the kept records to a new file, depending on where the first record
 * that is not whole lies.
 */
#include "protected_memory/PMIndexFileCheck.h"

#include "common/SystemErrorReason.h"
#include "common/WholeFileSave.h"
#include "protected_memory/PMIndex.h"
#include "protected_memory/PMPrintoutEndsInZeroRecord.h"
#include "protected_memory/PMRecordWhole.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int64_t RecordSize = TPMIndexItemRec::Size;

// Whether from From to the end of the data file there are only zero bytes.
int ZerosToTheEnd(int Data, int64_t From, int64_t DataSize, bool& Zeros)
{
    // The data file is read in 64 KiB blocks, and the loop ends at the first block holding a
    // nonzero byte. For example, with DataSize 100000 and From 0 it reads 65536 bytes and then
    // 34464. When From is at or past DataSize nothing is read and Zeros stays true.
    constexpr int64_t Block = 65536;
    Zeros = true;
    QByteArray block;
    for (int64_t at = From; at < DataSize && Zeros; at += Block) {
        if (const int error = PMReadRange(Data, at, std::min(Block, DataSize - at), block))
            return error;
        Zeros = std::all_of(block.cbegin(), block.cend(), [](char c) { return c == '\0'; });
    }
    return 0;
}

// Whether the parts of a record that lies within the data file are not
// zero-filled. 0, or the system's error number.
int RecordDataWhole(int Data, int64_t DataSize, const TPMIndexItemRec& Rec, bool& Whole)
{
    // Each text part is read by its offset and size, and a zero size means the part is absent and
    // is skipped. The first NUL byte found returns at once with Whole still false.
    const std::pair<int64_t, int32_t> texts[] = {
        {Rec.JPKOffset, Rec.JPKSize}, {Rec.JWSOffset, Rec.JWSSize}, {Rec.MTDOffset, Rec.MTDSize}};
    QByteArray bytes;
    Whole = false;
    for (const auto& [offset, size] : texts) {
        if (size == 0)
            continue;
        if (const int error = PMReadRange(Data, offset, size, bytes))
            return error;
        if (bytes.contains('\0'))
            return 0;
    }
    if (Rec.PRNSize > 0) {
        if (const int error = PMReadRange(Data, Rec.PRNOffset, Rec.PRNSize, bytes))
            return error;
        bool zeros = false;
        // zeros becomes true only when the printout ends in a zero record and every byte after the
        // printout up to DataSize is zero; only that combination rejects the record.
        if (PMPrintoutEndsInZeroRecord(bytes))
            if (const int error = ZerosToTheEnd(Data, Rec.PRNOffset + Rec.PRNSize, DataSize, zeros))
                return error;
        if (zeros)
            return 0;
    }
    Whole = true;
    return 0;
}

// Whether the scope vouches for a record that can name a whole document:
// all its parts lie in the data that were on the disk before.
bool TrustedRecord(const TPMIndexItemRec& Rec, const TPMStoreCheckScope& Scope)
{
    // A negative DataBytesTrusted means the scope vouches for no record, so each one gets its data
    // read.
    return Scope.DataBytesTrusted >= 0 && PMPartsWithin(Rec, Scope.DataBytesTrusted);
}

// The id of the record at At, when its 8 bytes are there; -1 otherwise.
int64_t IdOfRecordBytes(const QByteArray& Bytes, int64_t At)
{
    // The id is the first 8 bytes of the record, read as a little-endian integer. A partial record
    // of 5 bytes gives -1.
    return Bytes.size() - At < 8 ? -1 : qFromLittleEndian<int64_t>(Bytes.constData() + At);
}

} // namespace

int TPMIndexFileCheck::Check(int Folder, const std::vector<TPMFolderEntry>& Entries, const TPMStoreCheckScope& Scope)
{
    // Without an index entry, FFirstNotWhole stays -1, so NeedsRepair is false and Repair does
    // nothing.
    FIndex = PMFixedEntry(Entries, QStringLiteral("PM.IDX"));
    if (!FIndex)
        return 0;
    const TPMDescriptor index(PMOpenEntry(Folder, *FIndex, O_RDONLY));
    struct stat st {};
    if (index.Get() < 0 || ::fstat(index.Get(), &st) != 0)
        return errno;
    if (const int error = PMReadRange(index.Get(), 0, st.st_size, FBytes))
        return error;
    // The division drops a trailing partial record, which only the remainder tests below take into
    // account.
    const int64_t count = FBytes.size() / RecordSize;
    if (count == 0) {
        // When the file is shorter than one record but not empty, FFirstNotWhole 0 with
        // FWholeFirst true makes Repair truncate the index to zero bytes.
        FFirstNotWhole = FBytes.isEmpty() ? -1 : 0;
        return 0;
    }
    // Records name data: a missing data file is no state a store is left in.
    const TPMFolderEntry* dataEntry = PMFixedEntry(Entries, QStringLiteral("PM.BIN"));
    if (!dataEntry)
        return ENOENT;
    const TPMDescriptor data(PMOpenEntry(Folder, *dataEntry, O_RDONLY));
    if (data.Get() < 0 || ::fstat(data.Get(), &st) != 0)
        return errno;
    const int64_t dataSize = st.st_size;
    FWhole.assign(size_t(count), false);
    for (int64_t i = 0; i < count; ++i) {
        const TPMIndexItemRec rec = TPMIndexItemRec::FromBytes(FBytes.constData() + i * RecordSize);
        // The structural test runs first. Data is read only for records that pass it and that the
        // scope does not vouch for.
        bool whole = PMRecordStructurallyWhole(rec, dataSize);
        if (whole && !TrustedRecord(rec, Scope))
            if (const int error = RecordDataWhole(data.Get(), dataSize, rec, whole))
                return error;
        FWhole[size_t(i)] = whole;
        // For example, with whole, not whole, whole the first-not-whole index is 1 and FWholeFirst
        // becomes false, so Repair must rewrite the file instead of truncating it.
        if (!whole && FFirstNotWhole < 0)
            FFirstNotWhole = i;
        else if (whole && FFirstNotWhole >= 0)
            FWholeFirst = false;
    }
    // When every full record is whole but a tail remains, the first record that is not whole is
    // the tail. With 3 records plus 10 bytes the value is 3, and truncation keeps 3 * RecordSize
    // bytes.
    if (FFirstNotWhole < 0 && FBytes.size() % RecordSize != 0)
        FFirstNotWhole = count;
    return 0;
}

void TPMIndexFileCheck::Ids(QSet<int64_t>& Whole, QSet<int64_t>& NotWhole) const
{
    const int64_t count = int64_t(FWhole.size());
    for (int64_t i = 0; i < count; ++i)
        (FWhole[size_t(i)] ? Whole : NotWhole).insert(IdOfRecordBytes(FBytes, i * RecordSize));
    // The tail's id is read from whatever bytes it has, and -1 is what IdOfRecordBytes gives when
    // there are fewer than 8.
    if (FBytes.size() % RecordSize != 0)
        NotWhole.insert(IdOfRecordBytes(FBytes, count * RecordSize));
}

int64_t TPMIndexFileCheck::Repair(int Folder, const QString& FolderName, bool& FolderChanged, QString& Failure) const
{
    if (!NeedsRepair())
        return 0;
    // The partial tail counts as one removed record. For example, flags {true, false, true} plus a
    // tail give 2.
    const int64_t removed = std::count(FWhole.cbegin(), FWhole.cend(), false) + (FBytes.size() % RecordSize != 0);
    if (FWholeFirst) {
        const TPMDescriptor index(PMOpenEntry(Folder, *FIndex, O_WRONLY));
        struct stat st {};
        int error = index.Get() < 0 || ::fstat(index.Get(), &st) != 0 ? errno : 0;
        // The inode recorded in the folder listing is compared with the one now open, so a file
        // swapped in since Check is not truncated.
        if (error == 0 && st.st_ino != FIndex->Status.st_ino)
            error = EAGAIN; // replaced meanwhile
        // Everything from the first record that is not whole onward goes, which is only whole
        // records because FWholeFirst holds, and the data is synced before the count is reported.
        if (error == 0 &&
            (::ftruncate(index.Get(), off_t(FFirstNotWhole * RecordSize)) != 0 || ::fdatasync(index.Get()) != 0))
            error = errno;
        if (error != 0) {
            Failure = SystemErrorReason(error);
            return -1;
        }
        return removed;
    }
    QByteArray kept;
    kept.reserve(FBytes.size());
    // Only full records with their flag set are copied, in their order, so a partial tail never
    // reaches the new file.
    for (size_t i = 0; i < FWhole.size(); ++i)
        if (FWhole[i])
            kept.append(FBytes.constData() + qsizetype(i) * RecordSize, RecordSize);
    if (!SaveWholeFile(FolderName + FIndex->Name, kept, Failure))
        return -1;
    FolderChanged = true;
    return removed;
}

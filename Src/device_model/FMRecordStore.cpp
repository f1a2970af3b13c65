/*
 * Implements the fiscal-memory record store in its two layouts. In SeparateFiles, Append writes
 * one record file (a 12-byte header of ID, number and data size, then the data) under a temporary
 * name and renames it into place; LoadRecordFile reads it back and checks the stored size against
 * the file. In IndexAndData, the constructor opens FM.IDX and FM.BIN, and LoadIndex keeps only the
 * items whose data lie within FM.BIN. Appends in this layout take FCriticalSection, prepare the
 * index once per opening of the files, and then write the data before the index item. The Load and
 * LoadObject overloads turn a filtered position into an index item or a file name and copy its
 * fields into a record or an object.
 */
#include "device_model/FMRecordStore.h"

#include "common/Format.h"
#include "common/Logger.h"
#include "common/PathComponent.h"
#include "device_model/FileNameNoCase.h"
#include "device_model/records/FiscalMemoryObject.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>

TUnitText rstrFMInvalidStorageType{"FiscalMemory.Storage", "Nieobsługiwany typ przechowywania danych."};
TUnitText rstrFMRecordFileDamaged{"FiscalMemory.Storage",
                                  "Plik rekordu pamięci fiskalnej %s jest uszkodzony (rozmiar pliku: %d bajtów, "
                                  "zapisany rozmiar danych: %d bajtów)."};
TUnitText rstrFMInvalidRecordFileName{"FiscalMemory.Storage", "Nieprawidłowa nazwa pliku rekordu: \"%s\"."};
TUnitText rstrFMIndexItemSkipped{"FiscalMemory.Storage",
                                 "Plik %s: pozycja %d (rekord nr %d) wskazuje dane spoza pliku %s (od pozycji %d, "
                                 "%d bajtów, rozmiar pliku: %d bajtów); pominięto ją."};

namespace {

// A record file begins with the ID, number and data size, each a little-endian int32, at offsets
// 0, 4 and 8.
constexpr int RecordFileHeaderSize = 12;

// A "/" is added only when the folder does not already end with one.
QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

TFM::TFM(TFMStorageType AStorageType, const QString& AStorageFolderName) : FStorageType(AStorageType)
{
    // Only the two known layouts are accepted, and this is checked before any folder is made.
    if (AStorageType != TFMStorageType::SeparateFiles && AStorageType != TFMStorageType::IndexAndData)
        throw EFMInvalidStorageType(rstrFMInvalidStorageType.Text());
    // With an empty folder name no files are opened. IndexAndData calls then fail in
    // RequireStorage, and record-file writes raise EFMDataFileNotOpen.
    if (AStorageFolderName.isEmpty())
        return;
    // The folder name is kept with a final "/" so that file names can be appended to it directly.
    FStorageFolderName = AStorageFolderName.endsWith(u'/') ? AStorageFolderName : AStorageFolderName + u'/';
    if (!QDir().mkpath(FStorageFolderName))
        throw EFMFileError(Format(rstrFMFileCreateError, FStorageFolderName, QString()));
    if (FStorageType == TFMStorageType::IndexAndData) {
        // Files copied from elsewhere may spell the names otherwise.
        auto find = [this](const QString& name) {
            // When no entry of that name exists in any spelling, the usual spelling is used and
            // the file is opened or created under it.
            const QString found = FindEntryNoCase(FStorageFolderName, name);
            return found.isEmpty() ? FStorageFolderName + name : found;
        };
        FIndex = std::make_unique<TFMIndex>(find(QStringLiteral("FM.IDX")));
        FData = std::make_unique<TFMData>(find(QStringLiteral("FM.BIN")));
    }
}

TFM::~TFM()
{
    FData.reset();
    FIndex.reset();
}

void TFM::RequireStorage(TFMStorageType type) const
{
    // Raises EFMInvalidStorageType when called for the other layout. Raises EFMDataFileNotOpen
    // when an IndexAndData store was built without a folder and so has no index.
    if (FStorageType != type)
        throw EFMInvalidStorageType(rstrFMInvalidStorageType.Text());
    if (type == TFMStorageType::IndexAndData && !FIndex)
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
}

// ---------------------------------------------------------------------------
// Writing

void TFM::Append(int32_t RecordNumber, TDateTime DateAndTime, int32_t RecordType, bool CRCOK, bool Locked,
                 bool Hidden, const TBytes& BinaryData, bool SkipDuplicate)
{
    // Hidden records return here, so the Hidden flag set on the item below is always false.
    if (Hidden)
        return;
    TFMIndexItemRec item;
    item.RecordNumber = RecordNumber;
    item.DateAndTime = DateAndTime;
    item.RecordType = RecordType;
    item.CRCOK = CRCOK;
    item.Locked = Locked;
    item.Hidden = Hidden;
    // Each enum value returns inside the switch; the throw after it is reached only by a value
    // outside the enum.
    switch (FStorageType) {
    case TFMStorageType::SeparateFiles:
        AppendRecordFile(item, BinaryData);
        return;
    case TFMStorageType::IndexAndData:
        AppendIndexAndData(item, BinaryData, SkipDuplicate);
        return;
    }
    throw EFMInvalidStorageType(rstrFMInvalidStorageType.Text());
}

void TFM::Save(const TFiscalMemoryObject& Object, bool SkipDuplicate)
{
    Append(Object.Index(), Object.DateTime(), Object.Id(), Object.CRCOK(), Object.Lock(), Object.Hidden(),
           Object.BinaryData(), SkipDuplicate);
}

void TFM::AppendRecordFile(const TFMIndexItemRec& Item, const TBytes& BinaryData)
{
    if (FStorageFolderName.isEmpty())
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
    // The name holds the number, status character, date and ID. Records that differ in any of
    // these get different files, and a record with the same name replaces the earlier file.
    const QString name = TFMIndexItem(Item).GetFileName();
    const QString target = FStorageFolderName + name;
    // Header bytes: ID at offset 0, number at 4, data size at 8. For example, ID 7, number 123 and
    // 40 data bytes give a 52-byte file.
    QByteArray bytes(RecordFileHeaderSize, '\0');
    qToLittleEndian<int32_t>(Item.RecordType, bytes.data());
    qToLittleEndian<int32_t>(Item.RecordNumber, bytes.data() + 4);
    qToLittleEndian<int32_t>(int32_t(BinaryData.size()), bytes.data() + 8);
    bytes += BinaryData;
    // Written under a hidden name (never listed by the filter) and renamed
    // over the target in one step: an earlier file of that name stays whole
    // when writing fails.
    const QString temp = FStorageFolderName + u'.' + name + QStringLiteral(".tmp");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFMFileError(Format(rstrFMFileCreateError, target, f.errorString()));
    // After a short write or a failed flush, the partial temporary file is removed and the target
    // is not touched.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString err = f.errorString();
        f.close();
        f.remove();
        throw EFMFileError(Format(rstrFMFileCreateError, target, err));
    }
    f.close();
    // If the rename fails, the temporary file is removed and the C library's errno text is
    // reported.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        throw EFMFileError(Format(rstrFMFileCreateError, target, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

void TFM::PrepareAppend()
{
    // Once per opening of the files, before the first append.
    if (FAppendReady)
        return;
    // Removes from FM.IDX a partial trailing item and any item whose data lie beyond FM.BIN's
    // current size. The next item is therefore written at a multiple of 31 bytes.
    FIndex->DropUnusableItems(FData->FileSize());
    // The flag is set only after DropUnusableItems returns, so if it throws, the next append tries
    // again.
    FAppendReady = true;
}

void TFM::AppendIndexAndData(const TFMIndexItemRec& Item, const TBytes& BinaryData, bool SkipDuplicate)
{
    // The layout is checked before the lock is taken.
    RequireStorage(TFMStorageType::IndexAndData);
    // The duplicate check and the append are one step under the lock: two
    // threads storing the same number must not both find it missing.
    std::lock_guard lock(FCriticalSection);
    // The duplicate lookup searches only the index rows held in memory.
    if (SkipDuplicate && FIndex->GetByRecordNumber(Item.RecordNumber))
        return;
    PrepareAppend();
    // The data are written first: FData->Append sets rec.RecordOffset to FM.BIN's size before
    // writing, so the item appended next points at those bytes. For example, a 1000-byte FM.BIN
    // and 40 data bytes give offset 1000 and size 40. If the data write throws, no item is
    // appended.
    TFMIndexItemRec rec = Item;
    FData->Append(BinaryData, rec.RecordOffset);
    rec.RecordSize = int32_t(BinaryData.size());
    FIndex->Append(rec);
}

// ---------------------------------------------------------------------------
// Reading

void TFM::Load(const TFMIndexItem& Item, TFMStoredRecord& Record) const
{
    RequireStorage(TFMStorageType::IndexAndData);
    // The data are read before any field of Record is set, so a failed read leaves Record
    // unchanged.
    TBytes data = FData->Loaded(Item.RecordOffset(), Item.RecordSize());
    Record.RecordNumber = Item.RecordNumber();
    Record.RecordType = Item.RecordType();
    Record.CRCOK = Item.CRCOK();
    Record.Locked = Item.Locked();
    Record.Hidden = Item.Hidden();
    Record.BinaryData = std::move(data);
}

void TFM::Load(const QString& FileName, TFMStoredRecord& Record) const
{
    LoadRecordFile(FileName, Record);
}

void TFM::LoadRecordFile(const QString& FileName, TFMStoredRecord& Record) const
{
    // A name that is not a single safe path component is rejected before any file is opened.
    if (!IsSafePathComponent(FileName))
        throw EFMInvalidRecordFileName(Format(rstrFMInvalidRecordFileName, FileName));
    const QString path = JoinPath(FStorageFolderName, FileName);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFMFileError(Format(rstrFMFileOpenError, path, f.errorString()));
    const int64_t fileSize = f.size();
    char header[RecordFileHeaderSize];
    // A file shorter than 12 bytes is reported with data size -1, because no size could be read
    // from it.
    if (fileSize < RecordFileHeaderSize || f.read(header, RecordFileHeaderSize) != RecordFileHeaderSize)
        throw EFMRecordFileReadError(Format(rstrFMRecordFileDamaged, path, fileSize, int64_t(-1)));
    const int32_t id = qFromLittleEndian<int32_t>(header);
    const int32_t number = qFromLittleEndian<int32_t>(header + 4);
    const int32_t size = qFromLittleEndian<int32_t>(header + 8);
    // The size comes from the file: checked against what is there before use.
    if (size < 0 || size > fileSize - RecordFileHeaderSize)
        throw EFMRecordFileReadError(Format(rstrFMRecordFileDamaged, path, fileSize, size));
    // Because the size has been checked (at most 40 for a 52-byte file, for example), the read
    // cannot ask for more than the file holds; a shorter read still raises.
    TBytes data = f.read(size);
    if (data.size() != size)
        throw EFMRecordFileReadError(Format(rstrFMRecordFileDamaged, path, fileSize, size));
    // Only the ID, number and data are set; the flags keep the values the caller put in Record.
    Record.RecordType = id;
    Record.RecordNumber = number;
    Record.BinaryData = std::move(data);
}

void TFM::Load(int64_t IndexOfItem, TFMStoredRecord& Record) const
{
    // IndexAndData reads through the filtered index row, and SeparateFiles through the filtered
    // file name.
    if (FStorageType == TFMStorageType::IndexAndData)
        Load(*FilteredItem(IndexOfItem), Record);
    else
        LoadRecordFile(FilteredName(IndexOfItem), Record);
}

namespace {
// Copies the number, ID and flags; the data are set afterwards by the caller with
// SetBinaryDataValue.
void FillObject(TFiscalMemoryObject& Object, const TFMStoredRecord& r)
{
    Object.SetIndex(r.RecordNumber);
    Object.SetId(r.RecordType);
    Object.SetCRCOK(r.CRCOK);
    Object.SetLock(r.Locked);
    Object.SetHidden(r.Hidden);
}
} // namespace

void TFM::LoadObject(TFiscalMemoryObject& Object, const QString& FileName) const
{
    TFMStoredRecord r;
    // The object's own flags are put in first, so a record file, which does not set flags, leaves
    // them as they were.
    r.CRCOK = Object.CRCOK();
    r.Locked = Object.Lock();
    r.Hidden = Object.Hidden();
    Load(FileName, r);
    FillObject(Object, r);
    Object.SetBinaryDataValue(r.BinaryData);
}

void TFM::LoadObject(TFiscalMemoryObject& Object, int64_t IndexOfItem) const
{
    TFMStoredRecord r;
    r.CRCOK = Object.CRCOK();
    r.Locked = Object.Lock();
    r.Hidden = Object.Hidden();
    Load(IndexOfItem, r);
    FillObject(Object, r);
    Object.SetBinaryDataValue(r.BinaryData);
}

std::unique_ptr<TFiscalMemoryObject> TFM::LoadObject(int64_t IndexOfItem) const
{
    // Starts from a base object with number and ID -1 and no data, which LoadObject then fills.
    auto obj = TFiscalMemoryObject::Create(-1, -1, TBytes());
    LoadObject(*obj, IndexOfItem);
    return obj;
}

// ---------------------------------------------------------------------------
// Files

void TFM::LoadIndex()
{
    RequireStorage(TFMStorageType::IndexAndData);
    // Problems from an earlier load are cleared first.
    FLoadProblems.clear();
    const int64_t dataSize = FData->FileSize();
    const QString indexName = FIndex->GetFileName();
    const QString dataName = FData->GetFileName();
    // Items whose data are not in "FM.BIN" (an append cut short, a damaged
    // file) cannot be read: they are left out and reported.
    QStringList skipped;
    // LoadKeeping keeps each item for which the callback returns true. Any other item is logged
    // and collected with its position and offsets.
    FIndex->LoadKeeping([&](const TFMIndexItem& i, int64_t position) {
        if (TFMIndex::ItemFits(i.Data(), dataSize))
            return true;
        const QString msg = Format(rstrFMIndexItemSkipped, indexName, position, i.RecordNumber(), dataName,
                                   i.RecordOffset(), int64_t(i.RecordSize()), dataSize);
        skipped << msg;
        WriteLog(msg);
        return false;
    });
    // The bound list is reset because the index rows have been replaced.
    FNotice.Reset();
    if (FIndex->TailBytes() != 0)
        FLoadProblems << Format(rstrFMIndexTail, indexName, FIndex->TailBytes(), FIndex->Count() + skipped.size());
    FLoadProblems << skipped;
}

void TFM::SortAndSaveIndex()
{
    RequireStorage(TFMStorageType::IndexAndData);
    std::lock_guard lock(FCriticalSection);
    // Taken under the store's lock, so no append writes to the index while it is sorted and saved.
    FIndex->SortAndSave();
}

void TFM::ReleaseFiles()
{
    RequireStorage(TFMStorageType::IndexAndData);
    std::lock_guard lock(FCriticalSection);
    // The index is released before the data, and ReopenFiles reopens them in the same order.
    FIndex->ReleaseFile();
    FData->ReleaseFile();
}

void TFM::ReopenFiles()
{
    RequireStorage(TFMStorageType::IndexAndData);
    std::lock_guard lock(FCriticalSection);
    FIndex->ReopenFile();
    FData->ReopenFile();
    // Others may have changed the files meanwhile.
    FAppendReady = false;
}

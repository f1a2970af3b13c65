/*
 * Keeps a record store as two files: an index of fixed 31-byte items, each holding a record's
 * number, date bits, kind ID, three status flags and the offset and size of its bytes, and a data
 * file that record bytes are appended to. TFMIndexItemRec turns an item into its little-endian
 * bytes and back. TFMIndex holds every item in memory behind its list lock, appends one item at a
 * time to the end of the index file, and rewrites the whole file through a save file. TFMData
 * appends byte runs and reads ranges back only after checking them against the data file's size.
 * Both can close their file with ReleaseFile and reopen it at the remembered position with
 * ReopenFile, and both copy their file to a backup through FMCopyFile.
 */
#include "device_model/FMIndex.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"

#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

TUnitText rstrFMIndexReadError{"FiscalMemory.Storage", "Błąd podczas odczytywania indeksu pamięci fiskalnej."};
TUnitText rstrFMIndexWriteError{"FiscalMemory.Storage", "Błąd podczas zapisywania indeksu pamięci fiskalnej."};
TUnitText rstrFMDataFileNotOpen{"FiscalMemory.Storage", "Plik pamięci fiskalnej nie został otwarty."};
TUnitText rstrFMDataWriteError{"FiscalMemory.Storage", "Błąd podczas zapisywania danych do pliku pamięci fiskalnej."};
TUnitText rstrFMDataReadError{"FiscalMemory.Storage", "Błąd podczas odczytywania danych z pliku pamięci fiskalnej."};
// Arguments: file name, requested size, start offset, file size, in the order Loaded passes them.
TUnitText rstrFMDataRangeError{"FiscalMemory.Storage",
                               "Plik %s: żądano %d bajtów od pozycji %d, a plik ma %d bajtów."};
TUnitText rstrFMFileOpenError{"FiscalMemory.Storage", "Nie można otworzyć pliku %s.\r\n%s"};
TUnitText rstrFMFileCreateError{"FiscalMemory.Storage", "Nie można utworzyć pliku %s.\r\n%s"};
TUnitText rstrFMListIndexError{"FiscalMemory.Storage", "Pozycja listy rekordów poza zakresem (%d, liczba pozycji %d)."};
TUnitText rstrFMIndexTail{"FiscalMemory.Storage",
                          "Plik indeksu %s kończy się niepełną pozycją: pominięto %d bajtów, "
                          "odczytano %d pełnych pozycji."};

// Arguments: file name, items dropped, bytes of the cut item dropped, as DropUnusableItems passes
// them.
TUnitText rstrFMIndexRepaired{"FiscalMemory.Storage",
                              "Plik indeksu %s przygotowano do dopisywania: usunięto %d pozycji wskazujących dane "
                              "spoza pliku danych i %d bajtów niepełnej pozycji."};

namespace {

// 1 MiB per read when copying a file; Save writes 16384 items per block, that is 16384 * 31 = 507
// 904 bytes.
constexpr int64_t CopyBlockSize = 1048576;
constexpr int64_t ItemsPerBlock = 16384;

// Writes v in little-endian order whatever the host's byte order and moves the cursor past it, so
// consecutive calls lay fields end to end.
template <typename T> void Put(char*& p, T v)
{
    qToLittleEndian<T>(v, p);
    p += sizeof(T);
}

// Mirror of Put: reads a little-endian value at p and advances p by its size.
template <typename T> T Get(const char*& p)
{
    const T v = qFromLittleEndian<T>(p);
    p += sizeof(T);
    return v;
}

// ReadWrite creates a missing file unless MustExist adds ExistingOnly; a failed open throws
// EFMFileError with the file name and Qt's error text.
std::unique_ptr<QFile> OpenReadWrite(const QString& FileName, bool MustExist)
{
    auto f = std::make_unique<QFile>(FileName);
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    if (MustExist)
        mode |= QIODevice::ExistingOnly;
    if (!f->open(mode))
        throw EFMFileError(Format(rstrFMFileOpenError, FileName, f->errorString()));
    return f;
}

// A negative index is rejected first, so the unsigned comparison that follows cannot wrap it into
// range.
void ListIndexCheck(int64_t Index, size_t Count)
{
    if (Index < 0 || uint64_t(Index) >= Count)
        throw EFMListIndexError(Format(rstrFMListIndexError, Index, int64_t(Count)));
}

QString WriteErrorText(const QFile& f)
{
    return rstrFMIndexWriteError.Text() + QStringLiteral("\r\n") + f.fileName();
}

} // namespace

// Copies the whole of Source, from byte 0, into a truncated BackupFileName; Source's position is
// put back on every exit, a thrown one included, so a caller appending to Source is not disturbed.
void FMCopyFile(QFile& Source, const QString& BackupFileName)
{
    const int64_t pos = Source.pos();
    struct Restore {
        QFile& f;
        int64_t pos;
        ~Restore() { f.seek(pos); }
    } restore{Source, pos};
    // Flushing first makes buffered writes part of the copy.
    if (!Source.flush() || !Source.seek(0))
        throw EFMFileError(Format(rstrFMFileOpenError, Source.fileName(), Source.errorString()));
    QFile target(BackupFileName);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFMFileError(Format(rstrFMFileCreateError, BackupFileName, target.errorString()));
    QByteArray block;
    for (;;) {
        block = Source.read(CopyBlockSize);
        if (block.isEmpty())
            break;
        if (target.write(block) != block.size())
            throw EFMFileError(Format(rstrFMFileCreateError, BackupFileName, target.errorString()));
    }
    // An empty read ends the loop both at the end and on an error; only an error short of the end
    // is reported.
    if (Source.error() != QFileDevice::NoError && !Source.atEnd())
        throw EFMFileError(Format(rstrFMFileOpenError, Source.fileName(), Source.errorString()));
    // Closing flushes the target, so a late write failure is caught by the check below.
    target.close();
    if (target.error() != QFileDevice::NoError)
        throw EFMFileError(Format(rstrFMFileCreateError, BackupFileName, target.errorString()));
}

// ---------------------------------------------------------------------------
// TFMIndexItemRec

void TFMIndexItemRec::ToBytes(char* out) const
{
    // Layout: number at 0, date bits at 4, kind ID at 12, CRC, lock and hidden bytes at 16 to 18,
    // data offset at 19, data size at 27; 31 bytes in all.
    char* p = out;
    Put<int32_t>(p, RecordNumber);
    uint64_t bits;
    // The date is stored as its raw 8-byte pattern, so it round-trips exactly through ParseItem.
    static_assert(sizeof bits == sizeof DateAndTime);
    std::memcpy(&bits, &DateAndTime, sizeof bits);
    Put<uint64_t>(p, bits);
    Put<int32_t>(p, RecordType);
    Put<uint8_t>(p, CRCOK ? 1 : 0);
    Put<uint8_t>(p, Locked ? 1 : 0);
    Put<uint8_t>(p, Hidden ? 1 : 0);
    Put<int64_t>(p, RecordOffset);
    Put<int32_t>(p, RecordSize);
}

QByteArray TFMIndexItemRec::ToBytes() const
{
    QByteArray b(Size, '\0');
    ToBytes(b.data());
    return b;
}

namespace {
// Reads the fields in the order ToBytes wrote them; any nonzero flag byte counts as true.
inline TFMIndexItemRec ParseItem(const char* in)
{
    const char* p = in;
    TFMIndexItemRec r;
    r.RecordNumber = Get<int32_t>(p);
    const uint64_t bits = Get<uint64_t>(p);
    std::memcpy(&r.DateAndTime, &bits, sizeof bits);
    r.RecordType = Get<int32_t>(p);
    r.CRCOK = Get<uint8_t>(p) != 0;
    r.Locked = Get<uint8_t>(p) != 0;
    r.Hidden = Get<uint8_t>(p) != 0;
    r.RecordOffset = Get<int64_t>(p);
    r.RecordSize = Get<int32_t>(p);
    return r;
}

} // namespace

TFMIndexItemRec TFMIndexItemRec::FromBytes(const char* in)
{
    return ParseItem(in);
}

// ---------------------------------------------------------------------------
// TFMIndexItem

std::unique_ptr<TFMIndexItem> TFMIndexItem::CreateFromStream(QIODevice& Stream)
{
    auto item = std::make_unique<TFMIndexItem>();
    item->LoadFromStream(Stream);
    return item;
}

void TFMIndexItem::LoadFromStream(QIODevice& Stream)
{
    // A stream that yields fewer than a whole item raises EFMIndexReadError and leaves FData as it
    // was.
    char buf[TFMIndexItemRec::Size];
    if (Stream.read(buf, sizeof buf) != qint64(sizeof buf))
        throw EFMIndexReadError(rstrFMIndexReadError.Text());
    FData = TFMIndexItemRec::FromBytes(buf);
}

void TFMIndexItem::SaveToStream(QIODevice& Stream) const
{
    char buf[TFMIndexItemRec::Size];
    FData.ToBytes(buf);
    if (Stream.write(buf, sizeof buf) != qint64(sizeof buf))
        throw EFMIndexWriteError(rstrFMIndexWriteError.Text());
}

namespace {
// Kind and kind bit of every record ID, taken once from the catalogue (the IDs
// and kinds of the catalogue never change), so that filtering a big store
// does not search the catalogue for every item.
struct TKindTable {
    static constexpr int Size = 64;
    TFMRecordType Type[Size];
    uint64_t Bit[Size];
    TKindTable()
    {
        for (int id = 0; id < Size; ++id) {
            Type[id] = FMInfo().GetTypeByID(id);
            Bit[id] = FMInfo().GetInt64TypeByID(id);
        }
    }
};
const TKindTable& KindTable()
{
    // Built on the first call only; C++ makes that first initialisation of a function-local static
    // happen once even across threads.
    static const TKindTable table;
    return table;
}
} // namespace

// Kind bits of IDs 0 to 63, indexed by ID; callers must stay within those 64 entries.
const uint64_t* FMKindBitsByID()
{
    return KindTable().Bit;
}

TFMRecordType TFMIndexItem::FMRecordType() const
{
    const int32_t id = FData.RecordType;
    // IDs outside 0 to 63 are not cached and go to the catalogue on every call.
    return id >= 0 && id < TKindTable::Size ? KindTable().Type[id] : FMInfo().GetTypeByID(id);
}

uint64_t TFMIndexItem::Int64RecordType() const
{
    const int32_t id = FData.RecordType;
    return id >= 0 && id < TKindTable::Size ? KindTable().Bit[id] : FMInfo().GetInt64TypeByID(id);
}

QString TFMIndexItem::GetDescription() const
{
    const TFMRecordInfo* info = FMInfo().GetByID(FData.RecordType);
    // An ID the catalogue lacks, or one whose kind is Unknown, gets the unknown-kind text.
    const QString name = info && info->RecordType() != TFMRecordType::Unknown ? info->Name()
                                                                                : rstrFMRecordUnknownExt.Text();
    // The number is zero-padded to eight digits: record 42 gives "00000042".
    return Format(QStringLiteral("%.8d %s %s"), FData.RecordNumber,
                  TConverter::DateTimeToStr(FData.DateAndTime, true, false), name);
}

QChar TFMIndexItem::StatusChar(bool CRCOK, bool Locked, bool Hidden)
{
    // Each of the eight flag combinations has its own character, so FlagsOfStatusChar can map a
    // character back to exactly one combination.
    if (CRCOK) {
        if (Locked)
            return Hidden ? QChar(0x00D7) : QChar(0x0020);
        return Hidden ? QChar(0x02D8) : QChar(0x02C7);
    }
    if (Locked)
        return Hidden ? QChar(0x2022) : QChar(0x00A0);
    return Hidden ? QChar(0x00B0) : QChar(0x02D9);
}

bool TFMIndexItem::FlagsOfStatusChar(QChar c, bool& CRCOK, bool& Locked, bool& Hidden)
{
    // Tries all eight combinations: bit 2 of i clear means CRC good, bit 1 clear means locked, bit
    // 0 set means hidden, so i = 0 is good, locked and visible. Returns false, leaving the flags
    // untouched, for any other character.
    for (int i = 0; i < 8; ++i) {
        const bool crc = !(i & 4), lock = !(i & 2), hidden = (i & 1);
        if (StatusChar(crc, lock, hidden) == c) {
            CRCOK = crc;
            Locked = lock;
            Hidden = hidden;
            return true;
        }
    }
    return false;
}

QString TFMIndexItem::GetFileNameFormat(QChar C)
{
    // Number, status character, date text, and the kind ID as a three-digit extension: number 42
    // of kind 5 ends in ".005".
    return QStringLiteral("%.8d") + C + QStringLiteral("%s.%.3d");
}

QString TFMIndexItem::GetFileName(const QString& Directory) const
{
    const QString s =
        TConverter::DateTimeStrToFileNameStr(u' ' + TConverter::DateTimeToStr(FData.DateAndTime, true, false));
    const QString name = Format(GetFileNameFormat(StatusChar(FData.CRCOK, FData.Locked, FData.Hidden)),
                                FData.RecordNumber, s, FData.RecordType);
    if (Directory.isEmpty())
        return name;
    // An empty directory gives the bare name; a slash is added only when the directory does not
    // end with one.
    return Directory.endsWith(u'/') ? Directory + name : Directory + u'/' + name;
}

// ---------------------------------------------------------------------------
// TFMIndex

TFMIndex::TFMIndex(const QString& FileName)
{
    // An empty name leaves the index without a file; otherwise the file is opened, and created
    // when missing.
    if (!FileName.isEmpty())
        OpenFile(FileName, false);
}

TFMIndex::~TFMIndex()
{
    // Items are freed while the file is still open, then the file is flushed and closed.
    Clear();
    ReleaseFile();
}

void TFMIndex::OpenFile(const QString& FileName, bool MustExist)
{
    FStream = OpenReadWrite(FileName, MustExist);
    FFileName = FileName;
}

QString TFMIndex::GetFileName() const
{
    auto g = LockList();
    // With the file released, the remembered name is reported.
    return FStream ? FStream->fileName() : FFileName;
}

bool TFMIndex::IsFileOpen() const
{
    auto g = LockList();
    return FStream != nullptr;
}

int64_t TFMIndex::FileSize() const
{
    auto g = LockList();
    return FStream ? FStream->size() : -1;
}

int64_t TFMIndex::Count() const
{
    auto g = LockList();
    return int64_t(FItems.size());
}

TFMIndexItem* TFMIndex::GetItems(int64_t Index) const
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    return FItems[size_t(Index)];
}

TFMIndexItem* TFMIndex::GetByRecordNumber(int32_t RecordNumber) const
{
    // A device read asks for every number it stores: a map of the last item
    // of each number answers in constant time what a backward scan would.
    auto g = LockList();
    // Built on first use after being dropped; a later item overwrites an earlier one, so a number
    // stored twice maps to its last item in list order.
    if (!FByNumberValid) {
        FByNumber.clear();
        FByNumber.reserve(FItems.size());
        for (TFMIndexItem* i : FItems)
            FByNumber[i->RecordNumber()] = i;
        FByNumberValid = true;
    }
    const auto it = FByNumber.find(RecordNumber);
    return it == FByNumber.end() ? nullptr : it->second;
}

void TFMIndex::DropNumberMap()
{
    FByNumber.clear();
    FByNumberValid = false;
}

void TFMIndex::Clear()
{
    auto g = LockList();
    // Owned items are deleted one by one except those InBlock reports, which go with FBlock below.
    if (FOwnsObjects)
        for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
            if (!InBlock(*it))
                delete *it;
    FItems.clear();
    if (FOwnsObjects)
        std::vector<TFMIndexItem>().swap(FBlock);
    DropNumberMap();
}

void TFMIndex::Assign(std::vector<TFMIndexItem*>&& Items)
{
    auto g = LockList();
    Clear();
    // Earlier items are cleared, and deleted when owned, before the new list is taken over.
    FItems = std::move(Items);
}

void TFMIndex::Add(TFMIndexItem* Item)
{
    auto g = LockList();
    FItems.push_back(Item);
    // A valid map is kept current; an invalid one is rebuilt on the next lookup anyway.
    if (FByNumberValid)
        FByNumber[Item->RecordNumber()] = Item;
}

void TFMIndex::Delete(int64_t Index)
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    TFMIndexItem* item = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    // The map is dropped because the deleted item may have been the one a number mapped to.
    DropNumberMap();
    if (FOwnsObjects && !InBlock(item))
        delete item;
}

void TFMIndex::Load()
{
    auto g = LockList();
    // Without a file the list is left as it is.
    if (!FStream)
        return;
    Clear();
    FTailBytes = 0;
    const int64_t size = FStream->size();
    // Only whole items are read: a 100-byte file gives 3 items (93 bytes) and 7 tail bytes.
    const int64_t count = size / TFMIndexItemRec::Size;
    // FBlock must be reserved for all items before loading: FItems keeps pointers into it, which a
    // reallocation would invalidate.
    FItems.reserve(size_t(count));
    if (!FStream->seek(0))
        throw EFMIndexReadError(rstrFMIndexReadError.Text());
    // All items in one allocation; the file read in blocks.
    if (FOwnsObjects)
        FBlock.reserve(size_t(count));
    // One small buffer, reused: it stays in the cache.
    constexpr int64_t ItemsPerRead = 1024;
    std::vector<char> block(size_t(ItemsPerRead * TFMIndexItemRec::Size));
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(ItemsPerRead, count - done);
        const int64_t got = FStream->read(block.data(), n * TFMIndexItemRec::Size);
        // A failed read returns -1, counted as zero items; a read that ends inside an item counts
        // only the whole ones before it.
        const int64_t whole = std::max<int64_t>(got, 0) / TFMIndexItemRec::Size;
        for (int64_t i = 0; i < whole; ++i) {
            const TFMIndexItemRec rec = ParseItem(block.data() + i * TFMIndexItemRec::Size);
            TFMIndexItem* item;
            if (FOwnsObjects)
                item = &FBlock.emplace_back(rec);
            else
                item = new TFMIndexItem(rec);
            FItems.push_back(item);
        }
        done += whole;
        // A short read throws; the items parsed so far stay in the list.
        if (whole < n)
            throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + FStream->fileName());
    }
    // The tail bytes are kept in FTailBytes and logged, not read.
    FTailBytes = size - count * TFMIndexItemRec::Size;
    if (FTailBytes != 0)
        WriteLog(Format(rstrFMIndexTail, FStream->fileName(), FTailBytes, count));
}

void TFMIndex::Save()
{
    auto g = LockList();
    if (!FStream)
        return;
    // The new index is written beside the old one and replaces it in one
    // rename, so an interrupted save never leaves a cut index behind.
    const QString fileName = FStream->fileName();
    // The items go to a temporary file that commit puts in place of the index; before commit, any
    // failure leaves the old file and FStream unchanged.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EFMIndexWriteError(WriteErrorText(*FStream));
    QByteArray block;
    for (size_t done = 0; done < FItems.size();) {
        const size_t n = std::min(size_t(ItemsPerBlock), FItems.size() - done);
        block.resize(qsizetype(n) * TFMIndexItemRec::Size);
        for (size_t i = 0; i < n; ++i)
            FItems[done + i]->Data().ToBytes(block.data() + qsizetype(i) * TFMIndexItemRec::Size);
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            throw EFMIndexWriteError(WriteErrorText(*FStream));
        }
        done += n;
    }
    if (!out.commit())
        throw EFMIndexWriteError(WriteErrorText(*FStream));
    // FStream is reopened on the committed file and put at its end, where Append continues; the
    // rewritten file holds whole items only, so there is no tail.
    FStream = OpenReadWrite(fileName, true);
    FStream->seek(FStream->size());
    FTailBytes = 0;
}

void TFMIndex::SortAndSave()
{
    auto g = LockList();
    // Stable sort: items of equal number keep their relative order.
    std::stable_sort(FItems.begin(), FItems.end(), [](const TFMIndexItem* a, const TFMIndexItem* b) {
        return a->RecordNumber() < b->RecordNumber();
    });
    DropNumberMap();
    Save();
}

void TFMIndex::Append(const TFMIndexItemRec& Data)
{
    // The item is made before the lock is taken and freed by the unique_ptr if anything below
    // throws.
    auto item = std::make_unique<TFMIndexItem>(Data);
    auto g = LockList();
    if (FStream) {
        // Items stand at multiples of 31 bytes: a partial item left at the
        // end (an append cut short) is dropped before a new one is written.
        const int64_t size = FStream->size();
        // With a 100-byte file the tail is 7, so the file is cut to 93 bytes and the new item
        // written at 93.
        const int64_t tail = size % TFMIndexItemRec::Size;
        const int64_t pos = size - tail;
        if (tail != 0) {
            if (!FStream->resize(pos))
                throw EFMIndexWriteError(WriteErrorText(*FStream));
            WriteLog(Format(rstrFMIndexTail, FStream->fileName(), tail, pos / TFMIndexItemRec::Size));
        }
        if (!FStream->seek(pos))
            throw EFMIndexWriteError(WriteErrorText(*FStream));
        // On a failed write or flush the file is cut back to pos and the exception passed on, so
        // neither a partial item nor the in-memory item is kept.
        try {
            item->SaveToStream(*FStream);
            if (!FStream->flush())
                throw EFMIndexWriteError(WriteErrorText(*FStream));
        } catch (...) {
            // No partial item stays behind a failed write.
            FStream->resize(pos);
            throw;
        }
    }
    // Without a file the item is only added in memory.
    FItems.push_back(item.get());
    if (FByNumberValid)
        FByNumber[item->RecordNumber()] = item.get();
    // Released only after push_back succeeded, so the list now holds the only pointer.
    item.release();
}

void TFMIndex::CheckAll()
{
    auto g = LockList();
    for (TFMIndexItem* i : FItems)
        i->SetChecked(true);
}

void TFMIndex::UncheckAll()
{
    auto g = LockList();
    for (TFMIndexItem* i : FItems)
        i->SetChecked(false);
}

int64_t TFMIndex::CheckedCount() const
{
    auto g = LockList();
    return int64_t(std::count_if(FItems.begin(), FItems.end(), [](const TFMIndexItem* i) { return i->Checked(); }));
}

bool TFMIndex::GetChecked(int64_t Index) const
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    return FItems[size_t(Index)]->Checked();
}

void TFMIndex::SetChecked(int64_t Index, bool Value)
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    FItems[size_t(Index)]->SetChecked(Value);
}

bool TFMIndex::IsDailyReport(int64_t IndexOfItem) const
{
    auto g = LockList();
    ListIndexCheck(IndexOfItem, FItems.size());
    return TFMInfo::IsDailyReport(FItems[size_t(IndexOfItem)]->FMRecordType());
}

int64_t TFMIndex::GetNextDailyReportIndex(int64_t Index) const
{
    auto g = LockList();
    // Starts after Index (a negative Index starts at 0) and gives -1 when no daily report follows.
    for (int64_t i = std::max<int64_t>(Index + 1, 0); i < int64_t(FItems.size()); ++i)
        if (TFMInfo::IsDailyReport(FItems[size_t(i)]->FMRecordType()))
            return i;
    return -1;
}

int64_t TFMIndex::GetFirstDailyReportRecordIndex(int64_t Offset) const
{
    auto g = LockList();
    // Includes Offset itself and gives Count, not -1, when none is found.
    for (int64_t i = std::max<int64_t>(Offset, 0); i < int64_t(FItems.size()); ++i)
        if (TFMInfo::IsDailyReport(FItems[size_t(i)]->FMRecordType()))
            return i;
    return int64_t(FItems.size());
}

int64_t TFMIndex::GetIndexOfLastPMChange() const
{
    auto g = LockList();
    // Scans backward, so the last change is found; -1 when there is none.
    for (int64_t i = int64_t(FItems.size()) - 1; i >= 0; --i)
        if (FItems[size_t(i)]->FMRecordType() == TFMRecordType::ProtectedMemoryChange)
            return i;
    return -1;
}

void TFMIndex::BackupToFile(const QString& BackupFileName)
{
    auto g = LockList();
    // Without a file nothing is copied and no backup file is made.
    if (FStream)
        FMCopyFile(*FStream, BackupFileName);
}

void TFMIndex::ReleaseFile()
{
    auto g = LockList();
    if (!FStream)
        return;
    // Position and name are kept so ReopenFile can return to the same place.
    FStream->flush();
    FStreamPos = FStream->pos();
    FFileName = FStream->fileName();
    FStream.reset();
}

void TFMIndex::ReopenFile()
{
    auto g = LockList();
    // Does nothing while the file is open or when no name was ever set; the file must exist to be
    // reopened.
    if (FStream || FFileName.isEmpty())
        return;
    OpenFile(FFileName, true);
    FStream->seek(FStreamPos);
}

// ---------------------------------------------------------------------------
// TFMData

TFMData::TFMData(const QString& FileName)
{
    if (!FileName.isEmpty())
        OpenFile(FileName, false);
}

TFMData::~TFMData()
{
    ReleaseFile();
}

void TFMData::OpenFile(const QString& FileName, bool MustExist)
{
    FStream = OpenReadWrite(FileName, MustExist);
    FFileName = FileName;
}

QString TFMData::GetFileName() const
{
    // TFMData takes no lock in any of its methods.
    return FStream ? FStream->fileName() : FFileName;
}

int64_t TFMData::FileSize() const
{
    // Throws when no file is open, unlike TFMIndex::FileSize, which gives -1.
    if (!FStream)
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
    return FStream->size();
}

void TFMData::Append(const QByteArray& Bytes, int64_t& Offset)
{
    if (!FStream)
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
    // Offset is the file's end even for empty Bytes, where nothing is written.
    Offset = FStream->size();
    if (Bytes.isEmpty())
        return;
    // An item keeps the size as a signed 32-bit number.
    if (Bytes.size() > std::numeric_limits<int32_t>::max())
        throw EFMDataWriteError(rstrFMDataWriteError.Text());
    // The limit above matches the signed 32-bit size kept in an index item. On a failed seek,
    // write or flush the file is cut back to Offset, so no partial run stays.
    if (!FStream->seek(Offset) || FStream->write(Bytes) != Bytes.size() || !FStream->flush()) {
        // The error text is taken before resize, which could replace it.
        const QString detail = FStream->errorString();
        FStream->resize(Offset);
        throw EFMDataWriteError(rstrFMDataWriteError.Text() + QStringLiteral("\r\n") + FStream->fileName() +
                                QStringLiteral(": ") + detail);
    }
}

QByteArray TFMData::Loaded(int64_t Offset, int64_t Size) const
{
    if (!FStream)
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
    // Checked as Size > fileSize - Offset so Offset + Size cannot overflow: with 1000 bytes,
    // offset 990 and size 20 fail because 20 > 10.
    const int64_t fileSize = FStream->size();
    // Offsets and sizes come from the index file: check them against the
    // data file before anything is allocated.
    if (Offset < 0 || Size < 0 || (Size > 0 && (Offset > fileSize || Size > fileSize - Offset)))
        throw EFMDataReadError(rstrFMDataReadError.Text() + QStringLiteral("\r\n") +
                               Format(rstrFMDataRangeError, FStream->fileName(), Size, Offset, fileSize));
    // A zero size yields empty bytes for any offset from 0 up, even beyond the file.
    if (Size == 0)
        return QByteArray();
    QByteArray b;
    // A failed seek leaves b empty, which the size check below reports.
    if (FStream->seek(Offset))
        b = FStream->read(Size);
    if (b.size() != Size)
        throw EFMDataReadError(rstrFMDataReadError.Text() + QStringLiteral("\r\n") +
                               Format(rstrFMDataRangeError, FStream->fileName(), Size, Offset, fileSize));
    return b;
}

void TFMData::BackupToFile(const QString& BackupFileName)
{
    if (FStream)
        FMCopyFile(*FStream, BackupFileName);
}

void TFMData::ReleaseFile()
{
    if (!FStream)
        return;
    FStream->flush();
    FStreamPos = FStream->pos();
    FFileName = FStream->fileName();
    FStream.reset();
}

void TFMData::ReopenFile()
{
    if (FStream || FFileName.isEmpty())
        return;
    OpenFile(FFileName, true);
    FStream->seek(FStreamPos);
}

// ---------------------------------------------------------------------------
// Repair before appending

int64_t TFMIndex::DropUnusableItems(int64_t DataSize)
{
    auto g = LockList();
    if (!FStream)
        return 0;
    // Reads the whole index file and keeps only items that ItemFits accepts for DataSize, along
    // with dropping a cut tail; FItems in memory is not changed here.
    const QString fileName = FStream->fileName();
    if (!FStream->flush() || !FStream->seek(0))
        throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + fileName);
    // A read that falls short of the file's size raises EFMIndexReadError before anything is
    // written.
    const QByteArray all = FStream->readAll();
    if (all.size() != FStream->size())
        throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + fileName);
    const int64_t count = all.size() / TFMIndexItemRec::Size;
    const int64_t tail = all.size() - count * TFMIndexItemRec::Size;
    QByteArray kept;
    int64_t dropped = 0;
    for (int64_t i = 0; i < count; ++i) {
        const char* p = all.constData() + i * TFMIndexItemRec::Size;
        if (ItemFits(TFMIndexItemRec::FromBytes(p), DataSize))
            kept.append(p, TFMIndexItemRec::Size);
        else
            ++dropped;
    }
    // When nothing is dropped, the file is left untouched and only positioned at its end for
    // appending.
    if (dropped == 0 && tail == 0) {
        FStream->seek(FStream->size());
        return 0;
    }
    // The kept items replace the file in one commit, so a failure leaves the old index in place.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(kept) != kept.size() || !out.commit())
        throw EFMIndexWriteError(rstrFMIndexWriteError.Text() + QStringLiteral("\r\n") + fileName);
    // Reopened on the committed file and put at its end for the next Append.
    FStream = OpenReadWrite(fileName, true);
    FStream->seek(FStream->size());
    WriteLog(Format(rstrFMIndexRepaired, fileName, dropped, tail));
    // Tail bytes are logged but not counted in the result: three bad items and 7 tail bytes return
    // 3.
    return dropped;
}

// Compilation stops if an item grows: a million items in FBlock take 32 MB.
static_assert(sizeof(TFMIndexItem) == 32, "an index item takes 32 bytes in memory");

#include "device_model/FMRecordIndex.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

TUnitText rstrFMIndexReadError{"FiscalMemory.Storage", "Błąd podczas odczytywania indeksu pamięci fiskalnej."};
TUnitText rstrFMIndexWriteError{"FiscalMemory.Storage", "Błąd podczas zapisywania indeksu pamięci fiskalnej."};
TUnitText rstrFMDataFileNotOpen{"FiscalMemory.Storage", "Plik pamięci fiskalnej nie został otwarty."};
TUnitText rstrFMDataWriteError{"FiscalMemory.Storage", "Błąd podczas zapisywania danych do pliku pamięci fiskalnej."};
TUnitText rstrFMDataReadError{"FiscalMemory.Storage", "Błąd podczas odczytywania danych z pliku pamięci fiskalnej."};
TUnitText rstrFMDataRangeError{"FiscalMemory.Storage",
                               "Plik %s: żądano %d bajtów od pozycji %d, a plik ma %d bajtów."};
TUnitText rstrFMFileOpenError{"FiscalMemory.Storage", "Nie można otworzyć pliku %s.\r\n%s"};
TUnitText rstrFMFileCreateError{"FiscalMemory.Storage", "Nie można utworzyć pliku %s.\r\n%s"};
TUnitText rstrFMListIndexError{"FiscalMemory.Storage", "Pozycja listy rekordów poza zakresem (%d, liczba pozycji %d)."};
TUnitText rstrFMIndexTail{"FiscalMemory.Storage",
                          "Plik indeksu %s kończy się niepełną pozycją: pominięto %d bajtów, "
                          "odczytano %d pełnych pozycji."};

TUnitText rstrFMIndexRepaired{"FiscalMemory.Storage",
                              "Plik indeksu %s przygotowano do dopisywania: usunięto %d pozycji wskazujących dane "
                              "spoza pliku danych i %d bajtów niepełnej pozycji."};

namespace {

const TStoreFileErrors FMFileErrors{&rstrFMFileOpenError, &rstrFMFileCreateError,
                                    [](const QString& Message) { throw EFMFileError(Message); }};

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

void FMCopyFile(QFile& Source, const QString& BackupFileName)
{
    StoreCopyFile(Source, BackupFileName, FMFileErrors);
}

// ---------------------------------------------------------------------------
// TFMIndexItemRec

void TFMIndexItemRec::ToBytes(char* out) const
{
    char* p = out;
    StorePut<int32_t>(p, RecordNumber);
    StorePutDouble(p, DateAndTime);
    StorePut<int32_t>(p, RecordType);
    StorePut<uint8_t>(p, CRCOK ? 1 : 0);
    StorePut<uint8_t>(p, Locked ? 1 : 0);
    StorePut<uint8_t>(p, Hidden ? 1 : 0);
    StorePut<int64_t>(p, RecordOffset);
    StorePut<int32_t>(p, RecordSize);
}

QByteArray TFMIndexItemRec::ToBytes() const
{
    QByteArray b(Size, '\0');
    ToBytes(b.data());
    return b;
}

namespace {
inline TFMIndexItemRec ParseItem(const char* in)
{
    const char* p = in;
    TFMIndexItemRec r;
    r.RecordNumber = StoreGet<int32_t>(p);
    r.DateAndTime = StoreGetDouble(p);
    r.RecordType = StoreGet<int32_t>(p);
    r.CRCOK = StoreGet<uint8_t>(p) != 0;
    r.Locked = StoreGet<uint8_t>(p) != 0;
    r.Hidden = StoreGet<uint8_t>(p) != 0;
    r.RecordOffset = StoreGet<int64_t>(p);
    r.RecordSize = StoreGet<int32_t>(p);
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
    static const TKindTable table;
    return table;
}
} // namespace

const uint64_t* FMKindBitsByID()
{
    return KindTable().Bit;
}

TFMRecordType TFMIndexItem::FMRecordType() const
{
    const int32_t id = FData.RecordType;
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
    const QString name = info && info->RecordType() != TFMRecordType::Unknown ? info->Name()
                                                                                : rstrFMRecordUnknownExt.Text();
    return Format(QStringLiteral("%.8d %s %s"), FData.RecordNumber,
                  TConverter::DateTimeToStr(FData.DateAndTime, true, false), name);
}

QChar TFMIndexItem::StatusChar(bool CRCOK, bool Locked, bool Hidden)
{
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
    return Directory.endsWith(u'/') ? Directory + name : Directory + u'/' + name;
}

// ---------------------------------------------------------------------------
// TFMIndex

TFMIndex::TFMIndex(const QString& FileName) : FFile(FMFileErrors)
{
    if (!FileName.isEmpty())
        FFile.Open(FileName, false);
}

TFMIndex::~TFMIndex()
{
    Clear();
    ReleaseFile();
}

QString TFMIndex::GetFileName() const
{
    auto g = LockList();
    return FFile.FileName();
}

bool TFMIndex::IsFileOpen() const
{
    auto g = LockList();
    return FFile.IsOpen();
}

int64_t TFMIndex::FileSize() const
{
    auto g = LockList();
    return FFile.Size();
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
    FItems = std::move(Items);
}

void TFMIndex::Add(TFMIndexItem* Item)
{
    auto g = LockList();
    FItems.push_back(Item);
    if (FByNumberValid)
        FByNumber[Item->RecordNumber()] = Item;
}

void TFMIndex::Delete(int64_t Index)
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    TFMIndexItem* item = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    DropNumberMap();
    if (FOwnsObjects && !InBlock(item))
        delete item;
}

void TFMIndex::Load()
{
    auto g = LockList();
    QFile* const stream = FFile.Stream();
    if (!stream)
        return;
    Clear();
    FTailBytes = 0;
    const int64_t size = stream->size();
    const int64_t count = size / TFMIndexItemRec::Size;
    FItems.reserve(size_t(count));
    if (!stream->seek(0))
        throw EFMIndexReadError(rstrFMIndexReadError.Text());
    // All items in one allocation; the file read in blocks.
    if (FOwnsObjects)
        FBlock.reserve(size_t(count));
    // One small buffer, reused: it stays in the cache.
    constexpr int64_t ItemsPerRead = 1024;
    std::vector<char> block(size_t(ItemsPerRead * TFMIndexItemRec::Size));
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(ItemsPerRead, count - done);
        const int64_t got = stream->read(block.data(), n * TFMIndexItemRec::Size);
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
        if (whole < n)
            throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + stream->fileName());
    }
    FTailBytes = size - count * TFMIndexItemRec::Size;
    if (FTailBytes != 0)
        WriteLog(Format(rstrFMIndexTail, stream->fileName(), FTailBytes, count));
}

void TFMIndex::Save()
{
    auto g = LockList();
    if (!FFile.IsOpen())
        return;
    // The new index is written beside the old one and replaces it in one
    // rename, so an interrupted save never leaves a cut index behind.
    if (!FFile.Replace(FItems.size(), TFMIndexItemRec::Size, [this](size_t First, size_t N, char* Out) {
            for (size_t i = 0; i < N; ++i)
                FItems[First + i]->Data().ToBytes(Out + qsizetype(i) * TFMIndexItemRec::Size);
        }))
        throw EFMIndexWriteError(WriteErrorText(*FFile.Stream()));
    FTailBytes = 0;
}

void TFMIndex::SortAndSave()
{
    auto g = LockList();
    std::stable_sort(FItems.begin(), FItems.end(), [](const TFMIndexItem* a, const TFMIndexItem* b) {
        return a->RecordNumber() < b->RecordNumber();
    });
    DropNumberMap();
    Save();
}

void TFMIndex::Append(const TFMIndexItemRec& Data)
{
    auto item = std::make_unique<TFMIndexItem>(Data);
    auto g = LockList();
    if (QFile* const stream = FFile.Stream()) {
        // Items stand at multiples of 31 bytes: a partial item left at the
        // end (an append cut short) is dropped before a new one is written.
        const int64_t size = stream->size();
        const int64_t tail = size % TFMIndexItemRec::Size;
        const int64_t pos = size - tail;
        if (tail != 0) {
            if (!stream->resize(pos))
                throw EFMIndexWriteError(WriteErrorText(*stream));
            WriteLog(Format(rstrFMIndexTail, stream->fileName(), tail, pos / TFMIndexItemRec::Size));
        }
        if (!stream->seek(pos))
            throw EFMIndexWriteError(WriteErrorText(*stream));
        try {
            item->SaveToStream(*stream);
            if (!stream->flush())
                throw EFMIndexWriteError(WriteErrorText(*stream));
        } catch (...) {
            // No partial item stays behind a failed write.
            stream->resize(pos);
            throw;
        }
    }
    FItems.push_back(item.get());
    if (FByNumberValid)
        FByNumber[item->RecordNumber()] = item.get();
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
    for (int64_t i = std::max<int64_t>(Index + 1, 0); i < int64_t(FItems.size()); ++i)
        if (TFMInfo::IsDailyReport(FItems[size_t(i)]->FMRecordType()))
            return i;
    return -1;
}

int64_t TFMIndex::GetFirstDailyReportRecordIndex(int64_t Offset) const
{
    auto g = LockList();
    for (int64_t i = std::max<int64_t>(Offset, 0); i < int64_t(FItems.size()); ++i)
        if (TFMInfo::IsDailyReport(FItems[size_t(i)]->FMRecordType()))
            return i;
    return int64_t(FItems.size());
}

int64_t TFMIndex::GetIndexOfLastPMChange() const
{
    auto g = LockList();
    for (int64_t i = int64_t(FItems.size()) - 1; i >= 0; --i)
        if (FItems[size_t(i)]->FMRecordType() == TFMRecordType::ProtectedMemoryChange)
            return i;
    return -1;
}

void TFMIndex::BackupToFile(const QString& BackupFileName)
{
    auto g = LockList();
    FFile.Backup(BackupFileName);
}

void TFMIndex::ReleaseFile()
{
    auto g = LockList();
    FFile.Release();
}

void TFMIndex::ReopenFile()
{
    auto g = LockList();
    FFile.Reopen();
}

// ---------------------------------------------------------------------------
// TFMData

TFMData::TFMData(const QString& FileName) : FFile(FMFileErrors)
{
    if (!FileName.isEmpty())
        FFile.Open(FileName, false);
}

TFMData::~TFMData() = default;

QString TFMData::GetFileName() const
{
    return FFile.FileName();
}

int64_t TFMData::FileSize() const
{
    if (!FFile.IsOpen())
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
    return FFile.Size();
}

void TFMData::Append(const QByteArray& Bytes, int64_t& Offset)
{
    if (!FFile.IsOpen())
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
    // An item keeps the size as a signed 32-bit number.
    if (Bytes.size() > std::numeric_limits<int32_t>::max()) {
        Offset = FFile.Size();
        throw EFMDataWriteError(rstrFMDataWriteError.Text());
    }
    QString detail;
    if (!FFile.Append(Bytes, Offset, detail))
        throw EFMDataWriteError(rstrFMDataWriteError.Text() + QStringLiteral("\r\n") + FFile.FileName() +
                                QStringLiteral(": ") + detail);
}

QByteArray TFMData::Loaded(int64_t Offset, int64_t Size) const
{
    if (!FFile.IsOpen())
        throw EFMDataFileNotOpen(rstrFMDataFileNotOpen.Text());
    const int64_t fileSize = FFile.Size();
    const auto rangeError = [&] {
        return EFMDataReadError(rstrFMDataReadError.Text() + QStringLiteral("\r\n") +
                                Format(rstrFMDataRangeError, FFile.FileName(), Size, Offset, fileSize));
    };
    // Offsets and sizes come from the index file: check them against the
    // data file before anything is allocated. No bytes from a non-negative
    // offset are always there.
    if (!StoreRangeFits(Offset, Size, fileSize) && !(Size == 0 && Offset >= 0))
        throw rangeError();
    if (Size == 0)
        return QByteArray();
    QByteArray b;
    if (!FFile.ReadRange(Offset, Size, b))
        throw rangeError();
    return b;
}

void TFMData::BackupToFile(const QString& BackupFileName)
{
    FFile.Backup(BackupFileName);
}

void TFMData::ReleaseFile()
{
    FFile.Release();
}

void TFMData::ReopenFile()
{
    FFile.Reopen();
}

// ---------------------------------------------------------------------------
// Repair before appending

int64_t TFMIndex::DropUnusableItems(int64_t DataSize)
{
    auto g = LockList();
    QFile* const stream = FFile.Stream();
    if (!stream)
        return 0;
    const QString fileName = stream->fileName();
    if (!stream->flush() || !stream->seek(0))
        throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + fileName);
    const QByteArray all = stream->readAll();
    if (all.size() != stream->size())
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
    if (dropped == 0 && tail == 0) {
        stream->seek(stream->size());
        return 0;
    }
    if (!FFile.Replace(kept))
        throw EFMIndexWriteError(rstrFMIndexWriteError.Text() + QStringLiteral("\r\n") + fileName);
    WriteLog(Format(rstrFMIndexRepaired, fileName, dropped, tail));
    return dropped;
}

static_assert(sizeof(TFMIndexItem) == 32, "an index item takes 32 bytes in memory");

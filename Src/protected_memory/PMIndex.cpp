#include "protected_memory/PMIndex.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "protected_memory/PMInfo.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <limits>

TUnitText rstrPMIndexReadError{"ProtectedMemory.Storage", "Błąd podczas odczytywania indeksu bazy danych."};
TUnitText rstrPMIndexWriteError{"ProtectedMemory.Storage", "Błąd podczas zapisywania indeksu bazy danych."};
TUnitText rstrPMDataFileNotOpen{"ProtectedMemory.Storage", "Plik bazy danych nie został otwarty."};
TUnitText rstrPMDataWriteError{"ProtectedMemory.Storage", "Błąd podczas zapisywania danych do pliku bazy danych."};
TUnitText rstrPMDataReadError{"ProtectedMemory.Storage", "Błąd podczas odczytywania danych z pliku bazy danych."};
TUnitText rstrPMFileOpenError{"ProtectedMemory.Storage", "Nie można otworzyć pliku %s.\r\n%s"};
TUnitText rstrPMFileCreateError{"ProtectedMemory.Storage", "Nie można utworzyć pliku %s.\r\n%s"};
TUnitText rstrPMListIndexError{"ProtectedMemory.Storage", "Pozycja listy dokumentów poza zakresem (%d, liczba pozycji %d)."};
TUnitText rstrPMIndexTailRepaired{"ProtectedMemory.Storage",
                                  "Plik indeksu %s kończył się niepełnym rekordem: usunięto %d bajtów, "
                                  "pozostało %d pełnych rekordów."};

namespace {

const TStoreFileErrors PMFileErrors{&rstrPMFileOpenError, &rstrPMFileCreateError,
                                    [](const QString& Message) { throw EPMFileError(Message); }};

void ListIndexCheck(int64_t Index, size_t Count)
{
    if (Index < 0 || uint64_t(Index) >= Count)
        throw EPMListIndexError(Format(rstrPMListIndexError, Index, int64_t(Count)));
}

} // namespace

void PMCopyFile(QFile& Source, const QString& BackupFileName)
{
    StoreCopyFile(Source, BackupFileName, PMFileErrors);
}

// ---------------------------------------------------------------------------
// TPMIndexItemRec

void TPMIndexItemRec::ToBytes(char* out) const
{
    char* p = out;
    StorePut<int64_t>(p, JPKId);
    StorePutDouble(p, DateAndTime);
    StorePut<int32_t>(p, DocumentType);
    StorePut<int64_t>(p, JPKOffset);
    StorePut<int32_t>(p, JPKSize);
    StorePut<int64_t>(p, JWSOffset);
    StorePut<int32_t>(p, JWSSize);
    StorePut<int64_t>(p, PRNOffset);
    StorePut<int32_t>(p, PRNSize);
    StorePut<int64_t>(p, MTDOffset);
    StorePut<int32_t>(p, MTDSize);
}

QByteArray TPMIndexItemRec::ToBytes() const
{
    QByteArray b(Size, '\0');
    ToBytes(b.data());
    return b;
}

TPMIndexItemRec TPMIndexItemRec::FromBytes(const char* in)
{
    const char* p = in;
    TPMIndexItemRec r;
    r.JPKId = StoreGet<int64_t>(p);
    r.DateAndTime = StoreGetDouble(p);
    r.DocumentType = StoreGet<int32_t>(p);
    r.JPKOffset = StoreGet<int64_t>(p);
    r.JPKSize = StoreGet<int32_t>(p);
    r.JWSOffset = StoreGet<int64_t>(p);
    r.JWSSize = StoreGet<int32_t>(p);
    r.PRNOffset = StoreGet<int64_t>(p);
    r.PRNSize = StoreGet<int32_t>(p);
    r.MTDOffset = StoreGet<int64_t>(p);
    r.MTDSize = StoreGet<int32_t>(p);
    return r;
}

// ---------------------------------------------------------------------------
// TPMIndexItem

std::unique_ptr<TPMIndexItem> TPMIndexItem::CreateFromStream(QIODevice& Stream)
{
    auto item = std::make_unique<TPMIndexItem>();
    item->LoadFromStream(Stream);
    return item;
}

void TPMIndexItem::LoadFromStream(QIODevice& Stream)
{
    char buf[TPMIndexItemRec::Size];
    if (Stream.read(buf, sizeof buf) != qint64(sizeof buf))
        throw EPMIndexReadError(rstrPMIndexReadError.Text());
    FRec = TPMIndexItemRec::FromBytes(buf);
}

void TPMIndexItem::SaveToStream(QIODevice& Stream) const
{
    char buf[TPMIndexItemRec::Size];
    FRec.ToBytes(buf);
    if (Stream.write(buf, sizeof buf) != qint64(sizeof buf))
        throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
}

QString TPMIndexItem::GetDescription() const
{
    return Format(QStringLiteral("%.8d %s %s"), FRec.JPKId, TConverter::DateTimeToStr(FRec.DateAndTime, true, false),
                  PMInfo().GetNameByIntType(FRec.DocumentType));
}

QString TPMIndexItem::GetFileName(const QString& Directory) const
{
    const QString name = TPMInfo::MakePMDocFileName(FRec.JPKId, FRec.DateAndTime, FRec.DocumentType);
    if (Directory.isEmpty())
        return name;
    return Directory.endsWith(u'/') ? Directory + name : Directory + u'/' + name;
}

// ---------------------------------------------------------------------------
// TPMIndex

TPMIndex::TPMIndex(const QString& FileName) : FFile(PMFileErrors)
{
    if (!FileName.isEmpty())
        FFile.Open(FileName, false);
}

TPMIndex::~TPMIndex()
{
    Clear();
    ReleaseFile();
}

QString TPMIndex::GetFileName() const
{
    auto g = LockList();
    return FFile.FileName();
}

bool TPMIndex::IsFileOpen() const
{
    auto g = LockList();
    return FFile.IsOpen();
}

int64_t TPMIndex::Count() const
{
    auto g = LockList();
    return int64_t(FItems.size());
}

TPMIndexItem* TPMIndex::GetItems(int64_t Index) const
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    return FItems[size_t(Index)];
}

TPMIndexItem* TPMIndex::GetByJPKId(int64_t JPKId) const
{
    // Appends of a long read ask for every id: a map of the last entry of each
    // id answers in constant time what a backward scan would.
    auto g = LockList();
    if (!FByIdValid) {
        FById.clear();
        FById.reserve(FItems.size());
        for (TPMIndexItem* i : FItems)
            FById[i->JPKId()] = i;
        FByIdValid = true;
    }
    const auto it = FById.find(JPKId);
    return it == FById.end() ? nullptr : it->second;
}

void TPMIndex::NoteAdded(TPMIndexItem* Item)
{
    if (FByIdValid)
        FById[Item->JPKId()] = Item;
}

void TPMIndex::Clear()
{
    auto g = LockList();
    if (FOwnsObjects)
        for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
            delete *it;
    FItems.clear();
    FById.clear();
    FByIdValid = false;
}

void TPMIndex::Add(TPMIndexItem* Item)
{
    auto g = LockList();
    FItems.push_back(Item);
    NoteAdded(Item);
}

void TPMIndex::Delete(int64_t Index)
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    TPMIndexItem* item = FItems[size_t(Index)];
    FItems.erase(FItems.begin() + Index);
    FById.clear();
    FByIdValid = false;
    if (FOwnsObjects)
        delete item;
}

void TPMIndex::Load()
{
    auto g = LockList();
    QFile* const stream = FFile.Stream();
    if (!stream)
        return;
    Clear();
    const int64_t count = stream->size() / TPMIndexItemRec::Size;
    FItems.reserve(size_t(count));
    if (!stream->seek(0))
        throw EPMIndexReadError(rstrPMIndexReadError.Text());
    // Read in blocks: one read call per record is slow for big stores.
    constexpr int64_t RecordsPerBlock = 16384;
    QByteArray block;
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(RecordsPerBlock, count - done);
        block = stream->read(n * TPMIndexItemRec::Size);
        const int64_t whole = block.size() / TPMIndexItemRec::Size;
        for (int64_t i = 0; i < whole; ++i)
            FItems.push_back(new TPMIndexItem(TPMIndexItemRec::FromBytes(block.constData() + i * TPMIndexItemRec::Size)));
        done += whole;
        if (whole < n)
            throw EPMIndexReadError(rstrPMIndexReadError.Text());
    }
}

void TPMIndex::Save()
{
    auto g = LockList();
    if (!FFile.IsOpen())
        return;
    // The new index is written beside the old one and replaces it in one
    // rename, so an interrupted save never leaves a cut index behind.
    if (!FFile.Replace(FItems.size(), TPMIndexItemRec::Size, [this](size_t First, size_t N, char* Out) {
            for (size_t i = 0; i < N; ++i)
                FItems[First + i]->Rec().ToBytes(Out + qsizetype(i) * TPMIndexItemRec::Size);
        }))
        throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
}

void TPMIndex::SortAndSave()
{
    auto g = LockList();
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TPMIndexItem* a, const TPMIndexItem* b) { return a->JPKId() < b->JPKId(); });
    FById.clear();
    FByIdValid = false;
    Save();
}

void TPMIndex::Append(const TPMIndexItemRec& Data)
{
    auto item = std::make_unique<TPMIndexItem>(Data);
    auto g = LockList();
    if (QFile* const stream = FFile.Stream()) {
        // Records stand at multiples of 68 bytes: a partial record left at the
        // end (an append cut short) is dropped before a new one is written.
        const int64_t size = stream->size();
        const int64_t tail = size % TPMIndexItemRec::Size;
        const int64_t pos = size - tail;
        if (tail != 0) {
            if (!stream->resize(pos))
                throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
            WriteLog(Format(rstrPMIndexTailRepaired, stream->fileName(), tail, pos / TPMIndexItemRec::Size));
        }
        if (!stream->seek(pos))
            throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
        try {
            item->SaveToStream(*stream);
            if (!stream->flush())
                throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
        } catch (...) {
            // No partial record stays behind a failed write.
            stream->resize(pos);
            throw;
        }
    }
    FItems.push_back(item.get());
    NoteAdded(item.release());
}

void TPMIndex::CheckAll()
{
    auto g = LockList();
    for (TPMIndexItem* i : FItems)
        i->SetChecked(true);
}

void TPMIndex::UncheckAll()
{
    auto g = LockList();
    for (TPMIndexItem* i : FItems)
        i->SetChecked(false);
}

int64_t TPMIndex::CheckedCount() const
{
    auto g = LockList();
    return int64_t(std::count_if(FItems.begin(), FItems.end(), [](const TPMIndexItem* i) { return i->Checked(); }));
}

bool TPMIndex::GetChecked(int64_t Index) const
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    return FItems[size_t(Index)]->Checked();
}

void TPMIndex::SetChecked(int64_t Index, bool Value)
{
    auto g = LockList();
    ListIndexCheck(Index, FItems.size());
    FItems[size_t(Index)]->SetChecked(Value);
}

void TPMIndex::BackupToFile(const QString& BackupFileName)
{
    auto g = LockList();
    FFile.Backup(BackupFileName);
}

void TPMIndex::ReleaseFile()
{
    auto g = LockList();
    FFile.Release();
}

void TPMIndex::ReopenFile()
{
    auto g = LockList();
    FFile.Reopen();
}

// ---------------------------------------------------------------------------
// TPMData

TPMData::TPMData(const QString& FileName) : FFile(PMFileErrors)
{
    if (!FileName.isEmpty())
        FFile.Open(FileName, false);
}

TPMData::~TPMData() = default;

QString TPMData::GetFileName() const
{
    return FFile.FileName();
}

int64_t TPMData::FileSize() const
{
    if (!FFile.IsOpen())
        throw EPMDataFileNotOpen(rstrPMDataFileNotOpen.Text());
    return FFile.Size();
}

void TPMData::Append(int64_t& Offset, const QByteArray& Bytes)
{
    if (!FFile.IsOpen())
        throw EPMDataFileNotOpen(rstrPMDataFileNotOpen.Text());
    // A record keeps part sizes as signed 32-bit numbers.
    if (Bytes.size() > std::numeric_limits<int32_t>::max())
        throw EPMDataWriteError(rstrPMDataWriteError.Text());
    QString detail;
    if (!FFile.Append(Bytes, Offset, detail))
        throw EPMDataWriteError(rstrPMDataWriteError.Text());
}

QByteArray TPMData::Loaded(int64_t Offset, int64_t Size) const
{
    if (!FFile.IsOpen())
        throw EPMDataFileNotOpen(rstrPMDataFileNotOpen.Text());
    // A part a record does not have is no bytes at any offset.
    if (Size == 0)
        return QByteArray();
    // Offsets and sizes come from the index file: check them against the
    // data file before anything is allocated.
    QByteArray b;
    if (!StoreRangeFits(Offset, Size, FFile.Size()) || !FFile.ReadRange(Offset, Size, b))
        throw EPMDataReadError(rstrPMDataReadError.Text());
    return b;
}

void TPMData::BackupToFile(const QString& BackupFileName)
{
    FFile.Backup(BackupFileName);
}

void TPMData::ReleaseFile()
{
    FFile.Release();
}

void TPMData::ReopenFile()
{
    FFile.Reopen();
}

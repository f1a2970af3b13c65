#include "protected_memory/PMIndex.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "protected_memory/PMInfo.h"

#include <QSaveFile>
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

constexpr int64_t CopyBlockSize = 1048576;

template <typename T> void Put(char*& p, T v)
{
    qToLittleEndian<T>(v, p);
    p += sizeof(T);
}

template <typename T> T Get(const char*& p)
{
    const T v = qFromLittleEndian<T>(p);
    p += sizeof(T);
    return v;
}

void PutDouble(char*& p, double v)
{
    uint64_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    Put<uint64_t>(p, bits);
}

double GetDouble(const char*& p)
{
    const uint64_t bits = Get<uint64_t>(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::unique_ptr<QFile> OpenReadWrite(const QString& FileName, bool MustExist)
{
    auto f = std::make_unique<QFile>(FileName);
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    if (MustExist)
        mode |= QIODevice::ExistingOnly;
    if (!f->open(mode))
        throw EPMFileError(Format(rstrPMFileOpenError, FileName, f->errorString()));
    return f;
}

void ListIndexCheck(int64_t Index, size_t Count)
{
    if (Index < 0 || uint64_t(Index) >= Count)
        throw EPMListIndexError(Format(rstrPMListIndexError, Index, int64_t(Count)));
}

} // namespace

void PMCopyFile(QFile& Source, const QString& BackupFileName)
{
    const int64_t pos = Source.pos();
    QFile target(BackupFileName);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EPMFileError(Format(rstrPMFileCreateError, BackupFileName, target.errorString()));
    struct Restore {
        QFile& f;
        int64_t pos;
        ~Restore() { f.seek(pos); }
    } restore{Source, pos};
    if (!Source.seek(0))
        throw EPMFileError(Format(rstrPMFileOpenError, Source.fileName(), Source.errorString()));
    QByteArray block;
    for (;;) {
        block = Source.read(CopyBlockSize);
        if (block.isEmpty())
            break;
        if (target.write(block) != block.size())
            throw EPMFileError(Format(rstrPMFileCreateError, BackupFileName, target.errorString()));
    }
    if (Source.error() != QFileDevice::NoError && !Source.atEnd())
        throw EPMFileError(Format(rstrPMFileOpenError, Source.fileName(), Source.errorString()));
    target.close();
    if (target.error() != QFileDevice::NoError)
        throw EPMFileError(Format(rstrPMFileCreateError, BackupFileName, target.errorString()));
}

// ---------------------------------------------------------------------------
// TPMIndexItemRec

void TPMIndexItemRec::ToBytes(char* out) const
{
    char* p = out;
    Put<int64_t>(p, JPKId);
    PutDouble(p, DateAndTime);
    Put<int32_t>(p, DocumentType);
    Put<int64_t>(p, JPKOffset);
    Put<int32_t>(p, JPKSize);
    Put<int64_t>(p, JWSOffset);
    Put<int32_t>(p, JWSSize);
    Put<int64_t>(p, PRNOffset);
    Put<int32_t>(p, PRNSize);
    Put<int64_t>(p, MTDOffset);
    Put<int32_t>(p, MTDSize);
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
    r.JPKId = Get<int64_t>(p);
    r.DateAndTime = GetDouble(p);
    r.DocumentType = Get<int32_t>(p);
    r.JPKOffset = Get<int64_t>(p);
    r.JPKSize = Get<int32_t>(p);
    r.JWSOffset = Get<int64_t>(p);
    r.JWSSize = Get<int32_t>(p);
    r.PRNOffset = Get<int64_t>(p);
    r.PRNSize = Get<int32_t>(p);
    r.MTDOffset = Get<int64_t>(p);
    r.MTDSize = Get<int32_t>(p);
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

TPMIndex::TPMIndex(const QString& FileName)
{
    if (!FileName.isEmpty())
        OpenFile(FileName, false);
}

TPMIndex::~TPMIndex()
{
    Clear();
    ReleaseFile();
}

void TPMIndex::OpenFile(const QString& FileName, bool MustExist)
{
    FStream = OpenReadWrite(FileName, MustExist);
    FFileName = FileName;
}

QString TPMIndex::GetFileName() const
{
    auto g = LockList();
    return FStream ? FStream->fileName() : FFileName;
}

bool TPMIndex::IsFileOpen() const
{
    auto g = LockList();
    return FStream != nullptr;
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
    if (!FStream)
        return;
    Clear();
    const int64_t count = FStream->size() / TPMIndexItemRec::Size;
    FItems.reserve(size_t(count));
    if (!FStream->seek(0))
        throw EPMIndexReadError(rstrPMIndexReadError.Text());
    // Read in blocks: one read call per record is slow for big stores.
    constexpr int64_t RecordsPerBlock = 16384;
    QByteArray block;
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(RecordsPerBlock, count - done);
        block = FStream->read(n * TPMIndexItemRec::Size);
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
    if (!FStream)
        return;
    // The new index is written beside the old one and replaces it in one
    // rename, so an interrupted save never leaves a cut index behind.
    const QString fileName = FStream->fileName();
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
    constexpr size_t RecordsPerBlock = 16384;
    QByteArray block;
    for (size_t done = 0; done < FItems.size();) {
        const size_t n = std::min(RecordsPerBlock, FItems.size() - done);
        block.resize(qsizetype(n) * TPMIndexItemRec::Size);
        for (size_t i = 0; i < n; ++i)
            FItems[done + i]->Rec().ToBytes(block.data() + qsizetype(i) * TPMIndexItemRec::Size);
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
        }
        done += n;
    }
    if (!out.commit())
        throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
    FStream = OpenReadWrite(fileName, true);
    FStream->seek(FStream->size());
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
    if (FStream) {
        // Records stand at multiples of 68 bytes: a partial record left at the
        // end (an append cut short) is dropped before a new one is written.
        const int64_t size = FStream->size();
        const int64_t tail = size % TPMIndexItemRec::Size;
        const int64_t pos = size - tail;
        if (tail != 0) {
            if (!FStream->resize(pos))
                throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
            WriteLog(Format(rstrPMIndexTailRepaired, FStream->fileName(), tail, pos / TPMIndexItemRec::Size));
        }
        if (!FStream->seek(pos))
            throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
        try {
            item->SaveToStream(*FStream);
            if (!FStream->flush())
                throw EPMIndexWriteError(rstrPMIndexWriteError.Text());
        } catch (...) {
            // No partial record stays behind a failed write.
            FStream->resize(pos);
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
    if (FStream)
        PMCopyFile(*FStream, BackupFileName);
}

void TPMIndex::ReleaseFile()
{
    auto g = LockList();
    if (!FStream)
        return;
    FStreamPos = FStream->pos();
    FFileName = FStream->fileName();
    FStream.reset();
}

void TPMIndex::ReopenFile()
{
    auto g = LockList();
    if (FStream || FFileName.isEmpty())
        return;
    OpenFile(FFileName, true);
    FStream->seek(FStreamPos);
}

// ---------------------------------------------------------------------------
// TPMData

TPMData::TPMData(const QString& FileName)
{
    if (!FileName.isEmpty())
        OpenFile(FileName, false);
}

TPMData::~TPMData()
{
    ReleaseFile();
}

void TPMData::OpenFile(const QString& FileName, bool MustExist)
{
    FStream = OpenReadWrite(FileName, MustExist);
    FFileName = FileName;
}

QString TPMData::GetFileName() const
{
    return FStream ? FStream->fileName() : FFileName;
}

int64_t TPMData::FileSize() const
{
    if (!FStream)
        throw EPMDataFileNotOpen(rstrPMDataFileNotOpen.Text());
    return FStream->size();
}

void TPMData::Append(int64_t& Offset, const QByteArray& Bytes)
{
    if (!FStream)
        throw EPMDataFileNotOpen(rstrPMDataFileNotOpen.Text());
    // A record keeps part sizes as signed 32-bit numbers.
    if (Bytes.size() > std::numeric_limits<int32_t>::max())
        throw EPMDataWriteError(rstrPMDataWriteError.Text());
    Offset = FStream->size();
    if (Bytes.isEmpty())
        return;
    if (!FStream->seek(Offset) || FStream->write(Bytes) != Bytes.size() || !FStream->flush())
        throw EPMDataWriteError(rstrPMDataWriteError.Text());
}

QByteArray TPMData::Loaded(int64_t Offset, int64_t Size) const
{
    if (!FStream)
        throw EPMDataFileNotOpen(rstrPMDataFileNotOpen.Text());
    if (Size == 0)
        return QByteArray();
    // Offsets and sizes come from the index file: check them against the
    // data file before anything is allocated.
    if (Offset < 0 || Size < 0 || Offset > FStream->size() || Size > FStream->size() - Offset)
        throw EPMDataReadError(rstrPMDataReadError.Text());
    if (!FStream->seek(Offset))
        throw EPMDataReadError(rstrPMDataReadError.Text());
    QByteArray b = FStream->read(Size);
    if (b.size() != Size)
        throw EPMDataReadError(rstrPMDataReadError.Text());
    return b;
}

void TPMData::BackupToFile(const QString& BackupFileName)
{
    if (FStream)
        PMCopyFile(*FStream, BackupFileName);
}

void TPMData::ReleaseFile()
{
    if (!FStream)
        return;
    FStreamPos = FStream->pos();
    FFileName = FStream->fileName();
    FStream.reset();
}

void TPMData::ReopenFile()
{
    if (FStream || FFileName.isEmpty())
        return;
    OpenFile(FFileName, true);
    FStream->seek(FStreamPos);
}

/*
 * Stores fiscal-memory records as an index file of fixed-size items plus a data file of raw record
 * bytes, and turns each storage failure into a typed exception with a translatable message. Index
 * items are serialised field by field in a fixed order, and TFMIndexItem derives kind, description
 * and file name from an item using a 64-entry table built once from the catalogue. TFMIndexTraits
 * supplies the errors and log lines for the generic index storage, and TFMIndex adds scans over
 * visible rows under the list lock. TFMData checks offsets and sizes taken from the index against
 * the data file, and DropUnusableItems rewrites the index before appending, keeping only the whole
 * items that ItemFits accepts.
 */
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
// The arguments go file name, requested size, offset, file size, which is the order Loaded passes
// them in.
TUnitText rstrFMDataRangeError{"FiscalMemory.Storage",
                               "Plik %s: żądano %d bajtów od pozycji %d, a plik ma %d bajtów."};
TUnitText rstrFMFileOpenError{"FiscalMemory.Storage", "Nie można otworzyć pliku %s.\r\n%s"};
TUnitText rstrFMFileCreateError{"FiscalMemory.Storage", "Nie można utworzyć pliku %s.\r\n%s"};
TUnitText rstrFMListIndexError{"FiscalMemory.Storage", "Pozycja listy rekordów poza zakresem (%d, liczba pozycji %d)."};
TUnitText rstrFMIndexTail{"FiscalMemory.Storage",
                          "Plik indeksu %s kończy się niepełną pozycją: pominięto %d bajtów, "
                          "odczytano %d pełnych pozycji."};

// DropUnusableItems logs this text with the count of dropped items and the count of tail bytes.
TUnitText rstrFMIndexRepaired{"FiscalMemory.Storage",
                              "Plik indeksu %s przygotowano do dopisywania: usunięto %d pozycji wskazujących dane "
                              "spoza pliku danych i %d bajtów niepełnej pozycji."};

namespace {

// One error set is shared by FMCopyFile, the index traits and TFMData's file. Open and create
// failures use the two texts, and the handler raises EFMFileError with the message built from
// them.
const TStoreFileErrors FMFileErrors{&rstrFMFileOpenError, &rstrFMFileCreateError,
                                    [](const QString& Message) { throw EFMFileError(Message); }};

} // namespace

void FMCopyFile(QFile& Source, const QString& BackupFileName)
{
    StoreCopyFile(Source, BackupFileName, FMFileErrors);
}

// ---------------------------------------------------------------------------
// TFMIndexItemRec

void TFMIndexItemRec::ToBytes(char* out) const
{
    // Fields are written in this fixed order, with p moving past each one. This order is the
    // on-disk layout and must match FromBytes, and each of the three flags takes one byte holding
    // 1 or 0.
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
    // The buffer is zero-filled at the record size, so ToBytes(char*) has to write exactly Size
    // bytes into it.
    QByteArray b(Size, '\0');
    ToBytes(b.data());
    return b;
}

// ---------------------------------------------------------------------------
// TFMIndexItem

namespace {
// Kind and kind bit of every record ID, taken once from the catalogue (the IDs
// and kinds of the catalogue never change), so that filtering a big store
// does not search the catalogue for every item.
struct TKindTable {
    // The table covers IDs 0 to 63. An ID that no row has, such as 5, gets Unknown and bit 0.
    // Example: ID 20 gets Receipt and bit 1 << 15.
    static constexpr int Size = 64;
    TFMRecordType Type[Size];
    uint64_t Bit[Size];
    TKindTable()
    {
        // The first use of the table also constructs the catalogue through FMInfo.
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
    // Returns the table's 64 bits indexed by ID. The array lives for the rest of the process.
    return KindTable().Bit;
}

TFMRecordType TFMIndexItem::FMRecordType() const
{
    const int32_t id = FRec.RecordType;
    // IDs outside 0 to 63, negative ones included, fall back to a catalogue search, which gives
    // Unknown for them.
    return id >= 0 && id < TKindTable::Size ? KindTable().Type[id] : FMInfo().GetTypeByID(id);
}

uint64_t TFMIndexItem::Int64RecordType() const
{
    const int32_t id = FRec.RecordType;
    return id >= 0 && id < TKindTable::Size ? KindTable().Bit[id] : FMInfo().GetInt64TypeByID(id);
}

QString TFMIndexItem::GetDescription() const
{
    const TFMRecordInfo* info = FMInfo().GetByID(FRec.RecordType);
    // An unmatched ID and ID 0, the Unknown row, are both described with the fallback text.
    const QString name = info && info->RecordType() != TFMRecordType::Unknown ? info->Name()
                                                                                : rstrFMRecordUnknownExt.Text();
    return Description(FRec.RecordNumber, FRec.DateAndTime, name);
}

QString TFMIndexItem::Description(int64_t RecordNumber, TDateTime DateAndTime, const QString& KindName)
{
    // Example: record 123 is written as "00000123", followed by the date-time text and then the
    // kind name, separated by spaces.
    return Format(QStringLiteral("%.8d %s %s"), RecordNumber, TConverter::DateTimeToStr(DateAndTime, true, false),
                  KindName);
}

QChar TFMIndexItem::StatusChar(bool CRCOK, bool Locked, bool Hidden)
{
    // Each of the eight flag combinations maps to its own character, so a record file name carries
    // the item's flags and FlagsOfStatusChar can read them back.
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
        // In i, bit 2 clear means CRC OK, bit 1 clear means locked and bit 0 set means hidden,
        // which covers all eight combinations. For any other character the outputs are left
        // untouched and the result is false.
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
    // The status character comes right after the eight-digit number, at position 8, which is where
    // ParseFMRecFileName skips it.
    return QStringLiteral("%.8d") + C + QStringLiteral("%s.%.3d");
}

QString TFMIndexItem::GetFileName(const QString& Directory) const
{
    // A leading space is added before conversion, so the space the parser skips at position 9
    // follows the status character. Example: record 123 of ID 20 gives "00000123", then the status
    // character, then the converted date-time text, then ".020".
    const QString s =
        TConverter::DateTimeStrToFileNameStr(u' ' + TConverter::DateTimeToStr(FRec.DateAndTime, true, false));
    const QString name = Format(GetFileNameFormat(StatusChar(FRec.CRCOK, FRec.Locked, FRec.Hidden)),
                                FRec.RecordNumber, s, FRec.RecordType);
    if (Directory.isEmpty())
        return name;
    // A directory that already ends in "/" gets no second slash.
    return Directory.endsWith(u'/') ? Directory + name : Directory + u'/' + name;
}

// ---------------------------------------------------------------------------
// TFMIndexTraits

const TStoreFileErrors& TFMIndexTraits::FileErrors()
{
    return FMFileErrors;
}

void TFMIndexTraits::ReadError(const QString& FileName)
{
    // The file name, when known, is appended on its own line.
    if (FileName.isEmpty())
        throw EFMIndexReadError(rstrFMIndexReadError.Text());
    throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + FileName);
}

void TFMIndexTraits::WriteError(const QString& FileName, const QString& Reason)
{
    throw EFMIndexWriteError(StoreWriteErrorText(rstrFMIndexWriteError, FileName, Reason));
}

void TFMIndexTraits::ListIndexError(int64_t Index, int64_t Count)
{
    throw EFMListIndexError(Format(rstrFMListIndexError, Index, Count));
}

void TFMIndexTraits::TailOnLoad(const QString& FileName, int64_t TailBytes, int64_t WholeItems)
{
    // An incomplete trailing item is only logged, never thrown, both on load and on append.
    WriteLog(Format(rstrFMIndexTail, FileName, TailBytes, WholeItems));
}

void TFMIndexTraits::TailOnAppend(const QString& FileName, int64_t TailBytes, int64_t WholeItems)
{
    WriteLog(Format(rstrFMIndexTail, FileName, TailBytes, WholeItems));
}

// ---------------------------------------------------------------------------
// TFMIndex: scans of the visible rows

bool TFMIndex::IsDailyReport(int64_t Position) const
{
    return TFMInfo::IsDailyReport(Visible(Position).FMRecordType());
}

int64_t TFMIndex::GetNextDailyReportIndex(int64_t Position) const
{
    auto g = LockList();
    const auto& visible = VisibleRows();
    // Positions count within the visible list, and visible[i] maps position i to its row in
    // Rows(). A start below 0 is clamped to 0, and -1 means no later daily report exists.
    for (int64_t i = std::max<int64_t>(Position + 1, 0); i < int64_t(visible.size()); ++i)
        if (TFMInfo::IsDailyReport(Rows()[size_t(visible[size_t(i)])].FMRecordType()))
            return i;
    return -1;
}

int64_t TFMIndex::GetFirstDailyReportRecordIndex(int64_t Offset) const
{
    auto g = LockList();
    // Subtracting 1 makes Offset itself the first position tested. When nothing is found the
    // visible count is returned, one past the last position, instead of -1.
    const int64_t next = GetNextDailyReportIndex(std::max<int64_t>(Offset, 0) - 1);
    return next < 0 ? int64_t(VisibleRows().size()) : next;
}

int64_t TFMIndex::GetIndexOfLastPMChange() const
{
    auto g = LockList();
    const auto& visible = VisibleRows();
    // The scan runs from the end, so the latest visible ProtectedMemoryChange wins; the result is
    // -1 when there is none.
    for (int64_t i = int64_t(visible.size()) - 1; i >= 0; --i)
        if (Rows()[size_t(visible[size_t(i)])].FMRecordType() == TFMRecordType::ProtectedMemoryChange)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// TFMData

TFMData::TFMData(const QString& FileName) : FFile(FMFileErrors)
{
    // An empty name leaves the file unopened, and FileSize, Append and Loaded then throw
    // EFMDataFileNotOpen.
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
        // Offset is set to the current file size before throwing, so the caller still receives a
        // defined value.
        Offset = FFile.Size();
        throw EFMDataWriteError(rstrFMDataWriteError.Text());
    }
    QString detail;
    // detail carries the failure reason into the message next to the file name.
    if (!FFile.Append(Bytes, Offset, detail))
        throw EFMDataWriteError(StoreWriteErrorText(rstrFMDataWriteError, FFile.FileName(), detail));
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
    // A read that fails is reported with the same range message.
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
    TStoreFile& file = File();
    QFile* const stream = file.Stream();
    // With no open index stream there is nothing to repair.
    if (!stream)
        return 0;
    const QString fileName = stream->fileName();
    // Flushing first makes pending writes part of what is read back. A short read throws instead
    // of judging items from partial bytes.
    if (!stream->flush() || !stream->seek(0))
        throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + fileName);
    const QByteArray all = stream->readAll();
    if (all.size() != stream->size())
        throw EFMIndexReadError(rstrFMIndexReadError.Text() + QStringLiteral("\r\n") + fileName);
    const int64_t count = all.size() / TFMIndexItemRec::Size;
    // Whatever is left after the whole items counts as tail, and the tail is never copied into
    // kept, so a rewrite drops it.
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
    // When nothing needs changing, the stream is left at its end, ready to append, and the file is
    // not rewritten.
    if (dropped == 0 && tail == 0) {
        stream->seek(stream->size());
        return 0;
    }
    // The index is replaced by the kept items in their original order, the repair is logged with
    // both counts, and the number of dropped items is returned.
    if (!file.Replace(kept))
        throw EFMIndexWriteError(rstrFMIndexWriteError.Text() + QStringLiteral("\r\n") + fileName);
    WriteLog(Format(rstrFMIndexRepaired, fileName, dropped, tail));
    return dropped;
}

// Guards the in-memory size of an index row, so adding or widening a member of TFMIndexItem stops
// the build here.
static_assert(sizeof(TFMIndexItem) == 32, "an index row takes 32 bytes in memory");

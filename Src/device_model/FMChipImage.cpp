/*
 * Holds a fiscal memory chip image as a zero-filled data block plus a lock map, with a present
 * size marking how much of it was actually read. Directory entries at DirectoryOffset give a
 * status byte, a record id and a data offset. ReadRecord turns one entry into record bytes with
 * CRC and lock flags, and SaveAsRecords walks the directory in order, saving each record through
 * TFM and reporting what it skips. OpenFiscalMemoryDumpFile loads a dump (inverted image bytes,
 * then lock bytes), fills a TDeviceInfo from scans of the image, and writes the records into a
 * fresh folder that replaces the earlier store only on commit.
 */
#include "device_model/FMChipImage.h"

#include "common/Checksums.h"
#include "common/FileOps.h"
#include "common/FolderReplacement.h"
#include "common/Leftovers.h"
#include "common/NewFolderGuard.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "common/RegularFile.h"
#include "common/StoreFile.h"
#include "common/WholeFileSave.h"
#include "device_model/records/DeviceCertificatesRecords.h"
#include "device_model/FMRecordStore.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/FiscalMemoryObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// The record texts take record number, directory index, record id, data offset, length and image
// or read size, in the order SaveAsRecords passes them to Format.
TUnitText rstrFiscalMemoryBinaryFileWriteError{"FiscalMemory", "Błąd zapisu binarnego pliku pamięci fiskalnej."};
TUnitText rstrFiscalMemoryBinaryFileReadError{"FiscalMemory", "Błąd odczytu binarnego pliku pamięci fiskalnej."};
TUnitText rstrUnhandledFiscalMemoryType{"FiscalMemory", "Nieobsługiwany rodzaj pamięci fiskalnej."};
// Returned by GetDeviceUniqueID when no readable producer record has a non-blank unique number.
TUnitText rstrFiscalMemoryNoUniqueNumber{"FiscalMemory", "BIN0000000000"};
TUnitText rstrFMImageRecordBeyondImage{
    "FiscalMemory",
    "Zapis nr %d (pozycja katalogu %d, ID = %d) pominięto: jego dane (adres %d, %d bajtów) wykraczają poza obraz "
    "pamięci fiskalnej (%d bajtów)."};
TUnitText rstrFMImageRecordBeyondData{
    "FiscalMemory",
    "Zapis nr %d (pozycja katalogu %d, ID = %d) pominięto: jego dane (adres %d, %d bajtów) leżą poza odczytaną "
    "częścią obrazu pamięci fiskalnej (%d bajtów)."};
TUnitText rstrFMImageRecordRefused{"FiscalMemory",
                                   "Zapis nr %d (pozycja katalogu %d, ID = %d) pominięto. Wyjątek %s: %s"};
TUnitText rstrFMImageDirectoryBeyondData{
    "FiscalMemory",
    "Katalog zapisów pamięci fiskalnej jest niekompletny: pozycje od %d leżą poza odczytaną częścią obrazu (%d "
    "bajtów) i nie zostały odczytane."};
// One of these two sentences is appended to a failure message by OpenFiscalMemoryDumpFile,
// depending on whether an earlier store existed.
TUnitText rstrFMDumpEarlierStoreKept{"FiscalMemory", "Dane zapisane wcześniej w folderze %s pozostały bez zmian."};
TUnitText rstrFMDumpNothingStored{"FiscalMemory", "Nic nie zostało zapisane."};
// Only a warning: LoadFiscalMemoryDumpFile goes on reading a dump whose size differs from the
// expected one.
TUnitText rstrFMDumpFileSize{
    "FiscalMemory",
    "Plik zrzutu pamięci fiskalnej %s ma %d bajtów zamiast %d. Plik może być niekompletny, a informacje o "
    "blokadach zapisów mogą być nieprawidłowe."};

namespace {

using TBuffer = std::unique_ptr<uint8_t[], void (*)(void*)>;

// calloc leaves the pages of a large block untouched until used, so a new
// image costs no time for the parts nobody fills.
TBuffer AllocZeroed(int64_t size)
{
    // A failed allocation throws std::bad_alloc, so the constructor fails instead of holding a
    // null block; the deleter is std::free to match calloc.
    void* p = std::calloc(static_cast<size_t>(size), 1);
    if (!p)
        throw std::bad_alloc();
    return TBuffer(static_cast<uint8_t*>(p), &std::free);
}

// Copies bytes to target at offset, clipped at both ends: a negative offset drops the leading
// bytes that would fall before the block, and bytes past targetSize are dropped. Example: offset
// -4 with 10 bytes copies bytes 4 to 9 to positions 0 to 5; offset targetSize - 2 copies only 2
// bytes.
void CopyInto(uint8_t* target, int64_t targetSize, int64_t offset, const TBytes& bytes)
{
    int64_t from = 0;
    int64_t count = bytes.size();
    if (offset < 0) {
        from = -offset;
        count -= from;
        offset = 0;
    }
    if (count <= 0 || offset >= targetSize)
        return;
    count = std::min(count, targetSize - offset);
    std::memcpy(target + offset, bytes.constData() + from, static_cast<size_t>(count));
}

// Little-endian reads of two and four bytes; callers make sure the bytes lie within the image.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Each warning goes both into the walk result and into the log.
void Report(TFMImageWalkResult& result, const QString& text)
{
    result.Warnings.append(text);
    WriteLog(text);
}

} // namespace

// ---------------------------------------------------------------- the image

TFiscalMemory::TFiscalMemory(TFiscalMemoryType AType)
    : FData(AllocZeroed(ImageSize)), FLock(AllocZeroed(LockSize)), FType(AType)
{
    // Fresh blocks are already zero: Reset's work is done.
}

TFiscalMemory::~TFiscalMemory() = default;

// Zeroes both blocks and marks the whole image as present again, undoing any earlier
// SetPresentSize.
void TFiscalMemory::Reset()
{
    std::memset(FData.get(), 0, static_cast<size_t>(ImageSize));
    std::memset(FLock.get(), 0, static_cast<size_t>(LockSize));
    FPresentSize = ImageSize;
}

// Goes through CopyInto, so data beyond ImageSize is dropped without an error.
void TFiscalMemory::SetData(int64_t Offset, const TBytes& Data) { CopyInto(FData.get(), ImageSize, Offset, Data); }

void TFiscalMemory::SetLock(int64_t Offset, const TBytes& Lock) { CopyInto(FLock.get(), LockSize, Offset, Lock); }

// Clamped to 0..ImageSize; Limit, and through it Entry and ReadRecord, treat bytes past it as
// never read.
void TFiscalMemory::SetPresentSize(int64_t Size) { FPresentSize = std::clamp<int64_t>(Size, 0, ImageSize); }

// Bytes of the image a memory type uses, which is also how many bytes the binary file holds; a
// value outside the enum throws.
int64_t TFiscalMemory::UsedSize(TFiscalMemoryType AType)
{
    switch (AType) {
    case TFiscalMemoryType::FiscalMemoryECR64:
    case TFiscalMemoryType::FiscalMemoryFP64:
        return SmallImageSize;
    case TFiscalMemoryType::FiscalMemoryFP128:
        return ImageSize;
    }
    throw EUnhandledFiscalMemoryType(rstrUnhandledFiscalMemoryType.Text());
}

// Highest directory index each type allows; an unhandled type throws as in UsedSize.
int64_t TFiscalMemory::LastDirectoryIndex(TFiscalMemoryType AType)
{
    switch (AType) {
    case TFiscalMemoryType::FiscalMemoryECR64:
        return 1427484;
    case TFiscalMemoryType::FiscalMemoryFP64:
        return 1389414;
    case TFiscalMemoryType::FiscalMemoryFP128:
        return 2860144;
    }
    throw EUnhandledFiscalMemoryType(rstrUnhandledFiscalMemoryType.Text());
}

// Returns the data length of a record kind from the table indexed by Ord(Type), or -1 for an
// invalid ordinal. For the four item kinds, ItemSize receives the size of one item, and ReadRecord
// computes the length from the record's item count instead of using the table value.
int TFiscalMemory::FixedDataSize(TFMRecordType Type, int* ItemSize)
{
    // The data sizes of the record catalogue, in kind order.
    static constexpr int Sizes[FMRecordTypeCount] = {
        -1,   584,  20,   20,   36,   20,    572,  616,   500,  28,   28,   48,  60,   12,   44, 32,
        32,   32,   32,   12,   12,   12,    16,   272,   36,   32,   268,  2064, 12,   12,   12, 12,
        12,   44,   44,   28,   8,    8,     6152, 8200,  8,    272,  272,  5896, 2060, 5952, 8204,
        32696, 24524, 8208, 7208, 40, 76,  76,   12,   60};
    // A kind added without a size here stops the build.
    static_assert(sizeof(Sizes) / sizeof(Sizes[0]) == FMRecordTypeCount);
    int item = 0;
    switch (Type) {
    case TFMRecordType::ReductionRateItems24:
        item = 48;
        break;
    case TFMRecordType::ReductionGroupItems:
        item = 44;
        break;
    case TFMRecordType::ReductionItems:
        item = 8;
        break;
    case TFMRecordType::ReductionRateItems59:
        item = 52;
        break;
    default:
        break;
    }
    // ItemSize may be null when only the fixed size is wanted; it receives zero for kinds without
    // items.
    if (ItemSize)
        *ItemSize = item;
    const int ord = Ord(Type);
    return IsValidFMRecordType(ord) ? Sizes[ord] : -1;
}

// FPresentSize is already clamped, so this is the present size; every directory and record read
// stops at it.
int64_t TFiscalMemory::Limit() const { return std::min(FPresentSize, ImageSize); }

int64_t TFiscalMemory::LastScanIndex() const
{
    // Entries beyond the present part of a short image are never read: a
    // backward scan starts at the last one within it.
    const int64_t lastPresent = (Limit() - DirectoryOffset - EntrySize) / EntrySize;
    // Returns -1 when not even entry 0 fits, so backward scans do nothing. Example: Limit =
    // DirectoryOffset + 3 * EntrySize gives lastPresent 2.
    return Limit() < DirectoryOffset + EntrySize ? -1 : std::min(LastDirectoryIndex(FType), lastPresent);
}

// Null for a negative index or for an entry whose bytes are not all within Limit; callers treat
// null as the end of the present directory.
const uint8_t* TFiscalMemory::Entry(int64_t EntryIndex) const
{
    if (EntryIndex < 0)
        return nullptr;
    const int64_t at = DirectoryOffset + EntrySize * EntryIndex;
    if (at + EntrySize > Limit())
        return nullptr;
    return FData.get() + at;
}

// When entry 0 is a live record, its data offset bounds the walk: (offset - 256) / 12, less one,
// capped at the type's last index; otherwise the type's last index is used. Example: offset 1456
// gives 1200 / 12 = 100, so the walk ends at index 99.
int64_t TFiscalMemory::LastWalkIndex() const
{
    const int64_t typeLast = LastDirectoryIndex(FType);
    const uint8_t* first = Entry(0);
    if (!first || first[0] != StatusRecord)
        return typeLast;
    // Unsigned 32-bit arithmetic: an offset below 256 wraps to a large value.
    const uint32_t q = static_cast<uint32_t>(U32(first + 4) - 256u) / 12u;
    // An offset of exactly 256 gives q = 0 and a result of -1, so the walk reads nothing.
    return std::min<int64_t>(static_cast<int64_t>(q) - 1, typeLast);
}

// Reads one directory entry: status in byte 0, record id in the upper 15 bits of the word at 2,
// data offset at 4 and stored CRC at 8. Data, CRCOK and Locked are set only for Ok; Length is also
// set for the two out-of-range results, so the caller can report it.
TFiscalMemory::TReadStatus TFiscalMemory::ReadRecord(int64_t EntryIndex, TFMImageRecord& Record) const
{
    // Resetting first keeps fields of an earlier read out of a NoEntry or NoKind result.
    Record = TFMImageRecord();
    Record.EntryIndex = EntryIndex;
    const uint8_t* e = Entry(EntryIndex);
    if (!e)
        return TReadStatus::NoEntry;
    Record.Status = e[0];
    Record.Hidden = e[0] == StatusHiddenRecord;
    Record.RecordId = U16(e + 2) >> 1;
    Record.DataOffset = U32(e + 4);
    Record.RecordType = FMInfo().GetTypeByID(Record.RecordId);
    if (Record.RecordType == TFMRecordType::Unknown)
        return TReadStatus::NoKind;

    const int64_t offset = Record.DataOffset;
    int itemSize = 0;
    int64_t length = FixedDataSize(Record.RecordType, &itemSize);
    if (itemSize > 0) {
        // The item count itself must lie within the image first.
        if (offset + 10 > Limit()) {
            Record.Length = 10;
            // Tells a count lying outside the image apart from one lying only past the part that
            // was read, for the two warning texts.
            return offset + 10 > ImageSize ? TReadStatus::BeyondImage : TReadStatus::BeyondData;
        }
        // Example: item size 48 and a count word of 3 give 12 + 3 * 48 = 156 bytes.
        length = 12 + static_cast<int64_t>(U16(FData.get() + offset + 8)) * itemSize;
    }
    Record.Length = length;
    // Checked first, so a record past ImageSize is reported as beyond the image even when Limit is
    // smaller.
    if (offset + length > ImageSize)
        return TReadStatus::BeyondImage;
    if (offset + length > Limit())
        return TReadStatus::BeyondData;
    Record.Data = TBytes(reinterpret_cast<const char*>(FData.get() + offset), static_cast<qsizetype>(length));
    // The stored CRC covers the record data and the first eight entry bytes: the two CRCs are
    // combined by XOR and compared with the word at offset 8 of the entry.
    const uint32_t crc = BufferCRC32(Record.Data.constData(), length) ^ BufferCRC32(e, 8);
    Record.CRCOK = crc == U32(e + 8);

    // A record is locked unless one of its 4-byte words has its bit set in the lock map (one bit
    // per word, eight words per lock byte); words past LockSize end the check. Example: offset 64
    // gives word 16, which is bit 0 of lock byte 2.
    Record.Locked = true;
    const int64_t firstWord = offset / 4;
    for (int64_t w = firstWord; w < firstWord + length / 4; ++w) {
        const int64_t byte = w / 8;
        if (byte >= LockSize)
            break;
        if (FLock[static_cast<size_t>(byte)] & (1u << (w % 8))) {
            Record.Locked = false;
            break;
        }
    }
    return TReadStatus::Ok;
}

// ---------------------------------------------------------------- the walk

TFMImageWalkResult TFiscalMemory::SaveAsRecords(TFM& FM, const QString& CertificatesFolder,
                                                const QString& CertificatesSubFolder, bool SkipDuplicates) const
{
    // Two passes: the first counts live and hidden entries up to the walk limit for the progress
    // bar and finds the last entry within the read part; the second reads and saves each such
    // entry in directory order.
    TFMImageWalkResult result;
    const int64_t last = LastWalkIndex();

    int64_t count = 0;
    int64_t lastPresent = -1;
    // Stops at the first entry outside Limit, so lastPresent marks where a short image cut the
    // directory off.
    for (int64_t i = 0; i <= last; ++i) {
        const uint8_t* e = Entry(i);
        if (!e)
            break;
        lastPresent = i;
        if (e[0] == StatusRecord || e[0] == StatusHiddenRecord)
            ++count;
    }
    result.RecordEntries = count;

    TProgressInfoGuard guard;
    ShowProgressInfoAnalyzingFiscalMemory();
    if (TProgressInfo* progress = ProgressInfoForm())
        progress->SetMax(count);

    // Only live entries take a new number; a hidden entry carries the number of the last live
    // record before it, or 0 when there is none.
    int32_t recordNumber = 0;
    // Kept across the whole walk, so a type 3 service action right after another one is dropped.
    bool lastWasActionType3 = false;
    for (int64_t i = 0; i <= lastPresent; ++i) {
        const uint8_t* e = Entry(i);
        // e is never null here: the first pass found every index up to lastPresent within Limit.
        const uint8_t status = e[0];
        if (status != StatusRecord && status != StatusHiddenRecord)
            continue;
        if (status == StatusRecord)
            ++recordNumber;
        if (TProgressInfo* progress = ProgressInfoForm())
            progress->SetPosition(recordNumber);

        TFMImageRecord rec;
        const TReadStatus read = ReadRecord(i, rec);
        if (read == TReadStatus::BeyondImage || read == TReadStatus::BeyondData) {
            const bool beyondImage = read == TReadStatus::BeyondImage;
            Report(result, Format(beyondImage ? rstrFMImageRecordBeyondImage : rstrFMImageRecordBeyondData,
                                  recordNumber, i, rec.RecordId, int64_t(rec.DataOffset), rec.Length,
                                  beyondImage ? ImageSize : Limit()));
            ++result.SkippedRecords;
            continue;
        }
        // An entry whose id names no record kind is passed over with no warning and no count.
        if (read != TReadStatus::Ok)
            continue;
        // Only the two exception kinds caught below turn a record into a warning; any other
        // exception ends the walk and reaches the caller.
        try {
            switch (rec.RecordType) {
            case TFMRecordType::ServiceAction: {
                bool ignored = false;
                SaveServiceAction(FM, recordNumber, rec.Data, rec.CRCOK, rec.Locked, rec.Hidden, lastWasActionType3,
                                  ignored, SkipDuplicates);
                // A skipped closing gives its number to the next record; a
                // hidden one took no number of its own.
                if (ignored && status == StatusRecord)
                    --recordNumber;
                if (!ignored)
                    ++result.SavedRecords;
                break;
            }
            // After the record is saved, its certificates are also written as files into the two
            // folders.
            case TFMRecordType::DeviceCertificates43:
            case TFMRecordType::DeviceCertificates53:
                SaveDeviceCertificates(FM, recordNumber, rec.Data, rec.CRCOK, rec.Locked, rec.Hidden,
                                       CertificatesFolder, CertificatesSubFolder, SkipDuplicates);
                ++result.SavedRecords;
                break;
            default:
                SaveRecord(FM, rec.RecordType, recordNumber, rec.Data, rec.CRCOK, rec.Locked, rec.Hidden,
                           SkipDuplicates);
                ++result.SavedRecords;
                break;
            }
        } catch (const EInvalidBinaryDataSize& e) {
            Report(result, Format(rstrFMImageRecordRefused, recordNumber, i, rec.RecordId, QString::fromLatin1(e.ClassName()),
                                  e.Message()));
            ++result.SkippedRecords;
        } catch (const EUnknownRecordType& e) {
            Report(result, Format(rstrFMImageRecordRefused, recordNumber, i, rec.RecordId, QString::fromLatin1(e.ClassName()),
                                  e.Message()));
            ++result.SkippedRecords;
        }
    }
    // The read part ended inside the directory: entries from lastPresent + 1 on were never looked
    // at.
    if (lastPresent < last)
        Report(result, Format(rstrFMImageDirectoryBeyondData, lastPresent + 1, Limit()));
    return result;
}

// ---------------------------------------------------------------- record saving

QString TFiscalMemory::GetRecordNameByExt(const QString& Extension) { return ::GetRecordNameByExt(Extension); }

std::unique_ptr<TFiscalMemoryObject> TFiscalMemory::GetFMObject(TFMRecordType RecordType, int32_t RecordNumber,
                                                                const TBytes& BinaryData, bool CRCOK, bool Locked,
                                                                bool Hidden)
{
    return ::GetFMObject(RecordType, RecordNumber, BinaryData, CRCOK, Locked, Hidden);
}

// An Unknown kind throws EUnknownRecordType, which SaveAsRecords reports as a refused record.
void TFiscalMemory::SaveRecord(TFM& FM, TFMRecordType RecordType, int32_t RecordNumber, const TBytes& BinaryData,
                               bool CRCOK, bool Locked, bool Hidden, bool SkipDuplicate)
{
    if (RecordType == TFMRecordType::Unknown)
        throw EUnknownRecordType(rstrUnknownRecordType.Text());
    const auto obj = GetFMObject(RecordType, RecordNumber, BinaryData, CRCOK, Locked, Hidden);
    FM.Save(*obj, SkipDuplicate);
}

// A type 3 action is dropped, with ActionType3Ignored set, when the previous service action was
// also type 3; records of other kinds in between do not clear the flag, and any other action type
// does.
void TFiscalMemory::SaveServiceAction(TFM& FM, int32_t RecordNumber, const TBytes& BinaryData, bool CRCOK,
                                      bool Locked, bool Hidden, bool& LastWasActionType3, bool& ActionType3Ignored,
                                      bool SkipDuplicate)
{
    const auto obj = TServiceAction::Create(RecordNumber, BinaryData);
    obj->SetCRCOK(CRCOK);
    obj->SetLock(Locked);
    obj->SetHidden(Hidden);
    if (obj->Data().ActionType == 3) {
        if (LastWasActionType3) {
            ActionType3Ignored = true;
            return;
        }
        LastWasActionType3 = true;
    } else
        LastWasActionType3 = false;
    ActionType3Ignored = false;
    FM.Save(*obj, SkipDuplicate);
}

// The record is saved first, then its data certificate goes to CertificatesFolder and the command
// and TLS certificates to the sub-folder; an exception from one step skips the steps after it.
void TFiscalMemory::SaveDeviceCertificates(TFM& FM, int32_t RecordNumber, const TBytes& BinaryData, bool CRCOK,
                                           bool Locked, bool Hidden, const QString& CertificatesFolder,
                                           const QString& CertificatesSubFolder, bool SkipDuplicate)
{
    const auto obj = TDeviceCertificates::Create(RecordNumber, BinaryData);
    obj->SetCRCOK(CRCOK);
    obj->SetLock(Locked);
    obj->SetHidden(Hidden);
    FM.Save(*obj, SkipDuplicate);
    obj->SaveDataCertificateToFolder(CertificatesFolder);
    obj->SaveCommandCertificateToFolder(CertificatesSubFolder);
    obj->SaveTLSCertificateToFolder(CertificatesSubFolder);
}

// ---------------------------------------------------------------- binary file

void TFiscalMemory::SaveAsBinaryFile(const QString& FileName) const
{
    const int64_t size = UsedSize(FType);
    // Saved whole: an earlier file of that name stays unless all of the new
    // one is on disk.
    TWholeFileSave file(FileName);
    // A short write counts as a failure. Only UsedSize bytes are written, so the two 64 types save
    // SmallImageSize bytes.
    if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(FData.get()), size) != size ||
        !file.commit())
        throw EFiscalMemoryBinaryFileWriteError(
            StoreWriteErrorText(rstrFiscalMemoryBinaryFileWriteError, FileName, file.errorString()));
}

// Reads exactly UsedSize bytes into the start of the image, looping because read may return fewer
// bytes than asked. A shorter file throws after the bytes already read have been stored, and
// FPresentSize is left unchanged.
void TFiscalMemory::LoadFromBinaryFile(const QString& FileName)
{
    const int64_t size = UsedSize(FType);
    QFile file(FileName);
    QString reason;
    if (!OpenRegularFile(file, reason))
        throw EFiscalMemoryBinaryFileReadError(Format(rstrIniFileReadError, FileName, reason));
    int64_t done = 0;
    while (done < size) {
        const qint64 n = file.read(reinterpret_cast<char*>(FData.get()) + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != size)
        throw EFiscalMemoryBinaryFileReadError(rstrFiscalMemoryBinaryFileReadError.Text());
}

// ---------------------------------------------------------------- identity scans

bool TFiscalMemory::FindFirstRecord(const std::function<bool(int)>& Matches, int& Id,
                                    TFMImageRecord& Record) const
{
    // Forward scan for the first live entry whose id Matches and whose record reads as Ok; hidden
    // entries and unreadable matches are passed over, and the scan ends at the first entry outside
    // Limit.
    const int64_t last = LastDirectoryIndex(FType);
    for (int64_t i = 0; i <= last; ++i) {
        const uint8_t* e = Entry(i);
        if (!e)
            break;
        const int id = U16(e + 2) >> 1;
        if (e[0] != StatusRecord || !Matches(id))
            continue;
        if (ReadRecord(i, Record) != TReadStatus::Ok)
            continue;
        Id = id;
        return true;
    }
    return false;
}

namespace {
// Both ids are read as TFiscalModeBeg records below and both count as fiscal mode in
// GetOperationMode.
bool IsFiscalModeBegId(int id) { return id == 17 || id == 60; }
} // namespace

// Uses the first readable record with id 16; a blank 13-byte unique number gives the same fixed
// text as having no record at all.
QString TFiscalMemory::GetDeviceUniqueID() const
{
    int id = 0;
    TFMImageRecord rec;
    if (FindFirstRecord([](int i) { return i == 16; }, id, rec)) {
        const auto obj = TProducerData::Create(0, rec.Data);
        const TProducerDataRecord data = obj->Data();
        const QString text = FMText::AnsiField(reinterpret_cast<const uint8_t*>(data.UniqueNo), 13);
        // Blank means U+0000 to U+0020 only (a no-break space is a character).
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x20; }))
            return text;
    }
    return rstrFiscalMemoryNoUniqueNumber.Text();
}

// The 13-byte tax id field of the first readable record with id 17 or 60, or an empty string when
// there is none.
QString TFiscalMemory::GetCustomerUniqueID() const
{
    int id = 0;
    TFMImageRecord rec;
    if (!FindFirstRecord(IsFiscalModeBegId, id, rec))
        return QString();
    const auto obj = TFiscalModeBeg::Create(id, 0, rec.Data);
    const TFiscalModeBegRecord data = obj->Data();
    return FMText::AnsiField(reinterpret_cast<const uint8_t*>(data.TaxIdNo), 13);
}

// No record and an unlisted DeviceType both give OpcjeNieznane.
TOpcjeProducenta TFiscalMemory::GetProducerOptions() const
{
    int id = 0;
    TFMImageRecord rec;
    if (!FindFirstRecord(IsFiscalModeBegId, id, rec))
        return TOpcjeProducenta::OpcjeNieznane;
    const auto obj = TFiscalModeBeg::Create(id, 0, rec.Data);
    switch (obj->Data().DeviceType) {
    case 0:
        return TOpcjeProducenta::OpcjeStandard;
    case 2:
        return TOpcjeProducenta::OpcjeApteczne;
    case 3:
        return TOpcjeProducenta::OpcjeBiletowe;
    default:
        return TOpcjeProducenta::OpcjeNieznane;
    }
}

// Scans backward, so the newest live record with id 17, 60 or 18 decides. Example: a 60 followed
// later by an 18 gives TrybFiskalnyZamkniety; with none of them the mode is non-fiscal.
TTrybDzialania TFiscalMemory::GetOperationMode() const
{
    for (int64_t i = LastScanIndex(); i >= 0; --i) {
        const uint8_t* e = Entry(i);
        if (!e || e[0] != StatusRecord)
            continue;
        const int id = U16(e + 2) >> 1;
        if (IsFiscalModeBegId(id))
            return TTrybDzialania::TrybFiskalny;
        if (id == 18)
            return TTrybDzialania::TrybFiskalnyZamkniety;
    }
    return TTrybDzialania::TrybNiefiskalny;
}

// Same backward scan: any live record with id 8 or 9 selects the newer version, and otherwise the
// older one is returned.
TVersionOfLaw TFiscalMemory::GetVersionOfLaw() const
{
    for (int64_t i = LastScanIndex(); i >= 0; --i) {
        const uint8_t* e = Entry(i);
        if (!e || e[0] != StatusRecord)
            continue;
        const int id = U16(e + 2) >> 1;
        if (id == 8 || id == 9)
            return TVersionOfLaw::VersionOfLaw_2021_09_28;
    }
    return TVersionOfLaw::VersionOfLaw_2018_06_22;
}

// ---------------------------------------------------------------- dump files

TFiscalMemoryType FiscalMemoryTypeOfDumpSize(int64_t Size, TFiscalMemoryType ChosenType)
{
    // A dump larger than 0x7BFFFFF bytes is always taken as FP128; any other size keeps the chosen
    // type.
    return Size > 0x7BFFFFF ? TFiscalMemoryType::FiscalMemoryFP128 : ChosenType;
}

// The last size / 32 bytes of the dump are the lock map and the rest is the image, stored
// bit-inverted. Example: used 3100 gives expected 3200, and a 3200-byte file splits into 3100
// image bytes and 100 lock bytes.
QStringList LoadFiscalMemoryDumpFile(const QString& FileName, TFiscalMemory& Image)
{
    QStringList warnings;
    QFile file(FileName);
    QString reason;
    if (!OpenRegularFile(file, reason))
        throw EFiscalMemoryBinaryFileReadError(Format(rstrIniFileReadError, FileName, reason));
    const int64_t size = file.size();
    const int64_t lockPart = size / 32;
    const int64_t imagePart = size - lockPart;
    const int64_t used = TFiscalMemory::UsedSize(Image.Type());
    const int64_t expected = used / 31 * 32;
    if (size != expected) {
        const QString text = Format(rstrFMDumpFileSize, FileName, size, expected);
        warnings.append(text);
        WriteLog(text);
    }

    // The image part is read in 1 MiB blocks, inverted eight bytes at a time with a byte loop for
    // the tail, and copied in at its offset; bytes past ImageSize are dropped by SetData.
    constexpr int64_t Block = 1 << 20;
    int64_t done = 0;
    while (done < imagePart) {
        TBytes block = file.read(std::min(Block, imagePart - done));
        // An empty read before the image part is complete means the file ended early or could not
        // be read, and throws.
        if (block.isEmpty())
            throw EFiscalMemoryBinaryFileReadError(rstrFiscalMemoryBinaryFileReadError.Text());
        char* p = block.data();
        const qsizetype words = block.size() / 8;
        for (qsizetype k = 0; k < words; ++k) {
            uint64_t w;
            std::memcpy(&w, p + 8 * k, 8);
            w = ~w;
            std::memcpy(p + 8 * k, &w, 8);
        }
        for (qsizetype k = words * 8; k < block.size(); ++k)
            p[k] = static_cast<char>(~p[k]);
        Image.SetData(done, block);
        done += block.size();
    }
    // The lock part must be read in full; SetLock drops any bytes past LockSize.
    const TBytes lock = file.read(lockPart);
    if (lock.size() != lockPart)
        throw EFiscalMemoryBinaryFileReadError(rstrFiscalMemoryBinaryFileReadError.Text());
    Image.SetLock(0, lock);
    // A short file leaves the rest of the image unknown, not erased.
    Image.SetPresentSize(std::min(imagePart, TFiscalMemory::ImageSize));
    return warnings;
}

namespace {
// The sub-folders of an earlier store (chip dumps, certificates) come along
// into the new one; its own files (the index, the data, the record files) do
// not.
void CopyStoreSubFolders(const QString& Store, const QString& Fresh)
{
    const QFileInfoList folders =
        QDir(Store).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Folder symlinks are left out, so nothing outside the store is copied through them.
    for (const QFileInfo& f : folders)
        if (!f.isSymLink())
            CopyFolder(f.absoluteFilePath(), Fresh + f.fileName(), QDir(Store).filePath(f.fileName()));
}

} // namespace

// Order matters: the type comes from the file size, then the image is loaded, DeviceInfo is filled
// from the image, the device folder is checked and created, and only then are the records written
// into a fresh folder that replaces the store on commit.
TFMDumpOpenResult OpenFiscalMemoryDumpFile(const QString& FileName, TFiscalMemoryType ChosenType,
                                           TDeviceInfo& DeviceInfo)
{
    TFMDumpOpenResult result;
    const QFileInfo info(FileName);
    // A missing path or a directory fails before any folder is touched.
    if (!info.exists() || !info.isFile())
        throw EFiscalMemoryBinaryFileReadError(rstrFiscalMemoryBinaryFileReadError.Text());
    result.MemoryType = FiscalMemoryTypeOfDumpSize(info.size(), ChosenType);
    TFiscalMemory image(result.MemoryType);
    result.Warnings = LoadFiscalMemoryDumpFile(FileName, image);

    // 82 characters per line for FP128 and 54 for the two 64 types; the maximum is then set to the
    // same value.
    switch (result.MemoryType) {
    case TFiscalMemoryType::FiscalMemoryFP128:
        DeviceInfo.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        DeviceInfo.SetIloscZnakowWLinii(82);
        break;
    case TFiscalMemoryType::FiscalMemoryFP64:
        DeviceInfo.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        DeviceInfo.SetIloscZnakowWLinii(54);
        break;
    case TFiscalMemoryType::FiscalMemoryECR64:
        DeviceInfo.SetTypUrzadzenia(TTypUrzadzenia::TypKasaSprzetowa);
        DeviceInfo.SetIloscZnakowWLinii(54);
        break;
    }
    DeviceInfo.SetIloscZnakowWLiniiMax(DeviceInfo.IloscZnakowWLinii());
    DeviceInfo.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
    DeviceInfo.SetNumerUnikatowy(image.GetDeviceUniqueID());
    DeviceInfo.SetNumerNIP(image.GetCustomerUniqueID());
    DeviceInfo.SetOpcjeProducenta(image.GetProducerOptions());
    DeviceInfo.SetTrybDzialania(image.GetOperationMode());

    // Raises EInvalidUniqueNumber, touching nothing, for a number that may not
    // name a folder or names one that is not a device's.
    DeviceInfo.CheckDeviceFolder(FileName);
    const QString deviceFolder = ExcludeTrailingPathDelimiter(DeviceInfo.GetDeviceStorageFolder(false));
    // A device folder made for this opening goes again when the opening fails.
    TNewFolderGuard made(QFileInfo::exists(deviceFolder) ? QString() : deviceFolder);
    ForceFolder(deviceFolder);
    result.StorageFolder = DeviceInfo.GetFiscalMemoryStorageFolder(false);
    // Taken before the replacement starts, so a failure message can say whether earlier data was
    // kept.
    const bool earlier = QFileInfo::exists(ExcludeTrailingPathDelimiter(result.StorageFolder));

    // The new store is written beside the earlier one and takes its place in
    // one rename once it is whole: a full disk, a damaged record or a cancel
    // on the way leaves the earlier store exactly as it was.
    QString fresh; // the replacement's fresh folder
    try {
        TFolderReplacement replacement(result.StorageFolder, false);
        // Kept outside the try so the catch can replace fresh-folder paths in the message.
        fresh = replacement.Folder();
        CopyStoreSubFolders(result.StorageFolder, replacement.Folder());
        const QString certificates =
            replacement.Folder() + TDeviceInfo::GetDeviceCertificatesStorageName() + QLatin1Char('/');
        const QString certificatesSub =
            certificates + TDeviceInfo::GetDeviceCertificatesSubStorageName() + QLatin1Char('/');
        ForceFolder(certificatesSub);
        {
            // The inner block ends the TFM's lifetime before the device info is saved and the
            // replacement commits.
            TFM fm(FMInfo().SaveDataInSeparateFiles() ? TFMStorageType::SeparateFiles : TFMStorageType::IndexAndData,
                   replacement.Folder());
            result.Walk = image.SaveAsRecords(fm, certificates, certificatesSub, false);
        }
        // "Device.Info" comes with the store, in one commit.
        DeviceInfo.SaveWithStore(replacement.Folder(), deviceFolder);
        replacement.Commit(
            [&] { PublishPendingDeviceInfo(ExcludeTrailingPathDelimiter(result.StorageFolder), deviceFolder); });
    } catch (Exception& e) {
        // A file of the fresh folder is named by its path in the store
        // folder, which is how the user knows it; then what became of the
        // earlier data, a sentence of its own.
        if (!dynamic_cast<EOperationCancelledByUser*>(&e)) {
            QString message = e.Message();
            if (!fresh.isEmpty())
                message.replace(fresh, result.StorageFolder);
            if (!message.isEmpty() && !message.endsWith(QLatin1Char('.')))
                message += QLatin1Char('.');
            e.SetMessage(message + QLatin1Char(' ') +
                         (earlier
                              ? Format(rstrFMDumpEarlierStoreKept, ExcludeTrailingPathDelimiter(result.StorageFolder))
                              : rstrFMDumpNothingStored.Text()));
        }
        // Rethrows the same exception object, now carrying the edited message.
        throw;
    }
    // Reached only on success, so a device folder made by this call stays.
    made.Keep();
    // Walk warnings follow any dump-size warning already in the result.
    result.Warnings += result.Walk.Warnings;
    return result;
}

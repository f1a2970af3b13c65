/*
 * Implements the index records and the data file of the document store: the 68-byte record codec,
 * row texts and file names, the hooks the generic record index calls through TPMIndexTraits, and
 * TPMData, which appends parts to the data file and reads them back. The data file and the copy
 * function go through TStoreFile with PMFileErrors, so open, create and copy failures raise
 * EPMFileError. A document's parts are appended with TPMData::Append, and their offsets and sizes
 * are kept in a TPMIndexItemRec. Later, Loaded or TryLoaded reads them back by those numbers.
 */
#include "protected_memory/PMIndex.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/SystemErrorReason.h"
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

// One set of open and create texts and one thrower, shared by TPMData, PMCopyFile and the index
// traits.
const TStoreFileErrors PMFileErrors{&rstrPMFileOpenError, &rstrPMFileCreateError,
                                    [](const QString& Message) { throw EPMFileError(Message); }};

} // namespace

void PMCopyFile(QFile& Source, const QString& BackupFileName)
{
    StoreCopyFile(Source, BackupFileName, PMFileErrors);
}

// ---------------------------------------------------------------------------
// TPMIndexItemRec

void TPMIndexItemRec::ToBytes(char* out) const
{
    // 8 (id) + 8 (time) + 4 (type) + four parts of 8 + 4 bytes = 68, which is Size. FromBytes must
    // read the fields in exactly this order, and a field added here changes Size and the file
    // layout.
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
    // A buffer of exactly Size bytes, filled in place by the pointer overload.
    QByteArray b(Size, '\0');
    ToBytes(b.data());
    return b;
}

TPMIndexItemRec TPMIndexItemRec::FromBytes(const char* in)
{
    // p moves forward with each read, so `in` must hold at least Size bytes.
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

QString TPMIndexItem::GetDescription() const
{
    return Description(FRec.JPKId, FRec.DateAndTime, PMInfo().GetNameByIntType(FRec.DocumentType));
}

QString TPMIndexItem::Description(int64_t JPKId, TDateTime DateAndTime, const QString& KindName)
{
    // "%.8d" pads the id to at least 8 digits, so 123 becomes "00000123"; longer ids are not cut.
    return Format(QStringLiteral("%.8d %s %s"), JPKId, TConverter::DateTimeToStr(DateAndTime, true, false), KindName);
}

QString TPMIndexItem::GetFileName(const QString& Directory) const
{
    const QString name = TPMInfo::MakePMDocFileName(FRec.JPKId, FRec.DateAndTime, FRec.DocumentType);
    if (Directory.isEmpty())
        return name;
    // Both "docs/" and "docs" give "docs/" followed by the name, never a doubled slash.
    return Directory.endsWith(u'/') ? Directory + name : Directory + u'/' + name;
}

// ---------------------------------------------------------------------------
// TPMIndexTraits

const TStoreFileErrors& TPMIndexTraits::FileErrors()
{
    return PMFileErrors;
}

void TPMIndexTraits::ReadError(const QString&)
{
    // The file name is not used: every read failure carries the same fixed text.
    throw EPMIndexReadError(rstrPMIndexReadError.Text());
}

void TPMIndexTraits::WriteError(const QString& FileName, const QString& Reason)
{
    throw EPMIndexWriteError(StoreWriteErrorText(rstrPMIndexWriteError, FileName, Reason));
}

void TPMIndexTraits::ListIndexError(int64_t Index, int64_t Count)
{
    throw EPMListIndexError(Format(rstrPMListIndexError, Index, Count));
}

void TPMIndexTraits::TailOnAppend(const QString& FileName, int64_t TailBytes, int64_t WholeItems)
{
    // A partial record found on append is only logged, with the file, the bytes dropped and the
    // whole records left; nothing is raised.
    WriteLog(Format(rstrPMIndexTailRepaired, FileName, TailBytes, WholeItems));
}

// ---------------------------------------------------------------------------
// TPMData

TPMData::TPMData(const QString& FileName) : FFile(PMFileErrors)
{
    // With an empty name no file is opened: FileSize, Append and Loaded then raise
    // EPMDataFileNotOpen, and TryLoaded returns false.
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
    // On failure, detail receives the store file's reason, which goes into the message together
    // with the file name.
    QString detail;
    if (!FFile.Append(Bytes, Offset, detail))
        throw EPMDataWriteError(StoreWriteErrorText(rstrPMDataWriteError, FFile.FileName(), detail));
}

QByteArray TPMData::Loaded(int64_t Offset, int64_t Size) const
{
    if (!FFile.IsOpen())
        throw EPMDataFileNotOpen(rstrPMDataFileNotOpen.Text());
    // A part a record does not have is no bytes at any offset.
    if (Size == 0)
        return QByteArray();
    // Offsets and sizes come from the index file: they are checked against
    // the data file before anything is allocated. Several threads may load
    // parts at once (the reads are positional).
    QByteArray b;
    // Every failure of the range read, whether outside the file or short, becomes the same
    // EPMDataReadError without the file name.
    if (!FFile.ReadRange(Offset, Size, b))
        throw EPMDataReadError(rstrPMDataReadError.Text());
    return b;
}

bool TPMData::TryLoaded(int64_t Offset, int64_t Size, QByteArray& Bytes) const
{
    // A closed file yields false here, where Loaded would raise.
    return FFile.IsOpen() && FFile.ReadRange(Offset, Size, Bytes);
}

void TPMData::Sync()
{
    // Sync returns 0 on success, else a system error number, which SystemErrorReason turns into
    // text.
    if (const int error = FFile.Sync())
        throw EPMDataWriteError(StoreWriteErrorText(rstrPMDataWriteError, FFile.FileName(), SystemErrorReason(error)));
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

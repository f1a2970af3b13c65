#include "protected_memory/PMParser.h"

#include "common/CodePages.h"
#include "common/ConfigString.h"
#include "common/Conversions.h"
#include "common/FileOps.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>

TUnitText rstrInvalidDailyReportBufferFormat{"ProtectedMemory.Parser",
                                             "Nieprawidłowy format danych odesłanych podczas odczytu strumieniowego.%s"};
TUnitText rstrBufferSmallerThanHeader{"ProtectedMemory.Parser",
                                      " Rozmiar odczytanego bufora jest mniejszy niż nagłówek dokumentu."};
TUnitText rstrDocumentSizeExceedsBuffer{"ProtectedMemory.Parser",
                                        " Odczytany rozmiar dokumentu przekracza rozmiar odczytanego bufora."};
TUnitText rstrNoTerminators{"ProtectedMemory.Parser", " Brak terminatorów na końcu odczytanego bufora."};
TUnitText rstrInvalidTerminators{"ProtectedMemory.Parser", " Nieprawidłowe terminatory: CRLF[0] = %s, CRLF[1] = %s"};
TUnitText rstrInvalidDocumentSize{"ProtectedMemory.Parser", " Odczytany rozmiar dokumentu jest nieprawidłowy (%d)."};
TUnitText rstrAnsiCharArrayToInt64ConvertError{"ProtectedMemory.Parser",
                                               "Odczytane dane są uszkodzone. Błąd konwersji \"%s\" do %s."};
TUnitText rstrCorruptedDailyReportFile{"ProtectedMemory.Parser", "Uszkodzony plik z danymi dla raportu dobowego.%s"};
TUnitText rstrCorruptedDataReceived{"ProtectedMemory.Parser", "Dane odebrane z urządzenia są uszkodzone."};
TUnitText rstrJPKMemberNotInteger{"ProtectedMemory.Parser",
                                  "Wartość \"%s\" pola %s dokumentu JPK nie jest liczbą całkowitą."};
TUnitText rstrPMStorageFolderUnknown{"ProtectedMemory.Parser",
                                     "Nie można zapisać dokumentu: folder danych dokumentów urządzenia nie jest znany."};
TUnitText rstrPMFolderOutsideStorage{"ProtectedMemory.Parser",
                                     "Folder %s nie leży wewnątrz folderu danych programu i nie zostanie opróżniony."};
TUnitText rstrSkippedRecordChecksum{
    "ProtectedMemory.Parser",
    "Pominięto rekord danych (położenie %d, typ %d): błąd sumy kontrolnej rozpakowanych danych."};
TUnitText rstrSkippedRecordDamaged{"ProtectedMemory.Parser",
                                   "Pominięto uszkodzony rekord danych (położenie %d, typ %d): %s"};
TUnitText rstrSkippedBufferRest{
    "ProtectedMemory.Parser",
    "Pominięto dane od położenia %d do końca bufora (%d bajtów), ponieważ są uszkodzone.%s"};
TUnitText rstrDroppedDocument{"ProtectedMemory.Parser",
                              "Dokument JPKID = %d nie został zapisany, ponieważ część jego danych jest uszkodzona."};
TUnitText rstrDroppedDocumentNoId{
    "ProtectedMemory.Parser",
    "Dokument o nieznanym JPKID nie został zapisany, ponieważ część jego danych jest uszkodzona."};

namespace {

const QByteArray MemberJPKID = QByteArrayLiteral("\"JPKID\":");
const QByteArray MemberContent = QByteArrayLiteral("\"content\":[{\"");
const QByteArray MemberDataJPK = QByteArrayLiteral("\"dataJPK\":\"");
const QByteArray MemberNrUnik = QByteArrayLiteral("\"nrUnik\":\"");
const QByteArray MemberJPKMetadata = QByteArrayLiteral("\"jpkmetadata\":\"");
const QByteArray CompressionDeflate = QByteArrayLiteral("\"compression\":\"DEFLATE\"");

// The header field at Offset, up to its first NUL, as a 64-bit integer.
int64_t HeaderField(const QByteArray& Header, int Offset, const char* FieldName)
{
    QByteArray field = Header.mid(Offset, 10);
    const qsizetype nul = field.indexOf('\0');
    if (nul >= 0)
        field.truncate(nul);
    int64_t value = 0;
    if (!PMTryStrToInt64(field, value))
        throw EAnsiCharArrayToInt64ConvertError(
            Format(rstrAnsiCharArrayToInt64ConvertError,
                   TConverter::StrToPrintable(TConverter::CharsOf(field, 0, -1, false, false), false),
                   QString::fromLatin1(FieldName)));
    return value;
}

bool TryHeaderField(const QByteArray& Header, int Offset, int64_t& Value)
{
    try {
        Value = HeaderField(Header, Offset, "");
        return true;
    } catch (const EAnsiCharArrayToInt64ConvertError&) {
        return false;
    }
}

QString HexByte(uint8_t b)
{
    return QStringLiteral("$%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
}

bool IsJPKRecord(int64_t DocumentType)
{
    return DocumentType != PMStreamPrintoutType && DocumentType != PMStreamMetadataType;
}

// The header field at At of Buffer (10 bytes up to the first NUL) as a
// 64-bit integer; false when it is none or lies beyond the buffer.
bool FieldAt(const QByteArray& Buffer, qsizetype At, int64_t& Value)
{
    if (At + 10 > Buffer.size())
        return false;
    const char* field = Buffer.constData() + At;
    // Most places a walk out of step looks at hold no number at all.
    if (!(std::isdigit(uchar(field[0])) || field[0] == ' ' || field[0] == '+' || field[0] == '-'))
        return false;
    const void* nul = std::memchr(field, 0, 10);
    return PMTryStrToInt64(QByteArray(field, nul ? static_cast<const char*>(nul) - field : 10), Value);
}

bool IsTerminatorAt(const QByteArray& Buffer, qsizetype At)
{
    const uint8_t t0 = uint8_t(Buffer.at(At));
    const uint8_t t1 = uint8_t(Buffer.at(At + 1));
    return (t0 == 0xA9 && t1 == 0xAE) || (t0 == 0x0D && t1 == 0x0A);
}

// The end of the record at At when its header and size fit in the buffer
// (and, with GoodTerminator, its terminator is one a device writes); -1
// otherwise. Type is its DocumentType field (-1 when that is no number).
qsizetype RecordEndAt(const QByteArray& Buffer, qsizetype At, bool GoodTerminator, int64_t& Type)
{
    const qsizetype length = Buffer.size();
    int64_t size = 0;
    if (length - At <= PMStreamHeaderSize || !FieldAt(Buffer, At + 30, size) || size < 2 ||
        size - 2 >= length - At - PMStreamHeaderSize - 1)
        return -1;
    const qsizetype terminator = At + PMStreamHeaderSize + qsizetype(size) - 2;
    if (GoodTerminator && !IsTerminatorAt(Buffer, terminator))
        return -1;
    if (!FieldAt(Buffer, At + 40, Type))
        Type = -1;
    return terminator + 2;
}

// The documents begun by the records of Buffer from the damaged record at
// At on, which the parse leaves out: the JPK records among them (a type that
// is no number counts as one, as in the parse). The damaged record is taken
// as its header frames it; after it a record counts where its header, size
// and terminator hold, or its header and size hold and a good record or the
// end of the buffer follows it. Bytes where no record frames (a damaged size
// put the walk out of step) are passed over byte by byte up to the next
// record that does.
int32_t DocumentsFrom(const QByteArray& Buffer, qsizetype At)
{
    int32_t documents = 0;
    int64_t type = -1;
    qsizetype pos = RecordEndAt(Buffer, At, false, type);
    if (pos < 0)
        return 0;
    if (IsJPKRecord(type))
        ++documents;
    while (pos < Buffer.size()) {
        qsizetype end = RecordEndAt(Buffer, pos, true, type);
        if (end < 0) {
            end = RecordEndAt(Buffer, pos, false, type);
            int64_t next = -1;
            if (end >= 0 && end != Buffer.size() && RecordEndAt(Buffer, end, true, next) < 0)
                end = -1;
        }
        if (end < 0) {
            ++pos;
            continue;
        }
        if (IsJPKRecord(type))
            ++documents;
        pos = end;
    }
    return documents;
}

// The JPK id of a JPK text for messages; -1 when it cannot be read.
int64_t JPKIdForMessage(const QByteArray& JPK)
{
    QByteArray value;
    int64_t id = -1;
    if (!PMFindJPKMember(JPK, MemberJPKID, ',', value) || !PMTryStrToInt64(value, id))
        return -1;
    return id;
}

// The JPK id of a received JPK part (plain or JWS) for messages.
int64_t JPKIdOfPart(const QByteArray& Part)
{
    QByteArray jws, jpk;
    try {
        TPMParser::SplitDataBuffer(Part, jws, jpk);
    } catch (const Exception&) {
        return -1;
    }
    return JPKIdForMessage(jpk);
}

// Whether Folder lies strictly inside Root (both resolved).
bool IsStrictlyInside(const QString& Folder, const QString& Root)
{
    const QString folder = QFileInfo(Folder).canonicalFilePath();
    QString root = QFileInfo(Root).canonicalFilePath();
    if (folder.isEmpty() || root.isEmpty())
        return false;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return folder.startsWith(root) && folder.size() > root.size();
}

} // namespace

// ---------------------------------------------------------------------------

bool PMFindJPKMember(const QByteArray& Text, const QByteArray& Member, char Stop, QByteArray& Value)
{
    Value.clear();
    const qsizetype at = Text.indexOf(Member);
    if (at < 0)
        return false;
    const qsizetype from = at + Member.size();
    const qsizetype stop = Text.indexOf(Stop, from);
    if (stop <= from)
        return false;
    Value = Text.mid(from, stop - from);
    return true;
}

bool PMTryStrToInt64(const QByteArray& Text, int64_t& Value)
{
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n && Text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (Text[i] == '+' || Text[i] == '-')) {
        negative = Text[i] == '-';
        ++i;
    }
    if (i >= n)
        return false;
    // Accumulated as a negative number, so the smallest value fits too.
    int64_t v = 0;
    for (; i < n; ++i) {
        const char c = Text[i];
        if (c < '0' || c > '9')
            return false;
        const int d = c - '0';
        if (v < (std::numeric_limits<int64_t>::min() + d) / 10)
            return false;
        v = v * 10 - d;
    }
    if (!negative) {
        if (v == std::numeric_limits<int64_t>::min())
            return false;
        v = -v;
    }
    Value = v;
    return true;
}

QByteArray PMBase64URLDecode(const QByteArray& Text)
{
    return TConverter::Base64BytesToBytes(TConverter::Base64URLToBase64(Text));
}

void CallWithCorruptedDataGuard(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const EConvertError&) {
        throw ECorruptedDataReceived(rstrCorruptedDataReceived.Text());
    } catch (const std::bad_alloc&) {
        throw ECorruptedDataReceived(rstrCorruptedDataReceived.Text());
    }
}

// ---------------------------------------------------------------------------
// TPMParser

TPMParser::TPMParser(TPM* APM, TDeviceInfo* ADeviceInfo, const QString& ABackupFileName, bool ASkipDuplicates)
    : FPM(APM), FDeviceInfo(ADeviceInfo), FBackupFileName(ABackupFileName), FSkipDuplicates(ASkipDuplicates)
{
    // A device whose unique number is still unknown gets its folder once the
    // first JPK text names it; a known one when a store is made in it (a
    // parser handed a store makes no folder).
    if (FDeviceInfo && TDeviceInfo::IsUsableUniqueNumber(FDeviceInfo->NumerUnikatowy()))
        FStorageFolder = FDeviceInfo->GetProtectedMemoryStorageFolder(false);
}

TPMParser::~TPMParser() = default;

bool TPMParser::HasPendingDocument() const
{
    return !FJPKBuffer.isEmpty() || !FJWSBuffer.isEmpty() || !FPRNBuffer.isEmpty() || !FMTDBuffer.isEmpty() ||
           !FJPKBase64.isEmpty() || !FPRNBase64.isEmpty() || !FMTDBase64.isEmpty();
}

void TPMParser::ClearBuffers()
{
    FJPKBuffer.clear();
    FJWSBuffer.clear();
    FPRNBuffer.clear();
    FMTDBuffer.clear();
    FJPKBase64.clear();
    FPRNBase64.clear();
    FMTDBase64.clear();
}

void TPMParser::SplitDataBuffer(const QByteArray& DataBuffer, QByteArray& JWS, QByteArray& JPK)
{
    if (DataBuffer.isEmpty() || DataBuffer.at(0) == '{') {
        JWS.clear();
        JPK = DataBuffer;
        return;
    }
    JWS = DataBuffer;
    QByteArray header, payload;
    const qsizetype p1 = DataBuffer.indexOf('.');
    if (p1 >= 0) {
        header = PMBase64URLDecode(DataBuffer.left(p1));
        const qsizetype p2 = DataBuffer.indexOf('.', p1 + 1);
        if (p2 >= 0)
            payload = PMBase64URLDecode(DataBuffer.mid(p1 + 1, p2 - p1 - 1));
    }
    QByteArray metadata;
    if (PMFindJPKMember(header, MemberJPKMetadata, '"', metadata))
        metadata = PMBase64URLDecode(metadata);
    QByteArray jpk;
    if (metadata.contains(CompressionDeflate))
        jpk = TConverter::ZDecompress(payload, false, true, false, PMMaxInflatedPartSize);
    else
        jpk = payload;
    // UTF-8 -> Windows-1250; what the code page cannot hold becomes "?".
    JPK = CodePages::Utf8ToWin1250(jpk);
}

void TPMParser::StoreJPK(const QByteArray& DataBuffer, const QByteArray& DataBase64)
{
    if (!FJPKBuffer.isEmpty() || !FJPKBase64.isEmpty())
        SaveBuffers(-1, -1);
    SplitDataBuffer(DataBuffer, FJWSBuffer, FJPKBuffer);
    if (FDeviceInfo && FDeviceInfo->NumerUnikatowy() == TDeviceInfo::UnknownText)
        CompleteDeviceInfo();
    EnsureStore();
    if (BackupMode())
        FJPKBase64 = DataBase64;
}

void TPMParser::CompleteDeviceInfoFrom(const QByteArray& JPK)
{
    if (FDeviceInfo)
        NameDeviceFrom(JPK, *FDeviceInfo);
}

void TPMParser::NameDeviceFrom(const QByteArray& JPK, TDeviceInfo& Info)
{
    QByteArray value;
    PMFindJPKMember(JPK, MemberNrUnik, '"', value);
    const QString unique = CodePages::Win1250ToText(value);
    // The number names a folder that is created and emptied: it must be one
    // of the form devices report before anything is touched.
    TDeviceInfo::CheckUniqueNumber(unique);
    Info.SetNumerUnikatowy(unique);
    const QString upper = unique.toUpper();
    if (upper.startsWith(QLatin1String("QXA")) || upper.startsWith(QLatin1String("QXB")) ||
        upper.startsWith(QLatin1String("QXC")))
        Info.SetTypUrzadzenia(TTypUrzadzenia::TypKasaWirtualna);
    Info.SetIloscZnakowWLiniiMax(54);
}

void TPMParser::CompleteDeviceInfo(bool EmptyTheFolder)
{
    NameDeviceFrom(FJPKBuffer, *FDeviceInfo);
    FStorageFolder = FDeviceInfo->GetProtectedMemoryStorageFolder(true);
    const QString root = GetConfigStorageFolderName(FDeviceInfo->ConfigString());
    if (!IsStrictlyInside(FStorageFolder, root))
        throw EPMStorageFolderUnknown(Format(rstrPMFolderOutsideStorage, FStorageFolder));
    if (EmptyTheFolder)
        EmptyFolder(FStorageFolder);
    FDeviceInfo->SaveTo(FDeviceInfo->GetDeviceStorageFolder(false));
}

void TPMParser::EnsureStore()
{
    if (FPM)
        return;
    if (BackupMode()) {
        FOwnedPM = TPM::CreateBackup(FBackupFileName);
    } else {
        // Without a folder the store would land in the working folder.
        if (FStorageFolder.isEmpty())
            throw EPMStorageFolderUnknown(rstrPMStorageFolderUnknown.Text());
        if (FDeviceInfo)
            FDeviceInfo->GetProtectedMemoryStorageFolder(true);
        FOwnedPM = std::make_unique<TPM>(PMInfo().SaveDataInSeparateFiles() ? TPMStorageType::SeparateFiles
                                                                            : TPMStorageType::IndexAndData,
                                         FStorageFolder);
    }
    FPM = FOwnedPM.get();
}

void TPMParser::StorePrintout(const QByteArray& DataBuffer, const QByteArray& DataBase64)
{
    if (BackupMode())
        FPRNBase64 = DataBase64;
    else
        FPRNBuffer = DataBuffer;
}

void TPMParser::StoreMetadata(const QByteArray& DataBuffer, const QByteArray& DataBase64)
{
    if (BackupMode())
        FMTDBase64 = DataBase64;
    else
        FMTDBuffer = DataBuffer;
}

void TPMParser::SaveBuffers(int64_t JPKId, int32_t DocumentType)
{
    if (!HasPendingDocument())
        return;
    QByteArray value;
    if (JPKId == -1 && PMFindJPKMember(FJPKBuffer, MemberJPKID, ',', value)) {
        if (!PMTryStrToInt64(value, JPKId))
            throw EConvertError(Format(rstrJPKMemberNotInteger,
                                       TConverter::StrToPrintable(CodePages::Win1250ToText(value.left(64)), false),
                                       QStringLiteral("JPKID")));
    }
    if (DocumentType == -1) {
        if (PMFindJPKMember(FJPKBuffer, MemberContent, '"', value))
            DocumentType = PMInfo().GetIntTypeByContentName(CodePages::Win1250ToText(value));
        else if (!FJWSBuffer.isEmpty())
            DocumentType = PMInfo().TypeToIntType(TPMDocumentType::Receipt);
    }
    EnsureStore();
    if (BackupMode()) {
        FPM->Append(FDeviceInfo ? FDeviceInfo->NumerPamieciChronionej() : -1, DocumentType, JPKId, FJPKBase64,
                    FPRNBase64, FMTDBase64);
    } else {
        TDateTime dateAndTime = 0;
        if (PMFindJPKMember(FJPKBuffer, MemberDataJPK, '"', value)) {
            try {
                dateAndTime = TConverter::UTCStrToSystemTime(CodePages::Win1250ToText(value));
            } catch (const Exception&) {
                dateAndTime = 0;
            }
        }
        FPM->Append(JPKId, dateAndTime, DocumentType, FJPKBuffer, FJWSBuffer, FPRNBuffer, FMTDBuffer,
                    FSkipDuplicates);
    }
    ClearBuffers();
    ++FJPKCount;
}

// ---------------------------------------------------------------------------
// TPMStreamModeParser

TPMStreamModeParser::TPMStreamModeParser(TPM* APM, TDeviceInfo* ADeviceInfo, const QString& ABackupFileName,
                                         const QByteArray& ADailyReportBuffer, bool ASkipDuplicates)
    : TPMParser(APM, ADeviceInfo, ABackupFileName, ASkipDuplicates), FDailyReportBuffer(ADailyReportBuffer)
{
}

void TPMStreamModeParser::Parse(bool IgnoreAdler32Error, bool SkipCorrupted)
{
    if (FDailyReportBuffer.isEmpty())
        return;
    qsizetype offset = 0;
    while (offset < FDailyReportBuffer.size()) {
        const qsizetype length = FDailyReportBuffer.size();
        if (length - offset <= PMStreamHeaderSize)
            throw EInvalidDailyReportBufferFormat(
                Format(rstrInvalidDailyReportBufferFormat, rstrBufferSmallerThanHeader.Text()));
        const qsizetype recordOffset = offset;
        const QByteArray header = FDailyReportBuffer.mid(offset, PMStreamHeaderSize);
        offset += PMStreamHeaderSize;

        const int64_t documentDataSize = HeaderField(header, 30, "DocumentDataSize");
        if (documentDataSize < 2)
            throw EInvalidDailyReportBufferFormat(
                Format(rstrInvalidDailyReportBufferFormat, Format(rstrInvalidDocumentSize, documentDataSize)));
        const int64_t textLength = documentDataSize - 2;
        if (textLength >= length - offset)
            throw EInvalidDailyReportBufferFormat(
                Format(rstrInvalidDailyReportBufferFormat, rstrDocumentSizeExceedsBuffer.Text()));
        const QByteArray text = FDailyReportBuffer.mid(offset, textLength);
        offset += textLength;
        if (length - offset < 2)
            throw EInvalidDailyReportBufferFormat(
                Format(rstrInvalidDailyReportBufferFormat, rstrNoTerminators.Text()));
        const uint8_t t0 = uint8_t(FDailyReportBuffer.at(offset));
        const uint8_t t1 = uint8_t(FDailyReportBuffer.at(offset + 1));
        offset += 2;

        const bool goodTerminator = (t0 == 0xA9 && t1 == 0xAE) || (t0 == 0x0D && t1 == 0x0A);
        if (goodTerminator) {
            ProcessRecord(recordOffset, header, text, IgnoreAdler32Error, SkipCorrupted);
            continue;
        }

        const QString detail = Format(rstrInvalidTerminators, HexByte(t0), HexByte(t1));
        if (!SkipCorrupted)
            throw EInvalidDailyReportBufferFormat(Format(rstrInvalidDailyReportBufferFormat, detail));
        // The damaged record and everything after it are left out. When the
        // damaged record is a part of the pending document, that document is
        // incomplete and is dropped with it.
        int64_t documentType = 0;
        if (TryHeaderField(header, 40, documentType) && !IsJPKRecord(documentType) && !FDropping) {
            FDropping = true;
            FDroppingJPKId = JPKIdForMessage(FJPKBuffer);
        }
        // The documents begun in the bytes left out are lost with them. When
        // the pending document is dropped before its JPK record came, that
        // record is the first of them: the document is counted once, when
        // it is dropped.
        int32_t lost = DocumentsFrom(FDailyReportBuffer, recordOffset);
        if (lost > 0 && FDropping && !FPendingHasJPK)
            --lost;
        FSkipped.DroppedDocuments += lost;
        FSkipped.DroppedBytes += length - recordOffset;
        FSkipped.DroppedRecords += 1;
        FSkipped.Messages << Format(rstrSkippedBufferRest, int64_t(recordOffset), int64_t(length - recordOffset),
                                    detail);
        WriteLog(QStringLiteral("Warning: ") + Format(rstrCorruptedDailyReportFile, detail),
                 TLoggerFlag::lfDateAndTime);
        FDailyReportBuffer.clear();
    }
    FinishPending();
}

void TPMStreamModeParser::ProcessRecord(int64_t RecordOffset, const QByteArray& Header, const QByteArray& Text,
                                        bool IgnoreAdler32Error, bool SkipCorrupted)
{
    // The data are inflated before the DocumentType field is converted: a
    // record whose data are damaged or come out empty is skipped or raises
    // its decompression error whatever that field holds. A field that does
    // not convert counts as a JPK record (it names neither part type) for
    // the skipping; a record whose data are used raises the conversion error.
    int64_t DocumentType = -1;
    const bool typeRead = TryHeaderField(Header, 40, DocumentType);
    const bool isJPK = !typeRead || IsJPKRecord(DocumentType);
    QByteArray data;
    try {
        data = TConverter::ZDecompress(PMBase64URLDecode(Text), true, false, !IgnoreAdler32Error,
                                       PMMaxInflatedPartSize);
    } catch (const EZLibError& e) {
        if (!SkipCorrupted) {
            // A JPK record ends the pending document, which is whole: it is
            // stored before the error ends the parse.
            if (typeRead && isJPK)
                FinishPending();
            throw;
        }
        DropRecord(isJPK, Format(rstrSkippedRecordDamaged, RecordOffset, DocumentType, e.Message()));
        return;
    }
    if (data.isEmpty()) {
        WriteLog(QStringLiteral("ZDecompress - data CRC error"), TLoggerFlag::lfDateAndTime);
        DropRecord(isJPK, Format(rstrSkippedRecordChecksum, RecordOffset, DocumentType));
        return;
    }
    if (!typeRead)
        HeaderField(Header, 40, "DocumentType"); // raises the conversion error

    if (!isJPK) {
        if (FDropping) {
            // A good part of a document that is being dropped goes with it.
            FSkipped.DroppedRecords += 1;
        } else if (DocumentType == PMStreamPrintoutType) {
            StorePrintout(data, Text);
        } else {
            StoreMetadata(data, Text);
        }
        return;
    }

    if (FDropping && !FPendingHasJPK) {
        // Parts that came before the first JPK record belong to this document;
        // one of them was damaged, so the document goes with it.
        FSkipped.DroppedRecords += 1;
        FPendingHasJPK = true;
        FDroppingJPKId = JPKIdOfPart(data);
        return;
    }
    if (FDropping)
        DiscardPending();
    try {
        StoreJPK(data, Text);
    } catch (const EZLibError& e) {
        // The JWS payload does not inflate. The previous document is stored
        // already; this one is dropped with the parts that follow it.
        if (!SkipCorrupted)
            throw;
        ClearBuffers();
        FPendingHasJPK = false;
        DropRecord(true, Format(rstrSkippedRecordDamaged, RecordOffset, DocumentType, e.Message()));
        return;
    }
    FPendingHasJPK = true;
}

void TPMStreamModeParser::DropRecord(bool IsJPK, const QString& Message)
{
    FSkipped.DroppedRecords += 1;
    FSkipped.Messages << Message;
    if (IsJPK) {
        // The damaged record begins a document of its own: the pending one is
        // complete, unless it is only the parts that came before the first JPK
        // record, which belong to this document.
        if (!(FDropping && !FPendingHasJPK)) {
            FinishPending();
            FDropping = true;
            FDroppingJPKId = -1;
        }
        FPendingHasJPK = true;
    } else if (!FDropping) {
        FDropping = true;
        FDroppingJPKId = JPKIdForMessage(FJPKBuffer);
    }
}

void TPMStreamModeParser::FinishPending()
{
    if (FDropping)
        DiscardPending();
    else
        SaveBuffers(-1, -1);
    FPendingHasJPK = false;
}

void TPMStreamModeParser::DiscardPending()
{
    FSkipped.DroppedDocuments += 1;
    const QString message = FDroppingJPKId >= 0 ? Format(rstrDroppedDocument, FDroppingJPKId)
                                                 : rstrDroppedDocumentNoId.Text();
    FSkipped.Messages << message;
    WriteLog(QStringLiteral("Warning: ") + message, TLoggerFlag::lfDateAndTime);
    ClearBuffers();
    FDropping = false;
    FPendingHasJPK = false;
    FDroppingJPKId = -1;
}

#pragma once
// Parsers of protected-memory data: they collect the parts of one document
// (JPK text, JWS, printout records, metadata) and hand the whole document to
// the document store.
//
// Stream mode (TPMStreamModeParser): one daily-report buffer holds framed
// records with no gap, no buffer header and no trailer:
//
//   offset in record      length             content
//   0                     152                header, single-byte characters
//   152                   DocumentDataSize-2 the part as Base64URL text
//   150+DocumentDataSize  2                  terminator A9 AE or CR LF
//
//   header offset  length  field
//   30             10      DocumentDataSize (decimal, up to the first NUL):
//                          Base64URL text length + 2
//   40             10      DocumentType (decimal, up to the first NUL):
//                          28 printout records, 29 metadata, else JPK part
//
// The decoded text is a zlib stream (RFC 1950, Adler-32 of the inflated bytes
// at its end, most significant byte first). A JPK record starts a new document;
// printout and metadata records join the pending one.
//
// A JPK part is plain JSON (first byte "{", or empty) or a compact JWS
// "header.payload.signature" (Base64URL segments) whose payload is the JPK,
// raw-deflated when the header's "jpkmetadata" says "compression":"DEFLATE";
// the JPK of a JWS is turned from UTF-8 into Windows-1250.
//
// Document mode (TPMDocumentModeParser): the caller hands over the three
// inflated parts of one document and calls SaveBuffers.
//
// A document is stored whole or not at all: when one of its records fails its
// check (or, with SkipCorrupted, is damaged), the document is dropped together
// with every part of it, and the drop is counted and described in Skipped().
//
// Threads: a parser is used by one thread. Document-mode parsers of several
// pool tasks may share one store (its appends take the store's lock) and one
// TDeviceInfo, which they then only read: its unique number is known before
// the tasks start.

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class TPM;
class TDeviceInfo;

ORM_DECLARE_EXCEPTION(EAnsiCharArrayToInt64ConvertError, Exception);
ORM_DECLARE_EXCEPTION(EInvalidDailyReportBufferFormat, Exception);
ORM_DECLARE_EXCEPTION(ECorruptedDataReceived, Exception);
ORM_DECLARE_EXCEPTION(EDecompressionError, Exception);
// No folder is known to create the document store in.
ORM_DECLARE_EXCEPTION(EPMStorageFolderUnknown, Exception);

// Texts of unit "ProtectedMemory.Parser".
extern TUnitText rstrInvalidDailyReportBufferFormat; // %s detail
extern TUnitText rstrBufferSmallerThanHeader;
extern TUnitText rstrDocumentSizeExceedsBuffer;
extern TUnitText rstrNoTerminators;
extern TUnitText rstrInvalidTerminators;             // %s, %s ("$41")
extern TUnitText rstrInvalidDocumentSize;            // %d DocumentDataSize
extern TUnitText rstrAnsiCharArrayToInt64ConvertError; // "%s" field text, %s field name
extern TUnitText rstrCorruptedDailyReportFile;       // %s detail
extern TUnitText rstrCorruptedDataReceived;          // "Dane odebrane z urządzenia są uszkodzone."
extern TUnitText rstrJPKMemberNotInteger;            // "%s" value, %s member
extern TUnitText rstrPMStorageFolderUnknown;
extern TUnitText rstrPMFolderOutsideStorage;         // %s folder
extern TUnitText rstrSkippedRecordChecksum;          // %d record offset, %d type
extern TUnitText rstrSkippedRecordDamaged;           // %d record offset, %d type, %s cause
extern TUnitText rstrSkippedBufferRest;              // %d offset, %d bytes, %s detail
extern TUnitText rstrDroppedDocument;                // %d JPK id
extern TUnitText rstrDroppedDocumentNoId;

// The record types of the stream-mode header.
inline constexpr int64_t PMStreamPrintoutType = 28;
inline constexpr int64_t PMStreamMetadataType = 29;
inline constexpr int PMStreamHeaderSize = 152;

// The largest inflated part the parsers accept (a JPK text, a printout or the
// metadata of one document); larger output is a damaged stream.
inline constexpr int64_t PMMaxInflatedPartSize = int64_t(64) * 1024 * 1024;

// The value of a JSON member found by plain text search: the first occurrence
// of Member, then the text up to the next Stop character. False (Value empty)
// when Member is missing, Stop is missing or stands right after Member.
bool PMFindJPKMember(const QByteArray& Text, const QByteArray& Member, char Stop, QByteArray& Value);

// A 64-bit decimal integer (leading blanks, optional sign); false for anything
// else, including overflow.
bool PMTryStrToInt64(const QByteArray& Text, int64_t& Value);

// Base64URL (or standard Base64) text to bytes.
QByteArray PMBase64URLDecode(const QByteArray& Text);

// Runs Action; a conversion error (EConvertError) or running out of memory
// inside becomes ECorruptedDataReceived ("Dane odebrane z urządzenia są
// uszkodzone."); every other exception passes unchanged. The readers run the
// parsers of received device data through this.
void CallWithCorruptedDataGuard(const std::function<void()>& Action);

// What a parser left out, for its caller to report.
struct TPMParserSkips {
    // Documents not stored because one of their parts failed its check or was
    // damaged; every part of such a document is left out with it. The
    // documents begun in the bytes left unread after a damaged terminator
    // are among them, found by the records' framing.
    int32_t DroppedDocuments = 0;
    // Records of the buffer left out: damaged ones and the good parts of
    // dropped documents.
    int32_t DroppedRecords = 0;
    // Bytes of the buffer left unread after a damaged terminator (SkipCorrupted).
    int64_t DroppedBytes = 0;
    // One text per event, in the program's words.
    QStringList Messages;

    bool IsEmpty() const { return DroppedDocuments == 0 && DroppedRecords == 0 && DroppedBytes == 0; }
};

class TPMParser {
public:
    // APM may be null: the parser then creates (and owns) a store at the first
    // document. ADeviceInfo may be null (no completion of the unique number).
    // ABackupFileName not empty: backup mode, the received Base64URL texts go
    // to an SDF backup store.
    TPMParser(TPM* APM, TDeviceInfo* ADeviceInfo, const QString& ABackupFileName, bool ASkipDuplicates);
    virtual ~TPMParser();
    TPMParser(const TPMParser&) = delete;
    TPMParser& operator=(const TPMParser&) = delete;

    // Splits a received JPK part into its JWS (empty for plain JSON) and the
    // JPK text. A damaged deflated payload raises EZDecompressionError.
    static void SplitDataBuffer(const QByteArray& DataBuffer, QByteArray& JWS, QByteArray& JPK);

    // The JPK part of a new document (the pending one is stored first).
    // DataBuffer is the inflated part, DataBase64 its received Base64URL text.
    void StoreJPK(const QByteArray& DataBuffer, const QByteArray& DataBase64);
    // The printout records / metadata of the pending document (a later part of
    // the same kind replaces the earlier one).
    void StorePrintout(const QByteArray& DataBuffer, const QByteArray& DataBase64);
    void StoreMetadata(const QByteArray& DataBuffer, const QByteArray& DataBase64);
    // Stores the pending document and empties it; -1 takes the value from the
    // JPK text. A failed append leaves the pending document as it was.
    void SaveBuffers(int64_t JPKId, int32_t DocumentType);

    // Completes a device whose unique number is still "???" from a JPK text
    // as StoreJPK does for the first document, but only the fields (unique
    // number, software cash register type, line width): no folder is made
    // and nothing is written. Raises EInvalidUniqueNumber for a JPK that
    // names no usable unique number.
    void CompleteDeviceInfoFrom(const QByteArray& JPK);
    // The same for any device information.
    static void NameDeviceFrom(const QByteArray& JPK, TDeviceInfo& Info);

    int32_t JPKCount() const { return FJPKCount; }
    const TPMParserSkips& Skipped() const { return FSkipped; }

    // The pending document (tests, readers).
    const QByteArray& JPKBuffer() const { return FJPKBuffer; }
    const QByteArray& JWSBuffer() const { return FJWSBuffer; }
    const QByteArray& PRNBuffer() const { return FPRNBuffer; }
    const QByteArray& MTDBuffer() const { return FMTDBuffer; }
    const QString& StorageFolder() const { return FStorageFolder; }
    TPM* PM() const { return FPM; }

protected:
    bool BackupMode() const { return !FBackupFileName.isEmpty(); }
    bool HasPendingDocument() const;
    void ClearBuffers();
    // The store, created when the parser has none (StoreJPK step of creating it).
    void EnsureStore();

    QByteArray FJPKBuffer;
    QByteArray FJWSBuffer;
    QByteArray FPRNBuffer;
    QByteArray FMTDBuffer;
    QByteArray FJPKBase64;
    QByteArray FPRNBase64;
    QByteArray FMTDBase64;
    TPM* FPM = nullptr;
    std::unique_ptr<TPM> FOwnedPM;
    TDeviceInfo* FDeviceInfo = nullptr;
    QString FBackupFileName;
    bool FSkipDuplicates = false;
    QString FStorageFolder;
    int32_t FJPKCount = 0;
    TPMParserSkips FSkipped;

private:
    void CompleteDeviceInfo(bool EmptyTheFolder = true);
};

class TPMStreamModeParser : public TPMParser {
public:
    TPMStreamModeParser(TPM* APM, TDeviceInfo* ADeviceInfo, const QString& ABackupFileName,
                        const QByteArray& ADailyReportBuffer, bool ASkipDuplicates);

    // Parses the buffer and stores every document in it. Raises
    // EInvalidDailyReportBufferFormat and EAnsiCharArrayToInt64ConvertError for
    // a broken buffer; a damaged zlib stream raises EZDecompressionError unless
    // SkipCorrupted, which also drops the rest of the buffer after a damaged
    // terminator. A part whose Adler-32 is wrong is dropped with its document
    // unless IgnoreAdler32Error. What was stored before a failure stays stored.
    void Parse(bool IgnoreAdler32Error, bool SkipCorrupted);

    const QByteArray& DailyReportBuffer() const { return FDailyReportBuffer; }

private:
    void ProcessRecord(int64_t RecordOffset, const QByteArray& Header, const QByteArray& Text,
                       bool IgnoreAdler32Error, bool SkipCorrupted);
    // A record that cannot be used: its document is dropped.
    void DropRecord(bool IsJPK, const QString& Message);
    // Ends the pending document: stored, or discarded when it is being dropped.
    void FinishPending();
    void DiscardPending();

    QByteArray FDailyReportBuffer;
    // The pending document is being dropped.
    bool FDropping = false;
    // A JPK record (good or dropped) began the pending document.
    bool FPendingHasJPK = false;
    int64_t FDroppingJPKId = -1;
};

// A parser for one document of document mode; it adds nothing to TPMParser.
class TPMDocumentModeParser : public TPMParser {
public:
    using TPMParser::TPMParser;
};

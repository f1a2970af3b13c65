#pragma once

#include <functional>
// A byte-for-byte image of a device's fiscal-memory chip with the chip's
// write-protection map, walked into the records of a record store.
//
// Image layout (little-endian):
//   bytes 0..255              not part of the directory
//   256 + 12 * N              directory entry N:
//                               +0 status (0xFF record, 0xF6 hidden record)
//                               +1 unused
//                               +2 ID word (record ID = word >> 1)
//                               +4 data offset (image offset of the data)
//                               +8 CRC = CRC-32(data) xor CRC-32(entry bytes 0..7)
//   record data at its entry's data offset, of the kind's data size (the four
//   relief tables: 12 + count * item size, count = 16-bit at data bytes 8..9).
// Protection map: bit (w mod 8) of byte (w div 8) describes image word w
// (bytes 4w..4w+3); a clear bit means the word is locked.
//
// Every directory entry and every record is checked against the image before
// it is read: a record whose data would reach beyond the image, or beyond the
// part of the image a short source file provided, is passed over and
// reported, never read past the buffer.

#include "common/Exception.h"
#include "common/Types.h"
#include "common/UnitText.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordCatalogue.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TFM;
class TFiscalMemoryObject;

// Texts of unit "FiscalMemory".
extern TUnitText rstrFiscalMemoryBinaryFileWriteError; // "Błąd zapisu binarnego pliku pamięci fiskalnej."
extern TUnitText rstrFiscalMemoryBinaryFileReadError;  // "Błąd odczytu binarnego pliku pamięci fiskalnej."
extern TUnitText rstrUnhandledFiscalMemoryType;        // "Nieobsługiwany rodzaj pamięci fiskalnej."
extern TUnitText rstrFiscalMemoryNoUniqueNumber;       // "BIN0000000000"
extern TUnitText rstrFMImageRecordBeyondImage;         // %d number, %d entry, %d ID, %d offset, %d length, %d image size
extern TUnitText rstrFMImageRecordBeyondData;          // %d number, %d entry, %d ID, %d offset, %d length, %d bytes present
extern TUnitText rstrFMImageRecordRefused;             // %d number, %d entry, %d ID, %s class, %s message
extern TUnitText rstrFMImageDirectoryBeyondData;       // %d last entry, %d bytes present
extern TUnitText rstrFMDumpFileSize;                   // %s file, %d size, %d expected size

// One record read out of the directory.
struct TFMImageRecord {
    int64_t EntryIndex = -1;
    uint8_t Status = 0;
    int32_t RecordId = 0;
    TFMRecordType RecordType = TFMRecordType::Unknown;
    uint32_t DataOffset = 0;
    int64_t Length = 0;
    TBytes Data;
    bool CRCOK = false;
    bool Locked = true;
    bool Hidden = false;
};

// What a walk did: records handed to the store, and one warning per record
// that could not be read or was refused by its class.
struct TFMImageWalkResult {
    int64_t RecordEntries = 0; // entries with status 0xFF or 0xF6 walked
    int64_t SavedRecords = 0;  // records handed to the store (hidden ones too)
    int64_t SkippedRecords = 0;
    QStringList Warnings;
};

class TFiscalMemory {
public:
    static constexpr int64_t ImageSize = 0x7C00000;      // 130 023 424
    static constexpr int64_t SmallImageSize = 0x3E00000; // 65 011 712
    static constexpr int64_t LockSize = 0x3E0001;        // 4 063 233
    static constexpr int64_t DirectoryOffset = 256;
    static constexpr int64_t EntrySize = 12;
    static constexpr uint8_t StatusRecord = 0xFF;
    static constexpr uint8_t StatusHiddenRecord = 0xF6;

    explicit TFiscalMemory(TFiscalMemoryType AType);
    ~TFiscalMemory();
    TFiscalMemory(const TFiscalMemory&) = delete;
    TFiscalMemory& operator=(const TFiscalMemory&) = delete;

    TFiscalMemoryType Type() const { return FType; }
    // Every byte of the image and of the map to 0 (every word locked); the
    // whole image counts as present again.
    void Reset();
    // Copies the bytes from Offset on; bytes beyond the image (or before 0 for
    // a negative offset) are dropped.
    void SetData(int64_t Offset, const TBytes& Data);
    void SetLock(int64_t Offset, const TBytes& Lock);
    const uint8_t* Data() const { return FData.get(); }
    const uint8_t* LockMap() const { return FLock.get(); }

    // How many image bytes the source provided (a short dump file); records
    // lying beyond are passed over with a warning. The whole image by default.
    int64_t PresentSize() const { return FPresentSize; }
    void SetPresentSize(int64_t Size);

    // Image bytes used by a memory type (written to a binary file) and the
    // last directory index; EUnhandledFiscalMemoryType for another value.
    static int64_t UsedSize(TFiscalMemoryType AType);
    static int64_t LastDirectoryIndex(TFiscalMemoryType AType);
    // The data size of a kind: fixed, or 12 + count * item size for the four
    // relief tables (ItemSize > 0). -1 for Unknown.
    static int FixedDataSize(TFMRecordType Type, int* ItemSize = nullptr);

    // The last entry the walk visits (-1: none).
    int64_t LastWalkIndex() const;
    enum class TReadStatus { Ok, NoEntry, NoKind, BeyondImage, BeyondData };
    // Reads the record of a directory entry: Ok, NoEntry for an entry outside
    // the present image, NoKind for an ID of no kind, BeyondImage or
    // BeyondData for a record that does not lie within the image or within
    // its present part (nothing is read then).
    TReadStatus ReadRecord(int64_t EntryIndex, TFMImageRecord& Record) const;

    // Walks the directory into the store (see the class comment), with the
    // progress window. Store errors and the user's cancellation end the walk
    // (records saved before stay); a record its class refuses, or one that
    // lies beyond the image, is passed over and reported in the result and the
    // program log.
    TFMImageWalkResult SaveAsRecords(TFM& FM, const QString& CertificatesFolder, const QString& CertificatesSubFolder,
                                     bool SkipDuplicates) const;

    void SaveAsBinaryFile(const QString& FileName) const;
    // A short file raises EFiscalMemoryBinaryFileReadError; the bytes read
    // stay in the image.
    void LoadFromBinaryFile(const QString& FileName);

    // Identity scans over the whole directory of the type.
    QString GetDeviceUniqueID() const;
    QString GetCustomerUniqueID() const;
    TOpcjeProducenta GetProducerOptions() const;
    TTrybDzialania GetOperationMode() const;
    TVersionOfLaw GetVersionOfLaw() const;

    static QString GetRecordNameByExt(const QString& Extension);
    static std::unique_ptr<TFiscalMemoryObject> GetFMObject(TFMRecordType RecordType, int32_t RecordNumber,
                                                            const TBytes& BinaryData, bool CRCOK, bool Locked,
                                                            bool Hidden);
    // EUnknownRecordType for Unknown.
    static void SaveRecord(TFM& FM, TFMRecordType RecordType, int32_t RecordNumber, const TBytes& BinaryData,
                           bool CRCOK, bool Locked, bool Hidden, bool SkipDuplicate);
    // Of a run of closings of the service mode (action type 3) only the first
    // is saved; the others set ActionType3Ignored.
    static void SaveServiceAction(TFM& FM, int32_t RecordNumber, const TBytes& BinaryData, bool CRCOK, bool Locked,
                                  bool Hidden, bool& LastWasActionType3, bool& ActionType3Ignored,
                                  bool SkipDuplicate);
    // Saves the record, then writes its certificates (also for a hidden one).
    static void SaveDeviceCertificates(TFM& FM, int32_t RecordNumber, const TBytes& BinaryData, bool CRCOK,
                                       bool Locked, bool Hidden, const QString& CertificatesFolder,
                                       const QString& CertificatesSubFolder, bool SkipDuplicate);

private:
    // Entry bytes when the entry lies within the present image, else null.
    const uint8_t* Entry(int64_t EntryIndex) const;
    // The first record of the directory whose ID passes `Matches` and whose
    // data can be read.
    bool FindFirstRecord(const std::function<bool(int)>& Matches, int& Id, TFMImageRecord& Record) const;
    int64_t Limit() const;
    // The last directory entry of the type within the present image (-1: none).
    int64_t LastScanIndex() const;

    std::unique_ptr<uint8_t[], void (*)(void*)> FData;
    std::unique_ptr<uint8_t[], void (*)(void*)> FLock;
    TFiscalMemoryType FType;
    int64_t FPresentSize = ImageSize;
};

// What opening a chip dump gave.
struct TFMDumpOpenResult {
    TFiscalMemoryType MemoryType = TFiscalMemoryType::FiscalMemoryFP64;
    QString StorageFolder;
    TFMImageWalkResult Walk;
    QStringList Warnings; // the dump file's own, then the walk's
};

// Opens a chip dump file: the first S - S div 32 bytes are the image with
// every byte inverted, the last S div 32 bytes the protection map. A file above
// 0x7BFFFFF bytes is the larger printer memory, else ChosenType. The device
// information is set up for the type and from the identity scans, and the
// image is walked, duplicates not skipped, into a new store made beside the
// device's record folder (with copies of the earlier store's sub-folders:
// chip dumps, certificates), which replaces the record folder in one rename
// once it is whole, the device's new "Device.Info" with it in one commit
// (TDeviceInfo::SaveWithStore). Any failure on the way leaves the earlier store
// and "Device.Info" byte for byte, and the message of an exception says so. A short read raises
// EFiscalMemoryBinaryFileReadError; an unusable unique number raises
// EInvalidUniqueNumber before anything is written.
TFMDumpOpenResult OpenFiscalMemoryDumpFile(const QString& FileName, TFiscalMemoryType ChosenType,
                                           TDeviceInfo& DeviceInfo);
// Only the image part: reads the dump file into the image (see above) and
// returns the dump file's warnings.
QStringList LoadFiscalMemoryDumpFile(const QString& FileName, TFiscalMemory& Image);
// The memory type of a dump file of the given size.
TFiscalMemoryType FiscalMemoryTypeOfDumpSize(int64_t Size, TFiscalMemoryType ChosenType);

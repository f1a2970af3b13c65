#pragma once
// Reads the protected-memory data of a software cash register from a file
// into the store of the cash register that its first JPK document names:
//
//   backup (".SDF", and any other extension): lines "0 <number> <JPK id>
//     <kind> <data>" separated by one blank, as the store's SDF backup writes
//     them; kinds 1..128 the JPK part of that type, an empty kind the JPK part
//     of a document of no known kind, 96, 256 and 512 printout records (a 512
//     after a 256 of the same document: metadata), 0 and 1024 metadata;
//   dump (".SDFDump"): a header line, then lines of eleven fields separated by
//     "|", field 2 the JPK id, field 3 a type code, field 11 the data; a type
//     code of no known kind is refused as an unknown kind of a backup line
//     is (EUnknownDataType, rstrUnknownDataType naming the code).
//
// The data field is the Base64URL text of a zlib stream. Lines of one JPK id
// make one document, stored when the next id or the end of the file comes.
// A device named by the first document gets its earlier documents replaced
// only when the whole file was read, and its "Device.Info" written only then,
// keeping what an earlier read learnt of the same device that the file does
// not tell (its tax number, name, fiscalisation date, ...); LeftOutMessage
// tells how many earlier documents the new store does not hold. A number
// whose folder may not take the data is refused naming the file and the
// folder (EDeviceFolderRefused).
//
// A file name that does not exist raises EProtectedMemoryFileNotExists; a
// pipe, a device or a folder of that name EPMFileError (rstrPMFileOpenError
// with the reason), before anything is read.
//
// A line that cannot be read ends the read with an error naming the line and
// the file: a JPK id that is no number (EConvertError) or is not digits only
// (EInvalidJPKId), a document whose JPK part names no usable unique number of
// the device, or that has no JPK part (EInvalidUniqueNumber,
// rstrLineUniqueNumber), data that do not unpack (EDecompressionError; a wrong
// Adler-32 only with RaiseOnError) or are corrupted (ECorruptedDataReceived),
// both rstrLineDataDamaged. The documents before it are stored as usual (a
// line of a new JPK id stores the document it ends before its own data are
// unpacked); the document still being collected is dropped, and a read
// that would replace the device's documents replaces nothing.

#include "device_link/ProtectedMemoryReader.h"
#include "protected_memory/PMParser.h"

#include <functional>

ORM_DECLARE_EXCEPTION(EProtectedMemoryFileNotExists, Exception);
ORM_DECLARE_EXCEPTION(EUnknownDataType, Exception);

// Texts of unit "FiscalPrinter.ProtectedMemory.FileReader".
extern TUnitText rstrProtectedMemoryFileNotExists;    // %s file
extern TUnitText rstrUnknownDataType;                 // %s file, %d kind, %d line
extern TUnitText rstrInvalidNumberInLine;             // %d field, %d line, %s file, %s text
extern TUnitText rstrInvalidJPKIdInLine;              // %d field, %d line, %s file, %s text
extern TUnitText rstrLineDataDamaged;                 // %d line, %s file, %s cause
extern TUnitText rstrLineUniqueNumber;                // %d line, %s file, %s cause
extern TUnitText rstrLineTooLong;                     // %d line, %s file, %d bound
extern TUnitText rstrOpenVirtualECRFileTitle;         // "Otwieranie pliku z danymi kasy wirtualnej"
extern TUnitText rstrVirtualECRBackupFileType;        // "Kopia danych (%s)"
extern TUnitText rstrVirtualECRDumpFileType;          // "Zrzut danych (%s)"

enum class TProtectedMemoryFileType { SDFDumpFile, SDFBackupFile };

class TProtectedMemoryFileReader : public TProtectedMemoryReader {
public:
    TProtectedMemoryFileReader(TDeviceInfo* ADeviceInfo, const QString& AFileName, bool ARaiseOnError);
    ~TProtectedMemoryFileReader() override;

    // A failure to write the store or "Device.Info" (a full disk) ends with
    // what became of the store: the earlier documents kept, or, where the
    // read added to a store, the documents read until then saved.
    bool Execute() override;
    TDeviceInfo* GetDeviceInfo() const { return FDeviceInfo; }

    // The longest line a document can give: the fields and the Base64URL
    // text of a zlib stream of the largest part (an incompressible part
    // grows by a little under 0.1 %). A longer line raises EPMFileError
    // (rstrLineTooLong) once it has passed this bound.
    static constexpr int64_t MaxLineLength =
        4 * ((PMMaxInflatedPartSize + PMMaxInflatedPartSize / 1000 + 64) / 3 + 1) + 1024;

    TProtectedMemoryFileType FileType = TProtectedMemoryFileType::SDFBackupFile;
    QString FileName;
    bool RaiseOnError = true;

private:
    bool ReadFile();
    void TakeLine(const QByteArray& Line, int64_t LineNumber, bool AtEnd);
    // Stores the document collected (SaveBuffers), noting a daily report it
    // holds.
    void SaveDocument();
    // Runs Action; data of the file that do not unpack or are corrupted raise
    // rstrLineDataDamaged naming Line (see CallNamingDamagedData).
    void NamingLine(int64_t Line, const std::function<void()>& Action);
    // The line of the collected document's JPK part (its first line until
    // one comes): storing the document names it.
    int64_t DocumentLineNumber = 0;
    // The JPK part of a document of no known kind (an empty kind field).
    static constexpr int32_t UnknownKindJPK = -2;
};

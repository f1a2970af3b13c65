#include "device_link/ProtectedMemoryFileReader.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "common/RegularFile.h"
#include "device_link/AnswerFields.h"
#include "device_link/StoredDataDamage.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMDailyReportNumber.h"
#include "protected_memory/PMParser.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace {
const char* const FileReaderUnit = "FiscalPrinter.ProtectedMemory.FileReader";
} // namespace

TUnitText rstrProtectedMemoryFileNotExists{FileReaderUnit, "Nie znaleziono pliku \"%s\"."};
TUnitText rstrUnknownDataType{FileReaderUnit, "Plik \"%s\" zawiera nieznany typ danych (%d) w linii nr %d."};
TUnitText rstrInvalidNumberInLine{FileReaderUnit, "Pole nr %d w linii nr %d pliku \"%s\" nie jest liczbą: \"%s\"."};
TUnitText rstrInvalidJPKIdInLine{FileReaderUnit,
                                 "Pole nr %d w linii nr %d pliku \"%s\" nie jest prawidłowym numerem JPKID: \"%s\"."};
TUnitText rstrLineDataDamaged{FileReaderUnit, "Dane w linii nr %d pliku \"%s\" są uszkodzone. %s"};
TUnitText rstrLineUniqueNumber{
    FileReaderUnit,
    "Dane w linii nr %d pliku \"%s\" nie podają numeru unikatowego urządzenia, pod którym można je zapisać. %s"};
TUnitText rstrLineTooLong{FileReaderUnit,
                          "Linia nr %d pliku \"%s\" jest dłuższa niż %d bajtów, niż może być linia dokumentu."};
TUnitText rstrOpenVirtualECRFileTitle{FileReaderUnit, "Otwieranie pliku z danymi kasy wirtualnej"};
TUnitText rstrVirtualECRBackupFileType{FileReaderUnit, "Kopia danych (%s)"};
TUnitText rstrVirtualECRDumpFileType{FileReaderUnit, "Zrzut danych (%s)"};

namespace {

enum class TPart { JPK, Printout, Metadata };

// A dump line's type code of no known kind.
constexpr int32_t UnknownDumpKind = -1;

// The kind of a dump line's type code; UnknownDumpKind for any other code.
int32_t DumpKind(int32_t Code)
{
    switch (Code) {
    case 1: return 2;
    case 2: return 32;
    case 3: return 64;
    case 9:
    case 10: return 4;
    case 13: return 8;
    case 16: return 128;
    case 17: return 1;
    case 28: return 256;
    case 29: return 1024;
    case 31: return 16;
    default: return UnknownDumpKind;
    }
}

} // namespace

TProtectedMemoryFileReader::TProtectedMemoryFileReader(TDeviceInfo* ADeviceInfo, const QString& AFileName,
                                                       bool ARaiseOnError)
    : TProtectedMemoryReader(nullptr, ADeviceInfo, nullptr, QString(), false), FileName(AFileName),
      RaiseOnError(ARaiseOnError)
{
    DataSource = AFileName;
    FileType = QFileInfo(AFileName).suffix().compare(QLatin1String("SDFDump"), Qt::CaseInsensitive) == 0
                   ? TProtectedMemoryFileType::SDFDumpFile
                   : TProtectedMemoryFileType::SDFBackupFile;
}

TProtectedMemoryFileReader::~TProtectedMemoryFileReader() = default;

bool TProtectedMemoryFileReader::Execute()
{
    // A device already named gets the documents added to its store; else
    // they go to a fresh folder that replaces the store only when complete.
    const bool adds = FDeviceInfo && TDeviceInfo::IsUsableUniqueNumber(FDeviceInfo->NumerUnikatowy());
    // A file tells no daily-report count and no last document of its own:
    // the counters come from the documents it stores.
    FStore.Begin(FDeviceInfo, std::nullopt, 0, DataSource);
    try {
        return ReadFile();
    } catch (Exception& e) {
        FStore.DropReplacement();
        TellStoreFate(e, adds ? TStoreFate::ReadPartKept : EarlierStoreFate());
        throw;
    }
}

bool TProtectedMemoryFileReader::ReadFile()
{
    // Only a name that is not there is "not found"; a pipe, a device or a
    // folder of that name is refused with its reason when it is opened.
    if (!QFileInfo::exists(FileName))
        throw EProtectedMemoryFileNotExists(Format(rstrProtectedMemoryFileNotExists, FileName));
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    WriteLog(Format(QStringLiteral("TProtectedMemoryFileReader.Execute sterted. FileName: %s"), FileName));

    // A device already named keeps its documents; new ones are added.
    const bool adds = TDeviceInfo::IsUsableUniqueNumber(FDeviceInfo->NumerUnikatowy());
    if (adds) {
        TPMReadStore::RecoverDeviceFolder(*FDeviceInfo);
        FStore.NoteEarlierStore();
        StorageFolder = FStore.BeginInPlace();
        CreateStore(StorageFolder, true);
    }
    // A read that fails removes the fresh folder its first document began,
    // once the store in it is released (Execute).
    TStoreRelease release{*this};

    QFile file(FileName);
    QString reason;
    if (!OpenRegularFile(file, reason))
        throw EPMFileError(Format(rstrPMFileOpenError, FileName, reason));
    LastJPKId = -1;
    LastDocumentType = -1;
    CopyPrintoutFound = false;
    DocumentLineNumber = 0;
    ResetJPKCount();
    int64_t lineNumber = 0;
    int64_t position = 0;
    const auto readLine = [&] {
        // Read in pieces, so a line beyond the bound is refused once it has
        // passed it, not after all of it is in memory.
        QByteArray line;
        char piece[65536];
        ++lineNumber;
        for (;;) {
            const qint64 n = file.readLine(piece, sizeof piece);
            if (n <= 0)
                break;
            line.append(piece, qsizetype(n));
            if (line.endsWith('\n'))
                break;
            if (line.size() > MaxLineLength)
                throw EPMFileError(Format(rstrLineTooLong, lineNumber, FileName, MaxLineLength));
        }
        position += line.size();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    QByteArray line;
    if (!file.atEnd()) {
        line = readLine();
        if (FileType == TProtectedMemoryFileType::SDFDumpFile && !file.atEnd())
            line = readLine(); // the header line is not data
        TakeLine(line, lineNumber, file.atEnd());
    }
    {
        TProgressInfoGuard guard;
        ShowProgressInfoReadingFromDisk();
        if (TProgressInfo* progress = ProgressInfoForm())
            progress->SetMax(file.size());
        while (!file.atEnd()) {
            line = readLine();
            if (TProgressInfo* progress = ProgressInfoForm())
                progress->SetPosition(position);
            TakeLine(line, lineNumber, file.atEnd());
        }
    }
    file.close();
    ReleaseStore();
    if (adds) {
        // "Device.Info" follows the store, as after any read that adds.
        FStore.SaveAfterAdding();
    } else {
        CommitReplacement();
        // The first read of a device tells when it stored nothing new.
        if (!StorageFolder.isEmpty() && !FStore.StoredBefore())
            FStore.NoteWhetherNothingNew(FDeviceInfo->GetProtectedMemoryStorageFolder(false));
    }
    WriteLog(Format(QStringLiteral("TProtectedMemoryFileReader.Execute finished. StorageFolder: %s"), StorageFolder));
    return true;
}

void TProtectedMemoryFileReader::TakeLine(const QByteArray& Line, int64_t LineNumber, bool AtEnd)
{
    DataBuffer.clear();
    const bool dump = FileType == TProtectedMemoryFileType::SDFDumpFile;
    const QList<QByteArray> fields = Line.split(dump ? '|' : ' ');
    const auto field = [&](int Number) { return fields.value(Number - 1); };
    const auto number = [&](int Number, bool Wide) {
        int64_t v = 0;
        int32_t v32 = 0;
        const QByteArray text = field(Number);
        const bool ok = Wide ? TAnswerFields::TryInteger64(text, v) : TAnswerFields::TryInteger(text, v32);
        if (!ok)
            throw EConvertError(Format(rstrInvalidNumberInLine, Number, LineNumber, FileName, QString::fromLatin1(text.left(64))));
        return Wide ? v : int64_t(v32);
    };
    int32_t kind = 0;
    int32_t dumpCode = 0;
    QByteArray jpkIdText, text;
    if (dump) {
        jpkIdText = field(2);
        dumpCode = int32_t(number(3, false));
        kind = DumpKind(dumpCode);
        for (const int n : {4, 5, 7, 8, 10})
            number(n, false);
        number(6, true);
        text = fields.size() >= 11 ? fields.mid(10).join('|') : QByteArray();
    } else {
        jpkIdText = field(3);
        // An empty kind is how the backup writes the JPK of a document of no
        // known kind.
        kind = field(4).isEmpty() && fields.size() >= 5 ? UnknownKindJPK : int32_t(number(4, false));
        if (kind == 512 && CopyPrintoutFound)
            kind = 1024;
        text = fields.size() >= 5 ? fields.mid(4).join(' ') : QByteArray();
    }
    // A JPK id that is no 64-bit number, or that is anything but digits (a
    // sign, a blank), makes the line unreadable: its part would belong to no
    // document.
    const int idField = dump ? 2 : 3;
    int64_t id = 0;
    if (!TAnswerFields::TryInteger64(jpkIdText, id))
        throw EConvertError(
            Format(rstrInvalidNumberInLine, idField, LineNumber, FileName, QString::fromLatin1(jpkIdText.left(64))));
    if (id < 0 || !std::all_of(jpkIdText.begin(), jpkIdText.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw EInvalidJPKId(
            Format(rstrInvalidJPKIdInLine, idField, LineNumber, FileName, QString::fromLatin1(jpkIdText.left(64))));

    // A new id ends the document collected: it is whole, and is stored before
    // this line's data are unpacked, so damaged data here drop only their own
    // document.
    if (id != LastJPKId) {
        NamingLine(DocumentLineNumber, [&] { SaveDocument(); });
        LastJPKId = id;
        LastDocumentType = kind == UnknownKindJPK || kind == UnknownDumpKind ? 0 : kind;
        DocumentLineNumber = LineNumber;
        if (!dump)
            CopyPrintoutFound = false;
    }
    if (!text.isEmpty())
        NamingLine(LineNumber, [&] {
            DataBuffer =
                TConverter::ZDecompress(PMBase64URLDecode(text), true, RaiseOnError, false, PMMaxInflatedPartSize);
        });
    DataBase64.clear();
    TPart part = TPart::JPK;
    if (kind == 0 || kind == 1024)
        part = TPart::Metadata;
    else if (kind == 96 || kind == 256 || kind == 512)
        part = TPart::Printout;
    else if (dump ? kind == UnknownDumpKind : kind != UnknownKindJPK && !PMInfo().GetByIntType(kind))
        throw EUnknownDataType(Format(rstrUnknownDataType, FileName, dump ? dumpCode : kind, LineNumber));
    switch (part) {
    case TPart::Metadata:
        if (!DataBuffer.isEmpty())
            StoreMetadata(DataBuffer, DataBase64);
        break;
    case TPart::Printout:
        if (!DataBuffer.isEmpty())
            StorePrintout(DataBuffer, DataBase64);
        if (!dump && kind == 256)
            CopyPrintoutFound = true;
        break;
    case TPart::JPK:
        DocumentLineNumber = LineNumber;
        NamingLine(LineNumber, [&] { StoreJPK(DataBuffer, DataBase64); });
        AddJPKCount(1);
        break;
    }
    if (AtEnd)
        NamingLine(DocumentLineNumber, [&] { SaveDocument(); });
}

void TProtectedMemoryFileReader::SaveDocument()
{
    // The daily reports the file stored give the daily-report count.
    const int32_t report =
        LastDocumentType == PMInfo().TypeToIntType(TPMDocumentType::DailyReport) ? PMDailyReportNumber(JPKBuffer) : 0;
    SaveBuffers(LastJPKId, LastDocumentType, false);
    if (report > 0 && PM)
        FStore.NoteDailyReportDocument(report);
}

void TProtectedMemoryFileReader::NamingLine(int64_t Line, const std::function<void()>& Action)
{
    try {
        CallNamingDamagedData(Action,
                              [&](const QString& Cause) { return Format(rstrLineDataDamaged, Line, FileName, Cause); });
    } catch (const EDeviceFolderRefused&) {
        // The number is one, but its folder may not take the data: the
        // refusal names the file and the folder itself.
        throw;
    } catch (const EInvalidUniqueNumber& e) {
        // The device is named by the document's JPK part; a document that
        // names none that can be used (or has no JPK part at all) is told
        // with its line.
        throw EInvalidUniqueNumber(Format(rstrLineUniqueNumber, Line, FileName, e.Message()));
    }
}

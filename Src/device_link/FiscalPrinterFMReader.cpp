/*
 * Reads a device's fiscal data into a store folder, either as a stream of compressed image
 * portions (stream mode) or record by record over a date or number range, and reads a device's
 * application configuration records. BuildRequest makes the payload for the current PacketType.
 * TryExchange sends it, reads and checks the answer, and passes it on; frame, CRC, timeout and
 * decompression faults are kept in FLastFault so that ReadStreamPhase and ReadRecords can drain
 * the channel and retry up to MaxRetries times. Execute wraps ReadIntoStore, which fills a TFM
 * store through FM inside a TDeviceStoreReplacement and commits it only when the read ends well.
 * FM, FiscalMemory and FImageFile point to objects that live only during one read, and guards
 * reset them when it ends.
 */
#include "device_link/FiscalPrinterFMReader.h"

#include "common/Conversions.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/StoreFile.h"
#include "common/ProgressInfo.h"
#include "device_link/AnswerFields.h"
#include "device_link/Communication.h"
#include "device_link/DeviceApplicationConfig.h"
#include "device_link/DeviceStoreReplacement.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/FMChipImage.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "device_model/records/FiscalMemoryObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

namespace {

const char* const FMReaderUnit = "FiscalPrinter.FMReader";
TUnitText rstrPreparing{FMReaderUnit, "Przygotowanie do odczytu danych fiskalnych..."};
TUnitText rstrReadBytes{FMReaderUnit, "Odczytano %d b"};
TUnitText rstrReadingHeaders{FMReaderUnit, "Odczyt nagłówków danych fiskalnych (%d b z %d b)..."};
TUnitText rstrReadingRecords{FMReaderUnit, "Odczyt rekordów danych fiskalnych (%d b z %d b)..."};
TUnitText rstrReadingRecord{FMReaderUnit, "Odczyt danych fiskalnych (rekord %d z %d)..."};
TUnitText rstrReadingConfig{FMReaderUnit, "Odczyt konfiguracji programu pracy kasy (typ informacji %d z %d)..."};
TUnitText rstrLogPortion{FMReaderUnit, "Odebrano %d z %d bajtów:"};
TUnitText rstrLogLastPortion{FMReaderUnit, "Odebrano ostatnią porcję %d z %d bajtów:"};
TUnitText rstrLogDeviceError{FMReaderUnit, "Podczas odbierania danych wystąpił błąd."};
TUnitText rstrLogInvalidStatus{FMReaderUnit, "Urządzenie odesłało nieprawidłowy status %d w pakiecie %s"};
TUnitText rstrLogData{FMReaderUnit, "  Dane: "};
TUnitText rstrStreamBrokenOff{FMReaderUnit, "Urządzenie przerwało przesyłanie danych fiskalnych po %d b z %d b."};
TUnitText rstrStreamBrokenOffNoTotal{FMReaderUnit, "Urządzenie przerwało przesyłanie danych fiskalnych po %d b."};
TUnitText rstrRangeRefusedByNumbers{
    FMReaderUnit, "Odczyt danych fiskalnych zatrzymał się: urządzenie odrzuciło żądanie rekordów od nr %d do nr %d."};
TUnitText rstrRangeRefusedByDates{
    FMReaderUnit, "Odczyt danych fiskalnych zatrzymał się: urządzenie odrzuciło żądanie rekordów z dni od %s do %s."};
TUnitText rstrRequestOfHeaders{FMReaderUnit, "żądania nagłówków danych fiskalnych"};
TUnitText rstrRequestOfNextHeaders{FMReaderUnit, "żądania kolejnej porcji nagłówków danych fiskalnych"};
TUnitText rstrRequestOfImageRecords{FMReaderUnit, "żądania rekordów danych fiskalnych"};
TUnitText rstrRequestOfNextImageRecords{FMReaderUnit, "żądania kolejnej porcji rekordów danych fiskalnych"};
TUnitText rstrRequestOfRecordsByNumbers{FMReaderUnit, "żądania rekordów o numerach od %s do %s"};
TUnitText rstrRequestOfRecordsByNumbersAndID{FMReaderUnit,
                                             "żądania rekordów o identyfikatorze %s i numerach od %s do %s"};
TUnitText rstrRequestOfRecordsByDates{FMReaderUnit, "żądania rekordów z dni od %s do %s"};
TUnitText rstrRequestOfRecordsByDatesAndID{FMReaderUnit, "żądania rekordów o identyfikatorze %s z dni od %s do %s"};
TUnitText rstrRequestOfNextRecord{FMReaderUnit, "żądania kolejnego rekordu danych fiskalnych"};
TUnitText rstrAnswerFrameInvalid{FMReaderUnit, "Odpowiedź odebrana po wysłaniu %s ma nieprawidłową ramkę."};
TUnitText rstrAnswerCRCInvalid{FMReaderUnit, "Odpowiedź odebrana po wysłaniu %s ma nieprawidłową sumę kontrolną."};
TUnitText rstrUnknownRecordID{FMReaderUnit, "Odczyt danych fiskalnych zakończył się przedwcześnie na rekordzie nr %d "
                                            "o nieznanym identyfikatorze %d."};

// Ends the portion and hex fields of answers, and separates the two dates of a date-range request.
const QByteArray FMLineEnd("\r");
// Passed to ProgressInfoSleep between the header phase and the record phase of a stream read.
constexpr int PhasePause = 100;

// Zero-padded year-month-day: year 2016, month 3, day 7 gives "2016-03-07". A value that fails to
// decode falls back to default-constructed parts rather than failing.
QByteArray DateText(TDateTime Value)
{
    TDateTimeParts p;
    if (!TryDecodeDateTime(Value, p))
        p = TDateTimeParts{};
    return QByteArray::number(p.Year).rightJustified(4, '0') + '-' + QByteArray::number(p.Month).rightJustified(2, '0') +
           '-' + QByteArray::number(p.Day).rightJustified(2, '0');
}

void FMReadProgress(const QString& Main, const QString& Sub, int64_t Position)
{
    // Without a progress window the progress is simply not shown.
    if (TProgressInfo* progress = ProgressInfoForm()) {
        progress->SetMainText(Main);
        progress->SetSubText(Sub);
        progress->SetPosition(Position);
    }
}

// The configuration read asks for these kinds, in this order.
const TFMRecordType ConfigKinds[] = {
    TFMRecordType::ProducerData,      TFMRecordType::PrintoutHeader48,    TFMRecordType::PrintoutHeader50,
    TFMRecordType::PrintoutHeader55,  TFMRecordType::FiscalModeBeg17,     TFMRecordType::FiscalModeBeg60,
    TFMRecordType::ApplicationData19, TFMRecordType::ApplicationChange39, TFMRecordType::ApplicationData57,
    TFMRecordType::ApplicationChange58, TFMRecordType::TaxRatesChange,    TFMRecordType::PointOfSaleAddress,
};

// A damaged answer named by the request it answers (Words); the packet as it
// came goes to the log only. Without words the fault stays as it is.
template <typename EFault>
std::exception_ptr AnswerFault(const EFault& Fault, const TUnitText& Text, const QString& Words)
{
    // An empty Words means RequestInWords could not name the request, so the original fault is
    // kept with its own message.
    if (Words.isEmpty())
        return std::make_exception_ptr(Fault);
    // The original message goes to the log before it is replaced by the one naming the request.
    WriteLog(Fault.Message());
    return std::make_exception_ptr(EFault(Format(Text, Words)));
}

} // namespace

TFiscalPrinterFMReader::TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo)
    : TFiscalPrinterDataReader(ACommunication, ADeviceInfo)
{
    // If TryEncodeDate fails, from stays 0.
    TDateTime from = 0;
    TryEncodeDate(2016, 1, 1, from);
    FromDate = from;
    // floor(now) + 1, so the default range takes in all of today.
    ToDate = std::floor(NowDateTime()) + 1;
}

TFiscalPrinterFMReader::TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                               TDateTime AFromDate, TDateTime AToDate)
    : TFiscalPrinterFMReader(ACommunication, ADeviceInfo)
{
    // A date range is read record by record, with both bounds used.
    StreamMode = false;
    UseFromDate = UseToDate = true;
    FromDate = AFromDate;
    ToDate = AToDate;
}

TFiscalPrinterFMReader::TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                               int32_t AFromNumber, int32_t AToNumber)
    : TFiscalPrinterFMReader(ACommunication, ADeviceInfo)
{
    // A number range is read record by record, with both bounds used.
    StreamMode = false;
    UseFromNumber = UseToNumber = true;
    FromNumber = AFromNumber;
    ToNumber = AToNumber;
}

TFiscalPrinterFMReader::TFiscalPrinterFMReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                               const TFiscalMemoryReaderParameters& P)
    : TFiscalPrinterFMReader(ACommunication, ADeviceInfo)
{
    StreamMode = false;
    UseFromDate = P.UseFromDateAndTime;
    FromDate = P.FromDateAndTime;
    UseToDate = P.UseToDateAndTime;
    ToDate = P.ToDateAndTime;
    UseFromNumber = P.UseFromRecordNumber;
    FromNumber = P.FromRecordNumber;
    UseToNumber = P.UseToRecordNumber;
    ToNumber = P.ToRecordNumber;
    // An empty list of identifiers makes ReadRecords do a single pass whose requests carry no ID.
    RecordIdentifiers = FMInfo().GetIdentifiers(P.RecordTypes);
    ClearPreviousData = P.ClearPreviousData;
}

TFiscalPrinterFMReader::~TFiscalPrinterFMReader() = default;

TPackets TFiscalPrinterFMReader::BuildRequest()
{
    // The mode's payload is added to the base class's packets; a packet type no branch handles
    // leaves request empty, and it is still passed to AddPacket.
    TPackets packets = TFiscalPrinterDataReader::BuildRequest();
    QByteArray request;
    if (StreamMode) {
        // Serial only when a communication object exists and is a COM port; a null FCommunication
        // builds the network form.
        const bool serial = FCommunication && FCommunication->Kind() == TCommunicationKind::ckCOMPort;
        const char* command = nullptr;
        bool next = false;
        switch (PacketType) {
        case TPacketType::Headers: command = "@FMH"; break;
        case TPacketType::NextHeaders: command = "@FMH"; next = true; break;
        case TPacketType::Records: command = "@FMF"; break;
        case TPacketType::NextRecords: command = "@FMF"; next = true; break;
        default: break;
        }
        if (command)
            request = serial ? QByteArray(next ? "1;" : "0;") + "8" + command : QByteArray(next ? "1" : "0") + command;
    } else if (PacketType == TPacketType::Range) {
        const bool ids = !RecordIdentifiers.isEmpty();
        const QByteArray id =
            ids ? QByteArray::number(RecordIdentifiers.value(RecordIdentifierIndex)) + '/' : QByteArray();
        // Date bounds win over number bounds whenever either date flag is set, and both dates are
        // always sent.
        if (UseFromDate || UseToDate)
            request =
                QByteArray(ids ? "13$o" : "10$o") + DateText(FromDate) + FMLineEnd + DateText(ToDate) + FMLineEnd + id;
        else
            request = QByteArray(ids ? "14$o" : "11$o") + QByteArray::number(FResumeNumber > 0 ? FResumeNumber : FromNumber) +
                      '/' + QByteArray::number(ToNumber) + '/' + id;
    } else if (PacketType == TPacketType::Data) {
        request = "12;1$o";
    }
    AddPacket(packets, request);
    return packets;
}

QString TFiscalPrinterFMReader::RequestInWords(const QByteArray& Payload) const
{
    // Stream mode: "0" (first portion) or "1" (next), ";8" over a serial line.
    const bool next = Payload.startsWith('1');
    // endsWith matches both the serial and the network prefix forms.
    if (Payload.endsWith("@FMH"))
        return (next ? rstrRequestOfNextHeaders : rstrRequestOfHeaders).Text();
    if (Payload.endsWith("@FMF"))
        return (next ? rstrRequestOfNextImageRecords : rstrRequestOfImageRecords).Text();
    if (Payload == "12;1$o")
        return rstrRequestOfNextRecord.Text();
    // Ranges: "10$o"/"13$o" from CR to CR [ID "/"], "11$o"/"14$o" from "/" to "/" [ID "/"].
    if (Payload.size() > 4 && Payload[0] == '1' && Payload.mid(2, 2) == "$o") {
        const char kind = Payload[1];
        const bool byDates = kind == '0' || kind == '3';
        const bool withID = kind == '3' || kind == '4';
        if (byDates || kind == '1' || kind == '4') {
            // "14$o5/20/7/" splits on '/' into "5", "20", "7" and an empty tail, giving ID 7 and
            // records 5 to 20; "13$o2016-01-01\r2016-02-01\r7/" splits on CR and the trailing '/'
            // is removed from the ID field.
            const QList<QByteArray> f = Payload.mid(4).split(byDates ? '\r' : '/');
            const auto field = [&f](int i) { return QString::fromLatin1(f.value(i)); };
            const QString id = withID ? QString::fromLatin1(f.value(2)).remove(QLatin1Char('/')) : QString();
            if (byDates)
                return withID ? Format(rstrRequestOfRecordsByDatesAndID, id, field(0), field(1))
                              : Format(rstrRequestOfRecordsByDates, field(0), field(1));
            return withID ? Format(rstrRequestOfRecordsByNumbersAndID, id, field(0), field(1))
                          : Format(rstrRequestOfRecordsByNumbers, field(0), field(1));
        }
    }
    // Any other payload, including other second characters after "1", is named by the base class.
    return TFiscalPrinterDataReader::RequestInWords(Payload);
}

void TFiscalPrinterFMReader::ProcessResponse(const QByteArray& Response)
{
    // The base class handles the answer first; the mode decides what the payload means.
    TFiscalPrinterDataReader::ProcessResponse(Response);
    if (StreamMode)
        ProcessStreamResponse(Response);
    else
        ProcessRecordResponse(Response);
}

// ---- Stream mode ----------------------------------------------------------

void TFiscalPrinterFMReader::ProcessStreamResponse(const QByteArray& Response,
                                                   const std::function<void(int32_t)>& BeforeDecoding)
{
    // A portion answer carries "@FMS", otherwise "@FMR" is tried; with neither the answer is
    // Unknown and nothing is decoded.
    QByteArray marker = "@FMS";
    qsizetype at = Response.indexOf(marker);
    if (at < 0) {
        marker = "@FMR";
        at = Response.indexOf(marker);
    }
    if (at < 0) {
        ResponseType = TPacketType::Unknown;
        return;
    }
    const QByteArray body = Response.mid(at + marker.size());
    TAnswerFields fields(body, Response);
    // Fields after the marker: status, total size and offset, each ended by '/', then the portion
    // up to CR.
    const int32_t status = fields.Integer("/");
    const int64_t total = fields.Integer64("/");
    const int64_t offset = fields.Integer64("/");
    const QByteArray portion = fields.Bytes(FMLineEnd);
    // An error answer's total is no total of the data.
    if (status == 0 || status == 1) {
        // Only statuses 0 and 1 set the total that progress and the broken-off message use.
        SizeInStreamMode = total;
        FStreamTotalKnown = true;
    }
    if (LogDataRead) {
        switch (status) {
        case 0: WriteLog(Format(rstrLogPortion, int64_t(portion.size()), total)); break;
        case 1: WriteLog(Format(rstrLogLastPortion, int64_t(portion.size()), total)); break;
        case 9: WriteLog(rstrLogDeviceError.Text()); break;
        default: WriteLog(Format(rstrLogInvalidStatus, status, QString::fromLatin1(marker))); break;
        }
        if (!portion.isEmpty())
            WriteLog(rstrLogData.Text() + QString::fromLatin1(portion));
    }
    const auto decode = [&](bool Invert) {
        // The portion is Base64URL text, turned into Base64, decoded to bytes and decompressed
        // with ImageSize as the limit.
        QByteArray data = TConverter::ZDecompress(
            TConverter::Base64BytesToBytes(TConverter::Base64URLToBase64(portion)), true, true, false,
            TFiscalMemory::ImageSize);
        // Inverted bytes are stored; status 0 is always inverted, status 1 unless the device works
        // in TrybNiefiskalny.
        if (Invert)
            for (char& c : data)
                c = static_cast<char>(~c);
        // Counts decompressed bytes, the same unit as the total the device reports.
        ReadInStreamMode += data.size();
        // FiscalMemory is set only during ReadStream; outside it the data go only to the image
        // file, if one is open.
        if (FiscalMemory)
            FiscalMemory->SetData(offset, data);
        WriteImageFilePart(offset, data);
    };
    if (BeforeDecoding)
        BeforeDecoding(status);
    switch (status) {
    case 0:
        decode(true);
        ResponseType = TPacketType::Data;
        break;
    case 1:
        // Without device info the last portion is inverted too.
        decode(!FDeviceInfo || FDeviceInfo->TrybDzialania() != TTrybDzialania::TrybNiefiskalny);
        ResponseType = TPacketType::EndOfData;
        break;
    case 9: ResponseType = TPacketType::Error; break;
    default: ResponseType = TPacketType::Unknown; break;
    }
}

void TFiscalPrinterFMReader::RaiseStreamBrokenOff()
{
    // The device says why when it knows: its error for the last command.
    const QString where = FStreamTotalKnown ? Format(rstrStreamBrokenOff, ReadInStreamMode, SizeInStreamMode)
                                            : Format(rstrStreamBrokenOffNoTotal, ReadInStreamMode);
    // RaiseNamedDeviceError is given the where text; if it returns, the read is reported
    // incomplete with the same text.
    NamingTimeout([&] { RaiseNamedDeviceError(where); });
    throw EDeviceReadIncomplete(where);
}

void TFiscalPrinterFMReader::ReadStreamPhase(TPacketType First, TPacketType Next)
{
    const TUnitText& text = First == TPacketType::Headers ? rstrReadingHeaders : rstrReadingRecords;
    int restarts = 0;
    for (;;) {
        // Each start of the phase, the first one included, begins on a cleared channel.
        FCommunication->Clear();
        PacketType = First;
        bool restart = false;
        // Set when BeforeDecoding already sent the next request, so the next loop must only read.
        bool sent = false; // the request for the next portion went out already
        do {
            // An empty request makes TryExchange read without sending.
            const QByteArray request = sent ? QByteArray() : BuildRequest().first();
            sent = false;
            // While a portion is decoded the device already sends the next one.
            const bool ok = TryExchange(request, [&](const QByteArray& answer) {
                ProcessStreamResponse(answer, [&](int32_t status) {
                    if (status != 0)
                        return;
                    // The early request is for the next portion; only status 0 says more will
                    // follow.
                    PacketType = Next;
                    sent = SendCommand(BuildRequest().first());
                });
            });
            if (!ok) {
                // A failed exchange restarts the whole phase from its first portion.
                restart = true;
                break;
            }
            // Any later request in this pass asks for the next portion.
            PacketType = Next;
            FMReadProgress(Format(text, ReadInStreamMode, SizeInStreamMode),
                           Format(rstrReadBytes, FCommunication->ReadBytesCount()), ReadInStreamMode);
        } while (ResponseType == TPacketType::Data);
        if (!restart) {
            // The loop left on Error or Unknown: the device stopped before its last portion.
            if (ResponseType != TPacketType::EndOfData)
                RaiseStreamBrokenOff();
            return;
        }
        // At most MaxRetries restarts; the next failure raises the last fault kept by TryExchange.
        if (++restarts > MaxRetries)
            std::rethrow_exception(FLastFault);
        // Drain throws away what the device still sends before the phase is asked for again.
        Drain();
    }
}

void TFiscalPrinterFMReader::WriteImageFilePart(int64_t Offset, const QByteArray& Data)
{
    // Nothing is written when no image file is open.
    if (!FImageFile)
        return;
    // The part within the file's size, as the image keeps it.
    const int64_t from = std::max<int64_t>(Offset, 0);
    // Only the part within the file is written: offset 90 with 30 bytes and a size of 100 writes
    // bytes 90 to 100 from data 0 to 10; offset -10 with 30 bytes writes file 0 to 20 from data 10
    // to 30.
    const int64_t to = std::min<int64_t>(Offset + Data.size(), FImageFileSize);
    if (from >= to)
        return;
    const QByteArray part = Data.mid(from - Offset, to - from);
    if (!FImageFile->seek(from) || FImageFile->write(part) != part.size())
        RaiseImageFileError(*FImageFile);
}

void TFiscalPrinterFMReader::RaiseImageFileError(const QFile& File)
{
    // Named as a store file is: its name and the system's reason.
    throw EFiscalMemoryBinaryFileWriteError(
        StoreWriteErrorText(rstrFiscalMemoryBinaryFileWriteError, File.fileName(), File.errorString()));
}

bool TFiscalPrinterFMReader::ReadStream()
{
    // The image lives only for this read; FiscalMemory points to it until TReset clears it.
    TFiscalMemory image(FDeviceInfo->GetFiscalMemoryType());
    FiscalMemory = &image;
    // "FM.bin" is written as the portions come, so that the store is complete
    // soon after the last one: each portion at its offset; what no portion
    // brings stays zero, as in the image, through the file's length.
    const QString bin = StorageFolder + TDeviceInfo::GetFiscalMemoryBinaryDumpStorageName() + QLatin1Char('/');
    // The folder is made before the file is opened; Truncate starts the file empty.
    QDir().mkpath(bin);
    QFile file(bin + QStringLiteral("FM.bin"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        RaiseImageFileError(file);
    FImageFile = &file;
    // The file's final length is the used size of this memory type, not ImageSize.
    FImageFileSize = TFiscalMemory::UsedSize(image.Type());
    // Clears both pointers on every way out, exceptions included, since they point to locals.
    struct TReset {
        TFiscalPrinterFMReader& Reader;
        ~TReset()
        {
            Reader.FiscalMemory = nullptr;
            Reader.FImageFile = nullptr;
        }
    } reset{*this};
    ReadStreamPhase(TPacketType::Headers, TPacketType::NextHeaders);
    ProgressInfoSleep(PhasePause);
    ReadStreamPhase(TPacketType::Records, TPacketType::NextRecords);
    // Nothing more goes to the device: no pause after the last phase.
    if (!file.resize(FImageFileSize) || !file.flush())
        RaiseImageFileError(file);
    file.close();
    FImageFile = nullptr;
    // !ClearPreviousData asks SaveAsRecords to keep records already in the store.
    image.SaveAsRecords(*FM, CertificatesFolder, CertificatesSubFolder, !ClearPreviousData);
    return true;
}

// ---- Record mode ----------------------------------------------------------

TFiscalPrinterFMReader::TRecordAnswer TFiscalPrinterFMReader::ParseRecordAnswer(const QByteArray& Response)
{
    TRecordAnswer answer;
    const qsizetype open = Response.indexOf("40#X");
    const qsizetype flagged = Response.indexOf("40;");
    QByteArray fields;
    // The form with "40;" wins when it comes first: its token before "#X" is "1" for a hidden
    // record, and the fields follow "#X"; with neither marker the fields are empty.
    if (flagged >= 0 && (open < 0 || flagged < open)) {
        TTokenReader reader(Response.mid(flagged + 3));
        answer.Hidden = reader.ExtractToken("#X") == "1";
        fields = reader.Rest();
    } else if (open >= 0) {
        fields = Response.mid(open + 4);
    }
    TAnswerFields f(fields, Response);
    // The first field is passed over; then come the ID, the number and the hex data.
    f.Bytes("/");
    answer.ID = f.Integer("/");
    answer.Number = f.Integer("/");
    const QByteArray hex = f.Bytes(FMLineEnd);
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            TAnswerFields bad(hex, Response);
            // A non-hex character is reported through TAnswerFields so the message names the field
            // and the answer.
            bad.Hex(QByteArray()); // raises, naming the field and the answer
        }
    // An odd last digit is dropped: "ABC" decodes as "AB", one byte.
    answer.Data = QByteArray::fromHex(hex.left(hex.size() & ~qsizetype(1)));
    return answer;
}

TFMRecordType TFiscalPrinterFMReader::TakeRecordAnswer(const TRecordAnswer& Answer)
{
    // An answer is Data unless its ID has no known kind.
    ResponseType = TPacketType::Data;
    RecordNumber = Answer.Number;
    const TFMRecordType kind = FMInfo().GetTypeByID(Answer.ID);
    if (kind == TFMRecordType::Unknown) {
        // ID 0 ends the data; SkippedRecordID stays Data, so the walk goes on past it without
        // storing it.
        if (Answer.ID == 0)
            ResponseType = TPacketType::EndOfData;
        else if (Answer.ID != SkippedRecordID)
            ResponseType = TPacketType::Unknown;
    }
    return kind;
}

void TFiscalPrinterFMReader::ProcessRecordResponse(const QByteArray& Response)
{
    const TRecordAnswer a = ParseRecordAnswer(Response);
    const TFMRecordType kind = TakeRecordAnswer(a);
    // Only the first unknown ID is kept; ReadIntoStore raises it once the store is handled.
    if (ResponseType == TPacketType::Unknown && FStoppedAt.isEmpty())
        FStoppedAt = Format(rstrUnknownRecordID, a.Number, a.ID);
    // Without a store, as in the configuration read, nothing is saved here.
    if (kind == TFMRecordType::Unknown || !FM)
        return;
    // skip follows !ClearPreviousData, so a read that adds to the store passes it to every save
    // below.
    const bool skip = !ClearPreviousData;
    switch (kind) {
    case TFMRecordType::ServiceAction: {
        // Results of SaveServiceAction that this walk does not use.
        bool lastWasActionType3 = false, ignored = false;
        TFiscalMemory::SaveServiceAction(*FM, a.Number, a.Data, true, true, a.Hidden, lastWasActionType3, ignored,
                                         skip);
        break;
    }
    case TFMRecordType::DeviceCertificates43:
    case TFMRecordType::DeviceCertificates53:
        TFiscalMemory::SaveDeviceCertificates(*FM, a.Number, a.Data, true, true, a.Hidden, CertificatesFolder,
                                              CertificatesSubFolder, skip);
        break;
    default: TFiscalMemory::SaveRecord(*FM, kind, a.Number, a.Data, true, true, a.Hidden, skip); break;
    }
}

void TFiscalPrinterFMReader::CheckRangeRequest()
{
    // The configuration read stores nothing: the device's error is all there is to say.
    if (!FM) {
        // CheckLastCommand(false) reports the device's error for the range request, if it has one.
        NamingTimeout([this] { CheckLastCommand(false); });
        return;
    }
    // A read of the store says where it stopped and that the earlier records stayed.
    const QString where =
        UseFromDate || UseToDate
            ? Format(rstrRangeRefusedByDates, QString::fromLatin1(DateText(FromDate)),
                     QString::fromLatin1(DateText(ToDate)))
            : Format(rstrRangeRefusedByNumbers, FResumeNumber > 0 ? FResumeNumber : FromNumber, ToNumber);
    NamingTimeout([&] { RaiseNamedDeviceError(where); });
}

void TFiscalPrinterFMReader::NamingTimeout(const std::function<void()>& Action)
{
    // Taken before Action runs, from the request the device last got.
    const QString timedOut = AnswerTimedOutText(LastRequest());
    try {
        Action();
    } catch (const ECanNotReadFromDevice& e) {
        // Anything but an answer timeout with a known request goes on unchanged.
        if (timedOut.isEmpty() || !IsAnswerTimeout(e))
            throw;
        throw ECanNotReadFromDevice(timedOut);
    }
}

void TFiscalPrinterFMReader::Drain()
{
    // Waiting bytes are dropped first, then the channel is cleared.
    FCommunication->RemoveAllWaitingData();
    FCommunication->Clear();
}

bool TFiscalPrinterFMReader::TryExchange(const QByteArray& Request, const std::function<void(const QByteArray&)>& OnAnswer)
{
    // An empty request means it was sent already, as the early next-portion request in
    // ReadStreamPhase.
    if (!Request.isEmpty())
        SendCommand(Request);
    QByteArray answer;
    try {
        ReadResponse(answer);
        // Only the base class's handling runs here; OnAnswer does the mode's work, so a fault in
        // it is also caught below.
        TFiscalPrinterDataReader::ProcessResponse(answer);
        OnAnswer(answer);
        return true;
    } catch (const EInvalidPacketFrame& e) {
        // The frame fault is renamed after the request it answers, when that can be named; the
        // packet goes to the log.
        FLastFault = AnswerFault(e, rstrAnswerFrameInvalid, RequestInWords(LastRequest()));
    } catch (const EInvalidPacketCRC& e) {
        FLastFault = AnswerFault(e, rstrAnswerCRCInvalid, RequestInWords(LastRequest()));
    } catch (const ECanNotReadFromDevice& e) {
        // No answer in time: named by the request it answers.
        const QString timedOut = AnswerTimedOutText(LastRequest());
        // Only an answer timeout is renamed; other read faults are kept as they came.
        FLastFault = timedOut.isEmpty() || !IsAnswerTimeout(e)
                         ? std::current_exception()
                         : std::make_exception_ptr(ECanNotReadFromDevice(timedOut));
    } catch (const EZDecompressionError&) {
        FLastFault = std::current_exception();
    }
    // Any exception not caught above leaves TryExchange as it is.
    return false;
}

bool TFiscalPrinterFMReader::ReadRecords(const std::function<void(const QByteArray&)>& OnAnswer,
                                         const std::function<void()>& OnProgress)
{
    const bool byDates = UseFromDate || UseToDate;
    RecordIdentifierIndex = 0;
    // With no identifiers the body runs once, with requests carrying no ID.
    do {
        // Each ID starts its range from FromNumber again.
        FResumeNumber = 0;
        int64_t taken = 0;  // answers of this range already taken
        int64_t toSkip = 0; // answers to pass over after asking again
        int faults = 0;
        bool rangeOpen = false;
        for (;;) {
            if (!rangeOpen) {
                PacketType = TPacketType::Range;
                // A range request that could not be sent ends this ID and moves to the next.
                if (!SendCommand(BuildRequest().first()))
                    break; // the next ID
                CheckRangeRequest();
                rangeOpen = true;
                // A date range asked again starts at its beginning, so the answers already taken
                // are passed over; a number range restarts at FResumeNumber and skips none.
                toSkip = byDates ? taken : 0;
                PacketType = TPacketType::Data;
            }
            OnProgress();
            QByteArray accepted;
            if (!TryExchange(BuildRequest().first(), [&](const QByteArray& answer) { accepted = answer; })) {
                // Faults are counted only while consecutive; after MaxRetries the last kept fault
                // is raised.
                if (++faults > MaxRetries)
                    std::rethrow_exception(FLastFault);
                Drain();
                // After a fault the range is asked for again before the next record.
                rangeOpen = false;
                continue;
            }
            faults = 0;
            if (toSkip > 0) {
                --toSkip;
                continue;
            }
            OnAnswer(accepted);
            ++taken;
            // After record 8 of a range from 5, FResumeNumber is 9; records below FromNumber leave
            // it unchanged.
            if (!byDates && RecordNumber >= FromNumber)
                FResumeNumber = RecordNumber + 1;
            // EndOfData or an unknown ID ends this ID's walk.
            if (ResponseType != TPacketType::Data)
                break;
        }
        ++RecordIdentifierIndex;
    } while (RecordIdentifierIndex < RecordIdentifiers.size());
    // Later requests outside a walk use FromNumber again.
    FResumeNumber = 0;
    return true;
}

// ---- The reads ------------------------------------------------------------

bool TFiscalPrinterFMReader::Execute()
{
    // Reset per call, so a failure in an earlier call says nothing about this one.
    FStoreOpened = false;
    FStoreReplaced = false;
    FFreshFolder.clear();
    FStoreFolder.clear();
    try {
        return ReadIntoStore();
    } catch (Exception& e) {
        // Every failure, a stop by the user included, says what became of
        // the store once it is closed and its fresh folder put in place or
        // removed: what the disk holds now.
        if (FStoreOpened) {
            // A file of the fresh folder is named by its path in the store
            // folder, which is how the user knows it.
            QString message = e.Message();
            // Paths into the fresh folder are shown as paths in the store folder.
            if (!FFreshFolder.isEmpty())
                message.replace(FFreshFolder, FStoreFolder);
            // Only once the store was opened does the message get the sentence on what the disk
            // holds.
            e.SetMessage(WithSentence(message, StoreSentence()));
        }
        throw;
    }
}

QString TFiscalPrinterFMReader::StoreSentence() const
{
    // The store folder is replaced only when a read ends: before that it
    // holds the earlier records exactly as they were, or is not there at all
    // when the device had none stored.
    if (FStoreReplaced)
        return StoreFateText(TStoreFate::ReadPartKept);
    // FStoredBefore tells whether the store folder existed before this read.
    return StoreFateText(FStoredBefore ? TStoreFate::EarlierRecordsKept : TStoreFate::NothingStored);
}

bool TFiscalPrinterFMReader::ReadIntoStore()
{
    TFiscalPrinterDataReader::Execute();
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    // Nothing is made or emptied for a unique number that cannot name a folder.
    TDeviceInfo::CheckUniqueNumber(FDeviceInfo->NumerUnikatowy());
    FCommunication->Clear();
    ResetStatistics();
    RecordNumber = 0;
    // ImageSize is the total until the device's first portion reports its own.
    SizeInStreamMode = TFiscalMemory::ImageSize;
    FStreamTotalKnown = false;
    ReadInStreamMode = 0;
    FStoppedAt.clear();

    // A folder the rule refuses says itself that nothing was written.
    FDeviceInfo->CheckDeviceFolder();
    const QFileInfo earlier(ExcludeTrailingPathDelimiter(FDeviceInfo->GetFiscalMemoryStorageFolder(false)));
    // A symbolic link counts as an earlier store even when its target is gone.
    FStoredBefore = earlier.exists() || earlier.isSymLink();
    // Set only after the checks, so their failures carry no sentence about the store.
    FStoreOpened = true;
    // "Device.Info" is written with the store's commit: a failed read leaves
    // it as it was, and a device read for the first time has no folder then.
    TDeviceStoreReplacement replacement(*FDeviceInfo, TDeviceInfo::GetFiscalMemoryStorageName(), !ClearPreviousData);
    StorageFolder = replacement.Folder();
    FFreshFolder = replacement.Folder();
    // FFreshFolder and FStoreFolder feed the path replacement in Execute.
    FStoreFolder = replacement.Target();
    CertificatesFolder = StorageFolder + TDeviceInfo::GetDeviceCertificatesStorageName() + QLatin1Char('/');
    CertificatesSubFolder = CertificatesFolder + TDeviceInfo::GetDeviceCertificatesSubStorageName() + QLatin1Char('/');
    QDir().mkpath(CertificatesSubFolder);

    const bool separate = FMInfo().SaveDataInSeparateFiles();
    auto store = std::make_unique<TFM>(separate ? TFMStorageType::SeparateFiles : TFMStorageType::IndexAndData,
                                       StorageFolder);
    // An index store that adds to earlier records loads their index first.
    if (!separate && !ClearPreviousData)
        store->LoadIndex();
    FM = store.get();
    // FM points to a local store; TRelease clears it on every way out.
    struct TRelease {
        TFM*& Store;
        ~TRelease() { Store = nullptr; }
    } release{FM};

    TProgressInfoGuard guard;
    ShowProgressInfoReadingFiscalMemory();
    if (TProgressInfo* progress = ProgressInfoForm()) {
        progress->SetMainText(rstrPreparing.Text());
        progress->SetSubText(Format(rstrReadBytes, FCommunication->ReadBytesCount()));
        // The bar's maximum is bytes in stream mode and the device's record count in record mode.
        progress->SetMax(StreamMode ? SizeInStreamMode : FDeviceInfo->LiczbaRekordow());
    }

    bool result = false;
    if (StreamMode) {
        result = ReadStream();
    } else {
        result = ReadRecords([this](const QByteArray& answer) { ProcessRecordResponse(answer); },
                             [this] {
                                 FMReadProgress(Format(rstrReadingRecord, RecordNumber, FDeviceInfo->LiczbaRekordow()),
                                                Format(rstrReadBytes, FCommunication->ReadBytesCount()), RecordNumber);
                             });
    }
    FM = nullptr;
    // Both happen before the commit, so the store is closed when its folder is put in place.
    store.reset();
    // A walk that ended early at a record of no known kind: a read that adds
    // keeps what it read, a read that replaces keeps the earlier store.
    const bool stopped = !FStoppedAt.isEmpty();
    // A read that replaces the store and stopped at an unknown record keeps the earlier store; one
    // that adds commits what it read.
    if (result && !(stopped && ClearPreviousData)) {
        replacement.Commit(*FDeviceInfo);
        FStoreReplaced = true;
    }
    // Raised after the commit, so the message can say what became of the store.
    if (stopped)
        throw EDeviceReadIncomplete(FStoppedAt);
    return result;
}

bool TFiscalPrinterFMReader::ReadDeviceApplicationConfig(TDeviceApplicationConfig* Config)
{
    TFiscalPrinterDataReader::Execute();
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    if (!Config)
        throw EDeviceApplicationConfigObjectNotAssigned(rstrDeviceApplicationConfigObjectNotAssigned);
    FCommunication->Clear();
    // The delay of 10 is set only for a COM port in stream mode; it is decided before StreamMode
    // is forced off below.
    FCommunication->SetUSBDelay(
        FCommunication->Kind() == TCommunicationKind::ckCOMPort && StreamMode ? 10 : 0);
    ResetStatistics();
    const bool streamMode = StreamMode;
    // The configuration is always read record by record; TRestore puts the mode back on every way
    // out.
    StreamMode = false;
    struct TRestore {
        bool& Mode;
        bool Value;
        ~TRestore() { Mode = Value; }
    } restore{StreamMode, streamMode};

    // The caller's identifiers are replaced by those of ConfigKinds, one range per kind.
    RecordIdentifiers.clear();
    for (const TFMRecordType kind : ConfigKinds)
        RecordIdentifiers.append(FMInfo().GetIDByType(kind));
    const int last = static_cast<int>(RecordIdentifiers.size()) - 1;

    TProgressInfoGuard guard;
    if (FDeviceInfo->IsVirtualECR())
        ShowProgressInfoReadingVirtualECRConfiguration();
    else
        ShowProgressInfoReadingDeviceConfiguration();
    if (TProgressInfo* progress = ProgressInfoForm())
        progress->SetMax(last);

    // FM is not set here, so CheckRangeRequest only reports the device's error, and each answer of
    // a known kind becomes an object added to Config.
    return ReadRecords(
        [this, Config](const QByteArray& answer) {
            const TRecordAnswer a = ParseRecordAnswer(answer);
            const TFMRecordType kind = TakeRecordAnswer(a);
            if (kind != TFMRecordType::Unknown)
                Config->Add(TFiscalMemory::GetFMObject(kind, a.Number, a.Data, true, true, a.Hidden));
        },
        [this, last] {
            FMReadProgress(Format(rstrReadingConfig, RecordIdentifierIndex, last),
                           Format(rstrReadBytes, FCommunication->ReadBytesCount()), RecordIdentifierIndex);
        });
}

#include "device_link/ProtectedMemoryReader.h"

#include "common/CodePages.h"
#include "common/ConfigString.h"
#include "common/Conversions.h"
#include "common/FileOps.h"
#include "common/FolderReplacement.h"
#include "common/Folders.h"
#include "common/IniFile.h"
#include "common/Leftovers.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "common/StoredFileWrite.h"
#include "device_link/AnswerFields.h"
#include "device_link/Communication.h"
#include "device_link/PacketFrame.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceFolderRule.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/JSONSearch.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMIndex.h"
#include "protected_memory/PMInfo.h"
#include "protected_memory/PMParser.h"
#include "protected_memory/PMStoredIds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <zlib.h>

namespace {
const char* const PMReaderUnit = "FiscalPrinter.ProtectedMemory.Reader";
} // namespace

TUnitText rstrProtectedMemoryReaderExecuteFailed{PMReaderUnit,
                                                 "Wykonanie ProtectedMemoryReader.Execute nie powiodło się"};
TUnitText rstrNoDocumentsFound{PMReaderUnit, "Urządzenie nie znalazło dokumentów spełniających kryteria wyszukiwania."};
TUnitText rstrInvalidJPKId{PMReaderUnit,
                           "Odebrany JPKId dokumentu %s różni się od zażądanego %d.\r\nKomunikacja zostaje "
                           "przerwana. Można spróbować ją ponownić."};
TUnitText rstrDocumentRetransmissionsExceeded{
    PMReaderUnit, "Nie powiodło się odebranie poprawnych danych dokumentu (%s, JPKID = %d). Ilość retransmisji: %d."};
TUnitText rstrCertificateRetransmissionsExceeded{
    PMReaderUnit, "Nie powiodło się odebranie poprawnych danych certyfikatu nr %d. Ilość retransmisji: %d."};
TUnitText rstrDocumentsEndedEarly{PMReaderUnit, "Odczyt pamięci dokumentów jest niekompletny: urządzenie nie wydało "
                                                "dokumentu o JPKID %d (status %d), choć jako ostatni podało JPKID %d."};
TUnitText rstrDailyReportBrokenOff{PMReaderUnit,
                                   "Urządzenie przerwało przesyłanie raportu dobowego %d po %d b (status %d)."};
TUnitText rstrDailyReportsPassedOver{
    PMReaderUnit, "Urządzenie nie wydało danych raportów dobowych o numerach: %s (razem %d); zostały one pominięte."};
TUnitText rstrCertificateNotGiven{PMReaderUnit, "Urządzenie nie wydało certyfikatu nr %d (status %d)."};
TUnitText rstrNewDocumentsStored{PMReaderUnit, "Nowe dokumenty zapisane do tego miejsca: %d."};
TUnitText rstrNoNewDocumentStored{PMReaderUnit, "Nie zapisano żadnego nowego dokumentu."};
TUnitText rstrEarlierDocumentsDropped{PMReaderUnit,
                                      "Dokumenty zapisane wcześniej, których nie ma w nowych danych: %d."};
TUnitText rstrNothingToReplaceEarlier{PMReaderUnit,
                                      "Odczyt nie przyniósł żadnego dokumentu, a zastąpiłby dokumenty zapisane "
                                      "wcześniej (%d)."};
TUnitText rstrRequestOfCertificate{PMReaderUnit, "żądania certyfikatu nr %s"};
TUnitText rstrRequestOfDailyReport{PMReaderUnit, "żądania danych raportu dobowego nr %s"};
TUnitText rstrRequestOfDocument{PMReaderUnit, "żądania dokumentu o JPKID %s"};
TUnitText rstrRequestOfDocumentByDate{PMReaderUnit, "żądania dokumentu od chwili %s"};
TUnitText rstrDocumentsDroppedInReports{PMReaderUnit,
                                        "Część danych odebranych z urządzenia była uszkodzona i została "
                                        "pominięta. Pominięte dokumenty: %d, w raportach dobowych o numerach: %s."};

namespace {

// Daily-report numbers in order, runs of successive numbers as "first-last";
// a long list is cut short ("..."), the message's count tells the rest.
QString ReportNumbersText(const QList<int32_t>& Numbers)
{
    constexpr int MaxRunsListed = 20;
    QStringList runs;
    for (qsizetype i = 0; i < Numbers.size();) {
        qsizetype j = i;
        while (j + 1 < Numbers.size() && Numbers[j + 1] == Numbers[j] + 1)
            ++j;
        if (runs.size() == MaxRunsListed) {
            runs.append(QStringLiteral("..."));
            break;
        }
        runs.append(j == i ? QString::number(Numbers[i])
                           : QString::number(Numbers[i]) + QLatin1Char('-') + QString::number(Numbers[j]));
        i = j + 1;
    }
    return runs.join(QStringLiteral(", "));
}

TUnitText rstrMaxRetransmissions{PMReaderUnit, "Nie powiodło się odebranie poprawnych danych. Ilość retransmisji: %d."};
TUnitText rstrReading{PMReaderUnit, "Odczytywanie pamięci dokumentów..."};
TUnitText rstrPMReadBytes{PMReaderUnit, "Odczytano %d b"};
TUnitText rstrReadingDocument{PMReaderUnit, "Odczytywanie pamięci dokumentów (dokument %d z %d)..."};
TUnitText rstrReadingDailyReport{PMReaderUnit, "Odczytywanie pamięci dokumentów (raport dobowy %d z %d)..."};
TUnitText rstrPartJSON{PMReaderUnit, "dane JSON"};
TUnitText rstrPartPrintout{PMReaderUnit, "wydruk"};
TUnitText rstrPartMetadata{PMReaderUnit, "metadane"};
TUnitText rstrLogInvalidFrame{PMReaderUnit, "Nieprawidłowa ramka odebranych danych"};
TUnitText rstrLogInvalidCRC{PMReaderUnit, "Nieprawidłowa suma kontrolna odebranych danych"};
TUnitText rstrLogInvalidJPKId{PMReaderUnit, "Nieprawidłowy JPKId"};
TUnitText rstrLogInvalidData{PMReaderUnit, "Nieprawidłowe dane porcji dokumentu"};
TUnitText rstrLogStalePortion{PMReaderUnit, "Porcja danych nie jest kolejną porcją dokumentu"};
TUnitText rstrLogRepeatedAnswer{PMReaderUnit, "Pominięto powtórnie odebraną porcję danych"};
TUnitText rstrPMLogPortion{PMReaderUnit, "Odebrano %d z %d bajtów:"};
TUnitText rstrPMLogLastPortion{PMReaderUnit, "Odebrano ostatnią porcję %d z %d bajtów:"};
TUnitText rstrLogDocumentPortion{PMReaderUnit, "Odebrano %d z %d bajtów od pozycji %d:"};
TUnitText rstrLogLastDocumentPortion{PMReaderUnit, "Odebrano ostatnią porcję %d z %d bajtów od pozycji %d:"};
TUnitText rstrPMLogDeviceError{PMReaderUnit, "Podczas odbierania danych wystąpił błąd."};
TUnitText rstrPMLogInvalidStatus{PMReaderUnit, "Urządzenie odesłało nieprawidłowy status %d w pakiecie %s"};
TUnitText rstrLogWriteDate{PMReaderUnit, "  Data zapisu: "};
TUnitText rstrPMLogData{PMReaderUnit, "  Dane: "};
TUnitText rstrLogDocument{PMReaderUnit, "  Dokument: "};
TUnitText rstrLogJPKId{PMReaderUnit, "  JPKId: "};
TUnitText rstrLogIDZ{PMReaderUnit, "  IDZ: "};

const QByteArray PMLineEnd("\r");
const QByteArray Slash("/");

QString Chars(const QByteArray& Bytes)
{
    return QString::fromLatin1(Bytes);
}

void PMReadProgress(const QString& Main, const QString& Sub, int64_t Position)
{
    if (TProgressInfo* progress = ProgressInfoForm()) {
        progress->SetMainText(Main);
        progress->SetSubText(Sub);
        progress->SetPosition(Position);
    }
}

// The answer's body after its name; empty Name when none is there.
QByteArray AnswerBody(const QByteArray& Response, QByteArray& Name)
{
    const QByteArray payload = TFiscalPrinterDataReader::AnswerPayload(Response);
    // "@PMBDD" before "@PMD" would never match it, but "@PMD" is no prefix of
    // "@PMBDD" either; the longest names are looked for first all the same.
    for (const char* n : {"@PMBDD", "@PMR", "@PMD", "@PMC"}) {
        const qsizetype at = payload.indexOf(n);
        if (at >= 0) {
            Name = n;
            return payload.mid(at + Name.size());
        }
    }
    Name.clear();
    return {};
}

// A number field of an answer for the log (0 when it is none).
int64_t LoggedNumber(const QByteArray& Field)
{
    int64_t v = 0;
    return TAnswerFields::TryInteger64(Field, v) ? v : 0;
}

QByteArray Base64URL(const QByteArray& Bytes)
{
    return Bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A zlib stream (RFC 1950) of the bytes.
QByteArray Zlib(const QByteArray& Data)
{
    uLongf size = compressBound(uLong(Data.size()));
    QByteArray out(qsizetype(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(Data.constData()),
                  uLong(Data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    out.truncate(qsizetype(size));
    return out;
}

} // namespace

TProtectedMemoryReader::TProtectedMemoryReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                               TProtectedMemoryReaderParameters* AParameters,
                                               const QString& ABackupFileName, bool ASkipCorrupted)
    : TFiscalPrinterDataReader(ACommunication, ADeviceInfo), BackupFileName(ABackupFileName),
      SkipCorrupted(ASkipCorrupted), Parameters(AParameters)
{
}

TProtectedMemoryReader::~TProtectedMemoryReader()
{
    // Tasks use the store: they end before it goes.
    try {
        WaitForAllTasks();
    } catch (...) {
    }
    ReleaseStore();
}

bool TProtectedMemoryReader::IsDocumentMode() const
{
    return Parameters && !Parameters->StreamMode;
}

bool TProtectedMemoryReader::IsDateTimeJSONRequest() const
{
    return IsDocumentMode() && RequestType == TRequestType::rtGetJSONData &&
           (Parameters->UseFromDateAndTime || Parameters->UseToDateAndTime);
}

bool TProtectedMemoryReader::ReplacesEarlierData() const
{
    return BackupFileName.isEmpty() && Parameters && Parameters->ClearPreviousData;
}

TStoreFate TProtectedMemoryReader::StoreFate() const
{
    // What a read that would have replaced the earlier data keeps as it was
    // is the protected-memory folder, its documents ("Device.Info" is
    // written only with a read that ends well).
    return ReplacesEarlierData() ? EarlierStoreFate() : TStoreFate::ReadPartKept;
}

QString TProtectedMemoryReader::StoreSentence() const
{
    if (!BackupFileName.isEmpty() || ReplacesEarlierData())
        return StoreFateText(StoreFate());
    // What the store folder holds now that it did not hold before the read;
    // a store that cannot be counted is told as before.
    const std::optional<QSet<int64_t>> now = PMStoredIdsIfReadable(FDeviceInfo->GetProtectedMemoryStorageFolder(false));
    const std::optional<QSet<int64_t>>& earlier = FStore.EarlierIds();
    if (!now || !earlier)
        return StoreFateText(StoreFate());
    int64_t added = 0;
    for (const int64_t id : *now)
        added += !earlier->contains(id);
    return added > 0 ? Format(rstrNewDocumentsStored, added) : rstrNoNewDocumentStored.Text();
}

QString TProtectedMemoryReader::RequestInWords(const QByteArray& Payload) const
{
    // The number (or date) after the request's name, up to its first
    // separator.
    const auto argument = [&](const char* Name) {
        const qsizetype at = Payload.indexOf(Name);
        if (at < 0)
            return QString();
        const QByteArray rest = Payload.mid(at + qsizetype(qstrlen(Name)));
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != '/' && rest[end] != '\r')
            ++end;
        return QString::fromLatin1(rest.left(end));
    };
    const std::pair<const char*, const TUnitText*> names[] = {
        {"@PMK", &rstrRequestOfCertificate},
        {"@PMF", &rstrRequestOfDailyReport},
        {"@PMI", &rstrRequestOfDocument},
        {"@PMBD", &rstrRequestOfDocumentByDate},
    };
    for (const auto& [name, text] : names)
        if (Payload.contains(name))
            return Format(*text, argument(name));
    return TFiscalPrinterDataReader::RequestInWords(Payload);
}

QString TProtectedMemoryReader::PassedOverMessage() const
{
    if (FPassedOverReports.isEmpty())
        return QString();
    return Format(rstrDailyReportsPassedOver, ReportNumbersText(FPassedOverReports),
                  int64_t(FPassedOverReports.size()));
}

QList<int32_t> TProtectedMemoryReader::DroppedInReports() const
{
    QList<int32_t> reports;
    for (const TReportSkip& s : FReportSkips)
        if (s.Documents > 0)
            reports.append(s.Report);
    return reports;
}

QString TProtectedMemoryReader::DroppedMessage() const
{
    const QList<int32_t> reports = DroppedInReports();
    if (reports.isEmpty())
        return QString();
    int64_t documents = 0;
    for (const TReportSkip& s : FReportSkips)
        documents += s.Documents;
    return Format(rstrDocumentsDroppedInReports, documents, ReportNumbersText(reports));
}

QString TProtectedMemoryReader::LeftOutMessage() const
{
    QStringList lines;
    const int64_t dropped = FStore.EarlierDocumentsDropped();
    const QString earlier = dropped > 0 ? Format(rstrEarlierDocumentsDropped, dropped) : QString();
    for (const QString& line : {PassedOverMessage(), DroppedMessage(), earlier, NothingNewMessage()})
        if (!line.isEmpty())
            lines << line;
    return lines.join(QStringLiteral("\r\n"));
}

bool TProtectedMemoryReader::GetSkipDuplicates() const
{
    return !(Parameters && Parameters->ClearPreviousData);
}

// ---- Requests ---------------------------------------------------------------

TPackets TProtectedMemoryReader::BuildRequest()
{
    TPackets packets = TFiscalPrinterDataReader::BuildRequest();
    QByteArray request;
    if (RequestType == TRequestType::rtGetCertificates) {
        request = "0@PMK" + QByteArray::number(CertificateIndex) + Slash;
    } else if (!IsDocumentMode()) {
        QByteArray p;
        if (StartOfFile) {
            p = "0";
        } else if (ForceRetransmission) {
            p = "3";
            WriteLog(QStringLiteral(">>> RETRANSMISJA <<<"));
        } else {
            p = ResponseSize == TResponseSize::rs256kB ? "1" : "2";
        }
        const bool serial = FCommunication && FCommunication->Kind() == TCommunicationKind::ckCOMPort;
        request = p + (serial ? ";11" : "") + "@PMF" + QByteArray::number(LastDailyReportNumber) + Slash;
    } else {
        const QByteArray s = StartOfFile ? "0" : "1";
        const QByteArray i = Parameters->WithIDZ ? "1" : "0";
        const QByteArray m = QByteArray::number(Parameters->Documents);
        if (IsDateTimeJSONRequest()) {
            QByteArray d = TConverter::DateTimeToStr(LastDateAndTime, true, false).toLatin1();
            d.replace(',', '.');
            request = s + "@PMBD" + d + PMLineEnd + i + "/0/" + m + Slash;
        } else {
            const QByteArray k = RequestType == TRequestType::rtGetPrintout   ? "1"
                                 : RequestType == TRequestType::rtGetMetaData ? "2"
                                                                              : "0";
            request = s + "@PMI" + QByteArray::number(LastJPKId) + Slash + i + Slash + k + Slash + m + Slash;
        }
    }
    AddPacket(packets, request);
    return packets;
}

// ---- Answers ----------------------------------------------------------------

void TProtectedMemoryReader::ProcessResponse(const QByteArray& Response)
{
    TFiscalPrinterDataReader::ProcessResponse(Response);
    QByteArray name;
    const QByteArray body = AnswerBody(Response, name);
    if (name == "@PMC")
        ProcessCertificateResponse(body);
    else if (name == "@PMR")
        ProcessStreamResponse(body);
    else if (name == "@PMD" || name == "@PMBDD")
        ProcessDocumentResponse(body, name == "@PMBDD");
    else
        throw EInvalidPacketFrame(rstrLogInvalidFrame.Text());
}

void TProtectedMemoryReader::ProcessStreamResponse(const QByteArray& Body)
{
    TAnswerFields fields(Body, Body);
    const int32_t status = fields.Integer(Slash);
    const QByteArray total = fields.Bytes(Slash);
    const QByteArray date = fields.Bytes(Slash);
    // The data may hold CR LF themselves: they run to the last CR.
    const QByteArray& rest = fields.Rest();
    const qsizetype lastCR = rest.lastIndexOf('\r');
    const QByteArray data = lastCR >= 0 ? rest.left(lastCR) : rest;
    FLastAnswerStatus = status;
    if (!data.isEmpty())
        DailyReportBuffer += data;
    switch (status) {
    case 0:
        EndOfFile = false;
        NoMoreData = false;
        break;
    case 1:
        EndOfFile = true;
        NoMoreData = FDeviceInfo && LastDailyReportNumber >= FDeviceInfo->LiczbaRaportowDobowych() + 1;
        break;
    default:
        EndOfFile = true;
        NoMoreData = true;
        break;
    }
    if (LogDataRead) {
        switch (status) {
        case 0:
            WriteLog(Format(rstrPMLogPortion, int64_t(data.size()), LoggedNumber(total)));
            break;
        case 1:
            WriteLog(Format(rstrPMLogLastPortion, int64_t(data.size()), LoggedNumber(total)));
            break;
        case 9:
            WriteLog(rstrPMLogDeviceError.Text());
            break;
        default:
            WriteLog(Format(rstrPMLogInvalidStatus, status, QStringLiteral("@PMR")));
            break;
        }
        if (!date.isEmpty())
            WriteLog(rstrLogWriteDate.Text() + Chars(date));
        if (!data.isEmpty())
            WriteLog(rstrPMLogData.Text() + Chars(data));
    }
    if (!EndOfFile)
        return;
    if (status != 0 && status != 1) {
        // The device gave up: it says why when it knows, at the first answer
        // for a report as at a later one. A report it broke off is never
        // parsed as if it were whole; one it gave nothing of, without an
        // error, is the end of its reports.
        const QString where =
            Format(rstrDailyReportBrokenOff, LastDailyReportNumber, int64_t(DailyReportBuffer.size()), status);
        RaiseNamedDeviceError(where);
        if (!DailyReportBuffer.isEmpty())
            throw EDeviceReadIncomplete(where);
    }
    if (!DailyReportBuffer.isEmpty()) {
        // Documents of the report dropped as damaged do not end the read: its
        // end tells them.
        ParseDataInStreamMode();
        ++LastDailyReportNumber;
        FEmptyReportAnswers = 0;
        NoMoreData = Parameters && Parameters->IsToDailyReportNumberUsed() &&
                     LastDailyReportNumber > Parameters->ToDailyReportNumber;
    } else if (status == 1 && !NoMoreData && ++FEmptyReportAnswers >= MaxEmptyDailyReportAnswers) {
        // A report the device does not hold: the next one; the end of the
        // read tells which were passed over.
        FPassedOverReports.append(LastDailyReportNumber);
        NoteReportParsed(LastDailyReportNumber, false);
        ++LastDailyReportNumber;
        FEmptyReportAnswers = 0;
        NoMoreData = Parameters && Parameters->IsToDailyReportNumberUsed() &&
                     LastDailyReportNumber > Parameters->ToDailyReportNumber;
    }
}

void TProtectedMemoryReader::ProcessDocumentResponse(const QByteArray& Body, bool ByDate)
{
    TAnswerFields fields(Body, Body);
    const int32_t status = fields.Integer(Slash);
    const int32_t type = fields.Integer(Slash);
    const QByteArray total = fields.Bytes(Slash);
    const QByteArray offset = fields.Bytes(Slash);
    if (ByDate)
        fields.Integer(Slash); // a number, not used
    const QByteArray jpkIdText = fields.Bytes(PMLineEnd);
    const QByteArray idz = fields.Bytes(PMLineEnd);
    QByteArray docDate;
    if (ByDate)
        docDate = fields.Bytes(PMLineEnd);
    const QByteArray text = fields.Bytes(PMLineEnd);

    int64_t received = -1;
    const bool numeric = TAnswerFields::TryInteger64(jpkIdText, received);
    if (LastJPKId < 1)
        LastJPKId = 1;
    // The device passes over unwanted kinds, and a read by date finds its
    // document by its time: the id received is then the one asked for.
    const bool takeReceived = ByDate || (Parameters && Parameters->Documents != PMInfo().GetIntMaskForAll());
    if (takeReceived && numeric && received > 0 && status != 9)
        LastJPKId = received;
    if (numeric && received != 0 && received != LastJPKId && status != 9)
        throw EInvalidJPKId(Format(rstrInvalidJPKId, Chars(jpkIdText), LastJPKId));
    if (ByDate && (status == 0 || status == 1 || status == 2) && !docDate.isEmpty())
        LastDateAndTime = TConverter::UTCStrToLocalTime(Chars(docDate));

    // A portion must continue the part where it stands: an answer that does
    // not is a late answer to an earlier request, and the part is asked for
    // again.
    int64_t offsetValue = 0;
    if (status != 9 && TAnswerFields::TryInteger64(offset, offsetValue) && offsetValue != DataBuffer.size())
        throw EInvalidPacketFrame(rstrLogStalePortion.Text());
    QByteArray data;
    if (!text.isEmpty()) {
        // A portion whose Adler-32 does not match raises: it is asked for again.
        CallWithCorruptedDataGuard([&] {
            data = TConverter::ZDecompress(PMBase64URLDecode(text), true, true, false, PMMaxInflatedPartSize);
        });
        if (DataBuffer.size() + data.size() > PMMaxInflatedPartSize)
            throw ECorruptedDataReceived(rstrCorruptedDataReceived.Text());
        if (!BackupFileName.isEmpty())
            DataBase64 += text;
        DataBuffer += data;
        ++FPortionsOfPart;
    }
    FLastAnswerStatus = status;
    switch (status) {
    case 0:
        EndOfFile = false;
        NoMoreData = false;
        break;
    case 1:
    case 2:
        EndOfFile = true;
        NoMoreData = false;
        break;
    default:
        EndOfFile = true;
        NoMoreData = true;
        break;
    }
    if (LogDataRead) {
        int64_t totalValue = 0;
        TAnswerFields::TryInteger64(total, totalValue);
        switch (status) {
        case 0: WriteLog(Format(rstrLogDocumentPortion, int64_t(data.size()), totalValue, offsetValue)); break;
        case 1:
        case 2: WriteLog(Format(rstrLogLastDocumentPortion, int64_t(data.size()), totalValue, offsetValue)); break;
        case 9:
            WriteLog(rstrPMLogDeviceError.Text());
            break;
        default:
            WriteLog(Format(rstrPMLogInvalidStatus, status, QStringLiteral("@PMD")));
            break;
        }
        WriteLog(rstrLogDocument.Text() + PMInfo().GetNameByIntType(type));
        if (!jpkIdText.isEmpty())
            WriteLog(rstrLogJPKId.Text() + Chars(jpkIdText));
        if (!idz.isEmpty())
            WriteLog(rstrLogIDZ.Text() + Chars(idz));
        if (!data.isEmpty())
            WriteLog(rstrPMLogData.Text() + Chars(data));
    }
    // The device's end ("no document") before the last id it reported, in a
    // read of every document by id, ends the read as the device says, but
    // the read is incomplete.
    // The device says why when it knows: its error for the last command ends
    // the read at once.
    if (status != 0 && status != 1 && status != 2 && !takeReceived && FDocumentsEndedEarly.isEmpty() && FDeviceInfo &&
        LastJPKId <= FDeviceInfo->OstatniJPKID() &&
        !(Parameters && Parameters->IsToJPKIdUsed() && LastJPKId > Parameters->ToJPKId)) {
        const QString where = Format(rstrDocumentsEndedEarly, LastJPKId, status, FDeviceInfo->OstatniJPKID());
        RaiseNamedDeviceError(where);
        FDocumentsEndedEarly = where;
    }
    int32_t effective = status;
    // A document beyond the upper bound (its time, or the id the device
    // passed on to) ends the read and is not taken.
    const bool beyondTime = ByDate && Parameters && Parameters->UseToDateAndTime &&
                            LastDateAndTime > Parameters->ToDateAndTime;
    const bool beyondId = takeReceived && RequestType == TRequestType::rtGetJSONData && numeric && Parameters &&
                          Parameters->IsToJPKIdUsed() && received > Parameters->ToJPKId;
    if ((beyondTime || beyondId) && status != 9) {
        EndOfFile = true;
        NoMoreData = true;
        effective = 9; // the document lies beyond the bound: not taken
    }
    if (!EndOfFile || effective == 9 || (effective != 1 && effective != 2))
        return;
    if (numeric && received > 0)
        LastJPKId = received;
    if (LogDataRead && !DataBuffer.isEmpty()) {
        // The log shows the part; what cannot be indented (a JWS) is shown as
        // it came. The log never changes what the read does.
        QString shown = CodePages::Win1250ToText(DataBuffer);
        if (RequestType == TRequestType::rtGetJSONData) {
            try {
                shown = FormatJSONText(shown);
            } catch (const Exception&) {
            }
        }
        WriteLog(shown);
    }
    switch (RequestType) {
    case TRequestType::rtGetPrintout:
        if (!DataBuffer.isEmpty())
            StorePrintout(DataBuffer, PartBase64());
        break;
    case TRequestType::rtGetMetaData: {
        if (!DataBuffer.isEmpty())
            StoreMetadata(DataBuffer, PartBase64());
        SaveBuffers(-1, -1, true);
        ++LastJPKId;
        LastDateAndTime += 1.0 / 86400000.0;
        const bool pastUpper = Parameters && Parameters->IsToJPKIdUsed() && LastJPKId > Parameters->ToJPKId;
        // Without an upper limit the read ends at the device's last document.
        const bool pastLast = FDeviceInfo && FDeviceInfo->OstatniJPKID() > 0 && LastJPKId > FDeviceInfo->OstatniJPKID();
        NoMoreData = pastUpper || pastLast;
        break;
    }
    case TRequestType::rtGetJSONData:
        StoreJPK(DataBuffer, PartBase64());
        AddJPKCount(1);
        break;
    default: break;
    }
}

QByteArray TProtectedMemoryReader::PartBase64() const
{
    if (BackupFileName.isEmpty())
        return {};
    // Each portion is a zlib stream of its own: a part of several portions is
    // written as one stream, so that the backup line reads back whole.
    if (FPortionsOfPart <= 1)
        return DataBase64;
    return Base64URL(Zlib(DataBuffer));
}

void TProtectedMemoryReader::ProcessCertificateResponse(const QByteArray& Body)
{
    TAnswerFields fields(Body, Body);
    const int32_t status = fields.Integer(Slash);
    const QByteArray length = fields.Bytes(Slash);
    const QByteArray date = fields.Bytes(Slash);
    const QByteArray data = PMBase64URLDecode(fields.Bytes(PMLineEnd));
    FLastAnswerStatus = status;
    if (status == 1) {
        if (!data.isEmpty())
            SaveCertificate(data);
        NoMoreData = false;
    } else {
        NoMoreData = true;
    }
    if (LogDataRead) {
        switch (status) {
        case 1:
            WriteLog(Format(rstrPMLogLastPortion, int64_t(data.size()), LoggedNumber(length)));
            break;
        case 9:
            WriteLog(rstrPMLogDeviceError.Text());
            break;
        default:
            WriteLog(Format(rstrPMLogInvalidStatus, status, QStringLiteral("@PMC")));
            break;
        }
        if (!date.isEmpty())
            WriteLog(rstrLogWriteDate.Text() + Chars(date));
        if (!data.isEmpty())
            WriteLog(rstrPMLogData.Text() + Chars(data));
    }
    // The end of the certificates, unless the device failed the request: a
    // certificate it holds but did not give ends the read, which says which.
    if (status != 1)
        RaiseNamedDeviceError(Format(rstrCertificateNotGiven, CertificateIndex, status));
}

void TProtectedMemoryReader::SaveCertificate(const QByteArray& Data)
{
    if (Data.size() != CertificateRecordSize)
        return;
    const uint16_t number = qFromLittleEndian<uint16_t>(Data.constData());
    const uint16_t length = qFromLittleEndian<uint16_t>(Data.constData() + 2);
    const QByteArray bytes = Data.mid(4, std::min<int>(length, CertificateRecordSize - 4));
    const QString name = CertificatesFolder + QString::number(number) + QStringLiteral(".crt");
    // A read that adds finds the certificates stored before: each stays whole.
    QString reason;
    if (!WriteStoredFile(name, bytes, reason))
        throw EPMFileError(Format(rstrPMFileCreateError, name, reason));
}

// ---- Storing ----------------------------------------------------------------

void TProtectedMemoryReader::StoreJPK(const QByteArray& Data, const QByteArray& Base64)
{
    JPKBuffer = Data;
    JPKBase64 = Base64;
    if (FDeviceInfo && FDeviceInfo->NumerUnikatowy() == TDeviceInfo::UnknownText) {
        // The first document names the device. Its earlier documents are
        // replaced, but only when the whole read is complete: the documents
        // go to a fresh folder (CommitReplacement), and "Device.Info" with
        // them.
        QByteArray jws, jpk;
        TPMParser::SplitDataBuffer(Data, jws, jpk);
        TPMParser::NameDeviceFrom(jpk, *FDeviceInfo);
        // The same device stored before keeps what earlier reads learnt of
        // it that the document does not tell.
        if (TPMReadStore::KeepEarlierDeviceInfo(*FDeviceInfo))
            TPMParser::NameDeviceFrom(jpk, *FDeviceInfo);
        FStore.NoteEarlierStore();
        StorageFolder = FStore.BeginReplacement();
        if (!PM)
            CreateStore(StorageFolder, false);
    }
}

void TProtectedMemoryReader::CreateStore(const QString& Folder, bool LoadIndex)
{
    const bool separate = PMInfo().SaveDataInSeparateFiles();
    FOwnedPM = std::make_unique<TPM>(separate ? TPMStorageType::SeparateFiles : TPMStorageType::IndexAndData, Folder);
    if (!separate && LoadIndex)
        FOwnedPM->LoadIndex();
    PM = FOwnedPM.get();
    FStore.SetStore(PM);
}

void TProtectedMemoryReader::ReleaseStore()
{
    FStore.SetStore(nullptr);
    PM = nullptr;
    FOwnedPM.reset();
}

void TProtectedMemoryReader::CommitReplacement()
{
    if (!FStore.Replaces())
        return;
    FStore.CommitReplacement();
    if (const int64_t dropped = FStore.EarlierDocumentsDropped(); dropped > 0)
        WriteLog(Format(rstrEarlierDocumentsDropped, dropped), TLoggerFlag::lfDateAndTime);
}

QString TProtectedMemoryReader::NothingNewMessage() const
{
    return FStore.NothingNew() ? rstrNoNewDocumentStored.Text() : QString();
}

void TProtectedMemoryReader::NoteReportParsed(int32_t Report, bool Whole)
{
    if (PM && BackupFileName.isEmpty())
        FStore.ReportParsed(Report, Whole);
}

void TProtectedMemoryReader::TellStoreFate(Exception& Failure, TStoreFate Fate) const
{
    Failure.SetMessage(InStoreFolder(Failure.Message()));
    if (dynamic_cast<const EPMDataWriteError*>(&Failure) || dynamic_cast<const EPMIndexWriteError*>(&Failure) ||
        dynamic_cast<const EIniFileError*>(&Failure) || dynamic_cast<const EFolderReplacementError*>(&Failure))
        Failure.SetMessage(WithSentence(Failure.Message(), StoreFateText(Fate)));
}

QString TProtectedMemoryReader::InStoreFolder(const QString& Message) const
{
    if (FStore.FreshFolder().isEmpty())
        return Message;
    QString out = Message;
    return out.replace(FStore.FreshFolder(), FStore.ReplacedFolder());
}

void TProtectedMemoryReader::StorePrintout(const QByteArray& Data, const QByteArray& Base64)
{
    PRNBuffer = Data;
    PRNBase64 = Base64;
}

void TProtectedMemoryReader::StoreMetadata(const QByteArray& Data, const QByteArray& Base64)
{
    MTDBuffer = Data;
    MTDBase64 = Base64;
}

void TProtectedMemoryReader::SaveBuffers(int64_t JPKId, int32_t DocumentType, bool InTask)
{
    if (MTDBuffer.isEmpty() && MTDBase64.isEmpty() && PRNBuffer.isEmpty() && PRNBase64.isEmpty() &&
        JPKBuffer.isEmpty() && JPKBase64.isEmpty())
        return;
    struct TParts {
        QByteArray JPK, JPK64, PRN, PRN64, MTD, MTD64;
    };
    auto parts = std::make_shared<TParts>(
        TParts{std::move(JPKBuffer), std::move(JPKBase64), std::move(PRNBuffer), std::move(PRNBase64),
               std::move(MTDBuffer), std::move(MTDBase64)});
    JPKBuffer.clear();
    JPKBase64.clear();
    PRNBuffer.clear();
    PRNBase64.clear();
    MTDBuffer.clear();
    MTDBase64.clear();
    TPM* pm = PM;
    TDeviceInfo* info = FDeviceInfo;
    const QString backup = BackupFileName;
    const bool skip = GetSkipDuplicates();
    const auto store = [parts, pm, info, backup, skip, JPKId, DocumentType]() -> int32_t {
        int32_t count = 0;
        CallWithCorruptedDataGuard([&] {
            TPMDocumentModeParser parser(pm, info, backup, skip);
            parser.StoreJPK(parts->JPK, parts->JPK64);
            parser.StorePrintout(parts->PRN, parts->PRN64);
            parser.StoreMetadata(parts->MTD, parts->MTD64);
            parser.SaveBuffers(JPKId, DocumentType);
            count = parser.JPKCount();
        });
        return count;
    };
    if (!InTask) {
        AddJPKCount(store());
        return;
    }
    WaitForFreeTaskSlot(MaxPendingTasks);
    FTasks.push_back(std::async(std::launch::async, store));
    FTasksStarted = true;
}

void TProtectedMemoryReader::WaitForFreeTaskSlot(int Limit)
{
    for (;;) {
        for (auto it = FTasks.begin(); it != FTasks.end();) {
            if (it->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
                ++it;
                continue;
            }
            std::future<int32_t> done = std::move(*it);
            it = FTasks.erase(it);
            AddJPKCount(done.get()); // a failed task raises its failure here
        }
        if (int(FTasks.size()) < Limit)
            return;
        FTasks.front().wait();
    }
}

void TProtectedMemoryReader::WaitForAllTasks()
{
    std::exception_ptr failure;
    for (auto& task : FTasks) {
        try {
            AddJPKCount(task.get());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    FTasks.clear();
    if (failure)
        std::rethrow_exception(failure);
}

void TProtectedMemoryReader::ParseDataInStreamMode(const QString& Path)
{
    const bool ignoreAdler = FCommunication && GetConfigIgnoreAdler32Error(FCommunication->ConfigString());
    CallWithCorruptedDataGuard([&] {
        TPMStreamModeParser parser(PM, FDeviceInfo, BackupFileName, DailyReportBuffer, GetSkipDuplicates());
        parser.Parse(ignoreAdler, SkipCorrupted);
        const TPMParserSkips& skips = parser.Skipped();
        if (!skips.IsEmpty())
            FReportSkips.append({Path, skips.DroppedDocuments, skips.DroppedBytes, LastDailyReportNumber});
        NoteReportParsed(LastDailyReportNumber, skips.IsEmpty());
    });
    AddJPKCount(1);
}

// ---- Progress ---------------------------------------------------------------

void TProtectedMemoryReader::StartProgress()
{
    ShowProgressInfoReadingProtectedMemory();
    TProgressInfo* progress = ProgressInfoForm();
    if (!progress)
        return;
    progress->SetMainText(rstrReading.Text());
    progress->SetSubText(FCommunication ? Format(rstrPMReadBytes, FCommunication->ReadBytesCount()) : QString());
    if (IsDocumentMode()) {
        progress->SetMin(0);
        progress->SetMax(std::max<int64_t>(FDeviceInfo->OstatniJPKID(), 1));
    } else {
        progress->SetMin(FDeviceInfo->PierwszyRaportDobowyWPamieciChronionej());
        progress->SetMax(FDeviceInfo->LiczbaRaportowDobowych() + 1);
    }
}

void TProtectedMemoryReader::UpdateProgress()
{
    const QString sub = FCommunication ? Format(rstrPMReadBytes, FCommunication->ReadBytesCount()) : QString();
    if (IsDocumentMode())
        PMReadProgress(Format(rstrReadingDocument, LastJPKId, FDeviceInfo->OstatniJPKID()), sub, LastJPKId);
    else
        PMReadProgress(Format(rstrReadingDailyReport, LastDailyReportNumber, FDeviceInfo->LiczbaRaportowDobowych() + 1),
                       sub, LastDailyReportNumber);
}

// ---- The read ---------------------------------------------------------------

void TProtectedMemoryReader::Drain()
{
    FCommunication->RemoveAllWaitingData();
    FCommunication->Clear();
    if (FCommunication->Kind() == TCommunicationKind::ckTCPIP)
        FCommunication->Reconnect();
}

void TProtectedMemoryReader::AwaitLateAnswer()
{
    // An answer that was only late must not be taken for the answer to the
    // request sent again: whatever still comes within the time-out is let go.
    for (int i = 0; i < MaxLateAnswers; ++i) {
        QByteArray late;
        try {
            if (!FCommunication->Read(late, QList<QByteArray>{PacketFrame::End}))
                return;
        } catch (const ECommunicationBroken&) {
            return;
        }
    }
}

void TProtectedMemoryReader::RaiseAttemptsFailed(bool OnlyTimeOuts, const QString& Retransmissions) const
{
    const QString timedOut = OnlyTimeOuts ? AnswerTimedOutText(LastRequest()) : QString();
    if (!timedOut.isEmpty())
        throw ECanNotReadFromDevice(timedOut);
    throw EMaxRetransmissionsCountExceeded(Retransmissions);
}

void TProtectedMemoryReader::ReadDocuments()
{
    const bool documentMode = IsDocumentMode();
    do {
        DailyReportBuffer.clear();
        DataBuffer.clear();
        DataBase64.clear();
        FPortionsOfPart = 0;
        switch (RequestType) {
        case TRequestType::rtGetJSONData: RequestType = TRequestType::rtGetPrintout; break;
        case TRequestType::rtGetPrintout: RequestType = TRequestType::rtGetMetaData; break;
        default: RequestType = TRequestType::rtGetJSONData; break;
        }
        StartOfFile = true;
        EndOfFile = false;
        int partAttempts = 0;
        // Whether every failed attempt of the part (document mode) or of the
        // portion (stream mode) waited for an answer in vain.
        bool onlyTimeOuts = true;
        do {
            UpdateProgress();
            ForceRetransmission = false;
            ResponseSize = TResponseSize::rs256kB;
            int counter = -1;
            if (!documentMode)
                onlyTimeOuts = true;
            for (;;) {
                if (!documentMode) {
                    ++counter;
                    if (counter > AttemptsPerSize - 1) {
                        if (ResponseSize == TResponseSize::rs064kB)
                            RaiseAttemptsFailed(onlyTimeOuts, Format(rstrMaxRetransmissions, counter));
                        ResponseSize = TResponseSize::rs064kB;
                        counter = 0;
                    }
                    if (counter > 0)
                        WriteLog(Format(QStringLiteral("RetransmissionsCount: %d"), counter));
                }
                const TUnitText* fault = nullptr;
                bool timedOut = false;
                try {
                    if (!FAnswerInFlight)
                        SendCommand(BuildRequest().first());
                    FAnswerInFlight = false;
                    QByteArray answer;
                    ReadResponse(answer);
                    // After a repeated request the device may send the same
                    // portion twice (the late first answer and the repeat):
                    // the second copy is passed over and the answer to the
                    // request just sent is read.
                    if (!documentMode && !StartOfFile && !ForceRetransmission && FRepeatedLately &&
                        answer == FLastStreamAnswer) {
                        FRepeatedLately = false;
                        FAnswerInFlight = true;
                        WriteLog(rstrLogRepeatedAnswer.Text());
                        continue;
                    }
                    const bool repeated = ForceRetransmission;
                    ProcessResponse(answer);
                    if (!documentMode) {
                        FLastStreamAnswer = answer;
                        FRepeatedLately = repeated;
                    }
                } catch (const EInvalidPacketFrame&) {
                    fault = &rstrLogInvalidFrame;
                } catch (const EInvalidPacketCRC&) {
                    fault = &rstrLogInvalidCRC;
                } catch (const EInvalidJPKId&) {
                    fault = &rstrLogInvalidJPKId;
                } catch (const ECanNotReadFromDevice& e) {
                    fault = &rstrPMLogData; // nothing logged
                    timedOut = IsAnswerTimeout(e);
                    AwaitLateAnswer();
                } catch (const EZLibError&) {
                    if (!documentMode)
                        throw;
                    fault = &rstrLogInvalidData;
                }
                if (!fault) {
                    ForceRetransmission = false;
                    ResponseSize = TResponseSize::rs256kB;
                    break;
                }
                if (fault != &rstrPMLogData)
                    WriteLog(fault->Text());
                onlyTimeOuts = onlyTimeOuts && timedOut;
                ForceRetransmission = true;
                Drain();
                if (documentMode) {
                    // The device gives the portions of a part in order only:
                    // the part starts again from its first portion.
                    if (++partAttempts >= MaxPartAttempts) {
                        const TUnitText& part = RequestType == TRequestType::rtGetPrintout   ? rstrPartPrintout
                                                : RequestType == TRequestType::rtGetMetaData ? rstrPartMetadata
                                                                                             : rstrPartJSON;
                        RaiseAttemptsFailed(onlyTimeOuts, Format(rstrDocumentRetransmissionsExceeded, part.Text(),
                                                                 LastJPKId, partAttempts));
                    }
                    WriteLog(Format(QStringLiteral("RetransmissionsCount: %d"), partAttempts));
                    DataBuffer.clear();
                    DataBase64.clear();
                    FPortionsOfPart = 0;
                    StartOfFile = true;
                    EndOfFile = false;
                }
            }
            StartOfFile = false;
        } while (!EndOfFile);
    } while (!NoMoreData);
}

void TProtectedMemoryReader::ReadCertificates()
{
    struct TTimeout {
        TCommunication* Channel;
        int32_t Kept;
        ~TTimeout() { Channel->SetTimeout(Kept); }
    } timeout{FCommunication, FCommunication->Timeout()};
    FCommunication->SetTimeout(CertificateTimeout);
    RequestType = TRequestType::rtGetCertificates;
    CertificateIndex = 0;
    // Certificate numbers are 16-bit: the loop ends at the last of them too.
    while (CertificateIndex < 65535) {
        ++CertificateIndex;
        // A lost or damaged answer is asked for again under the same number,
        // as a document portion is; a certificate that never comes fails the read.
        bool onlyTimeOuts = true;
        for (int attempts = 1;; ++attempts) {
            try {
                SendCommand(BuildRequest().first());
                QByteArray answer;
                ReadResponse(answer);
                ProcessResponse(answer);
                break;
            } catch (const EInvalidPacketFrame&) {
                WriteLog(rstrLogInvalidFrame.Text());
                onlyTimeOuts = false;
            } catch (const EInvalidPacketCRC&) {
                WriteLog(rstrLogInvalidCRC.Text());
                onlyTimeOuts = false;
            } catch (const ECanNotReadFromDevice& e) {
                onlyTimeOuts = onlyTimeOuts && IsAnswerTimeout(e);
                AwaitLateAnswer();
            }
            if (attempts >= MaxPartAttempts)
                RaiseAttemptsFailed(onlyTimeOuts,
                                    Format(rstrCertificateRetransmissionsExceeded, CertificateIndex, attempts));
            WriteLog(Format(QStringLiteral("RetransmissionsCount: %d"), attempts));
            Drain();
        }
        if (NoMoreData)
            break;
    }
}

bool TProtectedMemoryReader::Execute()
{
    TFiscalPrinterDataReader::Execute();
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    if (!Parameters)
        throw EProtectedMemoryReaderExecuteFailed(rstrProtectedMemoryReaderExecuteFailed.Text());
    // Nothing is made or emptied for a unique number that cannot name a folder.
    TDeviceInfo::CheckUniqueNumber(FDeviceInfo->NumerUnikatowy());
    ResetStatistics();
    const bool backup = !BackupFileName.isEmpty();
    const bool clear = !backup && Parameters->ClearPreviousData;
    // What the device tells of its closed daily reports and its last
    // document, before anything of the read changes the device information.
    FStore.Begin(FDeviceInfo, TPMCounters{FDeviceInfo->LiczbaRaportowDobowych(), FDeviceInfo->OstatniJPKID()},
                 IsDocumentMode() ? 0 : Parameters->FromDailyReportNumber);
    if (!backup) {
        TPMReadStore::RecoverDeviceFolder(*FDeviceInfo);
        // The documents stored before, to tell what the read added or dropped.
        FStore.NoteEarlierStore();
    }
    // A read that replaces the earlier data fills a fresh folder, which takes
    // the place of the earlier one with "Device.Info" only when the read ends
    // well; so does the first read of a device, whose folder appears only
    // with documents in it. A read that adds to a stored device writes
    // "Device.Info" when it ends well.
    const bool firstRead =
        !backup && !QFileInfo::exists(ExcludeTrailingPathDelimiter(FDeviceInfo->GetDeviceStorageFolder(false)));
    if (clear || firstRead)
        StorageFolder = FStore.BeginReplacement();
    else if (!backup)
        StorageFolder = FStore.BeginInPlace();
    else
        StorageFolder = FDeviceInfo->GetProtectedMemoryStorageFolder(true);
    CertificatesFolder = StorageFolder + TDeviceInfo::GetProtectedMemoryCertificatesStorageName() + QLatin1Char('/');
    QDir().mkpath(CertificatesFolder);

    if (backup) {
        FOwnedPM = TPM::CreateBackup(BackupFileName);
        PM = FOwnedPM.get();
    } else {
        CreateStore(StorageFolder, !FStore.Replaces());
    }

    std::exception_ptr failure;
    try {
        TProgressInfoGuard guard;
        StartProgress();
        FCommunication->Clear();
        FCommunication->SetUSBDelay(FCommunication->Kind() == TCommunicationKind::ckCOMPort && !IsDocumentMode() ? 10 : 0);
        NoMoreData = false;
        LastDailyReportNumber = Parameters->FromDailyReportNumber;
        LastJPKId = Parameters->FromJPKId;
        LastDateAndTime = Parameters->UseFromDateAndTime ? Parameters->FromDateAndTime : 0;
        RequestType = TRequestType::rtUnknown;
        ResetJPKCount();
        FDocumentsEndedEarly.clear();
        FPassedOverReports.clear();
        FReportSkips.clear();
        ReadDocuments();
        // An incomplete read that would replace the earlier data keeps them:
        // its certificates are not needed either.
        if (FDocumentsEndedEarly.isEmpty() || !clear)
            ReadCertificates();
    } catch (...) {
        // Every failure, a stop by the user included, is told with what it
        // left once the store is closed (RethrowTellingTheStore).
        failure = std::current_exception();
    }
    // Closing, whatever happened: the tasks end, the index is sorted when
    // they stored documents, and the store is closed.
    try {
        if (!FTasks.empty() || FTasksStarted) {
            TProgressInfoGuard guard;
            ShowProgressInfoAnalyzingDocumentData();
            WaitForAllTasks();
            if (PM->StorageType() == TPMStorageType::IndexAndData)
                PM->SortAndSaveIndex();
        }
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    ReleaseStore();
    if (!FPassedOverReports.isEmpty())
        WriteLog(PassedOverMessage(), TLoggerFlag::lfDateAndTime);
    if (!DroppedInReports().isEmpty())
        WriteLog(QStringLiteral("Warning: ") + DroppedMessage(), TLoggerFlag::lfDateAndTime);
    if (!failure && !FDocumentsEndedEarly.isEmpty())
        failure = std::make_exception_ptr(EDeviceReadIncomplete(FDocumentsEndedEarly));
    // A read that got no document never takes the place of documents stored
    // before: the device may have failed to say so.
    const std::optional<QSet<int64_t>>& earlierIds = FStore.EarlierIds();
    if (!failure && clear && earlierIds && !earlierIds->isEmpty()) {
        const std::optional<QSet<int64_t>> read = PMStoredIdsIfReadable(FStore.FreshFolder());
        if (read && read->isEmpty())
            failure = std::make_exception_ptr(
                EDeviceReadIncomplete(Format(rstrNothingToReplaceEarlier, int64_t(earlierIds->size()))));
    }
    if (failure) {
        // The first read of a device adds as any read that adds: what it
        // stored before the failure is kept, and the device folder with it.
        if (FStore.Replaces() && !clear)
            FStore.CommitPartOfFirstRead();
        FStore.DropReplacement();
        RethrowTellingTheStore(failure);
    }
    const bool replaced = FStore.Replaces();
    if (replaced) {
        // The store that does not take its place leaves the earlier one.
        try {
            CommitReplacement();
        } catch (Exception& e) {
            e.SetMessage(WithSentence(InStoreFolder(e.Message()), StoreFateText(EarlierStoreFate())));
            throw;
        }
    } else if (backup) {
        // The documents went to the backup file: no store of the device
        // folder goes with it.
        FDeviceInfo->SaveTo(FDeviceInfo->GetDeviceStorageFolder(true));
    } else {
        FStore.SaveAfterAdding();
    }
    // The first read of a device tells when it stored nothing new, as a
    // read that adds does.
    if (replaced && (!clear || !FStore.StoredBefore()))
        FStore.NoteWhetherNothingNew(FDeviceInfo->GetProtectedMemoryStorageFolder(false));
    return true;
}

void TProtectedMemoryReader::RethrowTellingTheStore(const std::exception_ptr& Failure) const
{
    try {
        std::rethrow_exception(Failure);
    } catch (Exception& e) {
        // What became of the store, true to the disk; and what a read that
        // keeps its part passed over or dropped before it failed.
        QString message = WithSentence(InStoreFolder(e.Message()), StoreSentence());
        if (!ReplacesEarlierData() && !LeftOutMessage().isEmpty())
            message += QStringLiteral("\r\n") + LeftOutMessage();
        e.SetMessage(message);
        throw;
    }
}

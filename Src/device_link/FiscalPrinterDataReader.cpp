/*
 * Carries out the printer protocol's exchange for the readers built on it. A payload gets two hex
 * checksum digits and the frame markers and goes out through the channel. The answer is read up to
 * the end marker and checked for frame and checksum, and the whole exchange is repeated when an
 * answer is garbled or missing. The device's state comes from one-byte DLE and ENQ queries. After
 * a failed command, the "#n" query fetches the error number, which RaiseDeviceError turns into an
 * exception. FErrorCode holds the number the last "#n" read gave.
 */
#include "device_link/FiscalPrinterDataReader.h"

#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "device_link/Communication.h"
#include "device_link/DeviceErrorList.h"
#include "device_link/MonotonicClock.h"
#include "device_link/PacketFrame.h"
#include "device_link/WireText.h"

namespace {

TUnitText rstrCommunicationObjectNotAssigned{"FiscalPrinter.DataReader",
                                             "Obiekt komunikacyjny nie został przypisany."};
TUnitText rstrInvalidPacketFrame{"FiscalPrinter.DataReader", "Odebrany pakiet %s ma nieprawidłową ramkę."};
TUnitText rstrInvalidPacketCRC{"FiscalPrinter.DataReader", "Odebrany pakiet %s ma nieprawidłową sumę kontrolną."};
TUnitText rstrCanNotWriteToDevice{"FiscalPrinter.DataReader", "Nie powiódł się zapis %s do urządzenia"};
TUnitText rstrLastErrorQuery{"FiscalPrinter.DataReader", "zapytania o błąd ostatniej komendy"};
TUnitText rstrStatusQuery{"FiscalPrinter.DataReader", "zapytania o stan urządzenia"};
TUnitText rstrCanNotReadFromDevice{"FiscalPrinter.DataReader",
                                   "Nie powiódł się odczyt danych z urządzenia (timeout)"};
TUnitText rstrConnectionBrokenWhileReading{"FiscalPrinter.DataReader",
                                           "Nie powiódł się odczyt danych z urządzenia: %s"};
TUnitText rstrNoDLEAnswer{"FiscalPrinter.DataReader", "To nie jest odpowiedź na pytanie DLE"};
TUnitText rstrNoENQAnswer{"FiscalPrinter.DataReader", "To nie jest odpowiedź na pytanie ENQ"};
TUnitText rstrLastCommandError{"FiscalPrinter.DataReader", "Nie powiodło sie wykonanie ostatniej komendy"};
TUnitText rstrReceivedPacket{"FiscalPrinter.DataReader", "Odebrany pakiet: "};
TUnitText rstrPacketOfSize{"FiscalPrinter.DataReader", "o rozmiarze "};
TUnitText rstrBytes{"FiscalPrinter.DataReader", " bajtów"};
TUnitText rstrAnswerTimedOut{"FiscalPrinter.DataReader",
                             "Odpowiedź po wysłaniu %s nie nadeszła w wyznaczonym czasie (timeout)."};
TUnitText rstrMaxRetransmissionsCountExceeded{"FiscalPrinter.DataReader",
                                              "Nie powiodło się odebranie poprawnych danych. Ilość retransmisji: %d."};

// These sentences are appended to a failure message by StoreFateText to tell what the read left in
// the store.
TUnitText rstrEarlierRecordsKept{"FiscalPrinter.DataReader", "Rekordy zapisane wcześniej pozostały bez zmian."};
TUnitText rstrEarlierDocumentsKept{"FiscalPrinter.DataReader", "Dokumenty zapisane wcześniej pozostały bez zmian."};
TUnitText rstrReadPartKept{"FiscalPrinter.DataReader", "Dane odczytane do tego miejsca zostały zapisane."};
TUnitText rstrNothingStored{"FiscalPrinter.DataReader", "Nic nie zostało zapisane."};

// Aliases of the shared frame markers, used by every frame check below.
const QByteArray& FrameStart = PacketFrame::Start;
const QByteArray& FrameEnd = PacketFrame::End;
// Garbled answers this long are quoted in the message only by their ends.
constexpr qsizetype LongPacket = 1024;

// Optional sign and decimal digits only.
bool TryDecimal(const QByteArray& Text, int32_t& Value)
{
    // Accepts "-12" (Value -12) and "+7", and refuses "", "+" and "12a".
    if (Text.isEmpty())
        return false;
    qsizetype i = (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
    if (i == Text.size())
        return false;
    for (qsizetype k = i; k < Text.size(); ++k)
        if (Text[k] < '0' || Text[k] > '9')
            return false;
    // A number beyond int's range makes toInt fail; false then comes back and Value keeps its
    // earlier content.
    bool ok = false;
    const int v = Text.toInt(&ok, 10);
    if (ok)
        Value = v;
    return ok;
}

// Reads from the channel; a stopped pump becomes ECanNotReadFromDevice with
// the cause, so that callers that retry on a failed read retry here too.
template <typename TArg>
bool ChannelRead(TCommunication& Channel, QByteArray& Buffer, const TArg& Arg)
{
    try {
        return Channel.Read(Buffer, Arg);
    } catch (const ECommunicationBroken& e) {
        throw ECanNotReadFromDevice(Format(rstrConnectionBrokenWhileReading, e.Message()));
    }
}

} // namespace

void AddPacket(TPackets& Packets, const QByteArray& Packet)
{
    Packets.append(Packet);
}

// FClock comes from SystemReaderClock; WaitForCommandEnd takes both its time and its sleeps from
// it.
TFiscalPrinterDataReader::TFiscalPrinterDataReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo)
    : FCommunication(ACommunication), FDeviceInfo(ADeviceInfo), FClock(SystemReaderClock())
{
}

// Speeds and the statistics reset pass through to the channel. Without a channel the speeds read 0
// and the reset does nothing.
double TFiscalPrinterDataReader::ReadSpeed() const
{
    return FCommunication ? FCommunication->ReadSpeed() : 0;
}

double TFiscalPrinterDataReader::WriteSpeed() const
{
    return FCommunication ? FCommunication->WriteSpeed() : 0;
}

void TFiscalPrinterDataReader::ResetStatistics()
{
    if (FCommunication)
        FCommunication->ResetStatistics();
}

// Gives no packets here.
TPackets TFiscalPrinterDataReader::BuildRequest()
{
    return {};
}

// Only checks that a channel was given; a missing channel raises ECommunicationObjectNotAssigned.
bool TFiscalPrinterDataReader::Execute()
{
    if (!FCommunication)
        throw ECommunicationObjectNotAssigned(rstrCommunicationObjectNotAssigned);
    return true;
}

// Returns true also when the last command failed but its error number could be read; that number
// is then in FErrorCode.
bool TFiscalPrinterDataReader::CheckLastCommandSilently()
{
    return CheckLastCommand(true);
}

// ---- Frames -------------------------------------------------------------

bool TFiscalPrinterDataReader::IsFramed(const QByteArray& Text)
{
    // The length check keeps the two markers from overlapping. The first end marker after the
    // start must sit at the very end, so an answer with an end marker inside its body counts as
    // unframed.
    if (!Text.startsWith(FrameStart) || Text.size() < FrameStart.size() + FrameEnd.size())
        return false;
    return Text.indexOf(FrameEnd, FrameStart.size()) == Text.size() - FrameEnd.size();
}

QByteArray TFiscalPrinterDataReader::ComputePacketChecksum(const QByteArray& Payload)
{
    // XOR of all payload bytes starting from 0xFF, written as two upper-case hex digits. For "#n"
    // (0x23, 0x6E): 0xFF^0x23 = 0xDC, then 0xDC^0x6E = 0xB2, giving "B2". A sum of 0x0A gives "A",
    // which is padded to "0A".
    uint8_t sum = 0xFF;
    for (const char c : Payload)
        sum ^= static_cast<uint8_t>(c);
    return QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}

bool TFiscalPrinterDataReader::ChecksumIsValid(const QByteArray& Text)
{
    // Works on framed or bare text. The received digits are upper-cased before the comparison, so
    // "b2" matches "B2". A body of fewer than two characters can carry no checksum and fails.
    QByteArray body = Text;
    if (IsFramed(Text))
        body = Text.mid(FrameStart.size(), Text.size() - FrameStart.size() - FrameEnd.size());
    if (body.size() < 2)
        return false;
    return body.right(2).toUpper() == ComputePacketChecksum(body.left(body.size() - 2));
}

void TFiscalPrinterDataReader::StripFrame(QByteArray& Text)
{
    // Text that is not framed is left as it is.
    if (IsFramed(Text))
        Text = Text.mid(FrameStart.size(), Text.size() - FrameStart.size() - FrameEnd.size());
}

// Flags choose the parts, and the checksum always covers the bare payload. With both bits set,
// "#n" becomes the start marker, "#nB2" and the end marker.
QByteArray TFiscalPrinterDataReader::BuildPacket(const QByteArray& Payload, int Flags)
{
    QByteArray packet = Payload;
    if (Flags & bpChecksum)
        packet += ComputePacketChecksum(Payload);
    if (Flags & bpFrame)
        packet = FrameStart + packet + FrameEnd;
    return packet;
}

// Strips the frame if there is one and drops the last two characters, the checksum digits. An
// answer shorter than two characters gives an empty payload.
QByteArray TFiscalPrinterDataReader::AnswerPayload(const QByteArray& Answer)
{
    QByteArray text = Answer;
    StripFrame(text);
    return text.left(std::max<qsizetype>(text.size() - 2, 0));
}

// ReadPartKept, and any value outside the listed cases, gives the sentence that the data read so
// far were saved.
QString StoreFateText(TStoreFate Fate)
{
    switch (Fate) {
    case TStoreFate::EarlierRecordsKept:
        return rstrEarlierRecordsKept.Text();
    case TStoreFate::EarlierDocumentsKept:
        return rstrEarlierDocumentsKept.Text();
    case TStoreFate::NothingStored:
        return rstrNothingStored.Text();
    case TStoreFate::ReadPartKept:
        break;
    }
    return rstrReadPartKept.Text();
}

// ---- Exchange ------------------------------------------------------------

bool TFiscalPrinterDataReader::SendCommand(const QByteArray& Payload)
{
    // FLastRequest is set before the write, so it names the request even when the write fails. The
    // error names "#n" in words and any other request by its printable packet. A missing channel
    // or a failed write raises ECanNotWriteToDevice; otherwise the result is true.
    const QByteArray packet = BuildPacket(Payload, bpChecksum | bpFrame);
    FLastRequest = Payload;
    if (!FCommunication || !FCommunication->Write(packet)) {
        const QString words = RequestInWords(Payload);
        throw ECanNotWriteToDevice(Format(rstrCanNotWriteToDevice, words.isEmpty() ? BytesToPrintable(packet) : words));
    }
    return true;
}

// Only "#n" has words. Every other payload gives an empty string, which callers take as the cue to
// show the bytes instead.
QString TFiscalPrinterDataReader::RequestInWords(const QByteArray& Payload) const
{
    return Payload == "#n" ? rstrLastErrorQuery.Text() : QString();
}

bool TFiscalPrinterDataReader::ReadResponse(QByteArray& Response)
{
    if (!FCommunication)
        throw ECommunicationObjectNotAssigned(rstrCommunicationObjectNotAssigned);
    // Reads up to the frame's end marker, and a read that gives false is taken as a timeout. A
    // broken pump already surfaces from ChannelRead as ECanNotReadFromDevice with its cause.
    if (!ChannelRead(*FCommunication, Response, QList<QByteArray>{FrameEnd}))
        throw ECanNotReadFromDevice(rstrCanNotReadFromDevice);
    return true;
}

void TFiscalPrinterDataReader::ProcessResponse(const QByteArray& Response)
{
    // The frame is checked first, so an unframed answer never reaches the checksum test.
    if (!IsFramed(Response))
        throw EInvalidPacketFrame(Format(rstrInvalidPacketFrame, BytesToPrintable(Response)));
    if (ChecksumIsValid(Response))
        return;
    // Answers under LongPacket bytes are quoted whole. Longer ones go whole to the log and appear
    // in the message only as their first and last 100 bytes, followed by their size.
    if (Response.size() < LongPacket)
        throw EInvalidPacketCRC(Format(rstrInvalidPacketCRC, BytesToPrintable(Response)));
    WriteLog(rstrReceivedPacket.Text() + BytesToPrintable(Response));
    const QString crlf = QStringLiteral("\r\n");
    const QString quoted = crlf + crlf + BytesToPrintable(Response.left(100)) + crlf + QStringLiteral("...") + crlf +
                           BytesToPrintable(Response.right(100)) + crlf + crlf + rstrPacketOfSize.Text() +
                           TConverter::IntToStrSep(Response.size()) + rstrBytes.Text();
    throw EInvalidPacketCRC(Format(rstrInvalidPacketCRC, quoted));
}

QByteArray TFiscalPrinterDataReader::QueryStatusByte(char Query)
{
    if (!FCommunication)
        throw ECommunicationObjectNotAssigned(rstrCommunicationObjectNotAssigned);
    // Clearing first keeps a stale byte from being taken as the status answer. Callers learn
    // whether the device replied from whether the answer is empty.
    FCommunication->ClearReadBuffer();
    if (!FCommunication->Write(QByteArray(1, Query)))
        throw ECanNotWriteToDevice(Format(rstrCanNotWriteToDevice, rstrStatusQuery.Text()));
    QByteArray answer;
    ChannelRead(*FCommunication, answer, int32_t(1));
    return answer;
}

void TFiscalPrinterDataReader::DrainAfterInvalidAnswer()
{
    // Drops everything waiting, so the next query or attempt starts past the rest of a garbled
    // answer. Callers reach this only after a write through the channel.
    FCommunication->RemoveAllWaitingData();
    FCommunication->Clear();
}

template <typename ENoAnswer>
int TFiscalPrinterDataReader::QueryStatus(char Query, uint8_t Mask, uint8_t Valid, const TUnitText& InvalidText)
{
    // Returns the first status byte whose masked bits equal Valid, or -1 when no byte came. Each
    // invalid byte drains the channel and asks again. The invalid answer that takes the count past
    // MaxInvalidStatusAnswers raises ENoAnswer with InvalidText.
    for (int invalid = 0;;) {
        const QByteArray answer = QueryStatusByte(Query);
        if (answer.isEmpty())
            return -1;
        const uint8_t b = static_cast<uint8_t>(answer[0]);
        if ((b & Mask) == Valid)
            return b;
        DrainAfterInvalidAnswer();
        if (++invalid > MaxInvalidStatusAnswers)
            throw ENoAnswer(InvalidText);
    }
}

bool TFiscalPrinterDataReader::QueryDLEStatus(bool& Bit2, bool& Bit1, bool& Bit0)
{
    // Valid answers 0x70..0x77: bit 7 clear, bits 6, 5, 4 set, bit 3 clear.
    const int b = QueryStatus<ENoDLEAnswer>(PacketFrame::DLE, 0xF8, 0x70, rstrNoDLEAnswer);
    // Getting no answer at all to DLE is a read failure here, unlike the ENQ query below.
    if (b < 0)
        throw ECanNotReadFromDevice(rstrCanNotReadFromDevice);
    // For example, 0x75 masked with 0xF8 is 0x70 and passes, giving Bit2 set, Bit1 clear and Bit0
    // set. 0x78 masked is 0x78 and is asked again.
    Bit2 = b & 4;
    Bit1 = b & 2;
    Bit0 = b & 1;
    return true;
}

bool TFiscalPrinterDataReader::QueryENQStatus(bool& Bit3, bool& Bit2, bool& Bit1, bool& Bit0)
{
    // Valid answers 0x60..0x6F: bit 7 clear, bits 6 and 5 set, bit 4 clear.
    const int b = QueryStatus<ENoENQAnswer>(PacketFrame::ENQ, 0xF0, 0x60, rstrNoENQAnswer);
    // No answer gives false rather than an error; callers decide what it means. For example, 0x64
    // passes the mask and has bit 2 set.
    if (b < 0)
        return false;
    Bit3 = b & 8;
    Bit2 = b & 4;
    Bit1 = b & 2;
    Bit0 = b & 1;
    return true;
}

bool TFiscalPrinterDataReader::ReadLastError(bool Silent)
{
    SendCommand(QByteArrayLiteral("#n"));
    QByteArray answer;
    ReadResponse(answer);
    // The device answers ESC "P" "1#E" number ESC "\" without checksum
    // digits; an answer that does carry two valid ones after the number is
    // read as well.
    StripFrame(answer);
    // For example, "1#E17" left after stripping becomes "17", so the code is 17. When the
    // remainder is not a number as a whole and the answer's checksum is valid, the remainder's
    // last two characters are dropped and the rest is tried.
    QByteArray text = answer;
    if (const qsizetype at = text.indexOf("1#E"); at >= 0)
        text.remove(at, 3);
    // Cuts at an end marker that is still there because StripFrame found the answer unframed.
    if (const qsizetype end = text.indexOf(FrameEnd); end >= 0)
        text.truncate(end);
    int32_t code = -1;
    bool found = TryDecimal(text, code);
    if (!found && text.size() > 2 && ChecksumIsValid(answer))
        found = TryDecimal(text.left(text.size() - 2), code);
    // FErrorCode is -1 whenever no number was found. Without Silent a found number raises at once
    // through RaiseDeviceError, so true comes back only in silent mode.
    FErrorCode = found ? code : -1;
    if (!found)
        return false;
    if (!Silent)
        RaiseDeviceError(FDeviceInfo, FErrorCode);
    return true;
}

bool TFiscalPrinterDataReader::LastCommandSucceeded()
{
    bool bit3 = false, bit2 = false, bit1 = false, bit0 = false;
    // An ENQ query with no answer counts as a read failure; bit 2 of the status byte reports
    // success.
    if (!QueryENQStatus(bit3, bit2, bit1, bit0))
        throw ECanNotReadFromDevice(rstrCanNotReadFromDevice);
    return bit2;
}

bool TFiscalPrinterDataReader::CheckLastCommand(bool Silent)
{
    // Success returns true without sending "#n". A failure whose number cannot be read raises
    // ELastCommandError; one whose number was read raises the device error unless Silent.
    if (!LastCommandSucceeded() && !ReadLastError(Silent))
        throw ELastCommandError(rstrLastCommandError);
    return true;
}

void TFiscalPrinterDataReader::RaiseNamedDeviceError(const QString& Where, TStoreFate Fate)
{
    RaiseNamedDeviceErrorThen(Where, StoreFateText(Fate));
}

void TFiscalPrinterDataReader::RaiseNamedDeviceError(const QString& Where)
{
    RaiseNamedDeviceErrorThen(Where, QString());
}

void TFiscalPrinterDataReader::RaiseNamedDeviceErrorThen(const QString& Where, const QString& After)
{
    // Does nothing when the last command succeeded. Otherwise the message is Where, then the
    // device's words, then After, each piece only when it is given.
    if (LastCommandSucceeded())
        return;
    if (!ReadLastError(true))
        throw ELastCommandError(rstrLastCommandError);
    RaiseDeviceError(FDeviceInfo, FErrorCode, Where, After);
}

bool TFiscalPrinterDataReader::IsAnswerTimeout(const Exception& Failure)
{
    // A timeout and a broken pump both arrive as ECanNotReadFromDevice. Only the exact timeout
    // text counts here, so a broken connection is not treated as a timeout.
    return dynamic_cast<const ECanNotReadFromDevice*>(&Failure) && Failure.Message() == rstrCanNotReadFromDevice.Text();
}

QString TFiscalPrinterDataReader::AnswerTimedOutText(const QByteArray& Payload) const
{
    const QString words = RequestInWords(Payload);
    // Empty for every payload but "#n".
    return words.isEmpty() ? QString() : Format(rstrAnswerTimedOut, words);
}

void TFiscalPrinterDataReader::RaiseIncompleteRead(const QString& Where, TStoreFate Fate)
{
    throw EDeviceReadIncomplete(WithStoreFate(Where, Fate));
}

QString TFiscalPrinterDataReader::WithStoreFate(const QString& Message, TStoreFate Fate)
{
    return Message + QLatin1Char(' ') + StoreFateText(Fate);
}

QString TFiscalPrinterDataReader::WithSentence(const QString& Message, const QString& Sentence)
{
    // Adds ". " unless the message already ends in '.', '!' or '?', so "Read failed" and "Read
    // failed." both become "Read failed. X". An empty message gives the sentence alone.
    if (Message.isEmpty())
        return Sentence;
    const QChar last = Message.back();
    const bool ended = last == u'.' || last == u'!' || last == u'?';
    return Message + (ended ? QStringLiteral(" ") : QStringLiteral(". ")) + Sentence;
}

bool TFiscalPrinterDataReader::WaitForCommandEnd(const TCommandProgressEvent& OnProgress, bool& TimedOut)
{
    // Polls until ENQ reports success or CommandEndTimeout ms have passed. It sleeps
    // CommandEndPollInterval between rounds and reports (0, timeout, elapsed) to OnProgress. An
    // ENQ answer with bit 2 clear ends the wait by an exception, since ReadLastError(false) raises
    // whether or not it finds a number. The loop goes on only while ENQ stays silent and DLE still
    // gives a valid answer.
    TimedOut = false;
    const int64_t start = FClock->NowMilliseconds();
    if (OnProgress)
        OnProgress(0, CommandEndTimeout, 0);
    do {
        bool bit3 = false, bit2 = false, bit1 = false, bit0 = false;
        if (QueryENQStatus(bit3, bit2, bit1, bit0)) {
            if (bit2)
                return true;
            if (!ReadLastError(false))
                throw ELastCommandError(rstrLastCommandError);
        } else {
            bool d2 = false, d1 = false, d0 = false;
            QueryDLEStatus(d2, d1, d0);
        }
        FClock->Sleep(CommandEndPollInterval);
        if (OnProgress)
            OnProgress(0, CommandEndTimeout, static_cast<int>(FClock->NowMilliseconds() - start));
    } while (FClock->NowMilliseconds() - start <= CommandEndTimeout);
    // TimedOut is set only when the time has run out.
    TimedOut = true;
    return false;
}

QByteArray TFiscalPrinterDataReader::Exchange(const QByteArray& Payload, int MaxAttempts)
{
    // A failed write in SendCommand is not caught and ends the exchange at once. A garbled frame,
    // a bad checksum or a failed read (timeout or broken pump) drains the channel and resends.
    // With MaxAttempts 3 the payload goes out three times and the final error reports 2
    // retransmissions; a MaxAttempts of 1 or less allows one try.
    int retransmissions = 0;
    for (int attempt = 1;; ++attempt) {
        if (retransmissions > 0)
            WriteLog(Format(QStringLiteral("RetransmissionsCount: %d"), retransmissions));
        QByteArray answer;
        try {
            SendCommand(Payload);
            ReadResponse(answer);
            ProcessResponse(answer);
            return answer;
        } catch (const EInvalidPacketFrame&) {
        } catch (const EInvalidPacketCRC&) {
        } catch (const ECanNotReadFromDevice&) {
        }
        if (attempt >= MaxAttempts)
            throw EMaxRetransmissionsCountExceeded(Format(rstrMaxRetransmissionsCountExceeded, retransmissions));
        ++retransmissions;
        DrainAfterInvalidAnswer();
    }
}

#pragma once
// The base of every object that talks the printer protocol: the packet frame
// ESC "P" payload checksum ESC "\" with its exclusive-or checksum, sending a
// command, reading an answer, the DLE and ENQ status queries with their
// bounded retries, the device's last error ("#n"), and waiting for the end
// of a command. A reader is given an open channel and a device information
// record, owning neither, and lives for one command.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "device_link/ReaderClock.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <functional>
#include <memory>

class TCommunication;
class TDeviceInfo;

// The command packets (payloads) of one request, in sending order.
using TPackets = QList<QByteArray>;
void AddPacket(TPackets& Packets, const QByteArray& Packet);

ORM_DECLARE_EXCEPTION(ECommunicationObjectNotAssigned, Exception);
ORM_DECLARE_EXCEPTION(EInvalidPacketFrame, Exception);
ORM_DECLARE_EXCEPTION(EInvalidPacketCRC, Exception);
ORM_DECLARE_EXCEPTION(ECanNotWriteToDevice, Exception);
ORM_DECLARE_EXCEPTION(ECanNotReadFromDevice, Exception);
ORM_DECLARE_EXCEPTION(ENoDLEAnswer, Exception);
ORM_DECLARE_EXCEPTION(ENoENQAnswer, Exception);
ORM_DECLARE_EXCEPTION(ELastCommandError, Exception);
ORM_DECLARE_EXCEPTION(EMaxRetransmissionsCountExceeded, Exception);
// A read that ended before the data the device reported: the message says
// where it stopped and what became of the store.
ORM_DECLARE_EXCEPTION(EDeviceReadIncomplete, Exception);

// What a read that ended early left, the closing sentence of its message:
// the earlier records or documents kept as they were ("Device.Info" is
// written anew before the first request, so the sentence names what stayed),
// what was read kept beside the earlier data (a read that adds), or nothing
// written at all where nothing was stored before (the device's first read).
enum class TStoreFate { EarlierRecordsKept, EarlierDocumentsKept, ReadPartKept, NothingStored };
QString StoreFateText(TStoreFate Fate);

// (minimum, maximum, position) of a long wait.
using TCommandProgressEvent = std::function<void(int, int, int)>;

class TFiscalPrinterDataReader {
public:
    // Flags of BuildPacket.
    static constexpr int bpChecksum = 1;
    static constexpr int bpFrame = 2;
    // Status retries: the 11th invalid answer of one query raises.
    static constexpr int MaxInvalidStatusAnswers = 10;
    // WaitForCommandEnd's limit and poll interval.
    static constexpr int CommandEndTimeout = 60000;
    static constexpr int CommandEndPollInterval = 500;

    TFiscalPrinterDataReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo);
    virtual ~TFiscalPrinterDataReader() = default;
    TFiscalPrinterDataReader(const TFiscalPrinterDataReader&) = delete;
    TFiscalPrinterDataReader& operator=(const TFiscalPrinterDataReader&) = delete;

    TDeviceInfo* DeviceInfo() const { return FDeviceInfo; }
    TCommunication* Communication() const { return FCommunication; }
    // The last error number the device gave through "#n"; -1 until then.
    int32_t ErrorCode() const { return FErrorCode; }
    double ReadSpeed() const;
    double WriteSpeed() const;
    void ResetStatistics();
    void SetClock(std::shared_ptr<IReaderClock> Clock) { FClock = std::move(Clock); }

    virtual TPackets BuildRequest();
    // Base: raises EInvalidPacketFrame or EInvalidPacketCRC for a bad answer.
    virtual void ProcessResponse(const QByteArray& Response);
    virtual bool CheckLastCommand(bool Silent);
    virtual bool WaitForCommandEnd(const TCommandProgressEvent& OnProgress, bool& TimedOut);
    virtual bool CheckLastCommandSilently();
    // Base: raises ECommunicationObjectNotAssigned without a channel.
    virtual bool Execute();

    // ---- Frames ----
    static bool IsFramed(const QByteArray& Text);
    static bool ChecksumIsValid(const QByteArray& Text);
    static void StripFrame(QByteArray& Text);
    static QByteArray ComputePacketChecksum(const QByteArray& Payload);
    static QByteArray BuildPacket(const QByteArray& Payload, int Flags);
    // The payload of a framed answer without its frame and checksum digits
    // (what information answers split into fields).
    static QByteArray AnswerPayload(const QByteArray& Answer);

    // ---- Exchange ----
    // A failed write names the request (RequestInWords, or its bytes in the
    // printable notation when it has no words).
    bool SendCommand(const QByteArray& Payload);
    // A request's name in words for messages, in the form that follows
    // "zapis" (genitive); empty for one a reader does not name. Base: the
    // query for the last error ("#n").
    virtual QString RequestInWords(const QByteArray& Payload) const;
    // The received text through the first ESC "\"; ECanNotReadFromDevice
    // when none comes in time.
    bool ReadResponse(QByteArray& Response);
    bool QueryDLEStatus(bool& Bit2, bool& Bit1, bool& Bit0);
    // False when the device does not answer in time.
    bool QueryENQStatus(bool& Bit3, bool& Bit2, bool& Bit1, bool& Bit0);
    bool ReadLastError(bool Silent);
    // The device ended a read with an error status (Where says where): it is
    // asked for the error of its last command, which is raised when it names
    // one, its words and number between Where and what became of the store
    // (Fate). Returns when the device names none.
    void RaiseNamedDeviceError(const QString& Where, TStoreFate Fate);
    // The same without a sentence about the store, for a reader that tells
    // it once the read is closed (WithSentence).
    void RaiseNamedDeviceError(const QString& Where);
    // Whether Failure is the time-out of ReadResponse or of a status query:
    // no answer came in time (a reader names the request it waited for).
    static bool IsAnswerTimeout(const Exception& Failure);
    // That no answer to the request Payload came in time, the request named
    // in words (RequestInWords); empty for a request without words.
    QString AnswerTimedOutText(const QByteArray& Payload) const;
    // EDeviceReadIncomplete: Where and what became of the store.
    [[noreturn]] static void RaiseIncompleteRead(const QString& Where, TStoreFate Fate);
    // Message followed by what became of the store.
    static QString WithStoreFate(const QString& Message, TStoreFate Fate);
    // Message followed by Sentence, a full stop put between them when
    // Message does not end in one.
    static QString WithSentence(const QString& Message, const QString& Sentence);
    // Sends the payload and reads and checks its answer (ProcessResponse);
    // a bad frame, a bad checksum or no answer in time makes it drain and
    // clear the channel and send again, at most MaxAttempts times in all;
    // then EMaxRetransmissionsCountExceeded. Returns the accepted answer.
    QByteArray Exchange(const QByteArray& Payload, int MaxAttempts);

protected:
    // The payload of the latest request sent (SendCommand), to name the
    // request an answer belongs to.
    const QByteArray& LastRequest() const { return FLastRequest; }

    TCommunication* FCommunication;
    TDeviceInfo* FDeviceInfo;
    int32_t FErrorCode = -1;

private:
    // Whether the device carried out its last command (ENQ bit 2);
    // ECanNotReadFromDevice when it does not answer.
    bool LastCommandSucceeded();
    // RaiseNamedDeviceError with After (empty: nothing) after the device's words.
    void RaiseNamedDeviceErrorThen(const QString& Where, const QString& After);
    // One byte of a status answer; empty when none came in time.
    QByteArray QueryStatusByte(char Query);
    // The status byte (Mask'ed bits equal to Valid), -1 when none came in
    // time; an invalid byte drains the channel and asks again, the eleventh
    // raises ENoAnswer.
    template <typename ENoAnswer>
    int QueryStatus(char Query, uint8_t Mask, uint8_t Valid, const TUnitText& InvalidText);
    void DrainAfterInvalidAnswer();
    std::shared_ptr<IReaderClock> FClock;
    QByteArray FLastRequest;
};

#pragma once
// The device channel: a serial port or a TCP/IP connection chosen and set up
// by the connection configuration string, with its pump thread and its two
// buffers. Reads block the calling thread for at most Timeout ms after the
// last arrival of data; writes only queue for the pump. Every wait here (a
// read, a drain, a connect) looks at the progress window's cancel key as it
// waits (ProgressInfoCheckCancel), so Esc stops it however silent the device.
// Every byte written and every byte taken by a read goes to the program log
// here ("-> ", "<- ").
//
// The channel owns the transport and the pump thread; Close, Reconnect and
// the destructor stop and join the pump before the transport or the buffers
// go, whatever transport is up.

#include "common/Exception.h"
#include "common/UnitText.h"
#include "device_link/ByteTransport.h"
#include "device_link/CommunicationThread.h"
#include "device_link/IOBuffer.h"
#include "device_link/ReaderClock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

ORM_DECLARE_EXCEPTION(ECanNotOpenCOMPort, Exception);
// The pump has stopped (the device hung up or the transport failed) and the
// data a read waits for can no longer come.
ORM_DECLARE_EXCEPTION(ECommunicationBroken, Exception);

class TCommunication {
public:
    // The event type posted to the receiver after every received chunk.
    static constexpr int DataReceivedEvent = 1124;

    explicit TCommunication(QObject* AReceiver = nullptr);
    ~TCommunication();
    TCommunication(const TCommunication&) = delete;
    TCommunication& operator=(const TCommunication&) = delete;

    const QString& ConfigString() const { return FConfigString; }
    void SetConfigString(const QString& Value);

    // A source of transports used by Open instead of the configuration string
    // (a test device, a stream made elsewhere); empty: the configuration
    // string decides. Reconnect asks it again.
    using TTransportFactory = std::function<std::unique_ptr<TByteTransport>()>;
    void SetTransportFactory(TTransportFactory Factory);

    // The kind of the pump thread held, ckUnknown when none is held.
    TCommunicationKind Kind() const;
    int64_t ReadBytesCount() const;
    // Bytes the pump has put in the read buffer so far, read or not.
    int64_t ReceivedBytesCount() const { return FReadBuffer.AppendedBytesCount(); }
    int64_t WriteBytesCount() const;
    double ReadSpeed() const;
    double WriteSpeed() const;
    void ResetStatistics();

    void ClearReadBuffer();
    void ClearWriteBuffer();
    void ClearBuffers();
    // Both buffers, and the serial port's queues.
    void Clear();

    int32_t Timeout() const { return FTimeout; }
    void SetTimeout(int32_t Value) { FTimeout = Value; }
    void ReplaceTimeout(int32_t NewTimeout);
    void RestoreTimeout();
    // The clock of the read time-outs and of the drain's passes (the system's
    // until a test puts its own in).
    void SetClock(std::shared_ptr<IReaderClock> Clock) { FClock = std::move(Clock); }
    int32_t USBDelay() const { return FUSBDelay; }
    void SetUSBDelay(int32_t Value) { FUSBDelay = Value; }

    bool IsOpen() const;
    // Opens the transport (closing one that is up) and starts the pump.
    // Raises ECanNotOpenCOMPort for a serial port, ETransportError for TCP/IP.
    bool Open();
    // Stops the pump and closes whatever transport is up. Always true.
    bool Close();

    // Count bytes, or the text through the first terminator in list order
    // that occurs. False with an empty Buffer after Timeout ms without data;
    // ECommunicationBroken when the pump has stopped and nothing more can come;
    // EOperationCancelledByUser when the user stops the operation meanwhile.
    bool Read(QByteArray& Buffer, int32_t Count);
    bool Read(QByteArray& Buffer, const QList<QByteArray>& Terminators);
    // Queues the bytes for the pump; false (nothing queued) when the channel
    // is closed or its pump has stopped.
    bool Write(const QByteArray& Buffer);
    // Drains what keeps arriving, in passes of 100 ms, until a pass finds
    // nothing (at most 10 s).
    void RemoveAllWaitingData();
    // TCP/IP only: closes and opens again.
    void Reconnect();
    void TryToReconnect();

    // The pump held (null when none); for status displays and tests.
    const TCommunicationThread* CommunicationThread() const { return FCommunicationThread.get(); }

private:
    bool ReadCore(QByteArray& Buffer, int32_t Count, const QList<QByteArray>* Terminators);
    void StartPump();
    void StopPump();
    void LogWritten(const QByteArray& Data) const;
    void LogReceivedData(const QByteArray& Data) const;
    void DataReceived();

    QObject* FReceiver;
    QString FConfigString;
    int32_t FLoggedBytesCount;
    TIOBuffer FReadBuffer;
    TIOBuffer FSendBuffer;
    TTransportFactory FTransportFactory;
    std::unique_ptr<TByteTransport> FTransport;
    std::unique_ptr<TCommunicationThread> FCommunicationThread;
    QString FClosedLogLine; // logged when the transport now up is closed
    int32_t FTimeout = 10000;
    int32_t FUSBDelay = 0;
    int32_t FStoredTimeout = 10000;
    std::shared_ptr<IReaderClock> FClock = SystemReaderClock();
};

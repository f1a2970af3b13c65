#pragma once
// The byte-stream layer under the device channel: a serial port, a TCP
// connection or any other stream with a file descriptor (a test device's end
// of a socket pair). The pump thread alone writes, reads and polls it; the
// channel opens it, purges it and closes it after the pump has stopped.

#include "common/Exception.h"
#include "common/UnitText.h"

#include <QByteArray>
#include <QString>

ORM_DECLARE_EXCEPTION(ETransportError, Exception);

enum class TCommunicationKind { ckUnknown, ckCOMPort, ckTCPIP };

class TByteTransport {
public:
    // Takes ownership of the descriptor, which is switched to non-blocking.
    TByteTransport(int Descriptor, TCommunicationKind Kind, QString Name);
    virtual ~TByteTransport();
    TByteTransport(const TByteTransport&) = delete;
    TByteTransport& operator=(const TByteTransport&) = delete;

    TCommunicationKind Kind() const { return FKind; }
    const QString& Name() const { return FName; }
    // The descriptor to poll for input; -1 once closed.
    int Handle() const { return FDescriptor; }
    bool IsOpen() const { return FDescriptor >= 0; }

    // Sends every byte, waiting at most WriteTimeout ms for the line to take
    // more; raises ETransportError on a failure or when the time is up.
    void WriteAll(const QByteArray& Data);
    // Appends what has arrived to Data without waiting; false when the peer
    // has hung up. A terminal in raw mode answers "nothing" and "hung up"
    // alike, so for terminals only HangUpReported (poll's POLLHUP/POLLERR)
    // tells them apart. Raises ETransportError on a failure.
    bool ReadAvailable(QByteArray& Data, bool HangUpReported);
    // Discards what waits in the line's queues (serial ports).
    virtual void Purge() {}
    void Close();

    int WriteTimeout() const { return FWriteTimeout; }
    void SetWriteTimeout(int Milliseconds) { FWriteTimeout = Milliseconds; }

private:
    int FDescriptor;
    TCommunicationKind FKind;
    QString FName;
    int FWriteTimeout = 1000;
    bool FIsSocket = false;
    bool FIsTerminal = false;
    // A TCP connection acknowledges what it receives at once (see ReadAvailable).
    bool FQuickAck = false;
};

// The system's text for an errno value.
QString SystemErrorText(int Error);

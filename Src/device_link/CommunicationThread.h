#pragma once
// The pump thread of the device channel: hands every frame the program puts
// into the send buffer to the transport, one whole frame at a time, and
// appends whatever the transport delivers to the read buffer. It waits in
// poll() for input or for a wake-up by the channel, never spinning. The
// channel owns it, the buffers and the transport, and joins it before either
// goes. A failure of the transport ends the pump, never the process; the
// failure stays readable for the channel's reads.

#include "device_link/ByteTransport.h"
#include "device_link/IOBuffer.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class TCommunicationThread {
public:
    enum class TState { Running, HungUp, Failed, Stopped };

    // Starts at once. OnDataReceived (may be empty) runs on the pump thread
    // after every chunk appended to the read buffer.
    TCommunicationThread(TByteTransport& Transport, TIOBuffer& ReadBuffer, TIOBuffer& SendBuffer,
                         std::function<void()> OnDataReceived = {});
    ~TCommunicationThread(); // terminates and joins
    TCommunicationThread(const TCommunicationThread&) = delete;
    TCommunicationThread& operator=(const TCommunicationThread&) = delete;

    TCommunicationKind Kind() const { return FKind; }
    // Asks the loop to end and wakes it; Join waits for it.
    void Terminate();
    void Join();
    // Wakes the loop so that it sends what was queued.
    void Wake();

    TState State() const { return FState.load(); }
    // The failure that ended the loop, in the program's words (Failed only).
    QString FailureText() const;

    int64_t ReadBytesCount() const { return FReadBuffer.ExtractedBytesCount(); }
    int64_t WriteBytesCount() const { return FSendBuffer.ExtractedBytesCount(); }
    double ReadSpeed() const { return FReadBuffer.ExtractedBytesPerSecond(); }
    double WriteSpeed() const { return FSendBuffer.ExtractedBytesPerSecond(); }
    void ResetStatistics();

private:
    void Execute();
    void Fail(const QString& Text);

    TByteTransport& FTransport;
    TIOBuffer& FReadBuffer;
    TIOBuffer& FSendBuffer;
    std::function<void()> FOnDataReceived;
    TCommunicationKind FKind;
    int FWakeDescriptor = -1;
    std::atomic<bool> FTerminated{false};
    std::atomic<TState> FState{TState::Running};
    mutable std::mutex FFailureLock;
    QString FFailureText;
    std::thread FThread;
};

#pragma once
// A device of the printer protocol written from the device's side: it takes
// the bytes a host sends and gives the bytes the device answers. Framed
// commands ESC "P" payload checksum ESC "\" go to a table of request
// handlers (longest matching prefix of the payload); DLE and ENQ are answered
// with one status byte; "#n" gives the number of the last error. Faults are
// drawn from a seed: dropped, corrupted (one flipped bit in payload or
// checksum) or delayed answers, a chosen request failing with a device error,
// a hang-up in the middle of an answer, silence from a chosen request on.
//
// Later readers add their commands with AddHandler.

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

struct TTestDeviceFaults {
    uint32_t Seed = 1;
    double DropFraction = 0;    // handler answers not sent at all
    double CorruptFraction = 0; // handler answers with one bit flipped
    double DelayFraction = 0;   // handler answers sent after DelayMs
    int DelayMs = 0;
    QByteArray FailPrefix;      // requests starting with it fail with FailCode
    int32_t FailCode = 0;
    int64_t HangUpAfterBytes = -1; // the device hangs up once it has sent this many bytes
    bool IgnoreENQ = false;
    bool IgnoreDLE = false;
    bool ErrorAnswerWithChecksum = false; // "#n" answered with checksum digits
    int InvalidStatusAnswers = 0;         // the next status queries get a byte outside the valid range
    // The device falls silent at the SilentAt-th request (framed, counted
    // from SetFaults) whose payload starts with SilentPrefix: neither it nor
    // anything after it is answered, status queries included, also over a
    // new connection.
    QByteArray SilentPrefix;
    int SilentAt = 1;
};

class TTestDevice : public std::enable_shared_from_this<TTestDevice> {
public:
    // What a handler makes of one request: an answer payload (framed with its
    // checksum by the device) or none; a failed request leaves its error
    // number for "#n" and clears ENQ bit 2.
    struct TAnswer {
        bool HasAnswer = false;
        QByteArray Payload;
        int32_t ErrorCode = 0;    // 0: the command succeeded
        bool Raw = false;         // Payload framed as it is, without checksum digits
        bool BrokenFrame = false; // the frame's start damaged (ESC "Q" for ESC "P")
        static TAnswer Data(QByteArray p) { return {true, std::move(p), 0, false}; }
        static TAnswer RawData(QByteArray p) { return {true, std::move(p), 0, true}; }
        // Payload with its checksum digits, in a frame whose start is damaged.
        static TAnswer InBrokenFrame(QByteArray p) { return {true, std::move(p), 0, false, true}; }
        static TAnswer Done() { return {}; }
        static TAnswer Error(int32_t code) { return {false, {}, code, false}; }
    };
    using THandler = std::function<TAnswer(const QByteArray& Payload)>;

    // A piece of output: wait DelayMs, send Bytes, then hang up when HangUp.
    struct TOutput {
        QByteArray Bytes;
        int DelayMs = 0;
        bool HangUp = false;
    };

    TTestDevice();

    // Owner: the object whose state the handler uses (see
    // TTestDeviceHandlerOwner); null for a handler that keeps what it needs.
    void AddHandler(const QByteArray& Prefix, THandler Handler, const void* Owner = nullptr);
    // Removes the handlers of Owner; one that is answering a request now
    // finishes first, so none of them runs once this returns.
    void RemoveHandlersOf(const void* Owner);
    // Input outside the printer protocol (another protocol's probe, a device
    // switched to another protocol): called first with the bytes waiting;
    // returns how many bytes it took (0: not its input, -1: the start of its
    // input, wait for more) and sets Answer.
    using TRawHandler = std::function<qsizetype(const QByteArray& Input, QByteArray& Answer)>;
    void SetRawHandler(TRawHandler Handler);
    void SetFaults(const TTestDeviceFaults& Faults);
    // DLE answer bits 2..0 and ENQ answer bits 3, 1, 0 (bit 2 is the result
    // of the last command).
    void SetDLEBits(uint8_t Bits);
    void SetENQBits(uint8_t Bits);
    // Error number for commands without a handler.
    void SetUnknownCommandError(int32_t Code);

    // Takes bytes from the host; returns what the device sends back.
    std::vector<TOutput> Receive(const QByteArray& FromHost);
    // Forgets a partly received frame (a new connection).
    void ResetInput();

    // Payloads of the framed requests received so far (with "#n").
    QList<QByteArray> Requests() const;
    int StatusQueries() const;
    int64_t SentBytes() const;
    // Waits until the device has fallen silent (SilentPrefix); false when
    // it has not within Milliseconds.
    bool WaitUntilSilent(int Milliseconds) const;
    // Called on the serving thread, before the device takes anything more,
    // for each input it leaves unanswered in its silence (a request or a
    // status query), with their count so far (1: the request it fell silent
    // at) and the input ("<ENQ>", "<DLE>" or the payload). Null: none.
    using TSilentInputHook = std::function<void(int Count, const QByteArray& Input)>;
    void SetSilentInputHook(TSilentInputHook Hook);
    // Called on the serving thread for each status query the device leaves
    // unanswered by IgnoreENQ or IgnoreDLE ("<ENQ>" or "<DLE>"). Null: none.
    using TIgnoredStatusHook = std::function<void(const QByteArray& Query)>;
    void SetIgnoredStatusHook(TIgnoredStatusHook Hook);
    // Called on the serving thread for each answer DropFraction drops. Null:
    // none.
    using TDroppedAnswerHook = std::function<void()>;
    void SetDroppedAnswerHook(TDroppedAnswerHook Hook);

    static QByteArray Checksum(const QByteArray& Payload);
    static QByteArray Frame(const QByteArray& PayloadWithChecksum);

private:
    void HandleFrame(const QByteArray& Body, std::vector<TOutput>& Out);
    void HandleStatus(char Query, std::vector<TOutput>& Out);
    void Emit(QByteArray Bytes, int Delay, std::vector<TOutput>& Out);
    void TakeSilentInput(const QByteArray& Input);
    bool Draw(double Fraction);

    mutable std::mutex FLock;
    struct TOwnedHandler {
        THandler Handler;
        const void* Owner = nullptr;
    };
    std::map<QByteArray, TOwnedHandler> FHandlers;
    TRawHandler FRawHandler;
    TTestDeviceFaults FFaults;
    std::mt19937 FRandom;
    QByteArray FInput;
    QList<QByteArray> FRequests;
    int FStatusQueries = 0;
    int64_t FSentBytes = 0;
    bool FHungUp = false;
    bool FSilent = false;
    int FSilentMatches = 0;
    int FSilentInputs = 0;
    TSilentInputHook FSilentInputHook;
    TIgnoredStatusHook FIgnoredStatusHook;
    TDroppedAnswerHook FDroppedAnswerHook;
    mutable std::condition_variable FSilentSignal;
    bool FLastCommandOk = true;
    int32_t FLastError = 0;
    int32_t FUnknownCommandError = 4;
    uint8_t FDLEBits = 0;
    uint8_t FENQBits = 0;
};

// The handlers of an object that serves its own state (a fiscal memory, a
// protected memory), installed through it: when it goes, it removes them from
// every device they were installed on, waiting for one that is answering. A
// server's thread thus never answers from the state of a destroyed object,
// whichever of the two a test declared first. Kept as the object's last
// member, so it goes before the state its handlers read.
class TTestDeviceHandlerOwner {
public:
    TTestDeviceHandlerOwner() = default;
    ~TTestDeviceHandlerOwner();
    TTestDeviceHandlerOwner(const TTestDeviceHandlerOwner&) = delete;
    TTestDeviceHandlerOwner& operator=(const TTestDeviceHandlerOwner&) = delete;

    void Add(TTestDevice& Device, const QByteArray& Prefix, TTestDevice::THandler Handler);

private:
    std::vector<std::weak_ptr<TTestDevice>> FDevices; // those owned by a shared pointer (every served one)
};

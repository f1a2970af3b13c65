/*
 * Serves the printer protocol from the device's side, with all state guarded by FLock. Receive
 * appends host bytes to FInput under the lock and takes out whole units until only a partial one
 * is left. These are raw-handler input, single DLE/ENQ status queries, or ESC "P" … ESC "\"
 * frames. Handlers and hooks run while the lock is held. Every answer goes through Emit, which
 * counts the bytes sent and applies the hang-up limit. Fault draws come from FRandom, reseeded by
 * SetFaults, so a given seed repeats the same faults.
 */
#include "support/TestDevice.h"

#include <algorithm>
#include <chrono>

namespace {
const QByteArray FrameStart("\x1bP", 2);
const QByteArray FrameEnd("\x1b\\", 2);
constexpr char DLE = 16;
constexpr char ENQ = 5;
} // namespace

// Seeded 1, as TTestDeviceFaults::Seed defaults to, so draws repeat even before SetFaults.
TTestDevice::TTestDevice() : FRandom(1)
{
}

void TTestDevice::AddHandler(const QByteArray& Prefix, THandler Handler, const void* Owner)
{
    std::lock_guard lock(FLock);
    // A second handler for the same prefix replaces the first, owner included.
    FHandlers[Prefix] = TOwnedHandler{std::move(Handler), Owner};
}

void TTestDevice::RemoveHandlersOf(const void* Owner)
{
    // Receive holds the lock while a handler runs.
    std::lock_guard lock(FLock);
    // Passing null removes every handler that was added without an owner.
    std::erase_if(FHandlers, [Owner](const auto& Item) { return Item.second.Owner == Owner; });
}

TTestDeviceHandlerOwner::~TTestDeviceHandlerOwner()
{
    // Devices already destroyed are skipped; lock() keeps a live one alive while its handlers are
    // removed.
    for (const std::weak_ptr<TTestDevice>& d : FDevices)
        if (const std::shared_ptr<TTestDevice> device = d.lock())
            device->RemoveHandlersOf(this);
}

void TTestDeviceHandlerOwner::Add(TTestDevice& Device, const QByteArray& Prefix, TTestDevice::THandler Handler)
{
    // Empty when Device is not owned by a shared_ptr; such a device is not recorded, so its
    // handlers stay after this owner goes.
    std::weak_ptr<TTestDevice> device = Device.weak_from_this();
    const bool known = std::any_of(FDevices.begin(), FDevices.end(), [&](const std::weak_ptr<TTestDevice>& d) {
        // Compares control blocks, so the check still works for an expired entry and each device
        // is recorded once.
        return !d.owner_before(device) && !device.owner_before(d);
    });
    if (!known && !device.expired())
        FDevices.push_back(std::move(device));
    Device.AddHandler(Prefix, std::move(Handler), this);
}

void TTestDevice::SetRawHandler(TRawHandler Handler)
{
    std::lock_guard lock(FLock);
    FRawHandler = std::move(Handler);
}

void TTestDevice::SetFaults(const TTestDeviceFaults& Faults)
{
    std::lock_guard lock(FLock);
    FFaults = Faults;
    // Reseeding restarts the draw sequence, and the silence state starts over with the new
    // SilentPrefix.
    FRandom.seed(Faults.Seed);
    FSilent = false;
    FSilentMatches = 0;
    FSilentInputs = 0;
}

void TTestDevice::SetSilentInputHook(TSilentInputHook Hook)
{
    std::lock_guard lock(FLock);
    FSilentInputHook = std::move(Hook);
}

void TTestDevice::SetIgnoredStatusHook(TIgnoredStatusHook Hook)
{
    std::lock_guard lock(FLock);
    FIgnoredStatusHook = std::move(Hook);
}

void TTestDevice::SetDroppedAnswerHook(TDroppedAnswerHook Hook)
{
    std::lock_guard lock(FLock);
    FDroppedAnswerHook = std::move(Hook);
}

void TTestDevice::TakeSilentInput(const QByteArray& Input)
{
    // Runs with FLock held, from HandleStatus or HandleFrame.
    ++FSilentInputs;
    if (FSilentInputHook)
        FSilentInputHook(FSilentInputs, Input);
}

void TTestDevice::SetDLEBits(uint8_t Bits)
{
    std::lock_guard lock(FLock);
    FDLEBits = Bits & 7;
}

void TTestDevice::SetENQBits(uint8_t Bits)
{
    std::lock_guard lock(FLock);
    // 0x0B keeps bits 3, 1 and 0; bit 2 is set only from FLastCommandOk. For example,
    // SetENQBits(0xFF) stores 0x0B.
    FENQBits = Bits & 0x0B;
}

void TTestDevice::SetUnknownCommandError(int32_t Code)
{
    std::lock_guard lock(FLock);
    FUnknownCommandError = Code;
}

QList<QByteArray> TTestDevice::Requests() const
{
    std::lock_guard lock(FLock);
    return FRequests;
}

int TTestDevice::StatusQueries() const
{
    std::lock_guard lock(FLock);
    return FStatusQueries;
}

int64_t TTestDevice::SentBytes() const
{
    std::lock_guard lock(FLock);
    return FSentBytes;
}

bool TTestDevice::WaitUntilSilent(int Milliseconds) const
{
    std::unique_lock lock(FLock);
    // The predicate guards against spurious wakeups; HandleFrame notifies when FSilent becomes
    // true.
    return FSilentSignal.wait_for(lock, std::chrono::milliseconds(Milliseconds), [this] { return FSilent; });
}

QByteArray TTestDevice::Checksum(const QByteArray& Payload)
{
    // XOR of all bytes, starting from 0xFF, as two uppercase hex digits: "A" (0x41) gives 0xBE,
    // "BE"; an empty payload gives "FF".
    uint8_t sum = 0xFF;
    for (char c : Payload)
        sum ^= static_cast<uint8_t>(c);
    static const char digits[] = "0123456789ABCDEF";
    return QByteArray{} + digits[sum >> 4] + digits[sum & 15];
}

QByteArray TTestDevice::Frame(const QByteArray& PayloadWithChecksum)
{
    return FrameStart + PayloadWithChecksum + FrameEnd;
}

void TTestDevice::ResetInput()
{
    std::lock_guard lock(FLock);
    FInput.clear();
    FHungUp = false;
}

bool TTestDevice::Draw(double Fraction)
{
    // A zero fraction does not consume a draw, so unused faults leave the sequence of the others
    // unchanged.
    if (Fraction <= 0)
        return false;
    return std::uniform_real_distribution<double>(0, 1)(FRandom) < Fraction;
}

void TTestDevice::Emit(QByteArray Bytes, int Delay, std::vector<TOutput>& Out)
{
    // Only ResetInput clears FHungUp; until then nothing more is sent.
    if (FHungUp)
        return;
    TOutput o;
    o.DelayMs = Delay;
    // With a limit of 10, 7 bytes already sent and 6 to send, only 3 go out and the device hangs
    // up. Reaching the limit exactly also hangs up. max() gives 0 bytes once the limit has already
    // been passed.
    if (FFaults.HangUpAfterBytes >= 0 && FSentBytes + Bytes.size() >= FFaults.HangUpAfterBytes) {
        Bytes.truncate(static_cast<qsizetype>(std::max<int64_t>(FFaults.HangUpAfterBytes - FSentBytes, 0)));
        o.HangUp = true;
        FHungUp = true;
    }
    FSentBytes += Bytes.size();
    o.Bytes = std::move(Bytes);
    Out.push_back(std::move(o));
}

std::vector<TTestDevice::TOutput> TTestDevice::Receive(const QByteArray& FromHost)
{
    std::lock_guard lock(FLock);
    std::vector<TOutput> out;
    FInput += FromHost;
    for (;;) {
        if (FInput.isEmpty())
            break;
        // The raw handler sees the input first, but not once the device is silent.
        if (FRawHandler && !FSilent) {
            QByteArray answer;
            const qsizetype taken = FRawHandler(FInput, answer);
            if (taken < 0)
                break; // the start of its input: wait for the rest
            if (taken > 0) {
                FInput.remove(0, taken);
                if (!answer.isEmpty())
                    Emit(std::move(answer), 0, out);
                continue;
            }
        }
        // Status queries are single bytes, answered even between frames.
        if (FInput[0] == DLE || FInput[0] == ENQ) {
            const char query = FInput[0];
            FInput.remove(0, 1);
            HandleStatus(query, out);
            continue;
        }
        if (!FInput.startsWith(FrameStart)) {
            // A lone ESC is kept because the next chunk may bring the "P". An ESC followed by any
            // other byte is dropped one byte at a time.
            if (FInput == FrameStart.left(1))
                break; // maybe the start of a frame
            FInput.remove(0, 1); // noise outside a frame
            continue;
        }
        // The search starts after the opening marker. The body keeps the payload and its checksum
        // digits, without the markers.
        const qsizetype end = FInput.indexOf(FrameEnd, FrameStart.size());
        if (end < 0)
            break;
        const QByteArray body = FInput.mid(FrameStart.size(), end - FrameStart.size());
        FInput.remove(0, end + FrameEnd.size());
        HandleFrame(body, out);
    }
    return out;
}

void TTestDevice::HandleStatus(char Query, std::vector<TOutput>& Out)
{
    ++FStatusQueries;
    if (FSilent)
        TakeSilentInput(Query == ENQ ? "<ENQ>" : "<DLE>");
    if (FSilent)
        return;
    // An ignored query has already been counted in FStatusQueries.
    if ((Query == ENQ && FFaults.IgnoreENQ) || (Query == DLE && FFaults.IgnoreDLE)) {
        if (FIgnoredStatusHook)
            FIgnoredStatusHook(Query == ENQ ? "<ENQ>" : "<DLE>");
        return;
    }
    if (FFaults.InvalidStatusAnswers > 0) {
        --FFaults.InvalidStatusAnswers;
        // Each query answered this way uses up one of InvalidStatusAnswers.
        Emit(QByteArray(1, Query == ENQ ? char(0x78) : char(0x60)), 0, Out);
        return;
    }
    // ENQ with FENQBits 0x01 after a successful command gives 0x60|1|4 = 0x65; DLE with bits 5
    // gives 0x75.
    const uint8_t b = Query == ENQ ? uint8_t(0x60 | FENQBits | (FLastCommandOk ? 4 : 0)) : uint8_t(0x70 | FDLEBits);
    Emit(QByteArray(1, static_cast<char>(b)), 0, Out);
}

void TTestDevice::HandleFrame(const QByteArray& Body, std::vector<TOutput>& Out)
{
    // A bad checksum is not recorded in Requests and gets no answer; only error 2 is left for
    // "#n".
    if (Body.size() < 2 || Body.right(2) != Checksum(Body.left(Body.size() - 2))) {
        FLastCommandOk = false;
        FLastError = 2; // transmission error
        return;
    }
    const QByteArray payload = Body.left(Body.size() - 2);
    FRequests.append(payload);
    // Matches are counted only while the device is not yet silent. The request that triggers
    // silence is itself unanswered and reaches the hook with count 1.
    if (!FSilent && !FFaults.SilentPrefix.isEmpty() && payload.startsWith(FFaults.SilentPrefix) &&
        ++FSilentMatches >= FFaults.SilentAt) {
        FSilent = true;
        FSilentSignal.notify_all();
    }
    if (FSilent) {
        TakeSilentInput(payload);
        return;
    }
    // The built-in "#n" answers unless a handler is registered for exactly "#n". It leaves the
    // last error as it is, so repeated queries report the same number.
    if (payload == "#n" && !FHandlers.count("#n")) {
        QByteArray text = "1#E" + QByteArray::number(FLastError);
        if (FFaults.ErrorAnswerWithChecksum)
            text += Checksum(text);
        Emit(Frame(text), 0, Out);
        return;
    }
    // Checked before the handlers, so a failing request gets no answer and no handler runs.
    if (!FFaults.FailPrefix.isEmpty() && payload.startsWith(FFaults.FailPrefix)) {
        FLastCommandOk = false;
        FLastError = FFaults.FailCode;
        return;
    }
    const THandler* handler = nullptr;
    qsizetype best = -1;
    // Longest matching prefix wins. Keys are unique, so there are no ties, and an empty prefix
    // acts as a catch-all.
    for (const auto& [prefix, h] : FHandlers)
        if (payload.startsWith(prefix) && prefix.size() > best) {
            best = prefix.size();
            handler = &h.Handler;
        }
    if (!handler) {
        FLastCommandOk = false;
        FLastError = FUnknownCommandError;
        return;
    }
    const TAnswer answer = (*handler)(payload);
    // A handled "#n" also keeps the previous error for the next "#n".
    if (payload != "#n") {
        FLastCommandOk = answer.ErrorCode == 0;
        FLastError = answer.ErrorCode;
    }
    if (!answer.HasAnswer)
        return;
    QByteArray frame = Frame(answer.Raw ? answer.Payload : answer.Payload + Checksum(answer.Payload));
    // Index 1 is the "P" after ESC.
    if (answer.BrokenFrame)
        frame[1] = 'Q';
    // The drop draw comes before the corrupt and delay draws, and the error is recorded either
    // way.
    if (Draw(FFaults.DropFraction)) {
        if (FDroppedAnswerHook)
            FDroppedAnswerHook();
        return;
    }
    if (Draw(FFaults.CorruptFraction)) {
        // a bit of the payload or of the checksum digits
        const qsizetype span = frame.size() - FrameStart.size() - FrameEnd.size();
        // The span covers the payload and the checksum digits but not the markers. The bit flipped
        // is one of bits 0 to 6.
        const qsizetype at = FrameStart.size() + std::uniform_int_distribution<qsizetype>(0, span - 1)(FRandom);
        frame[at] = static_cast<char>(frame[at] ^ (1 << std::uniform_int_distribution<int>(0, 6)(FRandom)));
    }
    const int delay = Draw(FFaults.DelayFraction) ? FFaults.DelayMs : 0;
    Emit(std::move(frame), delay, Out);
}

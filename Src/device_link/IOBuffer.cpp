/*
 * Holds the bytes the reading thread appends, for another thread to take out again. A lock guards
 * every change to the buffer and to the frame markers. Extract cuts whole frames, or text before a
 * frame, from the front of the buffer. A condition variable and an append serial let WaitForAppend
 * sleep until fresh bytes come. Atomic counters feed the byte-rate figures.
 */
#include "device_link/IOBuffer.h"

#include "device_link/PacketFrame.h"

#include <chrono>

TIOBuffer::TIOBuffer()
    : FSTX(PacketFrame::Start), FETX(PacketFrame::End), FTickCountOfLastReset(MonotonicMilliseconds())
{
}

QByteArray TIOBuffer::STX() const
{
    std::lock_guard lock(FCriticalSection);
    return FSTX;
}

void TIOBuffer::SetSTX(const QByteArray& Value)
{
    std::lock_guard lock(FCriticalSection);
    FSTX = Value;
}

QByteArray TIOBuffer::ETX() const
{
    std::lock_guard lock(FCriticalSection);
    return FETX;
}

void TIOBuffer::SetETX(const QByteArray& Value)
{
    std::lock_guard lock(FCriticalSection);
    FETX = Value;
}

void TIOBuffer::Clear()
{
    std::lock_guard lock(FCriticalSection);
    FDataBuffer.clear();
}

void TIOBuffer::Append(const QByteArray& NewData)
{
    {
        std::lock_guard lock(FCriticalSection);
        // Bytes are copied, never shared with the caller's array, so the two
        // threads never meet on one block of memory outside the lock.
        FDataBuffer.append(NewData.constData(), NewData.size());
        // Only the latest append decides this flag, so an empty append clears it. NewDataAppended
        // reads the flag and resets it.
        FNewDataAppended = !NewData.isEmpty();
        FAppendedBytesCount += NewData.size();
        // The serial counts non-empty appends only, so WaitForAppend ignores empty ones.
        if (!NewData.isEmpty())
            ++FAppendSerial;
    }
    // Notifies after the lock is released, so woken waiters can take the lock at once.
    FAppendedSignal.notify_all();
}

bool TIOBuffer::NewDataAppended()
{
    std::lock_guard lock(FCriticalSection);
    const bool result = FNewDataAppended;
    FNewDataAppended = false;
    return result;
}

// Callers hold FCriticalSection; this helper does not lock by itself.
QByteArray TIOBuffer::TakeFront(qsizetype Length)
{
    QByteArray result(FDataBuffer.constData(), Length);
    FDataBuffer.remove(0, Length);
    FExtractedBytesCount += result.size();
    return result;
}

QByteArray TIOBuffer::Extract()
{
    std::lock_guard lock(FCriticalSection);
    if (FDataBuffer.isEmpty())
        return {};
    // With no start marker set or none found, the whole buffer leaves as one piece. For example,
    // "ab" followed by a frame first yields "ab".
    const qsizetype start = FSTX.isEmpty() ? -1 : FDataBuffer.indexOf(FSTX);
    if (start < 0)
        return TakeFront(FDataBuffer.size());
    if (start > 0)
        return TakeFront(start); // unframed text before a frame leaves first
    // The search for the end marker starts at 1, so a marker equal to the start marker is not
    // found at the frame's own start. An unfinished frame returns empty and stays buffered.
    const qsizetype end = FETX.isEmpty() ? -1 : FDataBuffer.indexOf(FETX, 1);
    if (end > 0)
        return TakeFront(end + FETX.size());
    return {};
}

QByteArray TIOBuffer::Extract(int64_t Count, const QList<QByteArray>& Terminators)
{
    std::lock_guard lock(FCriticalSection);
    int64_t wanted = Count;
    // The first terminator found decides the length. A non-empty terminator that is missing sets
    // the length to 0, and only a later match restores it. With no usable terminator, Count
    // decides; for example, Count 4 on six bytes yields four.
    for (const QByteArray& terminator : Terminators) {
        if (terminator.isEmpty())
            continue;
        const qsizetype at = FDataBuffer.indexOf(terminator);
        if (at >= 0) {
            wanted = at + terminator.size();
            break;
        }
        wanted = 0;
    }
    if (wanted > 0 && FDataBuffer.size() >= wanted)
        return TakeFront(static_cast<qsizetype>(wanted));
    return {};
}

QByteArray TIOBuffer::ExtractAll()
{
    std::lock_guard lock(FCriticalSection);
    return TakeFront(FDataBuffer.size());
}

bool TIOBuffer::Contains(const QByteArray& Value, qsizetype& LastPos)
{
    std::lock_guard lock(FCriticalSection);
    // The search starts one byte before the size at the previous call, so a value whose first byte
    // ended that data is still found. LastPos is then set to the current size for the next call.
    const qsizetype from = LastPos < 1 ? 0 : LastPos - 1;
    const bool found = FDataBuffer.indexOf(Value, from) >= 0;
    LastPos = FDataBuffer.size();
    return found;
}

qsizetype TIOBuffer::Size() const
{
    std::lock_guard lock(FCriticalSection);
    return FDataBuffer.size();
}

bool TIOBuffer::WaitForAppend(int Milliseconds)
{
    std::unique_lock lock(FCriticalSection);
    // Sleeps only when nothing was appended since the previous call, and never when Milliseconds
    // is 0 or below. The result reports any non-empty append since then, even one that came before
    // this call.
    if (FAppendSerial == FWaitedSerial && Milliseconds > 0)
        FAppendedSignal.wait_for(lock, std::chrono::milliseconds(Milliseconds));
    const bool appended = FAppendSerial != FWaitedSerial;
    FWaitedSerial = FAppendSerial;
    return appended;
}

void TIOBuffer::WakeWaiters()
{
    FAppendedSignal.notify_all();
}

void TIOBuffer::ResetStatistics()
{
    FAppendedBytesCount = 0;
    FExtractedBytesCount = 0;
    FTickCountOfLastReset = MonotonicMilliseconds();
}

double TIOBuffer::PerSecond(int64_t Count) const
{
    const int64_t elapsed = MonotonicMilliseconds() - FTickCountOfLastReset.load();
    // Returns 0 when no time has elapsed since the reset. For example, 5000 bytes over 2000 ms
    // gives 2500 per second.
    if (elapsed <= 0)
        return 0;
    return static_cast<double>(Count) * 1000.0 / static_cast<double>(elapsed);
}

double TIOBuffer::AppendedBytesPerSecond() const
{
    return PerSecond(FAppendedBytesCount.load());
}

double TIOBuffer::ExtractedBytesPerSecond() const
{
    return PerSecond(FExtractedBytesCount.load());
}

#pragma once
// A character buffer of the device channel: one for what is to be sent, one
// for what has been received. The pump thread and the reading thread meet
// here; every operation holds the buffer's own lock for its whole duration and
// no operation takes two locks. Device data are bytes, one per character, and
// never go through a text encoding.

#include "device_link/MonotonicClock.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class TIOBuffer {
public:
    TIOBuffer();
    TIOBuffer(const TIOBuffer&) = delete;
    TIOBuffer& operator=(const TIOBuffer&) = delete;

    // Frame start and end texts (default ESC "P" and ESC "\").
    QByteArray STX() const;
    void SetSTX(const QByteArray& Value);
    QByteArray ETX() const;
    void SetETX(const QByteArray& Value);

    // Empties the buffer; the counters stay.
    void Clear();
    // Appends the bytes; the appended flag becomes "NewData is not empty", so
    // an empty append clears it. Wakes a thread in WaitForAppend.
    void Append(const QByteArray& NewData);
    // Reads and clears the appended flag in one step.
    bool NewDataAppended();

    // One frame at a time: a whole frame STX..ETX at the start; the text
    // before a later frame start; everything when there is no frame start;
    // nothing while the frame at the start is incomplete.
    QByteArray Extract();
    // The text through the end of the first terminator, in list order, that
    // occurs (a non-empty terminator that does not occur makes the wanted
    // length 0); with no non-empty terminator, Count leading bytes. Nothing
    // when the buffer does not hold the wanted length yet.
    QByteArray Extract(int64_t Count, const QList<QByteArray>& Terminators);
    QByteArray ExtractAll();
    // Searches Value from the 1-based LastPos; LastPos becomes the current
    // length.
    bool Contains(const QByteArray& Value, qsizetype& LastPos);
    qsizetype Size() const;

    // Waits until something is appended or Milliseconds pass; returns whether
    // anything was appended since the last call of this or WaitForAppend.
    bool WaitForAppend(int Milliseconds);
    // Wakes a waiter without data (the pump ended, say).
    void WakeWaiters();

    void ResetStatistics();
    int64_t AppendedBytesCount() const { return FAppendedBytesCount.load(); }
    int64_t ExtractedBytesCount() const { return FExtractedBytesCount.load(); }
    double AppendedBytesPerSecond() const;
    double ExtractedBytesPerSecond() const;

private:
    QByteArray TakeFront(qsizetype Length); // under the lock
    double PerSecond(int64_t Count) const;

    mutable std::mutex FCriticalSection;
    std::condition_variable FAppendedSignal;
    uint64_t FAppendSerial = 0;
    uint64_t FWaitedSerial = 0;
    QByteArray FDataBuffer;
    QByteArray FSTX;
    QByteArray FETX;
    bool FNewDataAppended = false;
    std::atomic<int64_t> FAppendedBytesCount{0};
    std::atomic<int64_t> FExtractedBytesCount{0};
    std::atomic<int64_t> FTickCountOfLastReset{0};
};

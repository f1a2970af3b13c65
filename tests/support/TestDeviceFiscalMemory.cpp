/*
 * Serves a test device's fiscal memory in two ways: as a chip image streamed in compressed,
 * inverted portions, and as record answers chosen by a range request and handed out one at a time.
 * Add writes each record into the image and keeps a copy in the record list, numbering the records
 * that are not hidden. Install registers handlers whose lambdas call Stream, Range and Next. Every
 * entry point takes FLock. Stream keeps a cursor and a portion counter across calls, and Range
 * fills the selection that Next walks.
 */
#include "support/TestDeviceFiscalMemory.h"

#include "support/PMStreamBuilder.h"

#include <algorithm>

namespace {

// Flips every bit of every byte. The parameter is taken by value, so the caller's array is left as
// it was.
QByteArray Inverted(QByteArray Bytes)
{
    for (char& c : Bytes)
        c = static_cast<char>(~c);
    return Bytes;
}

// Fields of a range request after its command.
QList<QByteArray> Fields(const QByteArray& Payload, qsizetype From)
{
    // A CR counts as a separator like "/", so a trailing CR adds an empty last field:
    // "2024-01-01/2024-01-31\r" gives three fields, the last one empty.
    QByteArray rest = Payload.mid(From);
    rest.replace('\r', '/');
    QList<QByteArray> parts = rest.split('/');
    return parts;
}

} // namespace

TTestDeviceFiscalMemory::TTestDeviceFiscalMemory(int DirectoryEntries) : FImage(DirectoryEntries)
{
}

void TTestDeviceFiscalMemory::Add(int Id, const QByteArray& Data, const QByteArray& Date, bool Hidden)
{
    std::lock_guard lock(FLock);
    FImage.Add(Id, Data, Hidden ? 0xF6 : 0xFF);
    // A hidden record does not advance the counter, so it shares the previous number. Visible,
    // hidden, visible gives 1, 1, 2, and a hidden record added before any visible one gets 0.
    if (!Hidden)
        ++FNumber;
    FRecords.append(TRecord{Id, Data, Hidden, Date, FNumber});
}

QList<TTestDeviceFiscalMemory::TRecord> TTestDeviceFiscalMemory::Records() const
{
    std::lock_guard lock(FLock);
    return FRecords;
}

FMImageBuilder::TFMImage TTestDeviceFiscalMemory::Image() const
{
    std::lock_guard lock(FLock);
    return FImage;
}

void TTestDeviceFiscalMemory::PutData(uint32_t Offset, const QByteArray& Data)
{
    std::lock_guard lock(FLock);
    FImage.PutData(Offset, Data);
}

QByteArray TTestDeviceFiscalMemory::ImageBytes() const
{
    std::lock_guard lock(FLock);
    return FImage.Bytes();
}

int TTestDeviceFiscalMemory::PortionsSent() const
{
    std::lock_guard lock(FLock);
    return FPortions;
}

void TTestDeviceFiscalMemory::Install(TTestDevice& Device)
{
    const auto stream = [this](bool headers) {
        return [this, headers](const QByteArray& p) { return Stream(p, headers); };
    };
    // Four prefixes times two commands make eight handlers. Stream tells "first" from "next" by
    // the payload's first character.
    for (const QByteArray& prefix : {QByteArray("0"), QByteArray("1"), QByteArray("0;8"), QByteArray("1;8")}) {
        FHandlers.Add(Device, prefix + "@FMH", stream(true));
        FHandlers.Add(Device, prefix + "@FMF", stream(false));
    }
    // All four range commands share Range, which reads the command back from the payload.
    for (const char* range : {"10$o", "11$o", "13$o", "14$o"})
        FHandlers.Add(Device, range, [this](const QByteArray& p) { return Range(p); });
    FHandlers.Add(Device, "12;1$o", [this](const QByteArray&) { return Next(); });
}

TTestDevice::TAnswer TTestDeviceFiscalMemory::Stream(const QByteArray& Payload, bool Headers)
{
    std::lock_guard lock(FLock);
    const QByteArray image = FImage.Bytes();
    // The headers phase covers [0, DataStart) of the image, and the data phase covers [DataStart,
    // size).
    const int64_t begin = Headers ? 0 : FImage.DataStart();
    const int64_t end = Headers ? FImage.DataStart() : image.size();
    if (Payload.startsWith('0'))
        FCursor = begin;
    // The clamp moves a cursor left in the other phase into this phase's bounds. A cursor past the
    // end gives a zero-length last portion.
    const int64_t offset = std::clamp<int64_t>(FCursor, begin, end);
    // Worked example: image 10000, DataStart 2000, PortionSize 4096. The data phase sends offset
    // 2000 with 4096 bytes, then offset 6096 with 3904 bytes, and that second portion is last.
    const int64_t length = std::min<int64_t>(PortionSize, end - offset);
    FCursor = offset + length;
    const bool last = FCursor >= end;
    // The index is counted across both phases and is never reset. Status9AtPortion and
    // BadAdlerPortions refer to it.
    const int index = FPortions++;
    int status = last ? 1 : 0;
    QByteArray bytes = image.mid(offset, length);
    if (!(last && LastPortionPlain))
        bytes = Inverted(bytes);
    // The listed index is removed as it is used, so it affects one portion only.
    const bool badAdler = BadAdlerPortions.removeOne(index);
    const QByteArray zipped = badAdler ? PMStreamBuilder::ZlibWithBadAdler(bytes) : PMStreamBuilder::Zlib(bytes);
    QByteArray portion = zipped.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    TTestDevice::TAnswer answer;
    // FCursor has already moved past this portion before the status-9 answer empties it.
    if (index == Status9AtPortion) {
        status = 9;
        portion.clear();
        answer.ErrorCode = Status9ErrorCode;
    }
    answer.HasAnswer = true;
    // The total is the whole image size, even in the headers phase.
    const int64_t total = status == 9 && Status9Total >= 0 ? Status9Total : image.size();
    answer.Payload = "@FMS" + QByteArray::number(status) + '/' + QByteArray::number(total) + '/' +
                     QByteArray::number(offset) + '/' + portion + '\r';
    return answer;
}

TTestDevice::TAnswer TTestDeviceFiscalMemory::Range(const QByteArray& Payload)
{
    std::lock_guard lock(FLock);
    const QByteArray command = Payload.left(4);
    const QList<QByteArray> f = Fields(Payload, 4);
    const bool byDate = command == "10$o" || command == "13$o";
    const bool byId = command == "13$o" || command == "14$o";
    // A short request returns error 3 before the selection is cleared, so the previous selection
    // stays in place.
    if (f.size() < (byId ? 3 : 2))
        return TTestDevice::TAnswer::Error(3);
    const int id = byId ? f[2].toInt() : 0;
    FSelection.clear();
    FNext = 0;
    for (const TRecord& r : FRecords) {
        // Dates are compared as byte strings, which orders "YYYY-MM-DD" chronologically. Both
        // bounds are inclusive.
        const bool inRange = byDate ? (r.Date >= f[0] && r.Date <= f[1])
                                    : (r.Number >= f[0].toLongLong() && r.Number <= f[1].toLongLong());
        if (!inRange || (byId && r.Id != id))
            continue;
        FSelection.append((r.Hidden ? QByteArray("40;1#X") : QByteArray("40#X")) + "0/" + QByteArray::number(r.Id) +
                          '/' + QByteArray::number(r.Number) + '/' + r.Data.toHex().toUpper() + '\r');
    }
    // The ID-0 terminator is always appended, so an empty range yields only the terminator.
    FSelection.append("40#X0/0/0/\r");
    return TTestDevice::TAnswer::Done();
}

TTestDevice::TAnswer TTestDeviceFiscalMemory::Next()
{
    std::lock_guard lock(FLock);
    if (FSelection.isEmpty())
        return TTestDevice::TAnswer::Data("40#X0/0/0/\r");
    // FNext stops at the last entry, so once the records are used up every later call repeats the
    // terminator.
    const QByteArray answer = FSelection[std::min<qsizetype>(FNext, FSelection.size() - 1)];
    if (FNext < FSelection.size() - 1)
        ++FNext;
    return TTestDevice::TAnswer::Data(answer);
}

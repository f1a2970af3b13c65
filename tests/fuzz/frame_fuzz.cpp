// Feeds arbitrary bytes to the frame layer as a device answer would reach it:
// the channel's read buffer taken by frames, by terminators and by count,
// the answer checks, the last-error reading and the field walk.
// Input: byte 0 picks the count for the count extraction (1..256); the rest
// is appended to a buffer in pieces whose lengths come from the data itself.

#include "common/Exception.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_link/IOBuffer.h"
#include "device_link/TokenReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int count = data[0] + 1;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    TIOBuffer buffer;
    qsizetype total = 0;
    for (qsizetype at = 0; at < input.size();) {
        const QByteArray piece = input.mid(at, 1 + static_cast<uint8_t>(input[at]) % 17);
        buffer.Append(piece);
        at += piece.size();
        total += piece.size();
        qsizetype last = 1;
        buffer.Contains(QByteArray("\x1b\\", 2), last);
        const QByteArray frame = buffer.Extract();
        const QByteArray byTerminators = buffer.Extract(INT32_MAX, {QByteArray("\x1b\\", 2), "\r"});
        const QByteArray byCount = buffer.Extract(count, {});
        for (const QByteArray& answer : {frame, byTerminators, byCount}) {
            TFiscalPrinterDataReader reader(nullptr, nullptr);
            try {
                reader.ProcessResponse(answer);
            } catch (const Exception&) {
            }
            TTokenReader fields(TFiscalPrinterDataReader::AnswerPayload(answer));
            for (int i = 0; i < 64 && !fields.AtEnd(); ++i)
                fields.ExtractToken(i % 2 ? ";" : "\r");
        }
    }
    const QByteArray rest = buffer.ExtractAll();
    if (buffer.ExtractedBytesCount() != total || rest.size() > total)
        __builtin_trap(); // a byte lost or duplicated
    return 0;
}

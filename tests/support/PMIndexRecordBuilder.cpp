/*
 * Writes each index field little-endian at its table offset into a 68-byte array prefilled with
 * 0x55, so any byte a field fails to cover shows up as a stray 0x55.
 */
#include "support/PMIndexRecordBuilder.h"

#include <cstring>

namespace PMIndexRecordBuilder {

namespace {

void PutAt(QByteArray& out, int offset, uint64_t value, int width)
{
    // Writes the low `width` bytes of value, least significant first; value 0x0102 with width 4
    // gives 02 01 00 00.
    for (int i = 0; i < width; ++i)
        out[offset + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray Build(const TFields& f)
{
    QByteArray out(68, '\x55'); // any byte not overwritten would show
    uint64_t dateBits = 0;
    // Copies the double's bit pattern, so the date is stored as raw IEEE bytes and not converted
    // to an integer.
    std::memcpy(&dateBits, &f.DateAndTime, 8);
    PutAt(out, 0, uint64_t(f.JPKId), 8);
    PutAt(out, 8, dateBits, 8);
    PutAt(out, 16, uint32_t(f.DocumentType), 4);
    PutAt(out, 20, uint64_t(f.JPKOffset), 8);
    PutAt(out, 28, uint32_t(f.JPKSize), 4);
    PutAt(out, 32, uint64_t(f.JWSOffset), 8);
    PutAt(out, 40, uint32_t(f.JWSSize), 4);
    PutAt(out, 44, uint64_t(f.PRNOffset), 8);
    PutAt(out, 52, uint32_t(f.PRNSize), 4);
    PutAt(out, 56, uint64_t(f.MTDOffset), 8);
    PutAt(out, 64, uint32_t(f.MTDSize), 4);
    return out;
}

} // namespace PMIndexRecordBuilder

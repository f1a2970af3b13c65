/*
 * Finds a printout's record length from its first header or from which record size divides it, and
 * uses that length to judge whether the trailing run of NUL bytes covers a whole record.
 */
#include "protected_memory/PMPrintoutEndsInZeroRecord.h"

#include <QtEndian>

namespace {

constexpr int64_t PrintoutHeaderSize = 6;
constexpr uint32_t PrintoutPaper54 = 0x40;
constexpr uint32_t PrintoutPaper82 = 0x80;
constexpr int64_t LongestPrintoutRecord = PrintoutHeaderSize + 255;

// The payload length the first record's header decides; 0 when it leaves it
// to the printout before.
int64_t PrintoutPayloadOfHeader(QByteArrayView Printout)
{
    if (Printout.size() < PrintoutHeaderSize)
        return 0;
    const uint32_t attributes = qFromLittleEndian<uint32_t>(Printout.data());
    const uint8_t used = uint8_t(Printout[4]);
    // The 54 bit is tested first, so attributes with both paper bits set give 54.
    if ((attributes & PrintoutPaper54) != 0)
        return 54;
    if ((attributes & PrintoutPaper82) != 0 || used == 64)
        return 82;
    if (used == 42)
        return 54;
    if (used == 44)
        return 82;
    return 0;
}

} // namespace

int64_t PMPrintoutRecordLength(QByteArrayView Printout)
{
    const int64_t size = Printout.size();
    if (size == 0)
        return 0;
    const int64_t payload = PrintoutPayloadOfHeader(Printout);
    // A length from the header counts only if it divides the size: 600 bytes with payload 54 gives
    // 60, while 610 bytes falls through to the test below and ends as 0.
    if (payload > 0 && size % (PrintoutHeaderSize + payload) == 0)
        return PrintoutHeaderSize + payload;
    const bool by60 = size % (PrintoutHeaderSize + 54) == 0;
    const bool by88 = size % (PrintoutHeaderSize + 82) == 0;
    // When both divide, as for 1320 bytes (22 × 60 and 15 × 88), the length stays unknown.
    if (by60 != by88)
        return by60 ? PrintoutHeaderSize + 54 : PrintoutHeaderSize + 82;
    return 0;
}

bool PMPrintoutEndsInZeroRecord(QByteArrayView Printout)
{
    const int64_t size = Printout.size();
    if (size == 0)
        return false;
    int64_t zeros = 0;
    while (zeros < size && Printout[size - 1 - zeros] == '\0')
        ++zeros;
    if (zeros == size)
        return true;
    const int64_t record = PMPrintoutRecordLength(Printout);
    // An unknown length needs 261 trailing zeros, while with 88-byte records 100 zeros are enough.
    return zeros >= (record > 0 ? record : LongestPrintoutRecord);
}

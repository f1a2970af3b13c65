#include "common/Checksums.h"

#include "common/RegularFile.h"

#include <QFile>
#include <algorithm>
#include <limits>
#include <zlib.h>

namespace {
// zlib takes lengths as uInt; longer blocks go through in slices.
constexpr int64_t SliceSize = int64_t(1) << 30;
} // namespace

uint32_t FileCRC32(const QString& FileName)
{
    // Only a regular file: a pipe or a device would never end (or never start).
    QFile f(FileName);
    if (!OpenRegularFileTellingTheLog(f))
        return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    // Blocks of 65521 bytes, as the file has always been read.
    constexpr qint64 BlockSize = 65521;
    char buffer[BlockSize];
    for (;;) {
        const qint64 n = f.read(buffer, BlockSize);
        if (n <= 0)
            break; // end of file or a read error: the bytes so far count
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
    }
    return static_cast<uint32_t>(crc);
}

uint32_t BufferCRC32(const void* Buffer, int64_t Length)
{
    if (Length <= 0 || !Buffer)
        return 0;
    const auto* p = static_cast<const Bytef*>(Buffer);
    uLong crc = crc32(0L, Z_NULL, 0);
    while (Length > 0) {
        const int64_t n = std::min(Length, SliceSize);
        crc = crc32(crc, p, static_cast<uInt>(n));
        p += n;
        Length -= n;
    }
    return static_cast<uint32_t>(crc);
}

uint32_t BytesCRC32(const QByteArray& Bytes)
{
    return BufferCRC32(Bytes.constData(), Bytes.size());
}

uint32_t Adler32Update(uint32_t Adler, const void* Buffer, int64_t Length)
{
    if (Length <= 0 || !Buffer)
        return Adler;
    const auto* p = static_cast<const Bytef*>(Buffer);
    uLong a = Adler;
    while (Length > 0) {
        const int64_t n = std::min(Length, SliceSize);
        a = adler32(a, p, static_cast<uInt>(n));
        p += n;
        Length -= n;
    }
    return static_cast<uint32_t>(a);
}

uint32_t Adler32Buffer(const void* Buffer, int64_t Length)
{
    return Adler32Update(Adler32Initial, Buffer, Length);
}

uint32_t Adler32OfBytes(const QByteArray& Bytes)
{
    return Adler32Buffer(Bytes.constData(), Bytes.size());
}

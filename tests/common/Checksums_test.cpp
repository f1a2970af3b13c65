/*
 * Checks the CRC-32 and Adler-32 helpers against fixed check values and against zlib's crc32 and
 * adler32 on buffers of many sizes, then checks FileCRC32 on files. It also tests
 * TConverter::ZDecompress on zlib and raw deflate streams made by zlib itself, covering the header
 * and check flags, the raise and reset flags, truncation, data errors and the output bound.
 * DecompressError turns a thrown EZDecompressionError into its message, so error cases compare
 * text.
 */
#include "common/Checksums.h"
#include "common/Conversions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>
#include <zlib.h>

namespace {

QByteArray RandomBytes(qsizetype n, uint32_t seed, bool compressible = false)
{
    // A fixed seed gives the same bytes on every run; the compressible form draws only from the 13
    // characters of the literal.
    std::mt19937 rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = compressible ? "abcde fghij\r\n"[rng() % 13] : static_cast<char>(rng() & 0xFF);
    return b;
}

// zlib's own compress2 at a level: a whole zlib stream.
QByteArray ZlibCompress(const QByteArray& data, int level)
{
    // compressBound gives the worst-case size; compress2 lowers size to the bytes it actually
    // wrote, and resize then trims the buffer to that.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.constData()), static_cast<uLong>(data.size()), level),
              Z_OK);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// Raw deflate made by zlib's deflate with negative window bits.
QByteArray RawDeflate(const QByteArray& data, int level)
{
    z_stream zs{};
    // Negative window bits give a raw deflate stream with no zlib header and no Adler-32 trailer.
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound sizes the output so that one deflate call with Z_FINISH can finish, which is
    // why Z_STREAM_END is expected.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(data.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// When nothing is thrown this returns "<no exception>", so a case that expects an error fails with
// that text shown.
QString DecompressError(const QByteArray& data, bool check, bool raise, bool reset, int64_t max = TConverter::ZDecompressMaxOutputSize)
{
    try {
        TConverter::ZDecompress(data, check, raise, reset, max);
    } catch (const EZDecompressionError& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

// ---------------------------------------------------------------------------
// CRC-32 and Adler-32

TEST(Checksums, PublishedCheckValues)
{
    EXPECT_EQ(BufferCRC32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(BufferCRC32("123456789", 0), 0u);
    // A negative length gives 0, as an empty buffer does.
    EXPECT_EQ(BufferCRC32("123456789", -5), 0u);
    EXPECT_EQ(Adler32Buffer("abc", 3), 0x024D0127u);
    // Adler-32 of no bytes is its starting value, 1.
    EXPECT_EQ(Adler32Buffer("abc", 0), 1u);
    EXPECT_EQ(Adler32OfBytes(QByteArray()), 1u);
    EXPECT_EQ(Adler32OfBytes("Wikipedia"), 0x11E60398u);
}

TEST(Checksums, AgreeWithZlibOnRandomBuffersOfManySizes)
{
    // The sizes sit on both sides of 5552 and 65521, where Adler-32 reductions happen, and also
    // include 1 MiB.
    for (qsizetype n : {1, 2, 3, 15, 16, 255, 256, 5551, 5552, 5553, 65520, 65521, 65522, 100000, 1 << 20}) {
        const QByteArray b = RandomBytes(n, static_cast<uint32_t>(n));
        const auto* p = reinterpret_cast<const Bytef*>(b.constData());
        EXPECT_EQ(BufferCRC32(b.constData(), n), crc32(0, p, static_cast<uInt>(n))) << n;
        EXPECT_EQ(BytesCRC32(b), crc32(0, p, static_cast<uInt>(n))) << n;
        EXPECT_EQ(Adler32OfBytes(b), adler32(1, p, static_cast<uInt>(n))) << n;
        // All bytes 0xFF: the largest sums, where a missing reduction shows.
        const QByteArray ff(n, '\xFF');
        EXPECT_EQ(Adler32OfBytes(ff), adler32(1, reinterpret_cast<const Bytef*>(ff.constData()), static_cast<uInt>(n)))
            << n;
        // Running value over two pieces equals the whole.
        const qsizetype half = n / 3;
        // With n = 1, half is 0, so the first piece is empty and the whole buffer goes through
        // Adler32Update.
        EXPECT_EQ(Adler32Update(Adler32Buffer(b.constData(), half), b.constData() + half, n - half),
                  Adler32OfBytes(b))
            << n;
    }
}

TEST(Checksums, FileCRC32)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Several read blocks, the last one partial.
    const QByteArray data = RandomBytes(65521 * 3 + 17, 7);
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(data), data.size());
    }
    EXPECT_EQ(FileCRC32(empty), 0u);
    // A file that cannot be opened gives 0, the same as an empty file.
    EXPECT_EQ(FileCRC32(dir.filePath(QStringLiteral("missing.bin"))), 0u);
    EXPECT_EQ(FileCRC32(big), crc32(0, reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
}

// ---------------------------------------------------------------------------
// ZDecompress

TEST(ZDecompress, HelloWithAndWithoutHeaderAndChecksum)
{
    const QByteArray stream = ZlibCompress("hello", 6);
    EXPECT_EQ(TConverter::ZDecompress(stream, true, true, true), QByteArray("hello"));

    QByteArray badCheck = stream;
    // Flipping the low bit of the last byte breaks only the Adler-32 trailer; the deflate data is
    // unchanged.
    badCheck[badCheck.size() - 1] = static_cast<char>(badCheck[badCheck.size() - 1] ^ 0x01);
    // With check on and raise off, the data is still returned when reset is false, comes back
    // empty when reset is true, and raises the checksum message when raise is true.
    EXPECT_EQ(TConverter::ZDecompress(badCheck, true, false, false), QByteArray("hello"));
    EXPECT_EQ(TConverter::ZDecompress(badCheck, true, false, true), QByteArray());
    EXPECT_EQ(DecompressError(badCheck, true, true, false), QStringLiteral("Błąd sumy kontrolnej rozpakowanych danych."));

    // Dropping the 2 header bytes and the 4 trailer bytes leaves raw deflate, which decodes with
    // check set to false.
    const QByteArray raw = stream.mid(2, stream.size() - 6);
    EXPECT_EQ(TConverter::ZDecompress(raw, false, false, false), QByteArray("hello"));
    EXPECT_EQ(TConverter::ZDecompress(raw, false, true, true), QByteArray("hello"));

    // Empty input is a "buffer error" whatever the flags are.
    EXPECT_EQ(DecompressError(QByteArray(), true, true, false), QStringLiteral("buffer error"));
    EXPECT_EQ(DecompressError(QByteArray(), false, false, false), QStringLiteral("buffer error"));
    // Any byte left after a complete stream is rejected, not ignored.
    EXPECT_EQ(DecompressError(stream + "x", true, false, false), QStringLiteral("buffer error"));
    EXPECT_EQ(DecompressError(badCheck + "xyz", true, false, false), QStringLiteral("buffer error"));
    EXPECT_EQ(DecompressError(raw + "x", false, false, false), QStringLiteral("buffer error"));
}

TEST(ZDecompress, StreamsMadeByZlibAtEveryLevel)
{
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray("a"),
        RandomBytes(70000, 1),        // incompressible: stored blocks
        RandomBytes(300000, 2, true), // compressible, output many times the input
        QByteArray(1 << 20, 'z'),     // ratio of about 1000
    };
    // The step is 1 below level 2 and 3 after that, so the levels run are 0, 1, 2, 5 and 8.
    for (int level = 0; level <= 9; level += (level < 2 ? 1 : 3)) {
        for (const QByteArray& in : inputs) {
            const QByteArray z = ZlibCompress(in, level);
            EXPECT_EQ(TConverter::ZDecompress(z, true, true, false), in) << level << " " << in.size();
            const QByteArray raw = RawDeflate(in, level);
            EXPECT_EQ(TConverter::ZDecompress(raw, false, false, false), in) << level << " " << in.size();
        }
    }
}

TEST(ZDecompress, BrokenDataIsNeverPassedAsWhole)
{
    const QByteArray in = RandomBytes(50000, 3, true);
    const QByteArray z = ZlibCompress(in, 9);
    const QByteArray raw = RawDeflate(in, 9);
    // Truncated anywhere: an error, never a shorter result.
    for (qsizetype cut : {qsizetype(1), qsizetype(2), qsizetype(5), raw.size() / 2, raw.size() - 1}) {
        EXPECT_EQ(DecompressError(raw.left(cut), false, false, false), QStringLiteral("buffer error")) << cut;
        // The zlib stream is cut 2 bytes later than the raw one, to allow for its header.
        EXPECT_EQ(DecompressError(z.left(cut + 2), true, false, false), QStringLiteral("buffer error")) << cut;
    }
    // A zlib stream without its check value.
    EXPECT_EQ(DecompressError(z.left(z.size() - 4), true, false, false), QStringLiteral("buffer error"));
    // A data error of zlib ends the stream; the input left over then raises
    // "buffer error", never zlib's own message, whatever the flags.
    QByteArray bad = raw;
    bad[0] = static_cast<char>(0x07); // final block of the reserved type 3
    QByteArray badZ = z;
    badZ[2] = static_cast<char>(0x07);
    QByteArray badHeader = z;
    // Flipping a bit of the second header byte makes the header fail its check.
    badHeader[1] = static_cast<char>(badHeader[1] ^ 0x01);
    // A stored block whose length and its complement disagree.
    const QByteArray badStored = QByteArray("\x78\x9C\x01\x05\x00\x00\x00hello\x06\x2C\x02\x15", 16);
    const struct {
        const char* What;
        QByteArray Data;
        bool CheckAdler32;
    } dataErrors[] = {
        {"raw: reserved block type", bad, false},
        {"raw: reserved block type, one byte", bad.left(1), false},
        {"zlib: reserved block type", badZ, true},
        {"zlib: wrong header check", badHeader, true},
        {"zlib: not a deflate stream", QByteArray("\x79\x9C", 2) + z.mid(2), true},
        {"zlib: wrong check value, then more", z.left(z.size() - 1) + char(~z[z.size() - 1]) + "x", true},
        {"zlib: stored block lengths disagree", badStored, true},
        {"raw: stored block lengths disagree", badStored.mid(2, 10), false},
    };
    for (const auto& c : dataErrors) {
        SCOPED_TRACE(c.What);
        // Bits 0 and 1 of flags give raise and reset, so all four combinations are run.
        for (int flags = 0; flags < 4; ++flags)
            EXPECT_EQ(DecompressError(c.Data, c.CheckAdler32, flags & 1, flags & 2), QStringLiteral("buffer error"));
    }
    // A data error as the input ends: the stream ends there and its check
    // fails, so the flags decide (here a header that fails its check).
    const QByteArray headerOnly("\x78\x9D", 2);
    // With raise off, a header-only stream gives an empty result whether or not reset is set.
    EXPECT_EQ(TConverter::ZDecompress(headerOnly, true, false, false), QByteArray());
    EXPECT_EQ(TConverter::ZDecompress(headerOnly, true, false, true), QByteArray());
    EXPECT_EQ(DecompressError(headerOnly, true, true, false), QStringLiteral("Błąd sumy kontrolnej rozpakowanych danych."));
    // Every single-byte corruption either raises or (check value hit) is caught by the Adler-32.
    for (qsizetype i = 0; i < z.size(); i += 97) {
        QByteArray c = z;
        c[i] = static_cast<char>(c[i] ^ 0x55);
        try {
            EXPECT_EQ(TConverter::ZDecompress(c, true, true, false), in) << i;
        } catch (const EZDecompressionError&) {
        }
    }
}

TEST(ZDecompress, OutputIsBounded)
{
    const QByteArray in(100000, 'q');
    const QByteArray z = ZlibCompress(in, 9);
    // A bound equal to the output size is accepted; one byte less throws, and the message shows
    // the bound with its thousands separated by spaces.
    EXPECT_EQ(TConverter::ZDecompress(z, true, true, false, in.size()), in); // exactly at the bound
    EXPECT_EQ(DecompressError(z, true, true, false, in.size() - 1),
              QStringLiteral("Rozpakowane dane są większe niż dopuszczalne 99 999 bajtów."));
    EXPECT_EQ(DecompressError(RawDeflate(in, 1), false, false, false, 4096),
              QStringLiteral("Rozpakowane dane są większe niż dopuszczalne 4 096 bajtów."));
    // A small stream of a large result stops at the bound without
    // inflating (or allocating) the rest.
    const QByteArray bomb = ZlibCompress(QByteArray(16 << 20, '\0'), 9);
    // This confirms that the input really is small, so the test depends on the ratio and not on
    // the input size.
    EXPECT_LT(bomb.size(), 32 * 1024);
    EXPECT_EQ(DecompressError(bomb, true, true, false, 1 << 20),
              QStringLiteral("Rozpakowane dane są większe niż dopuszczalne 1 048 576 bajtów."));
}

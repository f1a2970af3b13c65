/*
 * Turns Windows-1250 bytes into UTF-16 text or UTF-8 and back, using one fixed table for the bytes
 * 0x80..0xFF and passing ASCII through unchanged. Two derived tables are built on first use by
 * function-local statics, which C++ initializes once even when threads race: a reverse lookup from
 * code unit to byte, and the UTF-8 form of each upper byte. Win1250ToUtf8 sizes its output exactly
 * before copying. The text-to-byte directions go through TryWin1250Byte and write Replacement
 * where it fails.
 */
#include "common/CodePages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace CodePages {

namespace {

// Windows-1250, bytes 0x80..0xFF. The five bytes the code page leaves
// undefined keep the code point of the same value.
constexpr char16_t Win1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179, // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7, // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9, // F8
};

// Code unit -> (byte - 0x7F) for the bytes 0x80..0xFF, 0 = none; built once.
struct TReverse {
    // Indexed by any UTF-16 code unit. Storing the byte minus 0x7F lets 0 mean no byte, so 0x80 is
    // kept as 1 and 0xFF as 128.
    std::array<uint8_t, 0x10000> High{};
    TReverse()
    {
        for (int b = 0x80; b < 0x100; ++b)
            High[Win1250High[b - 0x80]] = static_cast<uint8_t>(b - 0x7F);
    }
};

// The UTF-8 of each of the bytes 0x80..0xFF (two or three bytes); built once.
struct TUtf8High {
    std::array<std::array<char, 3>, 128> Bytes{};
    std::array<uint8_t, 128> Size{};
    TUtf8High()
    {
        for (int i = 0; i < 128; ++i) {
            const char16_t c = Win1250High[i];
            // Below 0x800 the two-byte form holds 11 bits, e.g. U+00E9 gives C3 A9; from 0x800 up
            // the three-byte form is used, e.g. U+0800 gives E0 A0 80.
            if (c < 0x800) {
                Bytes[i] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)), 0};
                Size[i] = 2;
            } else {
                Bytes[i] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
                Size[i] = 3;
            }
        }
    }
};

const TUtf8High& Utf8High()
{
    static const TUtf8High t;
    return t;
}

} // namespace

QChar Win1250Char(uint8_t Byte)
{
    return Byte < 0x80 ? QChar(char16_t(Byte)) : QChar(Win1250High[Byte - 0x80]);
}

namespace {
const TReverse& Reverse()
{
    static const TReverse r;
    return r;
}
} // namespace

bool TryWin1250Byte(QChar Char, uint8_t& Byte)
{
    const char16_t u = Char.unicode();
    if (u < 0x80) {
        Byte = static_cast<uint8_t>(u);
        return true;
    }
    // ASCII never reaches this lookup. Adding 0x7F back undoes the offset, so a stored 1 gives
    // 0x80; Byte stays untouched when false is returned.
    const uint8_t v = Reverse().High[u];
    if (v == 0)
        return false;
    Byte = static_cast<uint8_t>(v + 0x7F);
    return true;
}

QString Win1250ToText(QByteArrayView Bytes)
{
    QString out(Bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < Bytes.size(); ++i)
        d[i] = Win1250Char(static_cast<uint8_t>(Bytes[i]));
    return out;
}

namespace {

// Where the next byte 0x80..0xFF is at or after `from`, or `n`; eight bytes
// at a time.
qsizetype NextHighByte(const uint8_t* in, qsizetype from, qsizetype n)
{
    // memcpy loads eight bytes without needing an aligned read. A word with any top bit set stops
    // the word loop, and the byte loop finds the exact position and also covers the last bytes
    // that are fewer than eight. E.g. n = 10 with no high byte: the word covers 0..7, bytes 8 and
    // 9 are checked, and 10 is returned.
    qsizetype i = from;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, in + i, 8);
        if (w & 0x8080808080808080u)
            break;
    }
    while (i < n && in[i] < 0x80)
        ++i;
    return i;
}

} // namespace

QByteArray Win1250ToUtf8(QByteArrayView Bytes, qsizetype Room)
{
    const TUtf8High& high = Utf8High();
    const auto* in = reinterpret_cast<const uint8_t*>(Bytes.data());
    const qsizetype n = Bytes.size();
    // Each high byte adds its UTF-8 size minus one to the input length, so four bytes holding one
    // three-byte character need 4 + 2 = 6.
    qsizetype size = n;
    for (qsizetype i = NextHighByte(in, 0, n); i < n; i = NextHighByte(in, i + 1, n))
        size += high.Size[in[i] - 0x80] - 1;
    QByteArray out;
    out.reserve(size + std::max<qsizetype>(Room, 0));
    out.resize(size);
    char* d = out.data();
    qsizetype i = 0;
    // Each round copies one ASCII run whole, then writes the two or three bytes of the high byte
    // that ends the run, so d stops exactly at size.
    while (i < n) {
        const qsizetype next = NextHighByte(in, i, n);
        std::memcpy(d, in + i, size_t(next - i));
        d += next - i;
        if (next == n)
            break;
        const uint8_t b = in[next] - 0x80;
        const auto& u = high.Bytes[b];
        *d++ = u[0];
        *d++ = u[1];
        if (high.Size[b] == 3)
            *d++ = u[2];
        i = next + 1;
    }
    return out;
}

QByteArray TextToWin1250(QStringView Text, char Replacement)
{
    QByteArray out(Text.size(), Qt::Uninitialized);
    TextToWin1250(Text, out.data(), Replacement);
    return out;
}

void TextToWin1250(QStringView Text, char* Out, char Replacement)
{
    for (QChar c : Text) {
        // b starts as the low eight bits of the code unit and is kept only below 0x80; Out gets no
        // terminator.
        uint8_t b = static_cast<uint8_t>(c.unicode());
        if (c.unicode() >= 0x80 && !TryWin1250Byte(c, b))
            b = static_cast<uint8_t>(Replacement);
        *Out++ = static_cast<char>(b);
    }
}

QByteArray Utf8ToWin1250(QByteArrayView Utf8, char Replacement)
{
    QByteArray out;
    // Each round consumes at least one input byte and appends exactly one, so the output never
    // outgrows this reservation.
    out.reserve(Utf8.size());
    const auto* p = reinterpret_cast<const uint8_t*>(Utf8.data());
    const qsizetype n = Utf8.size();
    qsizetype i = 0;
    while (i < n) {
        const uint8_t b0 = p[i++];
        int follow = 0;
        uint32_t cp = b0;
        // The range of the first continuation byte (well-formed sequences:
        // no overlong forms, no surrogates, nothing above U+10FFFF).
        uint8_t lo = 0x80, hi = 0xBF;
        if (b0 < 0x80) {
            follow = 0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF) {
            follow = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            follow = 2;
            cp = b0 & 0x0F;
            // E0 needs A0..BF, which rules out overlong forms, and ED needs 80..9F, which rules
            // out surrogates; F0 and F4 bound four-byte forms the same way. E.g. E0 9F 80 fails at
            // 9F, which gives one Replacement; 9F and 80 are then each read as a lead byte, for
            // three Replacements in all.
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            follow = 3;
            cp = b0 & 0x07;
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            // Continuation bytes 80..BF, C0, C1 and F5..FF cannot start a sequence, and each costs
            // one Replacement.
            out += Replacement;
            continue;
        }
        bool whole = true;
        for (int k = 0; k < follow; ++k) {
            // A byte that cannot continue the sequence is not taken: it
            // starts the next one.
            if (i >= n || p[i] < lo || p[i] > hi) {
                whole = false;
                break;
            }
            cp = (cp << 6) | (p[i++] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        uint8_t byte = 0;
        // Four-byte sequences decode above 0xFFFF and cannot fit in one QChar, so they give the
        // Replacement. A cut sequence drops the bytes it consumed and yields one Replacement.
        if (whole && cp <= 0xFFFF && TryWin1250Byte(QChar(static_cast<char16_t>(cp)), byte))
            out += static_cast<char>(byte);
        else
            out += Replacement;
    }
    return out;
}

} // namespace CodePages

#pragma once

// The pieces of JSON's grammar that every reader of JSON text here shares:
// numbers, escapes and the UTF-8 of an escaped character.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace JsonSyntax {

// The one-letter escapes and the characters they stand for.
inline constexpr char EscapeLetters[] = "\"\\/bfnrt";
inline constexpr char EscapedChars[] = "\"\\/\b\f\n\r\t";

inline bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The end of the number that starts at p (RFC 8259 grammar), or null when
// the text there is no number; then `stop` is where reading it failed.
inline const unsigned char* NumberEnd(const unsigned char* p, const unsigned char* end, const unsigned char** stop)
{
    *stop = p;
    if (p < end && *p == '-')
        ++p;
    if (p >= end)
        return *stop = p, nullptr;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < end && IsDigit(*p))
            ++p;
    } else {
        return *stop = p, nullptr;
    }
    if (p < end && *p == '.') {
        ++p;
        if (p >= end || !IsDigit(*p))
            return *stop = p, nullptr;
        while (p < end && IsDigit(*p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p >= end || !IsDigit(*p))
            return *stop = p, nullptr;
        while (p < end && IsDigit(*p))
            ++p;
    }
    return p;
}

enum class TEscapeFault { None, InvalidEscape, LoneSurrogate };

// The four hex digits of a \u escape from p on.
inline TEscapeFault Hex4(const unsigned char*& p, const unsigned char* end, uint32_t& v)
{
    if (end - p < 4)
        return TEscapeFault::InvalidEscape;
    v = 0;
    for (int i = 0; i < 4; ++i, ++p) {
        const unsigned char c = *p;
        v <<= 4;
        if (IsDigit(c))
            v |= uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= uint32_t(c - 'A' + 10);
        else
            return TEscapeFault::InvalidEscape;
    }
    return TEscapeFault::None;
}

// The character of a \u escape, p just after its "u": a high surrogate takes
// the low one from the \u escape that must follow it. p ends after what was
// read, or where reading failed.
inline TEscapeFault UnicodeEscape(const unsigned char*& p, const unsigned char* end, uint32_t& cp)
{
    if (const TEscapeFault f = Hex4(p, end, cp); f != TEscapeFault::None)
        return f;
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        return TEscapeFault::LoneSurrogate;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        uint32_t low = 0;
        if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
            return TEscapeFault::LoneSurrogate;
        p += 2;
        if (const TEscapeFault f = Hex4(p, end, low); f != TEscapeFault::None)
            return f;
        if (low < 0xDC00 || low > 0xDFFF)
            return TEscapeFault::LoneSurrogate;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    return TEscapeFault::None;
}

// The character an escape stands for, p just after its backslash: a
// one-letter escape or a \u escape. p ends after what was read, or where
// reading failed.
inline TEscapeFault Escape(const unsigned char*& p, const unsigned char* end, uint32_t& cp)
{
    if (p >= end)
        return TEscapeFault::InvalidEscape;
    const unsigned char e = *p;
    if (e == 'u')
        return UnicodeEscape(++p, end, cp);
    const char* at = e ? std::strchr(EscapeLetters, e) : nullptr;
    if (!at)
        return TEscapeFault::InvalidEscape;
    ++p;
    cp = uint32_t(static_cast<unsigned char>(EscapedChars[at - EscapeLetters]));
    return TEscapeFault::None;
}

// The UTF-8 of a code point into `out` (room for four); its length.
inline size_t EncodeUtf8(uint32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace JsonSyntax

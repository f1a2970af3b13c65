#pragma once
// One printout record written from its layout: the attribute word (4 bytes,
// little-endian), the used length, the font set and kind byte, then the
// payload padded with blanks (or cut) to the record length L. Header-only.

#include <QByteArray>
#include <cstdint>

inline QByteArray PrintoutRecordBytes(uint32_t attrs, int used, int setKind, QByteArray payload, int L)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((attrs >> (8 * i)) & 0xFF));
    b.append(static_cast<char>(used));
    b.append(static_cast<char>(setKind));
    payload.resize(L, ' ');
    return b + payload;
}

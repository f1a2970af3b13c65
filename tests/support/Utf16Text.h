#pragma once
// UTF-16 files for tests, made and read apart from the program's own
// conversion: a text given in UTF-8 ("\xEF\xBB\xBF" first for the byte order
// mark) as the bytes of UTF-16 LE or BE, and such bytes back as UTF-8.

#include <QByteArray>
#include <QString>

namespace Utf16Text {

inline QByteArray FromUtf8(const QByteArray& Utf8, bool LittleEndian = true)
{
    QByteArray bytes;
    // QString::fromUtf8 drops the mark.
    const QString mark = Utf8.startsWith("\xEF\xBB\xBF") ? QString(QChar(0xFEFF)) : QString();
    for (const QChar c : mark + QString::fromUtf8(Utf8)) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes += LittleEndian ? low : high;
        bytes += LittleEndian ? high : low;
    }
    return bytes;
}

inline QByteArray ToUtf8(const QByteArray& Bytes, bool LittleEndian = true)
{
    QString text;
    for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2) {
        const ushort low = quint8(Bytes[LittleEndian ? i : i + 1]);
        const ushort high = quint8(Bytes[LittleEndian ? i + 1 : i]);
        text += QChar(ushort(low | high << 8));
    }
    return text.toUtf8();
}

} // namespace Utf16Text

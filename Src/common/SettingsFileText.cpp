#include "common/SettingsFileText.h"

#include <QString>

namespace {

// A file replaced after it was kept aside starts again as plain UTF-8.
TSettingsText UnreadableText()
{
    return TSettingsText{TSettingsEncoding::Utf8, false, QByteArray()};
}

// UTF-16 after its byte order mark, strictly: an odd byte at the end or a
// surrogate without its pair makes the file unreadable.
TSettingsText FromUtf16(const QByteArray& Bytes, TSettingsEncoding Encoding)
{
    if (Bytes.size() % 2 != 0)
        return UnreadableText();
    const bool little = Encoding == TSettingsEncoding::Utf16LE;
    QString text;
    text.reserve(Bytes.size() / 2);
    const auto unit = [&Bytes, little](qsizetype At) {
        const char16_t first = quint8(Bytes[At]);
        const char16_t second = quint8(Bytes[At + 1]);
        return char16_t(little ? first | second << 8 : first << 8 | second);
    };
    for (qsizetype i = 0; i < Bytes.size(); i += 2) {
        const char16_t c = unit(i);
        if (c == 0 || QChar::isLowSurrogate(c))
            return UnreadableText();
        if (QChar::isHighSurrogate(c)) {
            if (i + 2 >= Bytes.size() || !QChar::isLowSurrogate(unit(i + 2)))
                return UnreadableText();
            text += QChar(c);
            i += 2;
            text += QChar(unit(i));
            continue;
        }
        text += QChar(c);
    }
    return TSettingsText{Encoding, true, text.toUtf8()};
}

} // namespace

TSettingsText SettingsText(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xFF\xFE"))
        return FromUtf16(Bytes, TSettingsEncoding::Utf16LE);
    if (Bytes.startsWith("\xFE\xFF"))
        return FromUtf16(Bytes, TSettingsEncoding::Utf16BE);
    if (Bytes.contains('\0'))
        return UnreadableText();
    return TSettingsText{TSettingsEncoding::Utf8, true, Bytes};
}

QByteArray InSettingsEncoding(const QByteArray& Text, TSettingsEncoding Encoding)
{
    if (Encoding == TSettingsEncoding::Utf8)
        return Text;
    // QString::fromUtf8 drops a byte order mark: it is put back here.
    const bool mark = Text.startsWith("\xEF\xBB\xBF");
    const QString text = (mark ? QString(QChar(QChar::ByteOrderMark)) : QString()) + QString::fromUtf8(Text);
    QByteArray bytes;
    bytes.reserve(2 * text.size());
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        bytes += Encoding == TSettingsEncoding::Utf16LE ? low : high;
        bytes += Encoding == TSettingsEncoding::Utf16LE ? high : low;
    }
    return bytes;
}

#include "common/RtfWriter.h"

#include "common/CodePages.h"

namespace {

void AppendChar(QString& out, QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
        out += QLatin1Char('\\');
        out += c;
        return;
    }
    if (u == u'\t') {
        out += QStringLiteral("\\tab ");
        return;
    }
    if (u >= 0x20 && u < 0x80) {
        out += c;
        return;
    }
    const QByteArray b = CodePages::TextToWin1250(QString(c));
    const bool inCodePage = b.size() == 1 && CodePages::Win1250ToText(b) == QString(c);
    if (inCodePage)
        out += QStringLiteral("\\'%1").arg(uint8_t(b[0]), 2, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\u%1?").arg(int16_t(u));
}

} // namespace

QString PlainTextToRtf(const QStringList& lines, const QString& fontName, double fontSize)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fcharset238 ");
    for (QChar c : fontName)
        AppendChar(out, c);
    // Size in half points, truncated: 10.5 gives \fs21 and 10.25 gives \fs20.
    out += QStringLiteral(";}}\r\n\\pard\\plain\\f0\\fs%1 ").arg(int(fontSize * 2));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        for (QChar c : lines[i])
            AppendChar(out, c);
        out += QStringLiteral("\\par\r\n");
    }
    out += QLatin1Char('}');
    return out;
}

#include "common/RtfText.h"

#include <QStringList>
#include <vector>

namespace {

// Windows-1250 upper half, for "\'xx".
const char16_t Cp1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Control words whose group holds no visible text; meeting one marks the whole enclosing group as
// skipped.
bool IsDestination(const QString& word)
{
    static const QStringList skip = {
        QStringLiteral("fonttbl"), QStringLiteral("colortbl"), QStringLiteral("stylesheet"),
        QStringLiteral("info"),    QStringLiteral("pict"),     QStringLiteral("header"),
        QStringLiteral("footer"),  QStringLiteral("generator"), QStringLiteral("listtable"),
        QStringLiteral("listoverridetable")};
    return skip.contains(word);
}

} // namespace

bool IsRtfDocument(const QString& text)
{
    return text.trimmed().startsWith(QLatin1String("{\\rtf"));
}

QString RtfToPlainText(const QString& rtf)
{
    QString out;
    struct TGroup {
        bool skip;
        int uc;
    };
    std::vector<TGroup> stack{{false, 1}};
    int skipChars = 0; // characters after "\uN" standing for it
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = rtf[i];
        if (c == u'{') {
            stack.push_back(stack.back());
            continue;
        }
        if (c == u'}') {
            // The base entry is never popped, so a stray closing brace leaves the outer state in
            // force.
            if (stack.size() > 1)
                stack.pop_back();
            continue;
        }
        const bool skipping = stack.back().skip;
        if (c == u'\\' && i + 1 < n) {
            const QChar d = rtf[i + 1];
            if (d == u'\'' && i + 3 < n) {
                bool ok = false;
                const int b = rtf.mid(i + 2, 2).toInt(&ok, 16);
                i += 3;
                if (skipChars > 0) {
                    --skipChars;
                    continue;
                }
                if (ok && !skipping)
                    out += b < 0x80 ? QChar(b) : QChar(Cp1250High[b - 0x80]);
                continue;
            }
            // \* marks an ignorable destination, so the rest of its group is hidden.
            if (d == u'*') {
                stack.back().skip = true;
                ++i;
                continue;
            }
            // Control symbol: only an escaped brace, an escaped backslash and \~ give text; any
            // other symbol is consumed silently.
            if (!d.isLetter()) {
                ++i;
                if (!skipping && (d == u'\\' || d == u'{' || d == u'}'))
                    out += d;
                else if (!skipping && d == u'~')
                    out += QChar(0xA0);
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && rtf[j].isLetter())
                ++j;
            const QString word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (rtf[k] == u'-' || rtf[k].isDigit()))
                ++k;
            while (k < n && rtf[k].isDigit())
                ++k;
            const QString num = rtf.mid(j, k - j);
            if (k < n && rtf[k] == u' ')
                ++k;
            // The loop's increment then lands on k, the first character after the word and its
            // delimiter.
            i = k - 1;
            if (IsDestination(word)) {
                stack.back().skip = true;
            } else if (word == QLatin1String("uc")) {
                stack.back().uc = num.toInt();
            } else if (!skipping) {
                if (word == QLatin1String("par") || word == QLatin1String("line"))
                    out += QLatin1Char('\n');
                else if (word == QLatin1String("tab"))
                    out += QLatin1Char('\t');
                else if (word == QLatin1String("u")) {
                    int v = num.toInt();
                    // Negative values are signed 16-bit code units: -3913 becomes 61623.
                    if (v < 0)
                        v += 65536;
                    out += QChar(static_cast<char16_t>(v));
                    skipChars = stack.back().uc;
                }
            }
            continue;
        }
        // Raw line breaks in RTF source are not text, and they do not count as fallback
        // characters.
        if (c == u'\r' || c == u'\n')
            continue;
        if (skipChars > 0) {
            --skipChars;
            continue;
        }
        if (!skipping)
            out += c;
    }
    return out;
}

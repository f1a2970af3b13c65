/*
 * Keeps one process-wide short date pattern, built lazily from the system locale under a mutex or
 * set explicitly, and always normalised to DD, MM and YYYY joined by one separator. SplitPattern
 * checks a pattern and yields its field order and separator, which both normalising and parsing
 * use. Formatting hands the pattern to FormatDateTimePattern. Parsing tries the ISO form first,
 * then splits on the current separator and places each field by that order before encoding the
 * date and the time.
 */
#include "common/ShortDateFormat.h"

#include "common/Conversions.h"
#include "common/DateTimeText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

std::mutex gShortDateFormatLock;
std::optional<QString> gPattern;

const QString kIsoPattern = QStringLiteral("YYYY-MM-DD");

// The defaults give year, month, day with a hyphen, the ISO order.
struct TPatternParts {
    char Order[3] = {'Y', 'M', 'D'};
    QChar Separator = u'-';
};

// The order of the three fields and the separator of a valid pattern.
bool SplitPattern(const QString& pattern, TPatternParts& parts)
{
    // n counts the distinct fields found, and each run of one field letter counts once, so D and
    // DD are alike. A repeated field, a fourth field, two different separators or a digit as
    // separator fails the pattern.
    int n = 0;
    QChar sep;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toUpper();
        if (c == u'D' || c == u'M' || c == u'Y') {
            if (n == 3)
                return false;
            for (int k = 0; k < n; ++k)
                if (parts.Order[k] == c.toLatin1())
                    return false;
            parts.Order[n++] = c.toLatin1();
            while (i < pattern.size() && pattern[i].toUpper() == c)
                ++i;
        } else {
            if (sep.isNull())
                sep = pattern[i];
            else if (sep != pattern[i])
                return false;
            ++i;
        }
    }
    if (n != 3 || sep.isNull() || sep.isDigit())
        return false;
    parts.Separator = sep;
    return true;
}

QString NormalisedPattern(const TPatternParts& parts)
{
    QString out;
    for (int k = 0; k < 3; ++k) {
        if (k)
            out += parts.Separator;
        out += parts.Order[k] == 'Y' ? QStringLiteral("YYYY") : parts.Order[k] == 'M' ? QStringLiteral("MM")
                                                                                       : QStringLiteral("DD");
    }
    return out;
}

QString Pattern()
{
    std::lock_guard<std::mutex> g(gShortDateFormatLock);
    // Filled on first use only; SetShortDateFormat replaces it afterwards.
    if (!gPattern)
        gPattern = ShortDatePatternOfQtFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    return *gPattern;
}

bool ReadTime(const QString& text, TDateTime& time)
{
    // Hours, minutes and optional seconds of one or two digits each; range checks are left to
    // TryEncodeTime.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    return TryEncodeTime(m.captured(1).toInt(), m.captured(2).toInt(), s, 0, time);
}

// Date part and optional time after one or more blanks.
bool ReadDateAndTime(const QString& datePart, const QString& timePart, const int ymd[3], TDateTime& value)
{
    Q_UNUSED(datePart);
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(ymd[0], ymd[1], ymd[2], date))
        return false;
    if (!timePart.isEmpty() && !ReadTime(timePart, time))
        return false;
    // A negative day count takes the time subtracted, so the size of the fraction still gives the
    // time of day.
    value = date + (date < 0 ? -time : time);
    return true;
}

} // namespace

QString ShortDatePatternOfQtFormat(const QString& qtFormat)
{
    TPatternParts parts;
    QString simplified;
    // Keeps d, M and y as fields and non-letters as separators; other letters and quotes vanish,
    // so dd.MM.yy becomes DD.MM.YY.
    for (QChar c : qtFormat)
        if (c == u'd' || c == u'M' || c == u'y')
            simplified += c == u'd' ? u'D' : c == u'M' ? u'M' : u'Y';
        else if (!c.isLetter() && c != u'\'')
            simplified += c;
    // Several separator characters in a row ("d. M. yy") count as their first.
    QString collapsed;
    for (qsizetype i = 0; i < simplified.size(); ++i) {
        const bool field = simplified[i] == u'D' || simplified[i] == u'M' || simplified[i] == u'Y';
        if (field || collapsed.isEmpty() ||
            (collapsed.back() == u'D' || collapsed.back() == u'M' || collapsed.back() == u'Y'))
            collapsed += simplified[i];
    }
    // Trailing separators are dropped, so a format ending in a dot still splits.
    while (!collapsed.isEmpty() && !(collapsed.back() == u'D' || collapsed.back() == u'M' || collapsed.back() == u'Y'))
        collapsed.chop(1);
    if (!SplitPattern(collapsed, parts))
        return kIsoPattern;
    return NormalisedPattern(parts);
}

QString GetShortDateFormat() { return Pattern(); }

void SetShortDateFormat(const QString& pattern)
{
    TPatternParts parts;
    std::lock_guard<std::mutex> g(gShortDateFormatLock);
    gPattern = SplitPattern(pattern, parts) ? NormalisedPattern(parts) : kIsoPattern;
}

QString DateToShortDateText(TDateTime value)
{
    return FormatDateTimePattern(value, Pattern());
}

QString DateTimeToShortDateTimeText(TDateTime value)
{
    return FormatDateTimePattern(value, Pattern() + QStringLiteral(" HH:NN:SS"));
}

bool TryShortDateTextToDateTime(const QString& text, TDateTime& value)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(u' ');
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1).trimmed();

    // The ISO form is tried first, whatever the pattern is, so 2024-03-05 always reads.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = iso.match(datePart);
    if (m.hasMatch()) {
        const int ymd[3] = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
        return ReadDateAndTime(datePart, timePart, ymd, value);
    }

    TPatternParts parts;
    if (!SplitPattern(Pattern(), parts))
        return false;
    const QStringList fields = datePart.split(parts.Separator);
    if (fields.size() != 3)
        return false;
    int ymd[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const QString& f = fields[k];
        if (f.isEmpty() || f.size() > 4)
            return false;
        for (QChar c : f)
            if (c < u'0' || c > u'9')
                return false;
        int v = f.toInt();
        // Field k goes to the slot its letter names. With DD.MM.YYYY, the text 5.3.24 gives the
        // fields 5, 3 and 24 and the ymd 2024, 3, 5.
        const int slot = parts.Order[k] == 'Y' ? 0 : parts.Order[k] == 'M' ? 1 : 2;
        // One- or two-digit years fold into 1950..2049: 49 gives 2049 and 50 gives 1950; three
        // digits stay as typed.
        if (slot == 0 && f.size() <= 2)
            v += v < 50 ? 2000 : 1900;
        ymd[slot] = v;
    }
    return ReadDateAndTime(datePart, timePart, ymd, value);
}

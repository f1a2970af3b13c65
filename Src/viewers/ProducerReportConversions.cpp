/*
 * Converts protocol amounts, tax-rate codes and counters to text and back. Rates and counters
 * first pass ReadDecimal's strict digit check before being parsed as 64-bit integers.
 */
#include "viewers/ProducerReportConversions.h"

#include "common/Conversions.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/IniFile.h"

#include <limits>

QString AmountToText(int64_t Amount, int Width)
{
    return TConverter::IntValueToAmountStr(Amount).rightJustified(Width, QLatin1Char(' '));
}

int64_t TextToAmount(const QString& Text)
{
    return TConverter::AmountStrToIntValueDef(Text, 0);
}

QString TaxRateToProtocolText(uint16_t Code)
{
    if (Code == 9899)
        return QStringLiteral("ZW");
    if (Code == 9999)
        return QString();
    // The fraction is dropped: 2350 gives "23".
    return QString::number(Code / 100);
}

namespace {

// Decimal digits with an optional sign, blanks around them allowed.
bool ReadDecimal(const QString& Text, int64_t& Value)
{
    const QString t = Text.trimmed();
    qsizetype i = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    // A bare sign, or text longer than 19 characters, fails before any parsing.
    if (i >= t.size() || t.size() > 19)
        return false;
    for (; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return false;
    return TIniFile::ParseInt64(t, Value);
}

} // namespace

uint16_t TextToTaxRate(const QString& Text)
{
    if (Text == QStringLiteral("ZW"))
        return 9899;
    if (Text.isEmpty())
        return 9999;
    int64_t v = 0;
    // v * 100 must fit 16 bits, so 655 is the largest rate accepted.
    if (!ReadDecimal(Text, v) || v < 0 || v * 100 > std::numeric_limits<uint16_t>::max())
        throw EConvertError(Format(rstrNotInteger, Text));
    return uint16_t(v * 100);
}

int64_t TextToSignedCounter(const QString& Text)
{
    int64_t v = 0;
    return ReadDecimal(Text, v) ? v : 0;
}

int64_t TextToUnsignedCounter(const QString& Text)
{
    int64_t v = 0;
    // For example, "-4" gives 0.
    return ReadDecimal(Text, v) && v >= 0 ? v : 0;
}

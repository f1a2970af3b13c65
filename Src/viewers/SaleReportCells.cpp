#include "viewers/SaleReportCells.h"

#include "common/Conversions.h"
#include "common/Format.h"

#include <QLocale>
#include <cmath>

TUnitText rstrInvalidQuantity{"ProtectedMemory.SaleReport.Document", "Nieprawidłowa ilość \"%s\""};

namespace {

const QString Tab = QStringLiteral("\t");

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// An optional sign and decimal digits, within 64 bits.
bool TryIntText(const QString& s, int64_t& value)
{
    if (s.isEmpty())
        return false;
    bool ok = false;
    value = s.toLongLong(&ok, 10);
    return ok && !s.contains(QLatin1Char(' '));
}

} // namespace

QString DocumentTypeCell(TPMDocumentType DocumentType)
{
    const TPMDocumentInfo* info = PMInfo().GetByType(DocumentType);
    return (info ? info->Name() : QString()) + Tab;
}

QString AmountCell(TAmount Value)
{
    return TConverter::IntValueToAmountStr(Value) + Tab;
}

QString TaxRateCell(const QString& TaxRate)
{
    int64_t v = 0;
    if (TryIntText(TaxRate, v))
        return AmountCell(v);
    if (TaxRate == QLatin1String("N"))
        return QStringLiteral("NO") + Tab;
    return TextCell(TaxRate);
}

QString TaxRateCell(QChar TaxRate)
{
    return TaxRate.isNull() ? Tab : TaxRateCell(QString(TaxRate));
}

QString DateCell(TDateTime DateTime)
{
    return TConverter::DateTimeToStr(DateTime, false, false) + Tab;
}

QString TextCell(const QString& Text)
{
    QString s = Text;
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return s + Tab;
}

QString AggregatedQuantityCell(double Quantity)
{
    return FormatFixed(Quantity, 3).trimmed() + Tab;
}

QString QuantityDigits(const QString& Quantity)
{
    QString digits;
    for (QChar c : Quantity)
        if (IsDigit(c) || c == QLatin1Char(',') || c == QLatin1Char('.'))
            digits += c;
    if (digits.isEmpty())
        return QStringLiteral("0");
    if (Quantity.trimmed().startsWith(QLatin1Char('-')))
        digits.prepend(QLatin1Char('-'));
    return digits;
}

bool TryDecimalToFloat(const QString& Text, QChar DecimalSeparator, double& Value)
{
    const QString s = Text.trimmed();
    QString c; // the number in C notation
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        c += s[i++];
    bool any = false;
    while (i < n && IsDigit(s[i])) {
        c += s[i++];
        any = true;
    }
    if (i < n && s[i] == DecimalSeparator) {
        c += QLatin1Char('.');
        ++i;
        while (i < n && IsDigit(s[i])) {
            c += s[i++];
            any = true;
        }
    }
    if (!any)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        c += QLatin1Char('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            c += s[i++];
        bool exp = false;
        while (i < n && IsDigit(s[i])) {
            c += s[i++];
            exp = true;
        }
        if (!exp)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

double QuantityToFloat(const QString& Quantity)
{
    const QChar sep = GetDecimalSeparator();
    double v = 0;
    if (TryDecimalToFloat(Quantity, sep, v) || TryDecimalToFloat(QuantityDigits(Quantity), sep, v))
        return v;
    throw EInvalidQuantity(Format(rstrInvalidQuantity, Quantity));
}

#include "viewers/SaleReportCells.h"

#include "common/Conversions.h"
#include "common/Format.h"

#include <QLocale>
#include <cmath>

TUnitText rstrInvalidQuantity{"ProtectedMemory.SaleReport.Document", "Nieprawidłowa ilość \"%s\""};

namespace {

constexpr QLatin1Char Tab('\t');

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

void AddDocumentTypeCell(QString& Row, TPMDocumentType DocumentType)
{
    if (const TPMDocumentInfo* info = PMInfo().GetByType(DocumentType))
        Row += info->Name();
    Row += Tab;
}

void AddAmountCell(QString& Row, TAmount Value)
{
    TConverter::AppendAmountStr(Row, Value);
    Row += Tab;
}

void AddTaxRateCell(QString& Row, const QString& TaxRate)
{
    int64_t v = 0;
    if (TryIntText(TaxRate, v))
        AddAmountCell(Row, v);
    else if (TaxRate == QLatin1String("N"))
        Row += QLatin1String("NO\t");
    else
        AddTextCell(Row, TaxRate);
}

void AddTaxRateCell(QString& Row, QChar TaxRate)
{
    if (TaxRate.isNull()) {
        AddEmptyCell(Row);
    } else if (TaxRate.isLetter() && TaxRate != QLatin1Char('N')) {
        // The usual case: a letter as it is.
        Row += TaxRate;
        Row += Tab;
    } else {
        AddTaxRateCell(Row, QString(TaxRate));
    }
}

void AddDateCell(QString& Row, TDateTime DateTime)
{
    Row += TConverter::DateTimeToStr(DateTime, false, false);
    Row += Tab;
}

void AddTextCell(QString& Row, const QString& Text)
{
    Row += Text;
    QChar* end = Row.data() + Row.size();
    for (QChar* c = end - Text.size(); c != end; ++c)
        if (c->unicode() < 0x20 || c->unicode() == 0x7F)
            *c = QLatin1Char(' ');
    Row += Tab;
}

void AddAggregatedQuantityCell(QString& Row, double Quantity)
{
    Row += FormatFixed(Quantity, 3).trimmed();
    Row += Tab;
}

namespace {

template <typename T>
QString Cell(void (*add)(QString&, T), T value)
{
    QString s;
    add(s, value);
    return s;
}

} // namespace

QString DocumentTypeCell(TPMDocumentType DocumentType) { return Cell(AddDocumentTypeCell, DocumentType); }
QString AmountCell(TAmount Value) { return Cell(AddAmountCell, Value); }
QString TaxRateCell(const QString& TaxRate) { return Cell<const QString&>(AddTaxRateCell, TaxRate); }
QString TaxRateCell(QChar TaxRate) { return Cell<QChar>(AddTaxRateCell, TaxRate); }
QString DateCell(TDateTime DateTime) { return Cell(AddDateCell, DateTime); }
QString TextCell(const QString& Text) { return Cell<const QString&>(AddTextCell, Text); }
QString AggregatedQuantityCell(double Quantity) { return Cell(AddAggregatedQuantityCell, Quantity); }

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

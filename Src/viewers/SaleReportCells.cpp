/*
 * Writes the cells of the sale-report rows, each ending in a tab, either into a QString or into
 * TReportBytes, the report file's Windows-1250 byte buffer. It also reads quantity texts as
 * numbers. The cell templates are instantiated here for both row types. For the byte buffer, the
 * most frequent cells use the header's inline overloads instead. TReportBytes grows a single
 * buffer, caches the converted document-type names, and copies printable ASCII byte for byte until
 * the first other character, then converts each character.
 */
#include "viewers/SaleReportCells.h"

#include "common/CodePages.h"
#include "common/Conversions.h"
#include "common/Format.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

TUnitText rstrInvalidQuantity{"ProtectedMemory.SaleReport.Document", "Nieprawidłowa ilość \"%s\""};

namespace {

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// An optional sign and decimal digits, within 64 bits.
bool TryIntText(const QString& s, int64_t& value)
{
    // The usual rate: an optional "-" and up to 18 digits, read at once.
    const qsizetype n = s.size();
    // Eighteen digits always fit in int64_t (999 999 999 999 999 999 at most), so this loop cannot
    // overflow; "-2300" is read here as -2300.
    const qsizetype from = n > 0 && s[0] == QLatin1Char('-') ? 1 : 0;
    if (n > from && n - from <= 18) {
        int64_t v = 0;
        qsizetype i = from;
        for (; i < n && IsDigit(s[i]); ++i)
            v = v * 10 + (s[i].unicode() - u'0');
        if (i == n) {
            value = from ? -v : v;
            return true;
        }
    }
    // The slow path handles 19 digits, a leading "+" and any other form toLongLong accepts, and it
    // fails on overflow; a text holding a blank is refused.
    if (s.isEmpty())
        return false;
    bool ok = false;
    value = s.toLongLong(&ok, 10);
    return ok && !s.contains(QLatin1Char(' '));
}

// ---- The two kinds of row.

void AppendAscii(QString& Row, std::string_view Ascii)
{
    Row.append(QLatin1StringView(Ascii.data(), static_cast<qsizetype>(Ascii.size())));
}
void AppendAscii(TReportBytes& Row, std::string_view Ascii)
{
    Row.Append(Ascii);
}
void AppendText(QString& Row, QStringView Text)
{
    Row.append(Text);
}
void AppendText(TReportBytes& Row, QStringView Text)
{
    Row.Append(Text);
}
void AppendTab(QString& Row)
{
    Row.append(QLatin1Char('\t'));
}
void AppendTab(TReportBytes& Row)
{
    Row.Append('\t');
}

void AppendAmountCell(QString& Row, TAmount Value)
{
    TConverter::AppendAmountStr(Row, Value);
    AppendTab(Row);
}

// A whole number and the tab.
void AppendNumberCell(QString& Row, int64_t Number)
{
    Row.append(QString::number(Number));
    AppendTab(Row);
}

// Control characters of the last Count characters become blanks.
void BlankControls(QString& Row, qsizetype Count)
{
    // Count must not exceed the row's length. Only the characters just appended are touched, so
    // the earlier tabs survive.
    QChar* end = Row.data() + Row.size();
    for (QChar* c = end - Count; c != end; ++c)
        if (c->unicode() < 0x20 || c->unicode() == 0x7F)
            *c = QLatin1Char(' ');
}

} // namespace

TReportBytes::TReportBytes()
{
    // '?' stays unless TryWin1250Byte supplies the byte of the process decimal separator.
    uint8_t separator = '?';
    CodePages::TryWin1250Byte(GetDecimalSeparator(), separator);
    FDecimalSeparator = static_cast<char>(separator);
}

void TReportBytes::Grow(qsizetype Size)
{
    // The new capacity is at least double the old one, at least what is needed and at least 256.
    // With capacity 256, size 250 and 300 more bytes, it becomes 550. Only the FSize bytes in use
    // are copied.
    const qsizetype capacity = std::max<qsizetype>({FCapacity * 2, FSize + Size, 256});
    auto data = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(capacity));
    if (FSize > 0)
        std::memcpy(data.get(), FData.get(), static_cast<size_t>(FSize));
    FData = std::move(data);
    FCapacity = capacity;
}

void TReportBytes::AppendDocumentTypeName(TPMDocumentType DocumentType)
{
    // The names of the kinds met so far, converted once.
    for (const auto& [kind, name] : FDocumentTypeNames)
        if (kind == DocumentType) {
            Append(std::string_view(name.constData(), static_cast<size_t>(name.size())));
            return;
        }
    // On a miss the name is converted once, or stored empty when PMInfo does not know the kind, so
    // nothing is appended. The recursive call then finds the new entry.
    const TPMDocumentInfo* info = PMInfo().GetByType(DocumentType);
    FDocumentTypeNames.emplace_back(DocumentType, info ? CodePages::TextToWin1250(info->Name()) : QByteArray());
    AppendDocumentTypeName(DocumentType);
}

void TReportBytes::Append(QStringView Text)
{
    CodePages::TextToWin1250(Text, Room(Text.size()));
    FSize += Text.size();
}

namespace {

void AppendDocumentTypeName(QString& Row, TPMDocumentType DocumentType)
{
    if (const TPMDocumentInfo* info = PMInfo().GetByType(DocumentType))
        AppendText(Row, info->Name());
}

void AppendDocumentTypeName(TReportBytes& Row, TPMDocumentType DocumentType)
{
    Row.AppendDocumentTypeName(DocumentType);
}

void AppendTextCell(QString& Row, QStringView Text)
{
    AppendText(Row, Text);
    // Only the text just appended is blanked, so a tab or line break inside it cannot split the
    // row.
    BlankControls(Row, Text.size());
    AppendTab(Row);
}

} // namespace

template <class TRow> void AddDocumentTypeCell(TRow& Row, TPMDocumentType DocumentType)
{
    AppendDocumentTypeName(Row, DocumentType);
    AppendTab(Row);
}

template <class TRow> void AddAmountCell(TRow& Row, TAmount Value)
{
    AppendAmountCell(Row, Value);
}

template <class TRow> void AddTaxRateCell(TRow& Row, const QString& TaxRate)
{
    // An integer text is read as hundredths, so "-5" gives the amount -0,05, while "8%" fails
    // TryIntText and is written as text.
    int64_t v = 0;
    if (TryIntText(TaxRate, v))
        AddAmountCell(Row, v);
    else if (TaxRate == QLatin1String("N"))
        AppendAscii(Row, "NO\t");
    else
        AddTextCell(Row, TaxRate);
}

template <class TRow> void AddTaxRateCell(TRow& Row, QChar TaxRate)
{
    if (TaxRate.isNull()) {
        AddEmptyCell(Row);
    } else if (TaxRate.isLetter() && TaxRate != QLatin1Char('N')) {
        // The usual case: a letter as it is.
        AppendText(Row, QStringView(&TaxRate, 1));
        AppendTab(Row);
    } else {
        // Digits, "N" and other characters that are not letters take the text path: '8' becomes
        // the amount 0,08 and 'N' becomes "NO".
        AddTaxRateCell(Row, QString(TaxRate));
    }
}

template <class TRow> void AddDateCell(TRow& Row, TDateTime DateTime)
{
    char buf[32];
    // DateTimeToChars returns the count of characters it wrote into buf.
    AppendAscii(Row, std::string_view(buf, size_t(TConverter::DateTimeToChars(DateTime, false, false, buf))));
    AppendTab(Row);
}

template <class TRow> void AddTextCell(TRow& Row, QStringView Text)
{
    AppendTextCell(Row, Text);
}

void TReportBytes::AppendTextCellFrom(QStringView Text, qsizetype From)
{
    const qsizetype n = Text.size();
    // Room returns the same place AppendTextCell reserved, because FSize has not moved and the
    // capacity already covers n + 1, so the bytes before From stay as written.
    char* out = Room(n + 1);
    for (qsizetype i = From; i < n; ++i) {
        const QChar c = Text[i];
        const char16_t u = c.unicode();
        uint8_t b = static_cast<uint8_t>(u);
        // Control characters and DEL become blanks, other characters below 0x80 are their own
        // byte, and a character Windows-1250 lacks becomes "?".
        if (u < 0x20 || u == 0x7F)
            b = ' ';
        else if (u >= 0x80 && !CodePages::TryWin1250Byte(c, b))
            b = '?';
        out[i] = static_cast<char>(b);
    }
    out[n] = '\t';
    FSize += n + 1;
}

template <class TRow> void AddAggregatedQuantityCell(TRow& Row, double Quantity)
{
    AppendText(Row, FormatFixed(Quantity, 3).trimmed());
    AppendTab(Row);
}

template <class TRow> void AddNumberCell(TRow& Row, int64_t Number)
{
    AppendNumberCell(Row, Number);
}

template <class TRow> void AddEmptyCell(TRow& Row)
{
    AppendTab(Row);
}

template <class TRow> void AddPlainCell(TRow& Row, QStringView Text)
{
    AppendText(Row, Text);
    AppendTab(Row);
}

// Only the row types used elsewhere are instantiated. The byte forms of the amount, number, text
// and empty cells come from the header's inline overloads.
template void AddDocumentTypeCell(QString&, TPMDocumentType);
template void AddDocumentTypeCell(TReportBytes&, TPMDocumentType);
template void AddAmountCell(QString&, TAmount);
template void AddTaxRateCell(QString&, const QString&);
template void AddTaxRateCell(TReportBytes&, const QString&);
template void AddTaxRateCell(QString&, QChar);
template void AddTaxRateCell(TReportBytes&, QChar);
template void AddDateCell(QString&, TDateTime);
template void AddDateCell(TReportBytes&, TDateTime);
template void AddTextCell(QString&, QStringView);
template void AddAggregatedQuantityCell(QString&, double);
template void AddAggregatedQuantityCell(TReportBytes&, double);
template void AddNumberCell(QString&, int64_t);
template void AddEmptyCell(QString&);
template void AddPlainCell(QString&, QStringView);
template void AddPlainCell(TReportBytes&, QStringView);

namespace {

template <typename T>
QString Cell(void (*add)(QString&, T), T value)
{
    QString s;
    add(s, value);
    return s;
}

} // namespace

QString DocumentTypeCell(TPMDocumentType DocumentType)
{
    return Cell(AddDocumentTypeCell<QString>, DocumentType);
}
QString AmountCell(TAmount Value)
{
    return Cell(AddAmountCell<QString>, Value);
}
QString TaxRateCell(const QString& TaxRate)
{
    // T is given explicitly, because deducing it from the argument would give QString and clash
    // with the writer's const QString& parameter.
    return Cell<const QString&>(AddTaxRateCell<QString>, TaxRate);
}
QString TaxRateCell(QChar TaxRate)
{
    return Cell<QChar>(AddTaxRateCell<QString>, TaxRate);
}
QString DateCell(TDateTime DateTime)
{
    return Cell(AddDateCell<QString>, DateTime);
}
QString TextCell(const QString& Text)
{
    return Cell<QStringView>(AddTextCell<QString>, Text);
}
QString AggregatedQuantityCell(double Quantity)
{
    return Cell(AddAggregatedQuantityCell<QString>, Quantity);
}

QString QuantityDigits(const QString& Quantity)
{
    QString digits;
    // "1 234,5 kg" gives "1234,5". A "-" after leading blanks still counts; a "-" anywhere else is
    // dropped.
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
    // The text is rebuilt in C notation with the given separator turned into ".", so QLocale::c()
    // reads it the same way under any process locale; with "," as the separator, " -1,5 " becomes
    // "-1.5".
    const QString s = Text.trimmed();
    QString c; // the number in C notation
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        c += s[i++];
    // A digit before or after the separator is enough: ".5" and "5," are read, but a lone "," is
    // not.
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
    // Anything after the number, such as a unit, makes the whole text fail.
    if (i != n)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(c, &ok);
    // A value that overflows to infinity, such as "1e999", is refused.
    if (!ok || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

double QuantityToFloat(const QString& Quantity)
{
    const QChar sep = GetDecimalSeparator();
    double v = 0;
    // The second try reads only the kept characters. It still fails on "1,2,3", where a second
    // separator remains, and the exception then names the original text.
    if (TryDecimalToFloat(Quantity, sep, v) || TryDecimalToFloat(QuantityDigits(Quantity), sep, v))
        return v;
    throw EInvalidQuantity(Format(rstrInvalidQuantity, Quantity));
}

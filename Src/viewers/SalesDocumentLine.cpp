#include "viewers/SalesDocumentLine.h"

#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportCells.h"
#include "viewers/SalesDocument.h"
#include "viewers/SalesDocumentJSON.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

const QString Tab = QStringLiteral("\t");

// "-" in front of a quantity of a return (once).
QString Negated(const QString& Quantity)
{
    return Quantity.startsWith(QLatin1Char('-')) ? Quantity : QLatin1Char('-') + Quantity;
}

} // namespace

// ---------------------------------------------------------------------------
// TSalesDocumentLine

TSalesDocumentLine::TSalesDocumentLine(TPMDocumentType ADocumentType) : FDocumentType(ADocumentType)
{
    Reset();
}

void TSalesDocumentLine::Reset()
{
    AggregatedQuantity = 0;
    Gross = Net = Vat = Price = DiscountValue = 0;
    TaxRate = QChar();
    Quantity.clear();
    QuantityUnit.clear();
    Name.clear();
}

void TSalesDocumentLine::Assign(const TSalesDocumentLine& S)
{
    AggregatedQuantity = S.AggregatedQuantity;
    Gross = S.Gross;
    Net = S.Net;
    Vat = S.Vat;
    Price = S.Price;
    TaxRate = S.TaxRate;
    Quantity = S.Quantity;
    QuantityUnit = S.QuantityUnit;
    Name = S.Name;
    DiscountValue = S.DiscountValue;
}

bool TSalesDocumentLine::IsReceiptKind(TPMDocumentType t)
{
    return t == TPMDocumentType::Receipt || t == TPMDocumentType::CancelledReceipt;
}

void TSalesDocumentLine::GetArticle(const TJSONValue& O)
{
    Reset();
    const bool receipt = IsReceiptKind(FDocumentType);
    Gross = SalesJSON::Int(O, "brutto");
    if (receipt) {
        if (SalesJSON::Bool(O, "oper") && Gross >= 0)
            Gross = -Gross;
        Price = SalesJSON::Int(O, "cena");
    } else {
        Price = SalesJSON::Int(O, "cenaBrutto");
    }
    const QString rate = SalesJSON::Text(O, "idStPTU");
    if (!rate.isEmpty())
        TaxRate = rate.at(0);
    Quantity = SalesJSON::SharedText(O, "ilosc");
    if (Gross < 0)
        Quantity = Negated(Quantity);
    if (!receipt)
        QuantityUnit = SalesJSON::SharedText(O, "jm");
    Name = SalesJSON::SharedText(O, "nazwa");
    if (!receipt) {
        Net = SalesJSON::Int(O, "netto");
        Vat = SalesJSON::Int(O, "vat");
    }
    if (const TJSONValue* discount = SalesJSON::Object(O, "rabat"))
        DiscountValue = SalesJSON::Int(*discount, "wart");
}

void TSalesDocumentLine::GetPackage(const TJSONValue& O)
{
    TaxRate = QLatin1Char(' ');
    Price = SalesJSON::Int(O, "cena");
    Quantity = SalesJSON::SharedText(O, "ilosc");
    if (Price < 0) {
        Price = -Price;
        Quantity = Negated(Quantity);
    }
    // Halves to even (the default rounding mode of the floating-point unit).
    const double value = std::nearbyint(static_cast<double>(Price) * QuantityToFloat(Quantity));
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw EInvalidQuantity(Format(rstrInvalidQuantity, Quantity));
    Gross = static_cast<TAmount>(value);
    Name = SalesJSON::SharedText(O, "nazwa");
}

void TSalesDocumentLine::AddCSVCells(QString& Row) const
{
    AddTextCell(Row, Name);
    if (IsPackage()) {
        AddEmptyCell(Row);
        AddAmountCell(Row, Price);
        AddTextCell(Row, Quantity);
        AddEmptyCell(Row);
    } else {
        AddTaxRateCell(Row, TaxRate);
        AddAmountCell(Row, Price);
        AddTextCell(Row, Quantity);
        AddAmountCell(Row, DiscountValue);
    }
    AddAmountCell(Row, Gross);
}

QString TSalesDocumentLine::AsCSVString() const
{
    QString s;
    AddCSVCells(s);
    return s;
}

void TSalesDocumentLine::AddAggregatedCSVCells(QString& Row) const
{
    AddTextCell(Row, Name);
    if (IsPackage()) {
        AddEmptyCell(Row);
        AddAggregatedQuantityCell(Row, AggregatedQuantity);
        AddEmptyCell(Row);
    } else {
        AddTaxRateCell(Row, TaxRate);
        AddAggregatedQuantityCell(Row, AggregatedQuantity);
        AddAmountCell(Row, DiscountValue);
    }
    AddAmountCell(Row, Gross);
}

QString TSalesDocumentLine::AsAggregatedCSVString() const
{
    QString s;
    AddAggregatedCSVCells(s);
    return s;
}

// ---------------------------------------------------------------------------
// TSalesDocumentLines

TSalesDocumentLines::TSalesDocumentLines(const TSalesDocument* ASalesDocument) : FSalesDocument(ASalesDocument) {}

void TSalesDocumentLines::Reset()
{
    FItems.clear();
    FGroups.clear();
    FQuantities.clear();
}

void TSalesDocumentLines::Compact()
{
    if (FItems.size() == FItems.capacity())
        return;
    std::vector<TSalesDocumentLine> exact(FItems.begin(), FItems.end());
    FItems.swap(exact);
}

TSalesDocumentLine& TSalesDocumentLines::Add(TPMDocumentType DocumentType)
{
    return FItems.emplace_back(DocumentType);
}

TSalesDocumentLine& TSalesDocumentLines::AddCopy(const TSalesDocumentLine& Source)
{
    TSalesDocumentLine& line = Add(Source.DocumentType());
    line.Assign(Source);
    return line;
}

bool TSalesDocumentLines::LineMatchesParameters(const TSalesDocumentLine& Line,
                                                const TProtectedMemorySaleReportParameters& P)
{
    const bool rateOK = P.DefaultTaxRates() || (!Line.TaxRate.isNull() && P.TaxRates.contains(Line.TaxRate));
    if (!rateOK)
        return false;
    if (P.DefaultNames())
        return true;
    const QString name = Line.Name.toUpper();
    for (const QString& entry : P.Names)
        if (!entry.isEmpty() && name.contains(entry.toUpper()))
            return true;
    return false;
}

void TSalesDocumentLines::Get(const TJSONValue& JSON, TPMDocumentType DocumentType,
                              const TProtectedMemorySaleReportParameters& P)
{
    Get(TSalesDocumentArrays(JSON), DocumentType, P);
}

void TSalesDocumentLines::Get(const TSalesDocumentArrays& Arrays, TPMDocumentType DocumentType,
                              const TProtectedMemorySaleReportParameters& P)
{
    Reset();
    // Each line is read in place at the end and dropped again when the
    // selection does not take it.
    auto keep = [&](const TJSONValue& o, bool package) {
        TSalesDocumentLine& line = FItems.emplace_back(DocumentType);
        if (package)
            line.GetPackage(o);
        else
            line.GetArticle(o);
        if (!LineMatchesParameters(line, P))
            FItems.pop_back();
    };
    // Elements that may each give a line (room for no more than a long
    // receipt's: an element need not be a line).
    auto count = [&](TSalesDocumentArrays::Name n) {
        return Arrays[n] ? std::min<size_t>(Arrays[n]->Count(), 256) : 0;
    };
    if (DocumentType == TPMDocumentType::Receipt || DocumentType == TPMDocumentType::CancelledReceipt) {
        // One article an element as a rule.
        FItems.reserve(count(TSalesDocumentArrays::ReceiptLines) +
                       (P.AddPackages ? count(TSalesDocumentArrays::Packages) : 0));
        static const QByteArray Article = QByteArrayLiteral("towar");
        SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::ReceiptLines], [&](const TJSONValue& e) {
            for (size_t i = 0; i < e.Items().size(); ++i)
                if (e.Keys()[i] == Article && e.Items()[i].IsObject())
                    keep(e.Items()[i], false);
        });
        if (P.AddPackages)
            SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::Packages],
                                     [&](const TJSONValue& e) { keep(e, true); });
    } else if (DocumentType == TPMDocumentType::Invoice || DocumentType == TPMDocumentType::CancelledInvoice) {
        FItems.reserve(count(TSalesDocumentArrays::InvoiceLines));
        SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::InvoiceLines],
                                 [&](const TJSONValue& e) { keep(e, false); });
    }
}

TSalesDocumentLine* TSalesDocumentLines::GetLine(const QString& Name, QChar TaxRate)
{
    const auto it = FGroups.constFind(std::pair<QString, char16_t>(Name, TaxRate.unicode()));
    return it == FGroups.cend() ? nullptr : &FItems[static_cast<size_t>(*it)];
}

void TSalesDocumentLines::Aggregate(const TSalesDocumentLine& Line)
{
    TSalesDocumentLine* g = GetLine(Line.Name, Line.TaxRate);
    if (g) {
        g->DiscountValue += Line.DiscountValue;
        g->Gross += Line.Gross;
    } else {
        FGroups.insert(std::pair<QString, char16_t>(Line.Name, Line.TaxRate.unicode()), Count());
        g = &AddCopy(Line);
    }
    auto quantity = FQuantities.constFind(Line.Quantity);
    if (quantity == FQuantities.cend())
        quantity = FQuantities.insert(Line.Quantity, QuantityToFloat(Line.Quantity));
    g->AggregatedQuantity += *quantity;
}

QString TSalesDocumentLines::HeaderAsCSVString()
{
    QString s;
    for (const char* h : {"L.P.", "Dokument", "Numer", "Numer wydruku", "Kasjer", "Data i czas", "Nazwa", "Stawka",
                          "Cena", "Ilość", "Rabat / Narzut", "Wartość"})
        s += QString::fromUtf8(h) + Tab;
    return s;
}

void TSalesDocumentLines::AddCSVDocumentCells(QString& Row, TPMDocumentType DocumentType) const
{
    AddDocumentTypeCell(Row, DocumentType);
    if (FSalesDocument) {
        const TSalesDocumentSummary& sum = FSalesDocument->Summary();
        AddTextCell(Row, sum.Number);
        AddTextCell(Row, sum.PrintoutNumber);
        AddTextCell(Row, sum.Cashier);
        AddDateCell(Row, sum.Date);
    } else {
        for (int i = 0; i < 3; ++i)
            AddEmptyCell(Row);
        AddDateCell(Row, 0);
    }
}

void TSalesDocumentLines::AddCSVRow(QString& Row, int Index) const
{
    const TSalesDocumentLine& line = (*this)[Index];
    AddCSVDocumentCells(Row, line.DocumentType());
    line.AddCSVCells(Row);
}

QString TSalesDocumentLines::AsCSVString(int Index) const
{
    QString s;
    AddCSVRow(s, Index);
    return s;
}

QString TSalesDocumentLines::AggregatedHeaderAsCSVString()
{
    QString s;
    for (const char* h : {"L.P.", "Nazwa", "Stawka", "Ilość", "Rabat / Narzut", "Wartość"})
        s += QString::fromUtf8(h) + Tab;
    return s;
}

QString TSalesDocumentLines::AggregatedAsCSVString(int Index) const
{
    return (*this)[Index].AsAggregatedCSVString();
}

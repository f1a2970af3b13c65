#include "viewers/SalesDocumentLine.h"

#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportCells.h"
#include "viewers/SalesDocument.h"
#include "viewers/SalesDocumentJSON.h"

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
    Quantity = SalesJSON::Text(O, "ilosc");
    if (Gross < 0)
        Quantity = Negated(Quantity);
    if (!receipt)
        QuantityUnit = SalesJSON::Text(O, "jm");
    Name = SalesJSON::Text(O, "nazwa");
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
    Quantity = SalesJSON::Text(O, "ilosc");
    if (Price < 0) {
        Price = -Price;
        Quantity = Negated(Quantity);
    }
    // Halves to even (the default rounding mode of the floating-point unit).
    const double value = std::nearbyint(static_cast<double>(Price) * QuantityToFloat(Quantity));
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw EInvalidQuantity(Format(rstrInvalidQuantity, Quantity));
    Gross = static_cast<TAmount>(value);
    Name = SalesJSON::Text(O, "nazwa");
}

QString TSalesDocumentLine::AsCSVString() const
{
    if (IsPackage())
        return TextCell(Name) + Tab + AmountCell(Price) + TextCell(Quantity) + Tab + AmountCell(Gross);
    return TextCell(Name) + TaxRateCell(TaxRate) + AmountCell(Price) + TextCell(Quantity) + AmountCell(DiscountValue) +
           AmountCell(Gross);
}

QString TSalesDocumentLine::AsAggregatedCSVString() const
{
    if (IsPackage())
        return TextCell(Name) + Tab + AggregatedQuantityCell(AggregatedQuantity) + Tab + AmountCell(Gross);
    return TextCell(Name) + TaxRateCell(TaxRate) + AggregatedQuantityCell(AggregatedQuantity) +
           AmountCell(DiscountValue) + AmountCell(Gross);
}

// ---------------------------------------------------------------------------
// TSalesDocumentLines

TSalesDocumentLines::TSalesDocumentLines(const TSalesDocument* ASalesDocument) : FSalesDocument(ASalesDocument) {}

void TSalesDocumentLines::Reset()
{
    FItems.clear();
    FGroups.clear();
}

TSalesDocumentLine& TSalesDocumentLines::Add(TPMDocumentType DocumentType)
{
    FItems.push_back(std::make_unique<TSalesDocumentLine>(DocumentType));
    return *FItems.back();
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
    Reset();
    auto keep = [&](std::unique_ptr<TSalesDocumentLine> line) {
        if (LineMatchesParameters(*line, P))
            FItems.push_back(std::move(line));
    };
    if (DocumentType == TPMDocumentType::Receipt || DocumentType == TPMDocumentType::CancelledReceipt) {
        SalesJSON::ForEachObject(FindJSONArray(JSON, QStringLiteral("pozycja")), [&](const TJSONValue& e) {
            for (size_t i = 0; i < e.Items().size(); ++i) {
                if (e.Keys()[i] != "towar" || !e.Items()[i].IsObject())
                    continue;
                auto line = std::make_unique<TSalesDocumentLine>(DocumentType);
                line->GetArticle(e.Items()[i]);
                keep(std::move(line));
            }
        });
        if (P.AddPackages)
            SalesJSON::ForEachObject(FindJSONArray(JSON, QStringLiteral("daneOpak")), [&](const TJSONValue& e) {
                auto line = std::make_unique<TSalesDocumentLine>(DocumentType);
                line->GetPackage(e);
                keep(std::move(line));
            });
    } else if (DocumentType == TPMDocumentType::Invoice || DocumentType == TPMDocumentType::CancelledInvoice) {
        SalesJSON::ForEachObject(FindJSONArray(JSON, QStringLiteral("towar")), [&](const TJSONValue& e) {
            auto line = std::make_unique<TSalesDocumentLine>(DocumentType);
            line->GetArticle(e);
            keep(std::move(line));
        });
    }
}

TSalesDocumentLine* TSalesDocumentLines::GetLine(const QString& Name, QChar TaxRate) const
{
    const auto it = FGroups.constFind(std::pair<QString, char16_t>(Name, TaxRate.unicode()));
    return it == FGroups.cend() ? nullptr : FItems[static_cast<size_t>(*it)].get();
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
    g->AggregatedQuantity += QuantityToFloat(Line.Quantity);
}

QString TSalesDocumentLines::HeaderAsCSVString()
{
    QString s;
    for (const char* h : {"L.P.", "Dokument", "Numer", "Numer wydruku", "Kasjer", "Data i czas", "Nazwa", "Stawka",
                          "Cena", "Ilość", "Rabat / Narzut", "Wartość"})
        s += QString::fromUtf8(h) + Tab;
    return s;
}

QString TSalesDocumentLines::AsCSVString(int Index) const
{
    const TSalesDocumentLine& line = (*this)[Index];
    QString s = DocumentTypeCell(line.DocumentType());
    if (FSalesDocument) {
        const TSalesDocumentSummary& sum = FSalesDocument->Summary();
        s += TextCell(sum.Number) + TextCell(sum.PrintoutNumber) + TextCell(sum.Cashier) + DateCell(sum.Date);
    } else {
        s += Tab + Tab + Tab + DateCell(0);
    }
    return s + line.AsCSVString();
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

/*
 * Reads the sale lines of one JPK document into a vector of TSalesDocumentLine, filters them by
 * the report parameters' tax-letter and name selection, and writes them as tab-separated cells.
 * Get takes the arrays found by TSalesDocumentArrays, counts the objects it will read to reserve
 * exact room, then reads each line in place and pops it when the selection rejects it. For the
 * aggregated report, Aggregate merges lines into groups keyed by name and letter through a hash
 * index made on first use, and keeps the parsed value of each distinct quantity text. The CSV
 * templates are instantiated for QString and TReportBytes at the end.
 */
#include "viewers/SalesDocumentLine.h"

#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportCells.h"
#include "viewers/SalesDocument.h"
#include "viewers/SalesDocumentJSON.h"
#include "viewers/TextIndex.h"

#include <QStringList>
#include <algorithm>
#include <cfenv>
#include <cmath>

namespace {

// Appended after every header title, the last one included.
const QString LineTab = QStringLiteral("\t");

// "-" in front of a quantity of a return (once).
QString Negated(const QString& Quantity)
{
    // A quantity already starting with "-" is kept as it is, so "-2" never becomes "--2"; "3"
    // becomes "-3".
    return Quantity.startsWith(QLatin1Char('-')) ? Quantity : QLatin1Char('-') + Quantity;
}

} // namespace

// ---------------------------------------------------------------------------
// TSalesDocumentLine

// The members start as Reset leaves them.
TSalesDocumentLine::TSalesDocumentLine(TPMDocumentType ADocumentType) : FDocumentType(ADocumentType)
{
}

// FDocumentType is left out, so the target keeps the kind it was constructed with; AddCopy
// constructs the new line with the source's kind first.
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

// The enum order must match the order of Keys, since m[k] and Keys[k] are indexed by the same
// value. Reset runs first so that fields not read for this kind (Net, Vat and QuantityUnit on
// receipts) are zero or empty rather than left from earlier use of the line.
void TSalesDocumentLine::GetArticle(const TJSONValue& O)
{
    enum { Value, Return, ReceiptPrice, InvoicePrice, Rate, Amount, Unit, ArticleName, NetValue, Tax, Discount };
    static constexpr TJSONKeySet<11> Keys{
        {"brutto", "oper", "cena", "cenaBrutto", "idStPTU", "ilosc", "jm", "nazwa", "netto", "vat", "rabat"}};
    const SalesJSON::TMembers m(O, Keys);
    Reset();
    const bool receipt = IsReceiptKind(FDocumentType);
    // Missing gives 0; a member that is not an integer raises ESalesDocumentValueError naming
    // Keys[Value].
    Gross = SalesJSON::Int(m[Value], Keys[Value]);
    if (receipt) {
        // Only a non-negative value is negated, so a value already written negative is not flipped
        // back: 1250 with the flag gives -1250, and -1250 stays -1250.
        if (SalesJSON::Bool(m[Return]) && Gross >= 0)
            Gross = -Gross;
        Price = SalesJSON::Int(m[ReceiptPrice], Keys[ReceiptPrice]);
    } else {
        Price = SalesJSON::Int(m[InvoicePrice], Keys[InvoicePrice]);
    }
    // Only the first character is used; a missing or empty member gives NUL, which the selection
    // treats as having no letter.
    TaxRate = SalesJSON::FirstChar(m[Rate]);
    Quantity = SalesJSON::SharedText(m[Amount]);
    // Any negative value, flagged or written that way, puts "-" in front of the quantity.
    if (Gross < 0)
        Quantity = Negated(Quantity);
    if (!receipt)
        QuantityUnit = SalesJSON::SharedText(m[Unit]);
    Name = SalesJSON::SharedText(m[ArticleName]);
    if (!receipt) {
        Net = SalesJSON::Int(m[NetValue], Keys[NetValue]);
        Vat = SalesJSON::Int(m[Tax], Keys[Tax]);
    }
    // When there is no "rabat" object, DiscountValue stays 0 from Reset.
    if (const TJSONValue* discount = SalesJSON::Object(m[Discount]))
        DiscountValue = SalesJSON::Int(*discount, "wart");
}

// Unlike GetArticle this does not call Reset: only the letter, price, quantity, value and name are
// set, and other fields keep what the line had, zero and empty on a newly constructed line.
void TSalesDocumentLine::GetPackage(const TJSONValue& O)
{
    static constexpr TJSONKeySet<3> Keys{{"cena", "ilosc", "nazwa"}};
    const SalesJSON::TMembers m(O, Keys);
    // The blank letter is what IsPackage tests, which selects the packaging layout of the CSV
    // cells.
    TaxRate = QLatin1Char(' ');
    Price = SalesJSON::Int(m[0], Keys[0]);
    Quantity = SalesJSON::SharedText(m[1]);
    // The sign moves from the price to the quantity text: price -50 with quantity "2" becomes
    // Price 50 and Quantity "-2", and the value is 50 times the quantity's value.
    if (Price < 0) {
        Price = -Price;
        Quantity = Negated(Quantity);
    }
    // Halves to even (the default rounding mode of the floating-point unit).
    const double value = std::nearbyint(static_cast<double>(Price) * QuantityToFloat(Quantity));
    // A product that is not finite or does not fit in 64 bits is reported as EInvalidQuantity
    // instead of being converted, which would be undefined.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw EInvalidQuantity(Format(rstrInvalidQuantity, Quantity));
    Gross = static_cast<TAmount>(value);
    Name = SalesJSON::SharedText(m[2]);
}

// Both layouts write six cells, matching the last six titles of HeaderAsCSVString; packaging
// writes empty cells where the letter and the discount go.
template <class TRow> void TSalesDocumentLine::AddCSVCells(TRow& Row) const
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

// Five cells, matching AggregatedHeaderAsCSVString after its running number; the price is left out
// and the summed quantity replaces the quantity text.
template <class TRow> void TSalesDocumentLine::AddAggregatedCSVCells(TRow& Row) const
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

struct TSalesDocumentLines::TGroups {
    // Maps the hash of a (name, letter) pair to the group's index in FItems.
    TTextIndex Groups;
    // Maps the hash of a quantity text to its index in Quantities.
    TTextIndex QuantityIndex;
    std::vector<std::pair<QString, double>> Quantities;
};

TSalesDocumentLines::TSalesDocumentLines(const TSalesDocument* ASalesDocument) : FSalesDocument(ASalesDocument) {}

TSalesDocumentLines::~TSalesDocumentLines() = default;

// FGroups holds indexes into FItems, so both are cleared together.
void TSalesDocumentLines::Reset()
{
    FItems.clear();
    FGroups.reset();
}

// Nothing to do when there is no spare room. The range constructor makes a vector of exactly the
// lines' size; after the swap the old, larger buffer is freed with exact.
void TSalesDocumentLines::Compact()
{
    if (FItems.size() == FItems.capacity())
        return;
    std::vector<TSalesDocumentLine> exact(FItems.begin(), FItems.end());
    FItems.swap(exact);
}

// The returned reference is invalidated by a later Add that makes the vector reallocate.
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

namespace {

// The name and tax-letter selection of the parameters, the names upper-cased
// once.
class TLineSelection {
public:
    // When a name selection is set, empty entries are skipped because containing an empty text is
    // true for every name, which would take every line.
    explicit TLineSelection(const TProtectedMemorySaleReportParameters& P)
        : FAllRates(P.DefaultTaxRates()), FAllNames(P.DefaultNames()), FRates(P.TaxRates)
    {
        if (!FAllNames)
            for (const QString& entry : P.Names)
                if (!entry.isEmpty())
                    FNames << entry.toUpper();
    }
    bool TakesAll() const { return FAllRates && FAllNames; }
    // With a rate selection, a line with no letter (NUL) is always rejected. Names match as
    // case-insensitive substrings: entry "MLEK" takes "Mleko 2%".
    bool Takes(const TSalesDocumentLine& Line) const
    {
        if (!FAllRates && (Line.TaxRate.isNull() || !FRates.contains(Line.TaxRate)))
            return false;
        if (FAllNames)
            return true;
        const QString name = Line.Name.toUpper();
        for (const QString& entry : FNames)
            if (name.contains(entry))
                return true;
        return false;
    }

private:
    bool FAllRates;
    bool FAllNames;
    QString FRates;
    QStringList FNames;
};

} // namespace

// Builds the selection, upper-casing the names, on every call; Get builds one for all lines of a
// document.
bool TSalesDocumentLines::LineMatchesParameters(const TSalesDocumentLine& Line,
                                                const TProtectedMemorySaleReportParameters& P)
{
    return TLineSelection(P).Takes(Line);
}

// Finds every array, including ones this kind does not read.
void TSalesDocumentLines::Get(const TJSONValue& JSON, TPMDocumentType DocumentType,
                              const TProtectedMemorySaleReportParameters& P)
{
    Get(TSalesDocumentArrays(JSON), DocumentType, P);
}

// Bits for the Wanted argument of TSalesDocumentArrays, so a caller searches only for these
// arrays; packages only when AddPackages is set, and other kinds read nothing.
unsigned TSalesDocumentLines::ArraysRead(TPMDocumentType DocumentType, const TProtectedMemorySaleReportParameters& P)
{
    using A = TSalesDocumentArrays;
    if (DocumentType == TPMDocumentType::Receipt || DocumentType == TPMDocumentType::CancelledReceipt)
        return A::Bit(A::ReceiptLines) | (P.AddPackages ? A::Bit(A::Packages) : 0u);
    if (DocumentType == TPMDocumentType::Invoice || DocumentType == TPMDocumentType::CancelledInvoice)
        return A::Bit(A::InvoiceLines);
    return 0;
}

void TSalesDocumentLines::Get(const TSalesDocumentArrays& Arrays, TPMDocumentType DocumentType,
                              const TProtectedMemorySaleReportParameters& P)
{
    // Reset also drops the aggregation groups.
    Reset();
    // Each line is read in place at the end and dropped again when the
    // selection does not take it.
    const TLineSelection selection(P);
    const bool all = selection.TakesAll();
    // The line is read directly into the vector's end, avoiding a copy, and popped when rejected;
    // with TakesAll no test is made.
    auto keep = [&](const TJSONValue& o, bool package) {
        TSalesDocumentLine& line = FItems.emplace_back(DocumentType);
        if (package)
            line.GetPackage(o);
        else
            line.GetArticle(o);
        if (!all && !selection.Takes(line))
            FItems.pop_back();
    };
    // Each object of the receipt's array may hold several "towar" members, each one article; a
    // first pass counts them, a second reads them.
    if (DocumentType == TPMDocumentType::Receipt || DocumentType == TPMDocumentType::CancelledReceipt) {
        // Room for exactly the lines there are (the selection may drop some).
        constexpr std::string_view Article = "towar";
        const TJSONValue* packages = P.AddPackages ? Arrays[TSalesDocumentArrays::Packages] : nullptr;
        size_t lines = 0;
        SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::ReceiptLines], [&](const TJSONValue& e) {
            SalesJSON::ForEachObjectMember(e, Article, [&](const TJSONValue&) { ++lines; });
        });
        SalesJSON::ForEachObject(packages, [&](const TJSONValue&) { ++lines; });
        // Exact room for every candidate line; lines the selection drops leave spare capacity that
        // Compact can release.
        FItems.reserve(lines);
        SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::ReceiptLines], [&](const TJSONValue& e) {
            SalesJSON::ForEachObjectMember(e, Article, [&](const TJSONValue& o) { keep(o, false); });
        });
        // Packaging lines follow all article lines.
        SalesJSON::ForEachObject(packages, [&](const TJSONValue& e) { keep(e, true); });
    } else if (DocumentType == TPMDocumentType::Invoice || DocumentType == TPMDocumentType::CancelledInvoice) {
        const TJSONValue* articles = Arrays[TSalesDocumentArrays::InvoiceLines];
        size_t lines = 0;
        SalesJSON::ForEachObject(articles, [&](const TJSONValue&) { ++lines; });
        FItems.reserve(lines);
        SalesJSON::ForEachObject(articles, [&](const TJSONValue& e) { keep(e, false); });
    }
}

namespace {

// The letter's code seeds the hash of the name's UTF-16 bytes; Find still compares both name and
// letter, so equal hashes cannot merge different groups.
size_t GroupHash(const QString& Name, QChar TaxRate)
{
    return TTextIndex::Hash(Name.constData(), static_cast<size_t>(Name.size()) * sizeof(QChar), TaxRate.unicode());
}

} // namespace

// Null before the first Aggregate, as no groups exist yet.
TSalesDocumentLine* TSalesDocumentLines::GetLine(const QString& Name, QChar TaxRate)
{
    if (!FGroups)
        return nullptr;
    const int at = FGroups->Groups.Find(GroupHash(Name, TaxRate), [&](int i) {
        const TSalesDocumentLine& g = FItems[static_cast<size_t>(i)];
        return g.TaxRate == TaxRate && g.Name == Name;
    });
    return at < 0 ? nullptr : &FItems[static_cast<size_t>(at)];
}

// A matching group sums discount and value. A new group is indexed at Count() before AddCopy
// appends, so the index is the new line's position; reversing the two would index one past it.
void TSalesDocumentLines::Aggregate(const TSalesDocumentLine& Line)
{
    if (!FGroups)
        FGroups = std::make_unique<TGroups>();
    TSalesDocumentLine* g = GetLine(Line.Name, Line.TaxRate);
    if (g) {
        g->DiscountValue += Line.DiscountValue;
        g->Gross += Line.Gross;
    } else {
        FGroups->Groups.Insert(GroupHash(Line.Name, Line.TaxRate), Count());
        g = &AddCopy(Line);
    }
    const QString& q = Line.Quantity;
    // Each distinct quantity text is parsed once and its value kept: "1" repeated on thousands of
    // lines is converted a single time.
    const size_t hash = TTextIndex::Hash(q.constData(), static_cast<size_t>(q.size()) * sizeof(QChar));
    std::vector<std::pair<QString, double>>& values = FGroups->Quantities;
    int at = FGroups->QuantityIndex.Find(hash, [&](int i) { return values[static_cast<size_t>(i)].first == q; });
    if (at < 0) {
        const double value = QuantityToFloat(q);
        at = static_cast<int>(values.size());
        values.emplace_back(q, value);
        FGroups->QuantityIndex.Insert(hash, at);
    }
    // Three lines with "1.5" in one group sum to 4.5.
    g->AggregatedQuantity += values[static_cast<size_t>(at)].second;
}

// Twelve titles: the running number, the five cells of AddCSVDocumentCells and the six of
// AddCSVCells.
QString TSalesDocumentLines::HeaderAsCSVString()
{
    QString s;
    for (const char* h : {"L.P.", "Dokument", "Numer", "Numer wydruku", "Kasjer", "Data i czas", "Nazwa", "Stawka",
                          "Cena", "Ilość", "Rabat / Narzut", "Wartość"})
        s += QString::fromUtf8(h) + LineTab;
    return s;
}

// Without a document, three empty cells and a date cell of 0 keep the columns aligned with the
// header.
template <class TRow> void TSalesDocumentLines::AddCSVDocumentCells(TRow& Row, TPMDocumentType DocumentType) const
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

// The kind cell uses the line's own document kind.
template <class TRow> void TSalesDocumentLines::AddCSVRow(TRow& Row, int Index) const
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

// Six titles: the running number and the five cells of AddAggregatedCSVCells.
QString TSalesDocumentLines::AggregatedHeaderAsCSVString()
{
    QString s;
    for (const char* h : {"L.P.", "Nazwa", "Stawka", "Ilość", "Rabat / Narzut", "Wartość"})
        s += QString::fromUtf8(h) + LineTab;
    return s;
}

QString TSalesDocumentLines::AggregatedAsCSVString(int Index) const
{
    return (*this)[Index].AsAggregatedCSVString();
}

// The templates are defined in this file, so both row types are instantiated here for callers
// elsewhere.
template void TSalesDocumentLine::AddCSVCells(QString&) const;
template void TSalesDocumentLine::AddCSVCells(TReportBytes&) const;
template void TSalesDocumentLine::AddAggregatedCSVCells(QString&) const;
template void TSalesDocumentLine::AddAggregatedCSVCells(TReportBytes&) const;
template void TSalesDocumentLines::AddCSVDocumentCells(QString&, TPMDocumentType) const;
template void TSalesDocumentLines::AddCSVDocumentCells(TReportBytes&, TPMDocumentType) const;
template void TSalesDocumentLines::AddCSVRow(QString&, int) const;
template void TSalesDocumentLines::AddCSVRow(TReportBytes&, int) const;

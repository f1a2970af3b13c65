/*
 * Reads the header, totals, per-letter tax table and payment forms of one sale document from its
 * JPK tree into TSalesDocumentSummary and writes them as one tab-separated row. Get chooses the
 * body by document kind, the "paragon" object for a JWS receipt or else every member named after
 * the kind in the elements of the content array, then, unless only the header is wanted, reads
 * payments for receipts and the tax table from arrays found once by TSalesDocumentArrays.
 * HeaderAsCSVString and AddCSVCells must stay in step: the same columns in the same order, with
 * the packaging and payment-form columns added under the same flags.
 */
#include "viewers/SalesDocumentSummary.h"

#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "viewers/ISO8601DateTime.h"
#include "viewers/SaleReportCells.h"
#include "viewers/SalesDocument.h"
#include "viewers/SalesDocumentJSON.h"

// In the order of TPaymentFormKind values, since PaymentFormKindText indexes by the kind's value.
const char* const PaymentFormKindNames[PaymentFormKindCount] = {
    "Nieznana", "Gotówka", "Karta", "Waluta obca", "Bon", "Czek", "Kredyt", "Przelew", "Voucher", "Mobilna", "Inna",
};

namespace {

const QString SummaryTab = QStringLiteral("\t");

using SalesJSON::TMembers;

// The member of "content" that holds a sale document of the kind.
std::string_view ContentName(TPMDocumentType Kind)
{
    // Built once on the first call as UTF-8, so the views returned into these arrays stay valid
    // for the rest of the program. Other kinds get an empty view.
    static const std::array<QByteArray, 4> Names = {
        PMInfo().GetContentNameByType(TPMDocumentType::Receipt).toUtf8(),
        PMInfo().GetContentNameByType(TPMDocumentType::CancelledReceipt).toUtf8(),
        PMInfo().GetContentNameByType(TPMDocumentType::Invoice).toUtf8(),
        PMInfo().GetContentNameByType(TPMDocumentType::CancelledInvoice).toUtf8()};
    auto name = [](const QByteArray& n) { return std::string_view(n.constData(), static_cast<size_t>(n.size())); };
    switch (Kind) {
    case TPMDocumentType::Receipt:
        return name(Names[0]);
    case TPMDocumentType::CancelledReceipt:
        return name(Names[1]);
    case TPMDocumentType::Invoice:
        return name(Names[2]);
    case TPMDocumentType::CancelledInvoice:
        return name(Names[3]);
    default:
        return {};
    }
}

// The report text of a payment kind.
const QString& PaymentFormKindText(TPaymentFormKind Kind)
{
    // Converted once; callers get a reference into this table.
    static const std::array<QString, PaymentFormKindCount> Texts = [] {
        std::array<QString, PaymentFormKindCount> t;
        for (int i = 0; i < PaymentFormKindCount; ++i)
            t[static_cast<size_t>(i)] = QString::fromUtf8(PaymentFormKindNames[i]);
        return t;
    }();
    // Kind must be below PaymentFormKindCount; GetPaymentForms maps every other value to Unknown.
    return Texts[static_cast<size_t>(Kind)];
}

} // namespace

// The members start as Reset leaves them.
TSalesDocumentSummary::TSalesDocumentSummary(const TSalesDocument* ASalesDocument) : FSalesDocument(ASalesDocument)
{
}

void TSalesDocumentSummary::Reset()
{
    PrintoutNumber.clear();
    Number.clear();
    Date = 0;
    CustomerTaxPayerId.clear();
    SystemNumber.clear();
    TransactionId.clear();
    Cashier.clear();
    CashDesk.clear();
    for (QString& rate : TaxRates)
        rate.clear();
    Gross.fill(0);
    GrossNO = 0;
    VAT.fill(0);
    GrossTotal = 0;
    VATTotal = 0;
    DiscountTotal = 0;
    Currency.clear();
    PackagesTotal = 0;
    PaymentForms.clear();
}

// Strings and numbers are parsed from their raw text without a QString; other kinds go through
// Text, so true/false arrive as text and objects or arrays as empty. Missing gives 0.
void TSalesDocumentSummary::GetDate(const TJSONValue* SaleDate)
{
    if (!SaleDate)
        Date = 0;
    else if (SaleDate->IsString() || SaleDate->IsNumber())
        Date = ISO8601ToLocalTime(QByteArrayView(SaleDate->View().data(), qsizetype(SaleDate->View().size())));
    else
        Date = ISO8601ToLocalTime(SalesJSON::Text(SaleDate));
}

// A missing or non-object member zeroes the totals and clears the currency, so nothing from an
// earlier document stays.
void TSalesDocumentSummary::GetTotals(const TJSONValue* Totals)
{
    if (const TJSONValue* sum = SalesJSON::Object(Totals)) {
        static constexpr TJSONKeySet<4> Keys{{"sprzedNO", "sumaBrutto", "sumaOpust", "waluta"}};
        const TMembers m(*sum, Keys);
        GrossNO = SalesJSON::Int(m[0], Keys[0]);
        GrossTotal = SalesJSON::Int(m[1], Keys[1]);
        DiscountTotal = SalesJSON::Int(m[2], Keys[2]);
        Currency = SalesJSON::SharedText(m[3]);
    } else {
        GrossNO = GrossTotal = DiscountTotal = 0;
        Currency.clear();
    }
}

// HeaderOnly reads just the number, printout number, cashier and date, the cells shown in front of
// every sale line, and stops.
void TSalesDocumentSummary::GetReceipt(const TJSONValue& R, bool HeaderOnly)
{
    enum { PrintoutNo, ReceiptNo, CashDeskNo, Buyer, CashierName, SaleDate, Totals, Packages };
    static constexpr TJSONKeySet<8> Keys{
        {"nrDok", "nrParag", "nrKasy", "NIP", "kasjer", "zakSprzed", "podsum", "opak"}};
    const TMembers m(R, Keys);
    PrintoutNumber = SalesJSON::Text(m[PrintoutNo]);
    Number = SalesJSON::Text(m[ReceiptNo]);
    Cashier = SalesJSON::SharedText(m[CashierName]);
    GetDate(m[SaleDate]);
    if (HeaderOnly)
        return;
    CashDesk = SalesJSON::SharedText(m[CashDeskNo]);
    CustomerTaxPayerId = SalesJSON::Text(m[Buyer]);
    GetTotals(m[Totals]);
    const TJSONValue* packages = SalesJSON::Object(m[Packages]);
    // 0 when there is no "opak" object.
    PackagesTotal = packages ? SalesJSON::Int(*packages, "wart") : 0;
}

// Unlike a receipt, the buyer's NIP sits inside the "nabywca" object; without that object it is
// empty.
void TSalesDocumentSummary::GetInvoice(const TJSONValue& I, bool HeaderOnly)
{
    enum { PrintoutNo, InvoiceNo, CashDeskNo, CashierName, BuyerObject, SaleDate, Totals };
    static constexpr TJSONKeySet<7> Keys{{"nrDok", "nrFaPC", "nrKasy", "kasjer", "nabywca", "zakSprzed", "podsum"}};
    const TMembers m(I, Keys);
    PrintoutNumber = SalesJSON::Text(m[PrintoutNo]);
    Number = SalesJSON::Text(m[InvoiceNo]);
    Cashier = SalesJSON::SharedText(m[CashierName]);
    GetDate(m[SaleDate]);
    if (HeaderOnly)
        return;
    CashDesk = SalesJSON::SharedText(m[CashDeskNo]);
    const TJSONValue* buyer = SalesJSON::Object(m[BuyerObject]);
    CustomerTaxPayerId = buyer ? SalesJSON::Text(*buyer, "NIP") : QString();
    GetTotals(m[Totals]);
}

// The reservation counts every element, non-objects included, so it can exceed what is read.
void TSalesDocumentSummary::GetPaymentForms(const TSalesDocumentArrays& Arrays)
{
    PaymentForms.clear();
    const TJSONValue* payments = Arrays[TSalesDocumentArrays::Payments];
    if (!payments)
        return;
    PaymentForms.reserve(payments->Count());
    SalesJSON::ForEachObject(payments, [&](const TJSONValue& e) {
        static constexpr TJSONKeySet<3> Keys{{"forma", "nazwa", "wart"}};
        const TMembers m(e, Keys);
        TPaymentForm& f = PaymentForms.emplace_back();
        const int64_t kind = SalesJSON::Int(m[0], Keys[0]);
        // A kind outside 1 to PaymentFormKindCount - 1, such as 0 or 99, becomes Unknown, so
        // PaymentFormKindText never indexes past its table.
        f.Kind = kind >= 1 && kind < PaymentFormKindCount ? static_cast<TPaymentFormKind>(kind) : TPaymentFormKind::Unknown;
        f.Name = SalesJSON::SharedText(m[1]);
        f.Amount = SalesJSON::Int(m[2], Keys[2]);
    });
}

// Elements whose letter TaxLetterSlot rejects (negative slot) are skipped in both arrays; a letter
// given twice keeps the later values.
void TSalesDocumentSummary::GetTaxTable(const TSalesDocumentArrays& Arrays, TPMDocumentType DocumentType)
{
    const bool invoice = DocumentType == TPMDocumentType::Invoice || DocumentType == TPMDocumentType::CancelledInvoice;
    SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::TaxRates], [&](const TJSONValue& e) {
        static constexpr TJSONKeySet<2> Keys{{"id", "wart"}};
        const TMembers m(e, Keys);
        const int slot = TaxLetterSlot(SalesJSON::Letter(m[0]));
        if (slot >= 0)
            TaxRates[static_cast<size_t>(slot)] = SalesJSON::SharedText(m[1]);
    });
    SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::NetTotals], [&](const TJSONValue& e) {
        static constexpr TJSONKeySet<4> Keys{{"idStPTU", "vat", "netto", "brutto"}};
        const TMembers m(e, Keys);
        const int slot = TaxLetterSlot(SalesJSON::Letter(m[0]));
        if (slot < 0)
            return;
        const size_t s = static_cast<size_t>(slot);
        VAT[s] = SalesJSON::Int(m[1], Keys[1]);
        // Invoices give net and VAT, so gross is their sum (netto 1000 and vat 230 give 1230);
        // other kinds read "brutto" directly.
        Gross[s] = invoice ? SalesJSON::Int(m[2], Keys[2]) + VAT[s] : SalesJSON::Int(m[3], Keys[3]);
        // VATTotal accumulates here, so Get zeroes it before calling.
        VATTotal += VAT[s];
    });
}

// Finds every array in one pass over the tree.
void TSalesDocumentSummary::Get(const TJSONValue& JSON, TPMDocumentType DocumentType, bool UseJWSFormat)
{
    Get(JSON, TSalesDocumentArrays(JSON), DocumentType, UseJWSFormat);
}

void TSalesDocumentSummary::Get(const TJSONValue& JSON, const TSalesDocumentArrays& Arrays,
                                TPMDocumentType DocumentType, bool UseJWSFormat, bool HeaderOnly)
{
    // Kept for AddCSVCells when the summary has no document.
    FDocumentType = DocumentType;
    // The bodies named after the kind in the elements of "content"; a later
    // one overwrites what an earlier one gave.
    auto forEachBody = [&](auto read) {
        const std::string_view name = ContentName(DocumentType);
        SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::Content],
                                 [&](const TJSONValue& e) { SalesJSON::ForEachObjectMember(e, name, read); });
    };
    switch (DocumentType) {
    case TPMDocumentType::Receipt:
    case TPMDocumentType::CancelledReceipt:
        // Only a JWS receipt reads the first "paragon" object in the tree; cancelled receipts
        // always read the content array's bodies.
        if (DocumentType == TPMDocumentType::Receipt && UseJWSFormat) {
            if (const TJSONValue* receipt = FindJSONObject(JSON, QStringLiteral("paragon")))
                GetReceipt(*receipt, HeaderOnly);
        } else {
            forEachBody([&](const TJSONValue& r) { GetReceipt(r, HeaderOnly); });
        }
        // A header-only read stops before payments and the tax table.
        if (HeaderOnly)
            return;
        VATTotal = 0;
        GetPaymentForms(Arrays);
        break;
    case TPMDocumentType::Invoice:
    case TPMDocumentType::CancelledInvoice:
        forEachBody([&](const TJSONValue& i) { GetInvoice(i, HeaderOnly); });
        if (HeaderOnly)
            return;
        VATTotal = 0;
        break;
    // Other kinds read no body but still read the tax table, taking gross from "brutto"; VATTotal
    // is not zeroed for them.
    default:
        if (HeaderOnly)
            return;
        break;
    }
    GetTaxTable(Arrays, DocumentType);
}

// Ten fixed titles, then letters A to G for rates, gross and VAT, which must match the cells
// AddCSVCells writes from TaxRates, Gross and VAT.
QString TSalesDocumentSummary::HeaderAsCSVString(int PaymentFormsCountMax, bool AddPackages, bool AddPaymentForms)
{
    QString s;
    auto cell = [&s](const QString& t) { s += t + SummaryTab; };
    for (const char* h : {"L.P.", "Dokument", "Numer", "Numer wydruku", "Numer systemowy", "Identyfikator e-dokumentu",
                          "Data i czas", "NIP nabywcy", "Kasjer", "Kasa"})
        cell(QString::fromUtf8(h));
    auto letters = [&](const char* stem) {
        for (char c = 'A'; c <= 'G'; ++c)
            cell(QString::fromUtf8(stem) + QLatin1Char(c));
    };
    letters("Stawka ");
    letters("Sprzedaż brutto ");
    cell(QStringLiteral("Sprzedaż niepodlegająca opodatkowaniu"));
    letters("Podatek ");
    cell(QStringLiteral("Razem VAT"));
    cell(QStringLiteral("Razem rabat / narzut"));
    cell(QStringLiteral("Razem brutto"));
    if (AddPackages)
        cell(QStringLiteral("Razem opakowania"));
    cell(QStringLiteral("Waluta"));
    if (AddPaymentForms)
        for (int n = 1; n <= PaymentFormsCountMax; ++n) {
            cell(Format(QStringLiteral("Rodzaj płatności %d"), n));
            cell(Format(QStringLiteral("Nazwa płatności %d"), n));
            cell(Format(QStringLiteral("Kwota płatności %d"), n));
        }
    return s;
}

template <class TRow>
void TSalesDocumentSummary::AddCSVCells(TRow& Row, int PaymentFormsCountMax, bool AddPackages,
                                        bool AddPaymentForms) const
{
    // The kind comes from the document when there is one, otherwise from the one Get stored.
    AddDocumentTypeCell(Row, FSalesDocument ? FSalesDocument->DocumentType() : FDocumentType);
    for (const QString* t : {&Number, &PrintoutNumber, &SystemNumber, &TransactionId})
        AddTextCell(Row, *t);
    AddDateCell(Row, Date);
    for (const QString* t : {&CustomerTaxPayerId, &Cashier, &CashDesk})
        AddTextCell(Row, *t);
    for (const QString& r : TaxRates)
        AddTaxRateCell(Row, r);
    for (TAmount v : Gross)
        AddAmountCell(Row, v);
    AddAmountCell(Row, GrossNO);
    for (TAmount v : VAT)
        AddAmountCell(Row, v);
    AddAmountCell(Row, VATTotal);
    AddAmountCell(Row, DiscountTotal);
    AddAmountCell(Row, GrossTotal);
    if (AddPackages)
        AddAmountCell(Row, PackagesTotal);
    AddTextCell(Row, Currency);
    if (!AddPaymentForms)
        return;
    // Missing forms are padded with three empty cells each, so every row has the header's width;
    // forms beyond PaymentFormsCountMax are not written.
    for (int n = 0; n < PaymentFormsCountMax; ++n) {
        if (n < static_cast<int>(PaymentForms.size())) {
            const TPaymentForm& f = PaymentForms[static_cast<size_t>(n)];
            AddPlainCell(Row, PaymentFormKindText(f.Kind));
            AddTextCell(Row, f.Name);
            AddAmountCell(Row, f.Amount);
        } else {
            for (int i = 0; i < 3; ++i)
                AddEmptyCell(Row);
        }
    }
}

QString TSalesDocumentSummary::AsCSVString(int PaymentFormsCountMax, bool AddPackages, bool AddPaymentForms) const
{
    QString s;
    AddCSVCells(s, PaymentFormsCountMax, AddPackages, AddPaymentForms);
    return s;
}

// The template is defined in this file, so both row types are instantiated here for callers
// elsewhere.
template void TSalesDocumentSummary::AddCSVCells(QString&, int, bool, bool) const;
template void TSalesDocumentSummary::AddCSVCells(TReportBytes&, int, bool, bool) const;

#include "viewers/SalesDocumentSummary.h"

#include "common/Format.h"
#include "common/Json.h"
#include "protected_memory/JSONSearch.h"
#include "viewers/ISO8601DateTime.h"
#include "viewers/SaleReportCells.h"
#include "viewers/SalesDocument.h"
#include "viewers/SalesDocumentJSON.h"

const char* const PaymentFormKindNames[PaymentFormKindCount] = {
    "Nieznana", "Gotówka", "Karta", "Waluta obca", "Bon", "Czek", "Kredyt", "Przelew", "Voucher", "Mobilna", "Inna",
};

namespace {

const QString Tab = QStringLiteral("\t");

// The letter of a one-character member, or NUL.
QChar Letter(const TJSONValue& O, QByteArrayView Key)
{
    const QString t = SalesJSON::Text(O, Key);
    return t.size() == 1 ? t.at(0) : QChar();
}

} // namespace

int TaxLetterSlot(QChar Letter)
{
    const char16_t c = Letter.unicode();
    return c >= u'A' && c <= u'G' ? int(c - u'A') : -1;
}

TSalesDocumentSummary::TSalesDocumentSummary(const TSalesDocument* ASalesDocument) : FSalesDocument(ASalesDocument)
{
    Reset();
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
    TaxRates.fill(QString());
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

void TSalesDocumentSummary::GetTotals(const TJSONValue& Body)
{
    const TJSONValue* date = Body.Member(QByteArrayLiteral("zakSprzed"));
    Date = date ? ISO8601ToLocalTime(SalesJSON::Text(Body, "zakSprzed")) : 0;
    if (const TJSONValue* sum = SalesJSON::Object(Body, "podsum")) {
        GrossNO = SalesJSON::Int(*sum, "sprzedNO");
        GrossTotal = SalesJSON::Int(*sum, "sumaBrutto");
        DiscountTotal = SalesJSON::Int(*sum, "sumaOpust");
        Currency = SalesJSON::SharedText(*sum, "waluta");
    } else {
        GrossNO = GrossTotal = DiscountTotal = 0;
        Currency.clear();
    }
}

void TSalesDocumentSummary::GetReceipt(const TJSONValue& R)
{
    PrintoutNumber = SalesJSON::Text(R, "nrDok");
    Number = SalesJSON::Text(R, "nrParag");
    CashDesk = SalesJSON::SharedText(R, "nrKasy");
    CustomerTaxPayerId = SalesJSON::Text(R, "NIP");
    Cashier = SalesJSON::SharedText(R, "kasjer");
    GetTotals(R);
    const TJSONValue* packages = SalesJSON::Object(R, "opak");
    PackagesTotal = packages ? SalesJSON::Int(*packages, "wart") : 0;
}

void TSalesDocumentSummary::GetInvoice(const TJSONValue& I)
{
    PrintoutNumber = SalesJSON::Text(I, "nrDok");
    Number = SalesJSON::Text(I, "nrFaPC");
    CashDesk = SalesJSON::SharedText(I, "nrKasy");
    Cashier = SalesJSON::SharedText(I, "kasjer");
    const TJSONValue* buyer = SalesJSON::Object(I, "nabywca");
    CustomerTaxPayerId = buyer ? SalesJSON::Text(*buyer, "NIP") : QString();
    GetTotals(I);
}

void TSalesDocumentSummary::GetPaymentForms(const TSalesDocumentArrays& Arrays)
{
    PaymentForms.clear();
    SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::Payments], [&](const TJSONValue& e) {
        TPaymentForm f;
        const int64_t kind = SalesJSON::Int(e, "forma");
        f.Kind = kind >= 1 && kind < PaymentFormKindCount ? static_cast<TPaymentFormKind>(kind) : TPaymentFormKind::Unknown;
        f.Name = SalesJSON::SharedText(e, "nazwa");
        f.Amount = SalesJSON::Int(e, "wart");
        PaymentForms.push_back(std::move(f));
    });
}

void TSalesDocumentSummary::GetTaxTable(const TSalesDocumentArrays& Arrays, TPMDocumentType DocumentType)
{
    const bool invoice = DocumentType == TPMDocumentType::Invoice || DocumentType == TPMDocumentType::CancelledInvoice;
    SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::TaxRates], [&](const TJSONValue& e) {
        const int slot = TaxLetterSlot(Letter(e, "id"));
        if (slot >= 0)
            TaxRates[static_cast<size_t>(slot)] = SalesJSON::SharedText(e, "wart");
    });
    SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::NetTotals], [&](const TJSONValue& e) {
        const int slot = TaxLetterSlot(Letter(e, "idStPTU"));
        if (slot < 0)
            return;
        const size_t s = static_cast<size_t>(slot);
        VAT[s] = SalesJSON::Int(e, "vat");
        Gross[s] = invoice ? SalesJSON::Int(e, "netto") + VAT[s] : SalesJSON::Int(e, "brutto");
        VATTotal += VAT[s];
    });
}

void TSalesDocumentSummary::Get(const TJSONValue& JSON, TPMDocumentType DocumentType, bool UseJWSFormat)
{
    Get(JSON, TSalesDocumentArrays(JSON), DocumentType, UseJWSFormat);
}

void TSalesDocumentSummary::Get(const TJSONValue& JSON, const TSalesDocumentArrays& Arrays,
                                TPMDocumentType DocumentType, bool UseJWSFormat)
{
    FDocumentType = DocumentType;
    // The bodies named after the kind in the elements of "content"; a later
    // one overwrites what an earlier one gave.
    auto forEachBody = [&](auto read) {
        const QByteArray name = PMInfo().GetContentNameByType(DocumentType).toUtf8();
        SalesJSON::ForEachObject(Arrays[TSalesDocumentArrays::Content], [&](const TJSONValue& e) {
            for (size_t i = 0; i < e.Items().size(); ++i)
                if (e.Keys()[i] == name && e.Items()[i].IsObject())
                    read(e.Items()[i]);
        });
    };
    switch (DocumentType) {
    case TPMDocumentType::Receipt:
    case TPMDocumentType::CancelledReceipt:
        if (DocumentType == TPMDocumentType::Receipt && UseJWSFormat) {
            if (const TJSONValue* receipt = FindJSONObject(JSON, QStringLiteral("paragon")))
                GetReceipt(*receipt);
        } else {
            forEachBody([this](const TJSONValue& r) { GetReceipt(r); });
        }
        VATTotal = 0;
        GetPaymentForms(Arrays);
        break;
    case TPMDocumentType::Invoice:
    case TPMDocumentType::CancelledInvoice:
        forEachBody([this](const TJSONValue& i) { GetInvoice(i); });
        VATTotal = 0;
        break;
    default:
        break;
    }
    GetTaxTable(Arrays, DocumentType);
}

QString TSalesDocumentSummary::HeaderAsCSVString(int PaymentFormsCountMax, bool AddPackages, bool AddPaymentForms)
{
    QString s;
    auto cell = [&s](const QString& t) { s += t + Tab; };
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

void TSalesDocumentSummary::AddCSVCells(QString& Row, int PaymentFormsCountMax, bool AddPackages,
                                        bool AddPaymentForms) const
{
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
    for (int n = 0; n < PaymentFormsCountMax; ++n) {
        if (n < static_cast<int>(PaymentForms.size())) {
            const TPaymentForm& f = PaymentForms[static_cast<size_t>(n)];
            Row += QString::fromUtf8(PaymentFormKindNames[static_cast<int>(f.Kind)]);
            AddEmptyCell(Row);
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

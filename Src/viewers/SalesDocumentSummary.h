#pragma once
// The header and totals of one sale document: numbers, date, buyer, cashier,
// rates, gross sale and tax per tax letter A..G, totals, currency, packaging
// and payments. Amounts are hundredths in 64 bits and print as they are,
// negative ones included.

#include "common/Types.h"
#include "protected_memory/PMInfo.h"

#include <QString>
#include <array>
#include <vector>

class TJSONValue;
class TSalesDocument;

enum class TPaymentFormKind : int {
    Unknown = 0,
    Cash,
    Card,
    ForeignCurrency,
    Talon,
    Cheque,
    Credit,
    Transfer,
    Voucher,
    MobilePayment,
    Other,
};
inline constexpr int PaymentFormKindCount = 11;

// The report texts of the kinds (not translated).
extern const char* const PaymentFormKindNames[PaymentFormKindCount];

struct TPaymentForm {
    TPaymentFormKind Kind = TPaymentFormKind::Unknown;
    QString Name;
    TAmount Amount = 0;
};

// Per tax letter 'A'..'G'.
inline constexpr int TaxLetterCount = 7;
template <typename T>
using TTaxLetterArray = std::array<T, TaxLetterCount>;
// Slot of a letter, -1 for anything but 'A'..'G'.
inline int TaxLetterSlot(QChar Letter)
{
    const char16_t c = Letter.unicode();
    return c >= u'A' && c <= u'G' ? int(c - u'A') : -1;
}

class TSalesDocumentArrays;

class TSalesDocumentSummary {
public:
    explicit TSalesDocumentSummary(const TSalesDocument* ASalesDocument = nullptr);

    // Texts empty, numbers and the date 0, no rates, no payments.
    void Reset();
    // Reads the header, the totals and the tax table of the document. With
    // UseJWSFormat a receipt is found anywhere in the document, otherwise the
    // body is the member named after the kind in the elements of "content".
    void Get(const TJSONValue& JSONObject, TPMDocumentType DocumentType, bool UseJWSFormat);
    // The same with the document's arrays already found. With HeaderOnly
    // only what the goods report's rows show (the numbers, the cashier and
    // the date) is read; the rest stays as Reset left it.
    void Get(const TJSONValue& JSONObject, const TSalesDocumentArrays& Arrays, TPMDocumentType DocumentType,
             bool UseJWSFormat, bool HeaderOnly = false);

    static QString HeaderAsCSVString(int PaymentFormsCountMax, bool AddPackages, bool AddPaymentForms);
    // Row: a QString or a TReportBytes.
    template <class TRow>
    void AddCSVCells(TRow& Row, int PaymentFormsCountMax, bool AddPackages, bool AddPaymentForms) const;
    QString AsCSVString(int PaymentFormsCountMax, bool AddPackages, bool AddPaymentForms) const;

    QString PrintoutNumber;
    QString Number;
    TDateTime Date = 0;        // local time
    QString CustomerTaxPayerId;
    QString SystemNumber;
    QString TransactionId;
    QString Cashier;
    QString CashDesk;
    TTaxLetterArray<QString> TaxRates;
    TTaxLetterArray<TAmount> Gross{};
    TAmount GrossNO = 0;
    TTaxLetterArray<TAmount> VAT{};
    TAmount GrossTotal = 0;
    TAmount VATTotal = 0;
    TAmount DiscountTotal = 0;
    QString Currency;
    TAmount PackagesTotal = 0;
    std::vector<TPaymentForm> PaymentForms;

private:
    void GetReceipt(const TJSONValue& Receipt, bool HeaderOnly);
    void GetInvoice(const TJSONValue& Invoice, bool HeaderOnly);
    void GetDate(const TJSONValue* SaleDate);
    void GetTotals(const TJSONValue* Totals);
    void GetPaymentForms(const TSalesDocumentArrays& Arrays);
    void GetTaxTable(const TSalesDocumentArrays& Arrays, TPMDocumentType DocumentType);

    const TSalesDocument* FSalesDocument;
    TPMDocumentType FDocumentType = TPMDocumentType::Unknown;
};

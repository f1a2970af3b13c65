#pragma once
// The daily report record in its four device layouts (IDs 1, 8, 9 and 10),
// normalised into one record with 64-bit amounts per tax-rate letter A..G.

#include "device_model/records/FiscalMemoryObject.h"

#include <QVector>
#include <array>

ORM_DECLARE_EXCEPTION(EDailyReportSumOverflow, Exception);

extern TUnitText rstrDailyReportSumOverflow; // "%d" report number

// Letters whose rate is exempt, each at most once, in the order added.
using TFreeTaxRates = QVector<char>;

// The normalised daily report. Amounts are 64-bit hundredths; counts are
// widened to 64 bits as well, since summaries add them up.
struct TDailyReportDataRecord {
    TFMDateTime Date{};
    uint16_t No = 0;
    uint8_t Unused1[2]{};

    FMArray<int64_t> ReceiptSaleArray{};
    int64_t CancelledReceiptSale = 0;
    int64_t ReceiptSale = 0;
    FMArray<int64_t> TaxArray{};
    int64_t Tax = 0;
    FMArray<int64_t> NetsArray{};
    FMArray<int64_t> NetsFreeArray{};
    int64_t Netto = 0;

    int64_t ReceiptCount = 0;
    int64_t PrintoutCount = 0;
    int64_t AbortedReceiptCount = 0;
    uint8_t Attr = 0;
    uint8_t ItemsCount = 0;

    FMArray<int64_t> InvoiceSaleArray{};
    int64_t CancelledInvoiceSale = 0;
    int64_t InvoiceSale = 0;
    FMArray<int64_t> IVTaxArray{};
    int64_t IVTax = 0;
    FMArray<int64_t> IVNetsArray{};
    FMArray<int64_t> IVNetsFreeArray{};
    int64_t IVNetto = 0;
    int64_t IVCount = 0;
    int64_t CancelledIVCount = 0;

    FMArray<int64_t> ChargeArray{};
    FMArray<int64_t> ChargeTaxArray{};
    FMArray<int64_t> ChargeNetsFreeArray{};
    int64_t Charge = 0;

    FMArray<int64_t> IVChargeArray{};
    FMArray<int64_t> IVChargeTaxArray{};
    FMArray<int64_t> IVChargeNetsFreeArray{};
    int64_t IVCharge = 0;

    int64_t PricingCount = 0;
    int64_t AbortedPricingCount = 0;
    int64_t LastReceiptNo = 0;
    int64_t LastPrintoutNo = 0;
    int64_t LastInvoiceNo = 0;

    FMArray<uint16_t> TaxRates{};
    TFreeTaxRates FreeTaxRates;
    int64_t PLUDBChangesCount = 0;

    char CurrencyName[3]{};
    uint8_t CurrencyAttrs = 0;
    TFMDateTime2 FirstSaleDateTime{};
    TFMDateTime2 LastSaleDateTime{};

    std::array<int64_t, 4> TotalExcise{};
    int64_t LocalProgrammingCount = 0;
    int64_t OnlineProgrammingCount = 0;
    int64_t FaultsCount = 0;
    int64_t FullFareTicketCount = 0;
    int64_t SubsidyTicketsCount = 0;
    int64_t ReducedFareTicketsCount = 0;
    int64_t AbroadTicketsCount = 0;
    int64_t NonFiscalPrintoutsCount = 0;
    int64_t NonTaxableSaleValue = 0;
    uint8_t Sign[256]{};
};

class TDailyReport : public TFiscalMemoryObject {
    ORM_FM_RECORD_CLASS(TDailyReport)
public:
    static constexpr int Size01 = 584;
    static constexpr int Size08 = 572;
    static constexpr int Size09 = 616;
    static constexpr int Size10 = 500;

    // The record ID follows the data length (584: 1, 572: 8, 616: 9, 500: 10).
    static std::unique_ptr<TDailyReport> Create(int32_t AIndex, const TBytes& ABinaryData);
    // The record ID of a daily-report data length, 0 for any other length.
    static int IdForSize(qsizetype size);
    static int SizeForId(int id);

    const TDailyReportDataRecord& Data() const { return FData; }

    bool ContainsInvoiceTotals() const;
    bool InvoiceSaleOccured() const;
    int64_t TotalSale() const;
    int64_t TotalTax() const;
    int64_t TotalCharge() const;
    int64_t TotalChargeTax() const;
    std::array<uint8_t, 256> Sign() const;

    // Letters 'A'..'G'; any other letter reads 0 and writes nothing.
    int64_t ChargeNet(char c) const;
    int64_t ChargeTax(char c) const;
    int64_t IVChargeNet(char c) const;
    int64_t IVChargeTax(char c) const;
    uint16_t TaxRate(char c) const;
    void SetTaxRate(char c, uint16_t value);

    int32_t SummaryFirstNo() const { return FSummaryFirstNo; }
    int32_t SummaryLastNo() const { return FSummaryLastNo; }
    const TFMDateTime& SummaryFirstDate() const { return FSummaryFirstDate; }
    const TFMDateTime& SummaryLastDate() const { return FSummaryLastDate; }
    const TFMDateTime2& SummaryFirstSaleDateTime() const { return FSummaryFirstSaleDateTime; }
    const TFMDateTime2& SummaryLastSaleDateTime() const { return FSummaryLastSaleDateTime; }
    const QString& CurrencyName() const { return FCurrencyName; }

    // Without a source: starts a summary from this report. With a source: adds
    // it in. Raises EDailyReportSumOverflow (and changes nothing) when a sum
    // would leave the 64-bit range.
    void Sum(const TDailyReport* Source);

    QString ToString() const override;

protected:
    void SetBinaryData(const TBytes& value) override;

private:
    void ClearData();
    void FillData();
    void AddFreeTaxRate(char c);
    static int LetterIndex(char c);

    std::array<uint8_t, Size01> Data01{};
    std::array<uint8_t, Size08> Data08{};
    std::array<uint8_t, Size09> Data09{};
    std::array<uint8_t, Size10> Data10{};
    int32_t FSummaryFirstNo = 0;
    int32_t FSummaryLastNo = 0;
    TFMDateTime FSummaryFirstDate{};
    TFMDateTime FSummaryLastDate{};
    TFMDateTime2 FSummaryFirstSaleDateTime{};
    TFMDateTime2 FSummaryLastSaleDateTime{};
    QString FCurrencyName;
    TDailyReportDataRecord FData;
};

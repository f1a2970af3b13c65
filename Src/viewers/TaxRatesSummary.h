#pragma once
// The sale and tax per tax-rate letter summed over all periods of a readout
// protocol, receipts and invoices apart. Rates play no part; amounts of every
// currency are added as they are, and the summary says when they were mixed.

#include "common/UnitText.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class TProducerReportData;

// "Uwaga: zsumowano kwoty w różnych walutach (%s)."
extern TUnitText rstrTaxRatesSummaryMixedCurrencies;

enum TTaxRatesSummaryColumn { ReceiptSale = 0, InvoiceSale = 1, ReceiptTax = 2, InvoiceTax = 3 };

struct TTaxRatesSummary {
    // [letter A..G][column]
    std::array<std::array<int64_t, 4>, 7> Sums{};
    // The currencies of the non-zero amounts summed, in the order met.
    QStringList Currencies;

    bool MixedCurrencies() const { return Currencies.size() > 1; }
    // The note for mixed currencies; empty when there is one currency or none.
    QString CurrencyNote() const;
};

TTaxRatesSummary SumTaxRates(const TProducerReportData& Data);

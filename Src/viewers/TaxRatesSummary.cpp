/*
 * Adds up each period's per-letter receipt and invoice sale and tax into one table, and records
 * the currency of every non-zero amount so the summary can say when amounts of different
 * currencies were added together.
 */
#include "viewers/TaxRatesSummary.h"

#include "common/Format.h"
#include "viewers/ProducerReportData.h"

TUnitText rstrTaxRatesSummaryMixedCurrencies{"FiscalMemory.ProducerReport.Summary",
                                             "Uwaga: zsumowano kwoty w różnych walutach (%s)."};

QString TTaxRatesSummary::CurrencyNote() const
{
    return MixedCurrencies() ? Format(rstrTaxRatesSummaryMixedCurrencies, Currencies.join(QStringLiteral(", ")))
                             : QString();
}

TTaxRatesSummary SumTaxRates(const TProducerReportData& Data)
{
    TTaxRatesSummary s;
    // A zero amount adds nothing and records no currency, so a period with no sale in some
    // currency cannot make the summary look mixed.
    auto add = [&s](int64_t& sum, int64_t amount, const QString& currency) {
        sum += amount;
        if (amount != 0 && !s.Currencies.contains(currency))
            s.Currencies << currency;
    };
    for (const TVATData& p : Data.VATData)
        for (size_t l = 0; l < size_t(VATLetterCount); ++l) {
            const TVATRecord& v = p.VAT[l];
            add(s.Sums[l][ReceiptSale], v.SprzedazPar, v.Waluta);
            add(s.Sums[l][InvoiceSale], v.SprzedazFak, v.Waluta);
            // Tax amounts carry their own currency field, so a tax currency differing from the
            // sale currency also makes the summary mixed.
            add(s.Sums[l][ReceiptTax], v.PodatekPar, v.WalutaPodatku);
            add(s.Sums[l][InvoiceTax], v.PodatekFak, v.WalutaPodatku);
        }
    return s;
}

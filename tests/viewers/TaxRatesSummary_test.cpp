// Sums per tax-rate letter over the periods of a protocol, and the note on
// mixed currencies.
#include "viewers/ProducerReportData.h"
#include "viewers/TaxRatesSummary.h"

#include <gtest/gtest.h>

TEST(TaxRatesSummary, SumsEveryLetterOfEveryPeriod)
{
    TProducerReportData d;
    EXPECT_EQ(SumTaxRates(d).Sums[0][ReceiptSale], 0);
    TVATData& a = d.VATData.Add();
    a.VAT[0].SprzedazPar = 100;
    a.VAT[0].PodatekFak = 7;
    a.VAT[6].SprzedazFak = 5; // a letter not in use is summed too
    TVATData& b = d.VATData.Add();
    b.VAT[0].SprzedazPar = 3000000000LL;
    b.VAT[0].PodatekPar = -2;
    const TTaxRatesSummary s = SumTaxRates(d);
    EXPECT_EQ(s.Sums[0][ReceiptSale], 3000000100LL);
    EXPECT_EQ(s.Sums[0][ReceiptTax], -2);
    EXPECT_EQ(s.Sums[0][InvoiceTax], 7);
    EXPECT_EQ(s.Sums[6][InvoiceSale], 5);
    EXPECT_FALSE(s.MixedCurrencies());
    EXPECT_EQ(s.CurrencyNote(), QString());
}

TEST(TaxRatesSummary, MixedCurrenciesAreAddedAndNamed)
{
    TProducerReportData d;
    d.VATData.Add().VAT[1].SprzedazPar = 100;
    TVATData& eur = d.VATData.Add();
    eur.VAT[1].SprzedazPar = 50;
    eur.VAT[1].Waluta = QStringLiteral("EUR");
    eur.VAT[2].PodatekPar = 0; // zero amounts name no currency
    eur.VAT[2].WalutaPodatku = QStringLiteral("USD");
    const TTaxRatesSummary s = SumTaxRates(d);
    EXPECT_EQ(s.Sums[1][ReceiptSale], 150);
    EXPECT_EQ(s.Currencies, (QStringList{QStringLiteral("PLN"), QStringLiteral("EUR")}));
    EXPECT_EQ(s.CurrencyNote(), QStringLiteral("Uwaga: zsumowano kwoty w różnych walutach (PLN, EUR)."));
}

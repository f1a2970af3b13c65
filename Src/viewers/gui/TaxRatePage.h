#pragma once
// One tax-rate page of the readout protocol form, made for page n: the
// report range and dates of the period, per letter the rate, the receipt and
// invoice sale, their currency and (A to F) the receipt and invoice tax with
// their currency, the non-taxable sale and its currency, and the period's
// remarks. Every name is "Zmiana" + n + the field ("Zmiana3StawkaA").

#include <QString>
#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TDateTimeSelector;

inline constexpr int TaxRatePageLetters = 7;
inline constexpr int TaxRatePageTaxLetters = 6; // no tax controls for G

struct TTaxRatePage {
    int Number = 0;
    QWidget* Page = nullptr;
    QLineEdit* OdRaportu = nullptr;
    TDateTimeSelector* OdDaty = nullptr;
    QLineEdit* DoRaportu = nullptr;
    TDateTimeSelector* DoDaty = nullptr;
    std::array<QLineEdit*, TaxRatePageLetters> Stawka{};
    std::array<QLineEdit*, TaxRatePageLetters> SprzedazPar{};
    std::array<QLineEdit*, TaxRatePageLetters> SprzedazFak{};
    std::array<QComboBox*, TaxRatePageLetters> Waluta{};
    std::array<QLineEdit*, TaxRatePageTaxLetters> PodatekPar{};
    std::array<QLineEdit*, TaxRatePageTaxLetters> PodatekFak{};
    std::array<QComboBox*, TaxRatePageTaxLetters> WalutaPodatku{};
    QLineEdit* SprzedazParNO = nullptr;
    QComboBox* WalutaNO = nullptr;
    QPlainTextEdit* Uwagi = nullptr;
    QLabel* SprzedazFakLabel = nullptr;
    // The fields in the order they were made.
    std::vector<QWidget*> Fields;
    // The currency drop-downs (the page's currency group).
    std::vector<QComboBox*> Currencies;
};

// Makes the page widget and its controls with their marks (rates -3, the
// report range, dates and the A row -2, the other amounts and the currencies
// n). The currencies hold "PLN" and "EUR" with "PLN" chosen; dates are empty.
TTaxRatePage CreateTaxRatePage(int n);

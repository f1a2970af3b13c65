#pragma once
// What the sale report options editor shows, without widgets: the checked
// document kinds and tax letters, the texts of the number and amount edits,
// the dates, the names and the options, which controls are enabled and which
// options the variant (sale or goods report) shows. The form
// (gui/ProtectedMemorySaleReportParametersEditor.h) mirrors it.

#include "common/Types.h"
#include "protected_memory/PMInfo.h"

#include <QString>
#include <QStringList>
#include <vector>

class TProtectedMemorySaleReportParameters;

class TSaleReportParametersEditorState {
public:
    struct TRow {
        QString Text;
        int32_t Bit = 0; // the kind's type bit (document rows)
        bool Checked = false;
    };

    // The sale variant with the rows of the four sale kinds (names in the
    // current language) and of the letters "A".."G" and "NO".
    TSaleReportParametersEditorState();

    bool ForArticles() const { return FForArticles; }
    void SetForArticles(bool Value) { FForArticles = Value; }
    bool AggregateLinesVisible() const { return FForArticles; }
    bool SaleOptionsVisible() const { return !FForArticles; }
    // The form's title: the report it asks for.
    QString WindowTitle() const;

    // ---- Enabling rules (by the checked kinds).
    bool NamesEnabled() const;
    bool TaxRatesEnabled() const { return NamesEnabled(); }
    bool CustomerTaxPayerIdEnabled() const;

    // ---- Handlers.
    // A click on a kind row toggles that row.
    void DocumentsClick(int Row);
    // A click on a letter row toggles that letter only.
    void TaxRatesClick(int Row);
    void SelectAllClick();
    void SelectNoneClick();
    // The values of new options of the current variant.
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    // The type bits of the checked kinds.
    int32_t GetCheckedDocumentTypes() const;

    void SetParameters(const TProtectedMemorySaleReportParameters& Parameters);
    // Texts that are no numbers read as 0; the totals always apply afterwards.
    // The option the variant hides keeps its value.
    void GetParameters(TProtectedMemorySaleReportParameters& Parameters) const;

    std::vector<TRow> Documents;
    std::vector<TRow> TaxRates;
    QString FromPrintoutId, ToPrintoutId;
    bool UseFromDateAndTime = false, UseToDateAndTime = false;
    TDateTime FromDateAndTime = 0, ToDateAndTime = 0;
    QString FromTotalAmount, ToTotalAmount;
    QStringList Names;
    bool ReceiptsWithCustomerTaxPayerId = false;
    bool CustomerTaxPayerIdInCashierCode = false;
    bool AddPackages = false;
    bool AggregateLines = false;
    bool GetSystemNumber = false;
    bool ReceiptsWithTransactionId = false;
    bool AddPaymentForms = false;

private:
    bool FForArticles = false;
};

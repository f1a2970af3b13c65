#pragma once
// The modal editor of the sale report options, a borderless form placed
// below the viewer's command button. It mirrors a
// TSaleReportParametersEditorState, which holds the values, the variant
// (sale or goods report) and the enabling rules; every handler reads the
// controls into the state, runs there and shows the state again.

#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReportParametersEditorState.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TDateTimeSelector;

class TProtectedMemorySaleReportParametersEditor : public QDialog {
    Q_OBJECT
public:
    explicit TProtectedMemorySaleReportParametersEditor(QWidget* parent = nullptr);

    TSaleReportParametersEditorState& State() { return FState; }
    bool ForArticles() const { return FState.ForArticles(); }
    // The goods variant (true) or the sale variant; the options shown, the
    // title and the size follow.
    void SetForArticles(bool Value);

    void SetParameters(const TProtectedMemorySaleReportParameters& Parameters);
    void GetParameters(TProtectedMemorySaleReportParameters& Parameters);

    // The handlers, as a click runs them.
    void DocumentsClick(int Row);
    void TaxRatesClick(int Row);
    void SelectAllClick();
    void SelectNoneClick();
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    // The controls (tests find them by object name too).
    QListWidget* Documents = nullptr;
    QPushButton *SelectAll = nullptr, *SelectNone = nullptr, *OK = nullptr, *Cancel = nullptr, *Reset = nullptr;
    QLineEdit *FromPrintoutId = nullptr, *ToPrintoutId = nullptr;
    QCheckBox *UseFromDateAndTime = nullptr, *UseToDateAndTime = nullptr;
    TDateTimeSelector *FromDateAndTime = nullptr, *ToDateAndTime = nullptr;
    QPushButton *SetFromDateAndTimeToNow = nullptr, *SetToDateAndTimeToNow = nullptr;
    QLineEdit *FromTotalAmount = nullptr, *ToTotalAmount = nullptr;
    QLabel* NamesAndTaxRatesLabel = nullptr;
    QPlainTextEdit* Names = nullptr;
    QListWidget* TaxRates = nullptr;
    QCheckBox *ReceiptsWithCustomerTaxPayerId = nullptr, *CustomerTaxPayerIdInCashierCode = nullptr,
              *AddPackages = nullptr, *AggregateLines = nullptr, *GetSystemNumber = nullptr,
              *ReceiptsWithTransactionId = nullptr, *AddPaymentForms = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Controls -> state, state -> controls.
    void Pull();
    void Push();
    template <typename F>
    void Handle(F f)
    {
        Pull();
        f();
        Push();
    }

    TSaleReportParametersEditorState FState;
};

// Edits the options in the modal editor of the variant at (Left, Top): true
// (and the options changed) only when the user confirmed.
bool EditProtectedMemorySaleReportParameters(TProtectedMemorySaleReportParameters& Parameters, bool ForArticles,
                                             int Left, int Top, QWidget* Parent = nullptr);

// Makes TProtectedMemorySaleReportParameters::Edit use this editor.
void InstallSaleReportParametersEditor();

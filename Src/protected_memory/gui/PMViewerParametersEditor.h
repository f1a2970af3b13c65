#pragma once
// The modal editor of the document list criteria
// (TProtectedMemoryViewerParameters): document kinds, receipt kinds, ranges,
// names and tax rates of goods, texts of non-fiscal documents and three
// switches. The values and every rule live in a
// TPMViewerParametersEditorState (protected_memory/PMViewerParametersEditorState.h):
// parts that the checked kinds make meaningless are disabled; a disabled part
// keeps its content but is returned switched off, so it does not filter. No
// value is refused: an id that is no number reads as 0.
//
// The form is laid out with Qt layouts (DesignWidth x DesignHeight is its
// starting size); its controls carry object names: "Documents",
// "SelectAll", "SelectNone", "OK", "Cancel", "Reset", "AllReceipts",
// "StandardReceipts", "PharmacyReceipts", "TicketReceipts", "TaxiReceipts",
// "FromJPKId", "ToJPKId", "FromPrintoutId", "ToPrintoutId",
// "UseFromDateAndTime", "FromDateAndTime", "SetFromDateAndTimeToNow",
// "UseToDateAndTime", "ToDateAndTime", "SetToDateAndTimeToNow",
// "FromTotalAmount", "ToTotalAmount", "Names", "TaxRates", "Texts",
// "ReceiptsWithCustomerTaxPayerId", "CustomerTaxPayerIdInCashierCode",
// "EDocumentsOnly".

#include "protected_memory/PMViewerParametersEditorState.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TDateTimeSelector;

class TProtectedMemoryViewerParametersEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 760;
    static constexpr int DesignHeight = 440;

    explicit TProtectedMemoryViewerParametersEditor(QWidget* parent = nullptr);

    // The controls from / into a parameters object (ReceiptsWithTransactionId
    // has no control and keeps its value in GetParameters).
    void SetParameters(const TProtectedMemoryViewerParameters& Parameters);
    void GetParameters(TProtectedMemoryViewerParameters& Parameters) const;

    // The handlers, as a click runs them.
    void DocumentsClick(int Item);
    void TaxRatesClick(int Item);
    void SelectAllClick();
    void SelectNoneClick();
    void ReceiptTypeClick(TReceiptChoice Choice);
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    const TPMViewerParametersEditorState& State() const { return FState; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The marks, choices and enabled parts, from the state; with the typed
    // values too (ShowValues); the typed values into the state (Collect).
    void Show();
    void ShowValues();
    void Collect() const;

    mutable TPMViewerParametersEditorState FState;
    QListWidget* FDocuments;
    std::array<QRadioButton*, 5> FReceipts{};
    QLineEdit *FFromJPKId, *FToJPKId, *FFromPrintoutId, *FToPrintoutId;
    QCheckBox *FUseFromDateAndTime, *FUseToDateAndTime;
    TDateTimeSelector *FFromDateAndTime, *FToDateAndTime;
    QLineEdit *FFromTotalAmount, *FToTotalAmount;
    QPlainTextEdit* FNames;
    QListWidget* FTaxRates;
    QPlainTextEdit* FTexts;
    QCheckBox *FReceiptsWithCustomerTaxPayerId, *FCustomerTaxPayerIdInCashierCode, *FEDocumentsOnly;
    QPushButton *FOK, *FCancel;
};

// Edits the parameters in the modal editor at (Left, Top); true (and the
// object changed) only when the user confirmed.
bool EditProtectedMemoryViewerParameters(TProtectedMemoryViewerParameters& Parameters, int Left, int Top,
                                         QWidget* Parent = nullptr);

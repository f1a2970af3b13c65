#pragma once
// The modal editor of the document list criteria
// (TProtectedMemoryViewerParameters): document kinds, receipt kinds, ranges,
// names and tax rates of goods, texts of non-fiscal documents and three
// switches. Parts that the checked kinds make meaningless are disabled; a
// disabled part keeps its content but is returned switched off, so it does
// not filter. No value is refused: an id that is no number reads as 0.

#include "protected_memory/PMViewerParameters.h"

#include <QDialog>
#include <QPoint>
#include <array>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TDateTimeSelector;

class TProtectedMemoryViewerParametersEditor : public QDialog {
    Q_OBJECT
public:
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
    void ReceiptTypeClick(QRadioButton* Button);
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    // Left edge of the form: moved left so that it ends at the screen's right
    // edge when Left lies on the screen but the form would not.
    static QPoint FormPosition(int Left, int Top, int ScreenWidth, int FormWidth);

    // The controls (tests drive them).
    QListWidget* Documents = nullptr;
    QPushButton *SelectAll = nullptr, *SelectNone = nullptr, *OK = nullptr, *Cancel = nullptr, *Reset = nullptr;
    QLabel* ReceiptsLabel = nullptr;
    QRadioButton *AllReceipts = nullptr, *StandardReceipts = nullptr, *PharmacyReceipts = nullptr,
                 *TicketReceipts = nullptr, *TaxiReceipts = nullptr;
    QLineEdit *FromJPKId = nullptr, *ToJPKId = nullptr, *FromPrintoutId = nullptr, *ToPrintoutId = nullptr;
    QCheckBox *UseFromDateAndTime = nullptr, *UseToDateAndTime = nullptr;
    TDateTimeSelector *FromDateAndTime = nullptr, *ToDateAndTime = nullptr;
    QPushButton *SetFromDateAndTimeToNow = nullptr, *SetToDateAndTimeToNow = nullptr;
    QLineEdit *FromTotalAmount = nullptr, *ToTotalAmount = nullptr;
    QLabel *NamesAndTaxRatesLabel = nullptr, *TextsLabel = nullptr;
    QPlainTextEdit* Names = nullptr;
    QListWidget* TaxRates = nullptr;
    QPlainTextEdit* Texts = nullptr;
    QCheckBox *ReceiptsWithCustomerTaxPayerId = nullptr, *CustomerTaxPayerIdInCashierCode = nullptr,
              *EDocumentsOnly = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int32_t GetDocumentsMask() const;
    static void SetControlEnabled(QWidget* Control, bool Enabled);
    void UpdateControls();
    static void Toggle(QListWidgetItem* Item);

    QFrame* FBevel = nullptr;
    // Designed place of every control and how it follows the form's size.
    struct TAnchor {
        QWidget* Control;
        QRect Rect;
        bool Right;   // keeps its distance to the right edge
        bool Stretch; // grows with the width
        bool Bottom;  // keeps its distance to the bottom edge
    };
    std::vector<TAnchor> FAnchors;
    QWidget* Place(QWidget* w, int x, int y, int width, int height, bool right = false, bool stretch = false,
                   bool bottom = false);
};

// Edits the parameters in the modal editor at (Left, Top); true (and the
// object changed) only when the user confirmed.
bool EditProtectedMemoryViewerParameters(TProtectedMemoryViewerParameters& Parameters, int Left, int Top,
                                         QWidget* Parent = nullptr);

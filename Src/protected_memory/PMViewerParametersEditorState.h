#pragma once
// The state of the document list criteria editor without its window: the
// document kinds and receipt kinds with the rules that tie them, the typed
// ranges, names, tax rates and texts, and which parts the checked kinds make
// meaningless (disabled: their content is kept but returned switched off).
// The editor (protected_memory/gui/PMViewerParametersEditor.h) shows it and
// hands every click to it; tests drive it directly.

#include "common/Types.h"
#include "protected_memory/PMViewerParameters.h"

#include <QString>
#include <array>
#include <cstdint>

// The receipt kind chosen: all receipts, or one kind only.
enum class TReceiptChoice { All, Standard, Pharmacy, Ticket, Taxi };

class TPMViewerParametersEditorState {
public:
    // The document kinds (rows 1..8 of the document catalogue) and the tax
    // rate letters of the lists.
    static constexpr int KindCount = 8;
    static constexpr int TaxRateCount = 8;
    static QString KindName(int Item);
    static QString TaxRateText(int Item); // "A".."G", "NO"

    // The parameters in and out; ReceiptsWithTransactionId has no control and
    // keeps the value of the parameters given to Store. An id that is no
    // number reads 0, an amount that is none 0.
    void Load(const TProtectedMemoryViewerParameters& Parameters);
    void Store(TProtectedMemoryViewerParameters& Parameters) const;
    // The values of fresh parameters.
    void Reset();

    // ---- Kinds ---------------------------------------------------------------------
    bool Kind(int Item) const { return FKinds[size_t(Item)]; }
    int32_t DocumentsMask() const;
    // A click on a kind: its mark toggles; unless the receipt kind alone is
    // checked afterwards, the receipt choice goes back to all.
    void ClickKind(int Item);
    void SelectAll();
    void SelectNone();
    TReceiptChoice Receipts() const { return FReceipts; }
    // One receipt kind: the receipt kind becomes the only checked kind. All
    // receipts change no kind.
    void ChooseReceipts(TReceiptChoice Choice);

    bool TaxRate(int Item) const { return FTaxRates[size_t(Item)]; }
    void ClickTaxRate(int Item);

    // ---- What the checked kinds leave meaningful ---------------------------------------
    // Names, amounts and tax rates: a sale document kind checked.
    bool SaleEnabled() const;
    // Texts: non-fiscal printouts checked.
    bool TextsEnabled() const;
    // The two customer tax number switches: receipts checked.
    bool ReceiptSwitchesEnabled() const;
    // "e-documents only": a sale kind or non-fiscal printouts checked.
    bool EDocumentsOnlyEnabled() const;

    // ---- Typed values ----------------------------------------------------------------
    QString FromJPKId, ToJPKId, FromPrintoutId, ToPrintoutId;
    QString FromTotalAmount, ToTotalAmount;
    bool UseFromDateAndTime = false;
    TDateTime FromDateAndTime = 0;
    bool UseToDateAndTime = false;
    TDateTime ToDateAndTime = 0;
    QString Names; // one per line
    QString Texts; // one per line
    bool ReceiptsWithCustomerTaxPayerId = false;
    bool CustomerTaxPayerIdInCashierCode = false;
    bool EDocumentsOnly = false;

private:
    std::array<bool, KindCount> FKinds{};
    std::array<bool, TaxRateCount> FTaxRates{};
    TReceiptChoice FReceipts = TReceiptChoice::All;
};

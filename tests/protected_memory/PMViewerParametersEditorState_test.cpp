// The rules of the document criteria editor without a window: receipt kinds
// against document kinds, the parts the checked kinds leave meaningful, and
// values in and out.

#include "protected_memory/PMViewerParametersEditorState.h"

#include <gtest/gtest.h>

namespace {

using S = TPMViewerParametersEditorState;

int Item(TPMDocumentType t) { return Ord(t) - 1; }

// Each case starts from a fresh state, which the first case shows has no kind checked; a click
// toggles a row, so each listed kind is clicked once to check it.
TEST(PMViewerParametersEditorState, EnabledPartsFollowTheKinds)
{
    struct {
        std::vector<TPMDocumentType> kinds;
        bool sale, texts, receiptSwitches, eDocuments;
    } cases[] = {
        {{}, false, false, false, false},
        {{TPMDocumentType::Receipt}, true, false, true, true},
        {{TPMDocumentType::CancelledInvoice}, true, false, false, true},
        {{TPMDocumentType::NonFiscalPrintout}, false, true, false, true},
        {{TPMDocumentType::DailyReport, TPMDocumentType::Event}, false, false, false, false},
    };
    // A fresh state per case keeps kinds checked by one case out of the next.
    for (const auto& c : cases) {
        S s;
        for (TPMDocumentType k : c.kinds)
            s.ClickKind(Item(k));
        EXPECT_EQ(s.SaleEnabled(), c.sale);
        EXPECT_EQ(s.TextsEnabled(), c.texts);
        EXPECT_EQ(s.ReceiptSwitchesEnabled(), c.receiptSwitches);
        EXPECT_EQ(s.EDocumentsOnlyEnabled(), c.eDocuments);
    }
}

// Choosing one receipt kind narrows the documents to receipts; choosing "all", or selecting all or
// none, sets no single receipt kind.
TEST(PMViewerParametersEditorState, ReceiptKindsAndDocumentKinds)
{
    S s;
    s.SelectAll();
    s.ChooseReceipts(TReceiptChoice::Taxi); // receipts only
    // Mask 2 is receipts alone: the choice unchecked every other kind that select all had checked.
    EXPECT_EQ(s.DocumentsMask(), 2);
    // This unchecks the only checked kind, and a receipt kind without receipts has no meaning, so
    // the choice falls back to all.
    s.ClickKind(Item(TPMDocumentType::Receipt)); // receipts off: back to all
    EXPECT_EQ(s.Receipts(), TReceiptChoice::All);
    s.ChooseReceipts(TReceiptChoice::Ticket);
    s.ChooseReceipts(TReceiptChoice::All); // changes no kind
    // Choosing Ticket checked receipts again (mask 2), and the later "all" leaves that mask as it
    // stands.
    EXPECT_EQ(s.DocumentsMask(), 2);
    EXPECT_EQ(s.Receipts(), TReceiptChoice::All);
    s.ChooseReceipts(TReceiptChoice::Pharmacy);
    s.SelectNone();
    EXPECT_EQ(s.Receipts(), TReceiptChoice::All);
    EXPECT_EQ(s.DocumentsMask(), 0);
}

TEST(PMViewerParametersEditorState, DisabledPartsComeOutSwitchedOffWithTheirContent)
{
    TProtectedMemoryViewerParameters p;
    // Only non-fiscal printouts are checked, so the sale parts (names, tax rates, amounts) are
    // disabled and the texts part stays enabled.
    p.Documents = 64; // non-fiscal printouts
    p.Names = {QStringLiteral("Chleb")};
    p.TaxRates = QStringLiteral("AN");
    p.ReceiptTypes = {TReceiptType::StandardReceipt, TReceiptType::TaxiReceipt};
    p.ReceiptsWithTransactionId = true;
    S s;
    s.Load(p);
    EXPECT_EQ(s.Receipts(), TReceiptChoice::Taxi); // the last one named
    // Tax rate letters map to rows: A is row 0 and N is row 7, so "AN" checks rows 0 and 7 and
    // leaves B (row 1) clear.
    EXPECT_TRUE(s.TaxRate(0) && s.TaxRate(7) && !s.TaxRate(1));
    TProtectedMemoryViewerParameters out;
    s.Store(out);
    // Parts the kinds disable are stored with their Enabled flag off, while the lines below show
    // their content is kept.
    EXPECT_FALSE(out.NamesEnabled || out.TaxRatesEnabled || out.TotalAmountsEnabled);
    EXPECT_TRUE(out.TextsEnabled);
    EXPECT_EQ(out.Names, p.Names);
    EXPECT_EQ(out.TaxRates, p.TaxRates);
    // Two loaded receipt types collapse to the one choice the state can hold.
    EXPECT_EQ(out.ReceiptTypes, TReceiptTypes({TReceiptType::TaxiReceipt}));
    EXPECT_FALSE(out.ReceiptsWithTransactionId); // no control: Store leaves it
}

} // namespace

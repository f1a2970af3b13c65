/*
 * Converts between the stored viewer parameters and the editor's state. Load spreads the Documents
 * mask into one flag per kind, the receipt kind set into one choice, and ids, amounts and lists
 * into text. Store rebuilds the parameters from that text and derives every "enabled" switch from
 * the checked kinds, not from stored values. ClickKind, ChooseReceipts and the Select calls keep
 * the receipt choice consistent with the checked kinds.
 */
#include "protected_memory/PMViewerParametersEditorState.h"

#include "common/Conversions.h"
#include "protected_memory/PM.h"
#include "protected_memory/PMInfo.h"

namespace {

// Only the first letter of each item enters TaxRates, so "NO" is stored and tested as 'N'.
const char* const TaxRateItems[] = {"A", "B", "C", "D", "E", "F", "G", "NO"};

// The receipt kind item is row 2 of the catalogue, item 1 here.
const int ReceiptItem = Ord(TPMDocumentType::Receipt) - 1;

// The All choice has no entry, so Store leaves the receipt set empty for it, meaning every receipt
// kind.
constexpr std::pair<TReceiptChoice, TReceiptType> ChoiceTypes[] = {
    {TReceiptChoice::Standard, TReceiptType::StandardReceipt},
    {TReceiptChoice::Pharmacy, TReceiptType::PharmacyReceipt},
    {TReceiptChoice::Ticket, TReceiptType::TicketReceipt},
    {TReceiptChoice::Taxi, TReceiptType::TaxiReceipt},
};

// The text is trimmed first, so " 12 " gives 12; "", "abc" or a value beyond 64 bits gives 0.
int64_t IdOf(const QString& Text)
{
    bool ok = false;
    const qlonglong v = Text.trimmed().toLongLong(&ok);
    return ok ? int64_t(v) : int64_t(0);
}

// Empty text gives an empty list without calling PMSplitLines.
QStringList LinesOf(const QString& Text)
{
    return Text.isEmpty() ? QStringList() : PMSplitLines(Text);
}

} // namespace

QString TPMViewerParametersEditorState::KindName(int Item)
{
    return PMInfo().Item(Item + 1)->Name();
}

QString TPMViewerParametersEditorState::TaxRateText(int Item)
{
    return QString::fromLatin1(TaxRateItems[Item]);
}

void TPMViewerParametersEditorState::Load(const TProtectedMemoryViewerParameters& P)
{
    // Bits at or above KindCount are not read, so a Load followed by a Store clears them.
    for (int i = 0; i < KindCount; ++i)
        FKinds[size_t(i)] = (P.Documents >> i) & 1;
    // The last receipt kind named is the one chosen.
    FReceipts = TReceiptChoice::All;
    // If several types are set, the one latest in ChoiceTypes wins; Standard and Taxi together
    // give Taxi.
    for (const auto& [choice, type] : ChoiceTypes)
        if (P.ReceiptTypes.Contains(type))
            FReceipts = choice;
    FromJPKId = QString::number(P.FromJPKId);
    ToJPKId = QString::number(P.ToJPKId);
    FromPrintoutId = QString::number(P.FromPrintoutId);
    ToPrintoutId = QString::number(P.ToPrintoutId);
    FromTotalAmount = TConverter::IntValueToAmountStr(P.FromTotalAmount);
    ToTotalAmount = TConverter::IntValueToAmountStr(P.ToTotalAmount);
    UseFromDateAndTime = P.UseFromDateAndTime;
    FromDateAndTime = P.FromDateAndTime;
    UseToDateAndTime = P.UseToDateAndTime;
    ToDateAndTime = P.ToDateAndTime;
    Names = P.Names.join(u'\n');
    Texts = P.Texts.join(u'\n');
    // The test is case-sensitive, so a lower-case letter in TaxRates marks nothing.
    for (int i = 0; i < TaxRateCount; ++i)
        FTaxRates[size_t(i)] = P.TaxRates.contains(TaxRateText(i).at(0));
    ReceiptsWithCustomerTaxPayerId = P.ReceiptsWithCustomerTaxPayerId;
    CustomerTaxPayerIdInCashierCode = P.CustomerTaxPayerIdInCashierCode;
    EDocumentsOnly = P.EDocumentsOnly;
}

void TPMViewerParametersEditorState::Store(TProtectedMemoryViewerParameters& P) const
{
    P.Documents = DocumentsMask();
    // Cleared first so that the All choice leaves an empty set.
    P.ReceiptTypes = {};
    for (const auto& [choice, type] : ChoiceTypes)
        if (FReceipts == choice)
            P.ReceiptTypes.Include(type);
    P.FromJPKId = IdOf(FromJPKId);
    P.ToJPKId = IdOf(ToJPKId);
    P.FromPrintoutId = IdOf(FromPrintoutId);
    P.ToPrintoutId = IdOf(ToPrintoutId);
    // Amount text that does not parse gives 0.
    P.FromTotalAmount = TConverter::AmountStrToIntValueDef(FromTotalAmount, 0);
    P.ToTotalAmount = TConverter::AmountStrToIntValueDef(ToTotalAmount, 0);
    P.UseFromDateAndTime = UseFromDateAndTime;
    P.FromDateAndTime = FromDateAndTime;
    P.UseToDateAndTime = UseToDateAndTime;
    P.ToDateAndTime = ToDateAndTime;
    // Unchecking every sale kind keeps the typed names, amounts and tax rates but stores them
    // switched off.
    P.TotalAmountsEnabled = SaleEnabled();
    P.Names = LinesOf(Names);
    P.NamesEnabled = SaleEnabled();
    P.TaxRates.clear();
    // Letters follow item order: A, C and NO checked give "ACN".
    for (int i = 0; i < TaxRateCount; ++i)
        if (FTaxRates[size_t(i)])
            P.TaxRates += TaxRateText(i).at(0);
    P.TaxRatesEnabled = SaleEnabled();
    P.Texts = LinesOf(Texts);
    P.TextsEnabled = TextsEnabled();
    P.ReceiptsWithCustomerTaxPayerId = ReceiptsWithCustomerTaxPayerId;
    P.CustomerTaxPayerIdInCashierCode = CustomerTaxPayerIdInCashierCode;
    P.EDocumentsOnly = EDocumentsOnly;
}

// The editor takes the constructor's values, including a ToDateAndTime of the next day at
// 00:00:00.
void TPMViewerParametersEditorState::Reset()
{
    Load(TProtectedMemoryViewerParameters());
}

// Flags for items 0 and 2 only give 1 | 4 = 5.
int32_t TPMViewerParametersEditorState::DocumentsMask() const
{
    int32_t mask = 0;
    for (int i = 0; i < KindCount; ++i)
        if (FKinds[size_t(i)])
            mask |= int32_t(1) << i;
    return mask;
}

void TPMViewerParametersEditorState::ClickKind(int Item)
{
    // An out-of-range item is ignored.
    if (Item < 0 || Item >= KindCount)
        return;
    FKinds[size_t(Item)] = !FKinds[size_t(Item)];
    bool otherChecked = false;
    for (int i = 0; i < KindCount; ++i)
        if (i != ReceiptItem && FKinds[size_t(i)])
            otherChecked = true;
    // With Taxi chosen and receipts alone checked, checking invoices as well sends the choice back
    // to All.
    if (!FKinds[size_t(ReceiptItem)] || otherChecked)
        FReceipts = TReceiptChoice::All;
}

void TPMViewerParametersEditorState::SelectAll()
{
    FKinds.fill(true);
    FReceipts = TReceiptChoice::All;
}

void TPMViewerParametersEditorState::SelectNone()
{
    FKinds.fill(false);
    FReceipts = TReceiptChoice::All;
}

void TPMViewerParametersEditorState::ChooseReceipts(TReceiptChoice Choice)
{
    FReceipts = Choice;
    if (Choice == TReceiptChoice::All)
        return;
    for (int i = 0; i < KindCount; ++i)
        FKinds[size_t(i)] = i == ReceiptItem;
}

void TPMViewerParametersEditorState::ClickTaxRate(int Item)
{
    if (Item >= 0 && Item < TaxRateCount)
        FTaxRates[size_t(Item)] = !FTaxRates[size_t(Item)];
}

bool TPMViewerParametersEditorState::SaleEnabled() const
{
    // The kinds are tested through PMInfo's reading of the mask, not by bit position.
    const TPMDocumentTypes kinds = PMInfo().IntMaskToTypes(DocumentsMask());
    return kinds.Contains(TPMDocumentType::Receipt) || kinds.Contains(TPMDocumentType::CancelledReceipt) ||
           kinds.Contains(TPMDocumentType::Invoice) || kinds.Contains(TPMDocumentType::CancelledInvoice);
}

bool TPMViewerParametersEditorState::TextsEnabled() const
{
    return PMInfo().IntMaskToTypes(DocumentsMask()).Contains(TPMDocumentType::NonFiscalPrintout);
}

bool TPMViewerParametersEditorState::ReceiptSwitchesEnabled() const
{
    return PMInfo().IntMaskToTypes(DocumentsMask()).Contains(TPMDocumentType::Receipt);
}

bool TPMViewerParametersEditorState::EDocumentsOnlyEnabled() const
{
    return SaleEnabled() || TextsEnabled();
}

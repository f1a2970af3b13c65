/*
 * Keeps the editor's state and converts it to and from the report parameters. The constructor
 * builds the document rows from PMInfo's sale kinds and adds the letter rows, and the handlers
 * toggle, set or reset rows. SetParameters and GetParameters copy each field between state and
 * parameters, with ids and amounts kept as texts in the state. The enabling rules come from the
 * checked rows' type bits, which PMInfo maps back to kinds. The variant flag decides which of the
 * two variant-only options is copied.
 */
#include "viewers/SaleReportParametersEditorState.h"

#include "common/Conversions.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"

namespace {

// Only these four kinds get a document row; PMInfo's other kinds are left out of the editor.
bool IsSaleKind(TPMDocumentType t)
{
    return t == TPMDocumentType::Receipt || t == TPMDocumentType::CancelledReceipt || t == TPMDocumentType::Invoice ||
           t == TPMDocumentType::CancelledInvoice;
}

// The text is trimmed first, so " 12 " gives 12 while "12a" or an empty text gives 0.
int64_t StateIdOf(const QString& Text)
{
    bool ok = false;
    const qlonglong v = Text.trimmed().toLongLong(&ok);
    return ok ? int64_t(v) : 0;
}

// An index outside the rows is ignored, so a click on no row changes nothing.
void Toggle(std::vector<TSaleReportParametersEditorState::TRow>& Rows, int Row)
{
    if (Row >= 0 && Row < static_cast<int>(Rows.size()))
        Rows[static_cast<size_t>(Row)].Checked = !Rows[static_cast<size_t>(Row)].Checked;
}

} // namespace

QString TSaleReportParametersEditorState::WindowTitle() const
{
    return (FForArticles ? rstrArticlesReportTitle : rstrSaleReportTitle).Text();
}

TSaleReportParametersEditorState::TSaleReportParametersEditorState()
{
    // Item 0 of PMInfo is skipped; rows are added in PMInfo's order.
    for (int i = 1; i < PMInfo().Count(); ++i) {
        const TPMDocumentInfo* info = PMInfo().Item(i);
        if (IsSaleKind(info->DocumentType()))
            Documents.push_back({info->Name(), info->IntType(), false});
    }
    // The letter rows carry no bit; SetParameters and GetParameters match them by first character
    // only, so "NO" stands as 'N' in the parameters.
    for (const char* t : {"A", "B", "C", "D", "E", "F", "G", "NO"})
        TaxRates.push_back({QString::fromLatin1(t), 0, false});
    FromPrintoutId = ToPrintoutId = QStringLiteral("0");
    FromTotalAmount = ToTotalAmount = QStringLiteral("0");
    // Both date fields start at the same fixed day, with their Use flags off.
    TryEncodeDate(2016, 1, 1, FromDateAndTime);
    ToDateAndTime = FromDateAndTime;
}

int32_t TSaleReportParametersEditorState::GetCheckedDocumentTypes() const
{
    // The OR of the checked rows' bits; for example, rows with bits 1 and 4 checked give 5, and no
    // checked row gives 0.
    int32_t mask = 0;
    for (const TRow& r : Documents)
        if (r.Checked)
            mask |= r.Bit;
    return mask;
}

bool TSaleReportParametersEditorState::NamesEnabled() const
{
    // True when a checked bit maps back to one of the four sale kinds; with nothing checked, the
    // names are disabled, and through TaxRatesEnabled the letters are too.
    const TPMDocumentTypes kinds = PMInfo().IntMaskToTypes(GetCheckedDocumentTypes());
    return kinds.Contains(TPMDocumentType::Receipt) || kinds.Contains(TPMDocumentType::CancelledReceipt) ||
           kinds.Contains(TPMDocumentType::Invoice) || kinds.Contains(TPMDocumentType::CancelledInvoice);
}

bool TSaleReportParametersEditorState::CustomerTaxPayerIdEnabled() const
{
    // Only receipts enable the buyer tax number; checking invoices alone leaves it disabled.
    return PMInfo().IntMaskToTypes(GetCheckedDocumentTypes()).Contains(TPMDocumentType::Receipt);
}

void TSaleReportParametersEditorState::DocumentsClick(int Row) { Toggle(Documents, Row); }
void TSaleReportParametersEditorState::TaxRatesClick(int Row) { Toggle(TaxRates, Row); }

// Only the document rows change; the letter rows keep their checks.
void TSaleReportParametersEditorState::SelectAllClick()
{
    for (TRow& r : Documents)
        r.Checked = true;
}

void TSaleReportParametersEditorState::SelectNoneClick()
{
    for (TRow& r : Documents)
        r.Checked = false;
}

void TSaleReportParametersEditorState::ResetClick()
{
    // A fresh parameter object of the current variant is loaded through SetParameters, so the
    // variant itself stays as it is.
    SetParameters(TProtectedMemorySaleReportParameters(FForArticles));
}

void TSaleReportParametersEditorState::SetFromDateAndTimeToNowClick() { FromDateAndTime = NowDateTime(); }
void TSaleReportParametersEditorState::SetToDateAndTimeToNowClick() { ToDateAndTime = NowDateTime(); }

void TSaleReportParametersEditorState::SetParameters(const TProtectedMemorySaleReportParameters& P)
{
    // A row is checked when its bit is set in the stored mask.
    for (TRow& r : Documents)
        r.Checked = (P.Documents & r.Bit) != 0;
    FromPrintoutId = QString::number(P.FromPrintoutId);
    ToPrintoutId = QString::number(P.ToPrintoutId);
    UseFromDateAndTime = P.UseFromDateAndTime;
    FromDateAndTime = P.FromDateAndTime;
    UseToDateAndTime = P.UseToDateAndTime;
    ToDateAndTime = P.ToDateAndTime;
    FromTotalAmount = TConverter::IntValueToAmountStr(P.FromTotalAmount);
    ToTotalAmount = TConverter::IntValueToAmountStr(P.ToTotalAmount);
    Names = P.Names;
    // A letter is checked when the stored letters contain its first character.
    for (TRow& r : TaxRates)
        r.Checked = P.TaxRates.contains(r.Text.at(0));
    ReceiptsWithCustomerTaxPayerId = P.ReceiptsWithCustomerTaxPayerId;
    CustomerTaxPayerIdInCashierCode = P.CustomerTaxPayerIdInCashierCode;
    AddPackages = P.AddPackages;
    // Only the option the variant shows is loaded; the other keeps its value in the state.
    if (FForArticles)
        AggregateLines = P.AggregateLinesByNameAndTaxRate;
    else
        GetSystemNumber = P.GetSystemNumberFromPrintout;
    ReceiptsWithTransactionId = P.ReceiptsWithTransactionId;
    AddPaymentForms = P.AddPaymentForms;
}

void TSaleReportParametersEditorState::GetParameters(TProtectedMemorySaleReportParameters& P) const
{
    P.Documents = GetCheckedDocumentTypes();
    // Unreadable id and amount texts become 0 instead of failing.
    P.FromPrintoutId = StateIdOf(FromPrintoutId);
    P.ToPrintoutId = StateIdOf(ToPrintoutId);
    P.UseFromDateAndTime = UseFromDateAndTime;
    P.FromDateAndTime = FromDateAndTime;
    P.UseToDateAndTime = UseToDateAndTime;
    P.ToDateAndTime = ToDateAndTime;
    P.FromTotalAmount = TConverter::AmountStrToIntValueDef(FromTotalAmount, 0);
    P.ToTotalAmount = TConverter::AmountStrToIntValueDef(ToTotalAmount, 0);
    // The amount limits are always marked enabled, while the names and letters get enabled flags
    // that follow the checked kinds.
    P.TotalAmountsEnabled = true;
    P.Names = Names;
    P.NamesEnabled = NamesEnabled();
    // The letters are rebuilt from scratch, so nothing from before stays; checked A, C and NO give
    // A, C and N.
    P.TaxRates.clear();
    for (const TRow& r : TaxRates)
        if (r.Checked)
            P.TaxRates += r.Text.at(0);
    P.TaxRatesEnabled = TaxRatesEnabled();
    P.ReceiptsWithCustomerTaxPayerId = ReceiptsWithCustomerTaxPayerId;
    P.CustomerTaxPayerIdInCashierCode = CustomerTaxPayerIdInCashierCode;
    P.AddPackages = AddPackages;
    // As in SetParameters, the parameter of the hidden option is left untouched.
    if (FForArticles)
        P.AggregateLinesByNameAndTaxRate = AggregateLines;
    else
        P.GetSystemNumberFromPrintout = GetSystemNumber;
    P.ReceiptsWithTransactionId = ReceiptsWithTransactionId;
    P.AddPaymentForms = AddPaymentForms;
}

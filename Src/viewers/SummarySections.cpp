/*
 * Builds the sale, tax, totals, pharmacy charge and period-event sections of a daily report
 * printout as template lines filled with formatted amounts. AddSummarySection chooses what to emit
 * by mode. The sale lines give nets and taxes for each tax letter whose rate is in use and not
 * exempt, and put the exempt letters together on one line. Invoice variants are added only when
 * the report records an invoice sale, followed by the optional totals and the charge lines.
 * Amounts come from the report's data record and the currency name from the report itself.
 */
#include "viewers/SummarySections.h"

#include "device_model/records/DailyReportRecords.h"
#include "device_model/DeviceInfo.h"
#include "viewers/DailyReportPrintout.h"
#include "viewers/PrintoutTemplates.h"

namespace T = PrintoutTemplate;
namespace P = PrintoutPlaceholder;

namespace {

// A letter gets its own line only when its rate code is in use and not exempt; exempt letters are
// shown together by AddExemptLine instead.
bool InUseAndTaxed(uint16_t code)
{
    return IsTaxRateUsed(code) && !IsTaxRateExempt(code);
}

// One line of Template per letter in use and not exempt.
template <typename F>
void AddTaxedLetterLines(TPrintoutLines& Lines, int Width, const TDailyReport& Summary, int Template, F amountOf)
{
    const FMArray<uint16_t>& rates = Summary.Data().TaxRates;
    // Slots are walked by index. FMRateLetters gives the letter printed for slot i, and amountOf
    // is called with that same slot.
    for (int i = 0; i < FMArraySize; ++i) {
        if (!InUseAndTaxed(rates[size_t(i)]))
            continue;
        AddTemplateLine(Lines, Template, Width,
                        {{P::Letter, QString(QChar::fromLatin1(FMRateLetters[i]))},
                         {P::Amount, FormatAmount(amountOf(size_t(i)), 10)}});
    }
}

QString SummaryCurrencyOf(const TDailyReport& Summary)
{
    return Summary.CurrencyName();
}

void AddTaxTotalLine(TPrintoutLines& Lines, int Width, const TDailyReport& Summary)
{
    const TDailyReportDataRecord& d = Summary.Data();
    // The tax total adds receipt tax and invoice tax.
    AddTemplateLine(Lines, T::TaxTotal, Width, {{P::Amount, FormatAmount(d.Tax + d.IVTax, 10)}});
}

void AddAmountDueLine(TPrintoutLines& Lines, int Width, const TDailyReport& Summary, const TDeviceInfo& DeviceInfo,
                      bool WithCurrency)
{
    const QString total = FormatAmount(Summary.TotalSale(), 1);
    // Pharmacy and ticket or taxi devices use the gross-sale template and show the currency only
    // when WithCurrency is set. All other devices use the amount-due template and always show the
    // currency.
    if (DeviceInfo.IsPharmacyDevice() || DeviceInfo.IsTicketOrTaxiDevice())
        AddTemplateLine(Lines, T::GrossSale, Width,
                        {{P::Currency, WithCurrency ? SummaryCurrencyOf(Summary) : QString()}, {P::Amount, total}});
    else
        AddTemplateLine(Lines, T::AmountDue, Width, {{P::Currency, SummaryCurrencyOf(Summary)}, {P::Amount, total}});
}

void AddTotalsLines(TPrintoutLines& Lines, int Width, const TDailyReport& Summary, const TDeviceInfo& DeviceInfo)
{
    // Ticket and taxi devices are tested before pharmacy devices here.
    if (DeviceInfo.IsTicketOrTaxiDevice()) {
        AddSeparatorLine(Lines, Width);
        AddTaxTotalLine(Lines, Width, Summary);
        AddAmountDueLine(Lines, Width, Summary, DeviceInfo, false);
        // Only ticket or taxi devices add the non-taxable sale line.
        AddTemplateLine(Lines, T::NonTaxableSale, Width,
                        {{P::Amount, FormatAmount(Summary.Data().NonTaxableSaleValue, 10)}});
    } else if (DeviceInfo.IsPharmacyDevice()) {
        AddSeparatorLine(Lines, Width);
        AddTaxTotalLine(Lines, Width, Summary);
        AddAmountDueLine(Lines, Width, Summary, DeviceInfo, false);
    } else {
        // Other devices put the tax total above the separator and show the currency on the amount
        // line. The two special branches start with a separator and leave the currency out.
        AddTaxTotalLine(Lines, Width, Summary);
        AddSeparatorLine(Lines, Width);
        AddAmountDueLine(Lines, Width, Summary, DeviceInfo, true);
    }
    // Every branch ends with a separator.
    AddSeparatorLine(Lines, Width);
}

// The charge net of a letter: the charge less its tax (both summed), and for
// a letter of mixed code also less the charge made while it was exempt, which
// stands on the exempt charge line.
int64_t ChargeNetOf(const FMArray<int64_t>& charge, const FMArray<int64_t>& tax, const FMArray<int64_t>& exempt,
                    uint16_t code, size_t i)
{
    // For example, charge 1000, tax 230 and exempt 100 give 670 for a letter of mixed code and 770
    // for any other letter.
    int64_t net = charge[i] - tax[i];
    if (code == MixedTaxRateCode)
        net -= exempt[i];
    return net;
}

void AddChargeLines(TPrintoutLines& Lines, int Width, const TDailyReport& Summary, const TDeviceInfo& DeviceInfo)
{
    // Charge lines exist only on pharmacy devices; for any other device nothing is added.
    if (!DeviceInfo.IsPharmacyDevice())
        return;
    const TDailyReportDataRecord& d = Summary.Data();
    const bool invoices = Summary.InvoiceSaleOccured();
    const QString exempt = ExemptLettersText(Summary);

    // The order is: net charge per letter, then the exempt charge, then their invoice variants,
    // then charge tax per letter and invoice charge tax, and finally both totals between
    // separators.
    AddTaxedLetterLines(Lines, Width, Summary, T::ChargeNet, [&](size_t i) {
        return ChargeNetOf(d.ChargeArray, d.ChargeTaxArray, d.ChargeNetsFreeArray, d.TaxRates[i], i);
    });
    // The exempt charge is summed over every slot, and the line is skipped when no letter is
    // exempt.
    AddExemptLine(Lines, Width, T::ChargeExempt, exempt, SumOverLetters(d.ChargeNetsFreeArray));
    if (invoices) {
        AddTaxedLetterLines(Lines, Width, Summary, T::InvoiceChargeNet, [&](size_t i) {
            return ChargeNetOf(d.IVChargeArray, d.IVChargeTaxArray, d.IVChargeNetsFreeArray, d.TaxRates[i], i);
        });
        AddExemptLine(Lines, Width, T::InvoiceChargeExempt, exempt, SumOverLetters(d.IVChargeNetsFreeArray));
    }
    AddTaxedLetterLines(Lines, Width, Summary, T::ChargeTax, [&](size_t i) { return d.ChargeTaxArray[i]; });
    if (invoices)
        AddTaxedLetterLines(Lines, Width, Summary, T::InvoiceChargeTax, [&](size_t i) { return d.IVChargeTaxArray[i]; });
    AddSeparatorLine(Lines, Width);
    AddTemplateLine(Lines, T::ChargeTaxTotal, Width, {{P::Amount, FormatAmount(Summary.TotalChargeTax(), 10)}});
    AddTemplateLine(Lines, T::ChargeTotal, Width,
                    {{P::Currency, SummaryCurrencyOf(Summary)}, {P::Amount, FormatAmount(Summary.TotalCharge(), 1)}});
    AddSeparatorLine(Lines, Width);
}

void AddSummarySaleLines(TPrintoutLines& Lines, int Width, const TDailyReport& Summary, const TDeviceInfo& DeviceInfo,
                         bool WithTotals)
{
    const TDailyReportDataRecord& d = Summary.Data();
    const bool invoices = Summary.InvoiceSaleOccured();
    const QString exempt = ExemptLettersText(Summary);

    // Net sale per letter is the net less what was sold exempt under that letter; for example,
    // nets 5000 with exempt 1200 print 3800.
    AddTaxedLetterLines(Lines, Width, Summary, T::NetSale, [&](size_t i) { return d.NetsArray[i] - d.NetsFreeArray[i]; });
    AddExemptLine(Lines, Width, T::ExemptSale, exempt, SumOverLetters(d.NetsFreeArray));
    if (invoices) {
        AddTaxedLetterLines(Lines, Width, Summary, T::InvoiceNetSale,
                            [&](size_t i) { return d.IVNetsArray[i] - d.IVNetsFreeArray[i]; });
        AddExemptLine(Lines, Width, T::InvoiceExemptSale, exempt, SumOverLetters(d.IVNetsFreeArray));
    }
    AddTaxedLetterLines(Lines, Width, Summary, T::TaxAmount, [&](size_t i) { return d.TaxArray[i]; });
    if (invoices)
        AddTaxedLetterLines(Lines, Width, Summary, T::InvoiceTaxAmount, [&](size_t i) { return d.IVTaxArray[i]; });
    // With WithTotals the tax and amount-due totals come before the charge lines, so charge lines
    // always close the section.
    if (WithTotals)
        AddTotalsLines(Lines, Width, Summary, DeviceInfo);
    AddChargeLines(Lines, Width, Summary, DeviceInfo);
}

} // namespace

// Joins the exempt letters with commas, e.g. "C,D". The text is empty when no letter is exempt,
// and that suppresses every exempt line.
QString ExemptLettersText(const TDailyReport& Summary)
{
    QStringList letters;
    for (char c : Summary.Data().FreeTaxRates)
        letters.append(QString(QChar::fromLatin1(c)));
    return letters.join(QLatin1Char(','));
}

int64_t SumOverLetters(const FMArray<int64_t>& Values)
{
    // Adds every slot, including letters not in use.
    int64_t s = 0;
    for (int64_t v : Values)
        s += v;
    return s;
}

void AddExemptLine(TPrintoutLines& Lines, int Width, int Template, const QString& Letters, int64_t Amount)
{
    if (Letters.isEmpty())
        return;
    // First tries the amount on the same line, with its padding trimmed. If that line is wider
    // than the printable width for these attributes, the letters go on one line and the padded
    // amount on its own line below, through the AmountAlone template.
    const uint32_t attrs = PrintoutLineTemplate(Template).Attrs;
    const QString amount = FormatAmount(Amount, 10);
    const QString line =
        FormatTemplateLine(Template, Width, {{P::Letter, Letters}, {P::Amount, amount.trimmed()}});
    if (line.size() <= EffectivePrintoutWidth(attrs, Width)) {
        AddPrintoutLine(Lines, attrs, line);
        return;
    }
    AddPrintoutLine(Lines, attrs, FormatTemplateLine(Template, Width, {{P::Letter, Letters}, {P::Amount, QString()}}));
    AddPrintoutLine(Lines, attrs, FormatTemplateLine(T::AmountAlone, Width, {{P::Amount, amount}}));
}

void AddSummarySection(TPrintoutLines& Lines, int Width, const TDailyReport& Summary, const TDeviceInfo& DeviceInfo,
                       bool WithTotals, TSummarySectionMode Mode)
{
    const TDailyReportDataRecord& d = Summary.Data();
    switch (Mode) {
    // Full always includes the totals whatever WithTotals says; Sale follows WithTotals.
    case TSummarySectionMode::Full:
        AddSummarySaleLines(Lines, Width, Summary, DeviceInfo, true);
        break;
    case TSummarySectionMode::Sale:
        AddSummarySaleLines(Lines, Width, Summary, DeviceInfo, WithTotals);
        break;
    case TSummarySectionMode::Tax:
        AddTaxTotalLine(Lines, Width, Summary);
        // With invoices, each letter's amount sums receipt and invoice tax under the combined
        // template; otherwise only receipt tax is shown.
        if (Summary.InvoiceSaleOccured())
            AddTaxedLetterLines(Lines, Width, Summary, T::CombinedTaxAmount,
                                [&](size_t i) { return d.TaxArray[i] + d.IVTaxArray[i]; });
        else
            AddTaxedLetterLines(Lines, Width, Summary, T::TaxAmount, [&](size_t i) { return d.TaxArray[i]; });
        break;
    case TSummarySectionMode::AmountDue:
        AddAmountDueLine(Lines, Width, Summary, DeviceInfo, true);
        break;
    }
}

void AddPeriodEventsSection(TPrintoutLines& Lines, int Width, const TSummaries& Summaries,
                            const TDeviceInfo& DeviceInfo)
{
    // Event counts of all summaries are added into one head and tail, while cancelled receipts and
    // invoices get a line per summary so each keeps its own currency.
    TEventCounts counts;
    for (const auto& s : Summaries)
        counts.Add(TEventCounts::Of(*s));
    AddEventsHead(Lines, Width, counts);
    const auto cancelled = [&](int Template, int64_t count, int64_t amount, const TDailyReport& s) {
        // The currency name and the amount, joined by a space, are right-aligned together in 16
        // characters; a longer text is not cut.
        const QString text = (s.CurrencyName() + QLatin1Char(' ') + FormatAmount(amount, 1)).rightJustified(16, QLatin1Char(' '));
        AddTemplateLine(Lines, Template, Width, {{P::Number5, QString::number(count)}, {P::CurrencyAmount, text}});
    };
    // All receipt lines come before all invoice lines, and a summary with a zero count adds no
    // line.
    for (const auto& s : Summaries)
        if (s->Data().AbortedReceiptCount > 0)
            cancelled(T::CancelledReceiptsInCurrency, s->Data().AbortedReceiptCount, s->Data().CancelledReceiptSale, *s);
    for (const auto& s : Summaries)
        if (s->Data().CancelledIVCount > 0)
            cancelled(T::CancelledInvoicesInCurrency, s->Data().CancelledIVCount, s->Data().CancelledInvoiceSale, *s);
    AddEventsTail(Lines, Width, counts, DeviceInfo);
}

/*
 * Builds the lines of a daily report printout from a report record and the device's info. The
 * Build overloads differ only in how they learn whether a tax-rate change precedes the report.
 * They ask the store with the report's index entry or walk back through record file names, and the
 * position overload picks one of the two by storage type. The common builder clears Lines, then
 * appends the title, the body sections, the events and the closing lines in printing order. The
 * body and event helpers are public so other reports can reuse them, and TEventCounts lets event
 * counters be summed over several reports.
 */
#include "viewers/DailyReportPrintout.h"

#include "common/Conversions.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FMRecordCatalogue.h"
#include "viewers/PrintoutDates.h"
#include "viewers/PrintoutTemplates.h"

namespace T = PrintoutTemplate;
namespace P = PrintoutPlaceholder;

namespace {

// Index i of a per-letter array maps to the tax letter FMRateLetters[i].
QString Letter(int i)
{
    return QString(QChar::fromLatin1(FMRateLetters[i]));
}

QString Amount10(int64_t value)
{
    return FormatAmount(value, 10);
}

QString Count(int64_t value)
{
    return QString::number(value);
}

// The accounting currency of a report: its three bytes up to a NUL.
QString PrintoutCurrencyOf(const TDailyReport& Report)
{
    return FMText::AnsiField(reinterpret_cast<const uint8_t*>(Report.Data().CurrencyName), 3);
}

// A backward search for a tax-rate change stops without a match at a daily report or at either
// start-of-fiscal-mode record. A change earlier than these does not count for the report.
bool EndsTaxRatesChangeSearch(TFMRecordType t)
{
    return TFMInfo::IsDailyReport(t) || t == TFMRecordType::FiscalModeBeg17 || t == TFMRecordType::FiscalModeBeg60;
}

} // namespace

void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              const TFM& FM, const TFMIndexItem* Item)
{
    BuildDailyReportPrintout(DeviceInfo, Report, Lines, FM.TaxRatesChangeOccured(Item));
}

void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              const QStringList& FileNames, int Index)
{
    BuildDailyReportPrintout(DeviceInfo, Report, Lines, TaxRatesChangeOccuredBefore(FileNames, Index));
}

void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              const TFM& FM, int64_t Position)
{
    // Only an index-and-data store is asked through its index entry; any other kind is searched by
    // its record file names.
    if (FM.StorageType() == TFMStorageType::IndexAndData) {
        BuildDailyReportPrintout(DeviceInfo, Report, Lines, FM, FM.GetFilteredIndexItem(Position));
        return;
    }
    const QStringList& names = FM.Records();
    // A name that is not found gives -1; TaxRatesChangeOccuredBefore then looks at no record and
    // answers false.
    BuildDailyReportPrintout(DeviceInfo, Report, Lines, names, int(names.indexOf(FM.GetFileName(Position))));
}

void BuildDailyReportPrintout(const TDeviceInfo& DeviceInfo, const TDailyReport& Report, TPrintoutLines& Lines,
                              bool TaxRatesChangeBefore)
{
    const int w = PrintoutWidth;
    const TTrybDzialania mode = DeviceInfo.TrybDzialania();
    // Lines is cleared first, so it ends up holding only this report.
    ClearPrintoutLines(Lines);
    AddReportTitle(Lines, w, DeviceInfo, T::FiscalDaily, T::DailyReportTitle);
    AddSeparatorLine(Lines, w);

    // The daily report always prints its tax-rate section, with the change heading only when a
    // change precedes it. DateAndNumber stays off, so the body shows the number line alone.
    uint8_t options = DailyReportBodyOption::TaxRates;
    if (TaxRatesChangeBefore)
        options |= DailyReportBodyOption::TaxRatesChanged;
    AddDailyReportBody(Lines, w, Report, DeviceInfo, options);
    AddEventsSection(Lines, w, Report, DeviceInfo);

    // In non-fiscal mode the marker printed under the title is repeated here, before the report's
    // date line.
    if (mode == TTrybDzialania::TrybNiefiskalny)
        AddTemplateLine(Lines, T::NonFiscal, w);
    AddTemplateLine(Lines, T::PrintDate, w, {{P::DateTime, PrintoutDate::DateTime(Report.Data().Date)}});

    // Unknown and fiscal modes both close with the signature and the unique number; non-fiscal
    // mode does not.
    if (mode == TTrybDzialania::TrybNieznany || mode == TTrybDzialania::TrybFiskalny) {
        AddSeparatorLine(Lines, w);
        // The twenty signature bytes are rendered in upper-case hex, and left(40) keeps at most 40
        // characters of that text.
        const QString sign = FMText::HexUpper(Report.Data().Sign, 20);
        AddTemplateLine(Lines, T::Signature, w, {{P::Signature, sign.left(40)}});
        AddUniqueNumberLine(Lines, w, DeviceInfo);
    }
}

void AddReportTitle(TPrintoutLines& Lines, int Width, const TDeviceInfo& DeviceInfo, int FiscalTitle,
                    int NonFiscalTitle)
{
    AddTemplateLine(Lines, T::TaxNumber, Width, {{P::TaxNumber, DeviceInfo.NumerNIP()}});
    if (DeviceInfo.TrybDzialania() == TTrybDzialania::TrybNiefiskalny) {
        AddTemplateLine(Lines, T::NonFiscal, Width);
        AddSeparatorLine(Lines, Width);
        AddTemplateLine(Lines, NonFiscalTitle, Width);
    } else {
        AddSeparatorLine(Lines, Width);
        AddTemplateLine(Lines, T::Report, Width);
        AddTemplateLine(Lines, FiscalTitle, Width);
    }
}

void AddUniqueNumberLine(TPrintoutLines& Lines, int Width, const TDeviceInfo& DeviceInfo)
{
    AddTemplateLine(Lines, T::UniqueNumber, Width,
                    {{P::UniqueNumberMark, QStringLiteral("PLF")}, {P::CurrencyNumber, DeviceInfo.NumerUnikatowy()}});
}

bool TaxRatesChangeOccuredBefore(const QStringList& FileNames, int Index)
{
    // An Index past the end is treated as the end, so the search starts at the last name. A
    // negative Index makes the loop run zero times.
    if (Index > FileNames.size())
        Index = int(FileNames.size());
    // Walks back from the nearest earlier record. With names [rate change, daily report, rate
    // change, this report] and Index 3, it meets the rate change at 2 and answers true; with a
    // daily report at 2 it answers false.
    for (int i = Index - 1; i >= 0; --i) {
        int32_t number = 0;
        TDateTime dateAndTime = 0;
        uint64_t kind = 0;
        // The parser fills number, date and kind, and only kind is used here.
        FMInfo().ParseFMRecFileName(FileNames[i], number, dateAndTime, kind);
        const TFMRecordType t = FMInfo().Int64TypeToType(kind);
        if (EndsTaxRatesChangeSearch(t))
            return false;
        if (t == TFMRecordType::TaxRatesChange)
            return true;
    }
    return false;
}

void AddDailyReportBody(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo,
                        uint8_t Options)
{
    const TDailyReportDataRecord& d = Report.Data();
    // The number text comes from IntToStrLen with length 4 and fill '0', and both header variants
    // use it.
    const QString number = TConverter::IntToStrLen(d.No, 4, QLatin1Char('0'));
    if (Options & DailyReportBodyOption::DateAndNumber)
        AddTemplateLine(Lines, T::DateAndReportNumber, Width,
                        {{P::DateTime, PrintoutDate::DateTime(d.Date)}, {P::Number5, number}});
    else
        AddTemplateLine(Lines, T::ReportNumber, Width, {{P::Number5, number}});
    AddSeparatorLine(Lines, Width);

    // "-" is passed as the alternative text for the first and last sale times.
    const QString none = QStringLiteral("-");
    AddTemplateLine(Lines, T::SaleBegin, Width, {{P::DateTime, PrintoutDate::DateTime(d.FirstSaleDateTime, none)}});
    AddTemplateLine(Lines, T::SaleEnd, Width, {{P::DateTime, PrintoutDate::DateTime(d.LastSaleDateTime, none)}});
    AddSeparatorLine(Lines, Width);

    // Sections follow the printed order: tax rates, sale, pharmacy charges, then the accounting
    // currency and a separator.
    AddTaxRatesSection(Lines, Width, Report, Options);
    AddSaleSection(Lines, Width, Report, DeviceInfo);
    AddChargeSection(Lines, Width, Report, DeviceInfo);
    AddTemplateLine(Lines, T::AccountingCurrency, Width, {{P::Currency, PrintoutCurrencyOf(Report)}});
    AddSeparatorLine(Lines, Width);
}

void AddTaxRateLines(TPrintoutLines& Lines, int Width, const FMArray<uint16_t>& Rates)
{
    for (int i = 0; i < FMArraySize; ++i) {
        const uint16_t code = Rates[size_t(i)];
        // Letters whose code is not in use get no line, so a report using three rates prints three
        // lines.
        if (!IsTaxRateUsed(code))
            continue;
        if (IsTaxRateExempt(code))
            AddTemplateLine(Lines, T::TaxRateExempt, Width, {{P::Letter, Letter(i)}});
        else
            AddTemplateLine(Lines, T::TaxRate, Width, {{P::Letter, Letter(i)}, {P::Amount, TaxRateToText(code)}});
    }
}

void AddTaxRatesSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, uint8_t Options)
{
    // Without the TaxRates option, the section, its heading and its separator are all left out.
    if (!(Options & DailyReportBodyOption::TaxRates))
        return;
    if (Options & DailyReportBodyOption::TaxRatesChanged)
        AddTemplateLine(Lines, T::TaxRatesChanged, Width);
    AddTaxRateLines(Lines, Width, Report.Data().TaxRates);
    AddSeparatorLine(Lines, Width);
}

namespace {

// Per-letter lines of the letters in use: ExemptTemplate for an exempt code
// (or nothing when it is -1), else TaxedTemplate.
template <typename F>
void AddLetterLines(TPrintoutLines& Lines, int Width, const TDailyReport& Report, int TaxedTemplate,
                    int ExemptTemplate, F amountOf)
{
    const FMArray<uint16_t>& rates = Report.Data().TaxRates;
    for (int i = 0; i < FMArraySize; ++i) {
        const uint16_t code = rates[size_t(i)];
        if (!IsTaxRateUsed(code))
            continue;
        const bool exempt = IsTaxRateExempt(code);
        // A negative ExemptTemplate drops exempt letters, which the tax-amount callers rely on.
        // Otherwise exempt letters take ExemptTemplate and show the same kind of amount.
        if (exempt && ExemptTemplate < 0)
            continue;
        // amountOf receives the letter's index, and its value is formatted by Amount10.
        AddTemplateLine(Lines, exempt ? ExemptTemplate : TaxedTemplate, Width,
                        {{P::Letter, Letter(i)}, {P::Amount, Amount10(amountOf(i))}});
    }
}

} // namespace

void AddSaleSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo)
{
    const TDailyReportDataRecord& d = Report.Data();
    // Invoice lines appear only when the report had invoice sales. Each kind of amount is listed
    // for every letter before the next kind starts.
    const bool invoices = Report.InvoiceSaleOccured();
    AddLetterLines(Lines, Width, Report, T::NetSale, T::ExemptSale, [&](int i) { return d.NetsArray[size_t(i)]; });
    if (invoices)
        AddLetterLines(Lines, Width, Report, T::InvoiceNetSale, T::InvoiceExemptSale,
                       [&](int i) { return d.IVNetsArray[size_t(i)]; });
    AddLetterLines(Lines, Width, Report, T::TaxAmount, -1, [&](int i) { return d.TaxArray[size_t(i)]; });
    if (invoices)
        AddLetterLines(Lines, Width, Report, T::InvoiceTaxAmount, -1, [&](int i) { return d.IVTaxArray[size_t(i)]; });

    const QString taxTotal = Amount10(Report.TotalTax());
    const QString totalSale = FormatAmount(Report.TotalSale(), 1);
    // Pharmacy, ticket and taxi devices put the separator before the tax total and print a
    // gross-sale line with an empty currency; ticket and taxi devices also add the non-taxable
    // sale. Other devices print the tax total, then the separator, then the amount due with the
    // report's currency.
    if (DeviceInfo.IsPharmacyDevice() || DeviceInfo.IsTicketOrTaxiDevice()) {
        AddSeparatorLine(Lines, Width);
        AddTemplateLine(Lines, T::TaxTotal, Width, {{P::Amount, taxTotal}});
        AddTemplateLine(Lines, T::GrossSale, Width, {{P::Currency, QString()}, {P::Amount, totalSale}});
        if (!DeviceInfo.IsPharmacyDevice())
            AddTemplateLine(Lines, T::NonTaxableSale, Width, {{P::Amount, Amount10(d.NonTaxableSaleValue)}});
    } else {
        AddTemplateLine(Lines, T::TaxTotal, Width, {{P::Amount, taxTotal}});
        AddSeparatorLine(Lines, Width);
        AddTemplateLine(Lines, T::AmountDue, Width,
                        {{P::Currency, PrintoutCurrencyOf(Report)}, {P::Amount, totalSale}});
    }
    AddSeparatorLine(Lines, Width);
}

void AddChargeSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo)
{
    // Non-pharmacy devices get no charge lines and no separator.
    if (!DeviceInfo.IsPharmacyDevice())
        return;
    const bool invoices = Report.InvoiceSaleOccured();
    // The charge accessors take the rate letter itself, not its index, so the index from
    // AddLetterLines is mapped through FMRateLetters.
    const auto letter = [](int i) { return FMRateLetters[i]; };
    AddLetterLines(Lines, Width, Report, T::ChargeNet, T::ChargeExempt,
                   [&](int i) { return Report.ChargeNet(letter(i)); });
    if (invoices)
        AddLetterLines(Lines, Width, Report, T::InvoiceChargeNet, T::InvoiceChargeExempt,
                       [&](int i) { return Report.IVChargeNet(letter(i)); });
    AddLetterLines(Lines, Width, Report, T::ChargeTax, -1, [&](int i) { return Report.ChargeTax(letter(i)); });
    if (invoices)
        AddLetterLines(Lines, Width, Report, T::InvoiceChargeTax, -1,
                       [&](int i) { return Report.IVChargeTax(letter(i)); });
    AddSeparatorLine(Lines, Width);
    AddTemplateLine(Lines, T::ChargeTaxTotal, Width, {{P::Amount, Amount10(Report.TotalChargeTax())}});
    AddTemplateLine(Lines, T::ChargeTotal, Width, {{P::Currency, QString()}, {P::Amount, Amount10(Report.TotalCharge())}});
    AddSeparatorLine(Lines, Width);
}

// Only counters that can be summed across reports are copied. The aborted and cancelled receipts
// and invoices stay out; AddEventsSection prints them straight from the record.
TEventCounts TEventCounts::Of(const TDailyReport& Report)
{
    const TDailyReportDataRecord& d = Report.Data();
    TEventCounts c;
    c.Faults = d.FaultsCount;
    c.LocalProgramming = d.LocalProgrammingCount;
    c.OnlineProgramming = d.OnlineProgrammingCount;
    c.PLUDBChanges = d.PLUDBChangesCount;
    c.Receipts = d.ReceiptCount;
    c.Invoices = d.IVCount;
    c.NonFiscalPrintouts = d.NonFiscalPrintoutsCount;
    c.FullFareTickets = d.FullFareTicketCount;
    c.SubsidyTickets = d.SubsidyTicketsCount;
    c.ReducedFareTickets = d.ReducedFareTicketsCount;
    return c;
}

// Sums field by field, so starting from a default TEventCounts and adding each report's Of gives
// the totals over a period.
void TEventCounts::Add(const TEventCounts& c)
{
    Faults += c.Faults;
    LocalProgramming += c.LocalProgramming;
    OnlineProgramming += c.OnlineProgramming;
    PLUDBChanges += c.PLUDBChanges;
    Receipts += c.Receipts;
    Invoices += c.Invoices;
    NonFiscalPrintouts += c.NonFiscalPrintouts;
    FullFareTickets += c.FullFareTickets;
    SubsidyTickets += c.SubsidyTickets;
    ReducedFareTickets += c.ReducedFareTickets;
}

void AddEventsHead(TPrintoutLines& Lines, int Width, const TEventCounts& Counts)
{
    AddTemplateLine(Lines, T::Events, Width);
    AddTemplateLine(Lines, T::Faults, Width, {{P::Number5, Count(Counts.Faults)}});
    AddTemplateLine(Lines, T::Programming, Width);
    AddTemplateLine(Lines, T::LocalProgramming, Width);
    AddTemplateLine(Lines, T::LocalProgrammingCount, Width, {{P::Number5, Count(Counts.LocalProgramming)}});
    AddTemplateLine(Lines, T::OnlineProgramming, Width);
    AddTemplateLine(Lines, T::OnlineProgrammingCount, Width, {{P::Number5, Count(Counts.OnlineProgramming)}});
    AddTemplateLine(Lines, T::DatabaseChanges, Width, {{P::Number5, Count(Counts.PLUDBChanges)}});
    AddTemplateLine(Lines, T::Receipts, Width, {{P::Number5, Count(Counts.Receipts)}});
    // The invoice line is skipped at zero; every other counter in the head is printed even when it
    // is zero.
    if (Counts.Invoices > 0)
        AddTemplateLine(Lines, T::Invoices, Width, {{P::Number5, Count(Counts.Invoices)}});
}

void AddEventsTail(TPrintoutLines& Lines, int Width, const TEventCounts& Counts, const TDeviceInfo& DeviceInfo)
{
    AddTemplateLine(Lines, T::NonFiscalDocuments, Width, {{P::Number5, Count(Counts.NonFiscalPrintouts)}});
    // The ticket lines appear only for devices whose producer options are the ticket options.
    // Their total is the sum of full-fare, subsidy and reduced-fare tickets, so 10 + 2 + 3 prints
    // 15.
    if (DeviceInfo.OpcjeProducenta() == TOpcjeProducenta::OpcjeBiletowe) {
        AddTemplateLine(Lines, T::Tickets, Width,
                        {{P::Number5, Count(Counts.FullFareTickets + Counts.SubsidyTickets + Counts.ReducedFareTickets)}});
        AddTemplateLine(Lines, T::FullFareTickets, Width, {{P::Number5, Count(Counts.FullFareTickets)}});
        AddTemplateLine(Lines, T::ReducedFareTickets, Width, {{P::Number5, Count(Counts.ReducedFareTickets)}});
        AddTemplateLine(Lines, T::SubsidyTickets, Width, {{P::Number5, Count(Counts.SubsidyTickets)}});
    }
    AddSeparatorLine(Lines, Width);
}

void AddEventsSection(TPrintoutLines& Lines, int Width, const TDailyReport& Report, const TDeviceInfo& DeviceInfo)
{
    const TDailyReportDataRecord& d = Report.Data();
    const TEventCounts counts = TEventCounts::Of(Report);
    AddEventsHead(Lines, Width, counts);
    // Cancelled receipts and invoices print between head and tail, each only when its count is
    // nonzero, with the count and its amount.
    if (d.AbortedReceiptCount != 0)
        AddTemplateLine(Lines, T::CancelledReceipts, Width,
                        {{P::Number5, Count(d.AbortedReceiptCount)}, {P::Amount12, FormatAmount(d.CancelledReceiptSale, 12)}});
    if (d.CancelledIVCount != 0)
        AddTemplateLine(Lines, T::CancelledInvoices, Width,
                        {{P::Number5, Count(d.CancelledIVCount)}, {P::Amount12, FormatAmount(d.CancelledInvoiceSale, 12)}});
    AddEventsTail(Lines, Width, counts, DeviceInfo);
}

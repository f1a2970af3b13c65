/*
 * Builds the periodical report printout from the collected fiscal-memory records in three passes.
 * The header finds the fiscalisation start, the inspections and the first and last daily report.
 * The record sections print each tax-rate change, currency change and daily report body in record
 * order while gathering the reports into summaries. The summary part merges those summaries by
 * currency and prints their totals. The summaries vector is the shared state: AddRecordSections
 * fills it with one entry per run of reports between currency changes, AddCurrencyGroup folds
 * same-currency runs into the first, and the later sections read the merged result.
 */
#include "viewers/PeriodicalReportPrintout.h"

#include "common/Conversions.h"
#include "common/ProgressInfo.h"
#include "device_model/records/CurrencyChangeRecords.h"
#include "device_model/records/DailyReportRecords.h"
#include "device_model/DeviceInfo.h"
#include "device_model/records/IdentityRecords.h"
#include "device_model/records/ServiceRecords.h"
#include "device_model/records/SettingsRecords.h"
#include "viewers/DailyReportPrintout.h"
#include "viewers/PrintoutDates.h"
#include "viewers/PrintoutTemplates.h"

namespace T = PrintoutTemplate;
namespace P = PrintoutPlaceholder;

namespace {

QString Number10(int64_t value)
{
    // Pads on the left to ten columns, so 42 becomes eight blanks then "42"; rightJustified does
    // not truncate by default, so a longer number keeps all its digits.
    return QString::number(value).rightJustified(10, QLatin1Char(' '));
}

// The header up to the separator before the record sections.
void AddHeader(TPrintoutLines& Lines, int w, const TDeviceInfo& DeviceInfo,
               const std::vector<const TFiscalMemoryObject*>& Records, const TPeriodicalReportParameters& Parameters,
               const TDailyReport* first, const TDailyReport* last)
{
    const TTrybDzialania mode = DeviceInfo.TrybDzialania();
    AddReportTitle(Lines, w, DeviceInfo, T::FiscalPeriodical, T::PeriodicalReportTitle);

    // The fiscalisation date is looked for only in fiscal or closed fiscal mode. An empty date
    // prints nothing, not even the separator.
    if (mode == TTrybDzialania::TrybFiskalny || mode == TTrybDzialania::TrybFiskalnyZamkniety) {
        const TFiscalModeBeg* beg = nullptr;
        // The first TFiscalModeBeg in record order is kept. When none matches, the last failed
        // cast leaves beg null.
        for (const TFiscalMemoryObject* r : Records)
            if ((beg = dynamic_cast<const TFiscalModeBeg*>(r)))
                break;
        if (beg && !IsEmptyFMDateTime(beg->Data().Date)) {
            AddSeparatorLine(Lines, w);
            AddTemplateLine(Lines, T::Fiscalisation, w);
            AddTemplateLine(Lines, T::FiscalisationDate, w, {{P::DateTime, PrintoutDate::DateTime(beg->Data().Date)}});
        }
    }

    // The heading is printed only before the first inspection, so without inspections there is no
    // heading; the separator below follows either way.
    bool inspectionsHeading = false;
    for (const TFiscalMemoryObject* r : Records) {
        const auto* inspection = dynamic_cast<const TServiceInspection*>(r);
        if (!inspection)
            continue;
        if (!inspectionsHeading) {
            AddTemplateLine(Lines, T::Inspections, w);
            inspectionsHeading = true;
        }
        AddTemplateLine(Lines, T::InspectionDate, w, {{P::Date, PrintoutDate::Date(inspection->Data().Date)}});
    }
    AddSeparatorLine(Lines, w);

    // Only one asked range is printed, either the date pair or the number pair, as the parameters
    // choose.
    if (Parameters.UseReportDateAndTime)
        AddTemplateLine(Lines, T::DateRangeAsked, w,
                        {{P::Date, PrintoutDate::Date(Parameters.FromReportDateAndTime)},
                         {P::Date, PrintoutDate::Date(Parameters.ToReportDateAndTime)}});
    else
        AddTemplateLine(Lines, T::NumberRangeAsked, w,
                        {{P::Number10, Number10(Parameters.FromReportNumber)},
                         {P::Number10, Number10(Parameters.ToReportNumber)}});

    // When first or last is null, a default-constructed record supplies that end of the found
    // dates and numbers.
    const TDailyReportDataRecord none{};
    const TDailyReportDataRecord& f = first ? first->Data() : none;
    const TDailyReportDataRecord& l = last ? last->Data() : none;
    AddTemplateLine(Lines, T::DateRangeFound, w);
    AddTemplateLine(Lines, T::DateRangeFoundValues, w,
                    {{P::DateTime, PrintoutDate::DateTime(f.Date)}, {P::DateTime, PrintoutDate::DateTime(l.Date)}});
    AddTemplateLine(Lines, T::NumberRangeFound, w, {{P::Number10, Number10(f.No)}, {P::Number10, Number10(l.No)}});
    AddSeparatorLine(Lines, w);
}

// The sections of the records, in record order; fills the summaries.
void AddRecordSections(TPrintoutLines& Lines, int w, const TDeviceInfo& DeviceInfo,
                       const std::vector<const TFiscalMemoryObject*>& Records, const TDailyReport* first,
                       TSummaries& Summaries)
{
    // Flags a tax-rate change passes to the body of the next daily report; they are cleared once
    // that body is printed.
    uint8_t nextReportOptions = 0;
    bool firstChange = true;
    bool currencyChanged = false;
    const size_t count = Records.size();
    ProgressInfoRange(static_cast<int64_t>(count));
    for (size_t i = 0; i < count; ++i) {
        ProgressInfoStep(static_cast<int64_t>(i));
        const TFiscalMemoryObject* record = Records[i];
        const bool lastRecord = i + 1 == count;
        if (const auto* change = dynamic_cast<const TTaxRatesChange*>(record)) {
            // Of a run of changes before the first printed one only the last
            // is printed, unless the range begins at the first report.
            if (firstChange && first && first->Data().No >= 2 && !lastRecord &&
                dynamic_cast<const TTaxRatesChange*>(Records[i + 1]))
                continue;
            // Marks the rates of the summary of the reports before this change; nothing happens
            // while no report has been summed.
            ApplyTaxRatesChangeToSummary(Summaries, *change);
            AddTaxRatesChangeSection(Lines, w, *change, firstChange ? TaxRatesChangeOption::FirstChange : 0);
            // The first printed change only gives the rates at the start, so the next report gets
            // no extra flags. A later change makes the next report body print its tax rates,
            // flagged as changed.
            nextReportOptions = firstChange ? 0
                                            : uint8_t(DailyReportBodyOption::TaxRates |
                                                      DailyReportBodyOption::TaxRatesChanged);
            firstChange = false;
            // Separators go only between sections, never after the last record.
            if (!lastRecord)
                AddSeparatorLine(Lines, w);
        } else if (const auto* currency = dynamic_cast<const TCurrencyChange*>(record)) {
            AddCurrencyChangeSection(Lines, w, *currency);
            // Makes the next daily report open a new summary (NewGroup), so each run of reports
            // after a currency change is summed apart.
            currencyChanged = true;
            if (!lastRecord)
                AddSeparatorLine(Lines, w);
        } else if (const auto* report = dynamic_cast<const TDailyReport*>(record)) {
            // Every report body gets its date and number; other record kinds print nothing and add
            // no separator.
            nextReportOptions |= DailyReportBodyOption::DateAndNumber;
            AddDailyReportBody(Lines, w, *report, DeviceInfo, nextReportOptions);
            nextReportOptions = 0;
            AddToSummaries(Summaries, *report, currencyChanged);
            currencyChanged = false;
            if (!lastRecord)
                AddSeparatorLine(Lines, w);
        }
    }
}

// Range lines of every run of the currency of summary i, then the runs merged
// into summary i.
void AddCurrencyGroup(TPrintoutLines& Lines, int w, const TDeviceInfo& DeviceInfo, TSummaries& Summaries, size_t i,
                      bool NewLayoutDailyReports)
{
    // Summary i is the first remaining summary of its currency, because later runs of an already
    // handled currency were erased when it was handled.
    TDailyReport& summary = *Summaries[i];
    const QString currency = summary.CurrencyName();
    // The old layout prints a range line per run of this currency. The new layout only merges the
    // runs here.
    if (!NewLayoutDailyReports) {
        AddTemplateLine(Lines, T::Currency, w, {{P::Currency, currency}});
        AddTemplateLine(Lines, T::ReportRange, w);
        for (size_t j = i; j < Summaries.size(); ++j) {
            const TDailyReport& s = *Summaries[j];
            if (s.CurrencyName() != currency)
                continue;
            AddTemplateLine(Lines, T::ReportRangeValues, w,
                            {{P::Number5, QString::number(s.SummaryFirstNo())},
                             {P::Date, PrintoutDate::Date(s.SummaryFirstDate())},
                             {P::Number5, QString::number(s.SummaryLastNo())},
                             {P::Date, PrintoutDate::Date(s.SummaryLastDate())}});
        }
        AddTemplateLine(Lines, T::SaleTimeRange, w);
        // "-" is passed as the default text for a run's first and last sale times.
        const QString none = QStringLiteral("-");
        for (size_t j = i; j < Summaries.size(); ++j) {
            const TDailyReport& s = *Summaries[j];
            if (s.CurrencyName() != currency)
                continue;
            AddTemplateLine(Lines, T::SaleTimeRangeValues, w,
                            {{P::DateTime, PrintoutDate::DateTime(s.SummaryFirstSaleDateTime(), none)},
                             {P::DateTime, PrintoutDate::DateTime(s.SummaryLastSaleDateTime(), none)}});
        }
        AddSeparatorLine(Lines, w);
    }

    // j advances only when nothing is erased, so the remaining order holds. Example: runs PLN,
    // EUR, PLN. At i=0 the third merges into the first, leaving PLN, EUR. At i=1 EUR has nothing
    // to merge.
    for (size_t j = i + 1; j < Summaries.size();) {
        if (Summaries[j]->CurrencyName() == currency) {
            summary.Sum(Summaries[j].get());
            Summaries.erase(Summaries.begin() + std::ptrdiff_t(j));
        } else {
            ++j;
        }
    }

    // In the old layout each currency also gets its full summary and events here.
    if (!NewLayoutDailyReports) {
        AddSummarySection(Lines, w, summary, DeviceInfo, true, TSummarySectionMode::Full);
        AddEventsSection(Lines, w, summary, DeviceInfo);
    }
}

void AddSummaryPart(TPrintoutLines& Lines, int w, const TDeviceInfo& DeviceInfo, TSummaries& Summaries,
                    bool NewLayoutDailyReports)
{
    AddTemplateLine(Lines, T::Summary, w);
    AddSeparatorLine(Lines, w);
    const bool any = !Summaries.empty();
    // The dates and numbers are read before any merging, so they span from the first run's start
    // to the last run's end in record order. Without summaries the fields are empty texts.
    AddTemplateLine(Lines, T::SummaryDates, w,
                    {{P::Date, any ? PrintoutDate::Date(Summaries.front()->SummaryFirstDate()) : QString()},
                     {P::Date, any ? PrintoutDate::Date(Summaries.back()->SummaryLastDate()) : QString()}});
    AddTemplateLine(Lines, T::SummaryNumbers, w,
                    {{P::Number10, any ? Number10(Summaries.front()->SummaryFirstNo()) : QString()},
                     {P::Number10, any ? Number10(Summaries.back()->SummaryLastNo()) : QString()}});
    AddSeparatorLine(Lines, w);

    // Summaries.size() is read again each pass because AddCurrencyGroup erases merged entries.
    // After this loop there is one entry per currency.
    for (size_t i = 0; i < Summaries.size(); ++i)
        AddCurrencyGroup(Lines, w, DeviceInfo, Summaries, i, NewLayoutDailyReports);

    for (const auto& s : Summaries) {
        AddTemplateLine(Lines, T::Currency, w, {{P::Currency, s->CurrencyName()}});
        AddSummarySection(Lines, w, *s, DeviceInfo, NewLayoutDailyReports, TSummarySectionMode::Sale);
    }
    AddSeparatorLine(Lines, w);
    // The tax and amount-due sections print only when two or more currencies remain.
    if (Summaries.size() >= 2) {
        for (const auto& s : Summaries) {
            AddTemplateLine(Lines, T::Currency, w, {{P::Currency, s->CurrencyName()}});
            AddSummarySection(Lines, w, *s, DeviceInfo, false, TSummarySectionMode::Tax);
        }
        AddSeparatorLine(Lines, w);
        for (const auto& s : Summaries)
            AddSummarySection(Lines, w, *s, DeviceInfo, false, TSummarySectionMode::AmountDue);
        AddSeparatorLine(Lines, w);
    }
    AddPeriodEventsSection(Lines, w, Summaries, DeviceInfo);
}

} // namespace

void BuildPeriodicalReportPrintout(const TDeviceInfo& DeviceInfo,
                                   const std::vector<const TFiscalMemoryObject*>& Records,
                                   const TPeriodicalReportParameters& Parameters, bool NewLayoutDailyReports,
                                   TPrintoutLines& Lines, const TPrintoutClock& Clock)
{
    const int w = PrintoutWidth;
    const TTrybDzialania mode = DeviceInfo.TrybDzialania();
    // The first and last daily reports in record order are found before printing; both the header
    // and the record pass use them.
    const TDailyReport* first = nullptr;
    const TDailyReport* last = nullptr;
    for (const TFiscalMemoryObject* r : Records)
        if (const auto* report = dynamic_cast<const TDailyReport*>(r)) {
            if (!first)
                first = report;
            last = report;
        }

    ClearPrintoutLines(Lines);
    AddHeader(Lines, w, DeviceInfo, Records, Parameters, first, last);
    TSummaries summaries;
    AddRecordSections(Lines, w, DeviceInfo, Records, first, summaries);
    AddSummaryPart(Lines, w, DeviceInfo, summaries, NewLayoutDailyReports);

    // In non-fiscal mode a line goes before the print date.
    if (mode == TTrybDzialania::TrybNiefiskalny)
        AddTemplateLine(Lines, T::NonFiscal, w);
    const TDateTime now = Clock ? Clock() : NowDateTime();
    AddTemplateLine(Lines, T::PrintDate, w, {{P::DateTime, PrintoutDate::DateTime(now)}});
    // The unique number line follows only in unknown or fiscal mode, not in closed fiscal or
    // non-fiscal mode.
    if (mode == TTrybDzialania::TrybNieznany || mode == TTrybDzialania::TrybFiskalny) {
        AddSeparatorLine(Lines, w);
        AddUniqueNumberLine(Lines, w, DeviceInfo);
    }
}

void AddTaxRatesChangeSection(TPrintoutLines& Lines, int Width, const TTaxRatesChange& Change, uint8_t Options)
{
    const TTaxRatesChangeRecord& d = Change.Data();
    const TFMDateTime date = d.Date;
    const FMArray<uint16_t> rates = d.Rates;
    // The FirstChange option picks the start-rates heading; otherwise the change heading with the
    // change's date is used.
    AddTemplateLine(Lines, (Options & TaxRatesChangeOption::FirstChange) ? T::TaxRatesAtStart : T::TaxRatesChange,
                    Width, {{P::DateTime, PrintoutDate::DateTime(date)}});
    AddSeparatorLine(Lines, Width);
    AddTaxRateLines(Lines, Width, rates);
    AddSeparatorLine(Lines, Width);
}

void AddCurrencyChangeSection(TPrintoutLines& Lines, int Width, const TCurrencyChange& Change)
{
    const TCurrencyChangeRecord& d = Change.Data();
    const TFMDateTime2 dateTime = d.DateTime;
    AddTemplateLine(Lines, T::CurrencyChange, Width);
    AddTemplateLine(Lines, T::CurrencyChangeDate, Width,
                    {{P::DateTime, PrintoutDate::DateTime(dateTime)},
                     {P::Currency, FMText::AnsiField(reinterpret_cast<const uint8_t*>(d.CurrencyName), 4)}});
    AddSeparatorLine(Lines, Width);
}

void AddToSummaries(TSummaries& Summaries, const TDailyReport& Report, bool NewGroup)
{
    // The new entry is a separate object from TDailyReport::Create, so later Sum calls never touch
    // the report in Records.
    if (NewGroup || Summaries.empty()) {
        Summaries.push_back(TDailyReport::Create(Report.Index(), Report.BinaryData()));
        Summaries.back()->Sum(nullptr);
    } else {
        Summaries.back()->Sum(&Report);
    }
}

void ApplyTaxRatesChangeToSummary(TSummaries& Summaries, const TTaxRatesChange& Change)
{
    if (Summaries.empty())
        return;
    TDailyReport& last = *Summaries.back();
    const FMArray<uint16_t> rates = Change.Data().Rates;
    // Example: letter A is 23 in the summary and the change sets 8, so A becomes MixedTaxRateCode.
    // If A was unused it becomes 8. An equal code, or an unused new code, leaves A as it was.
    for (int i = 0; i < FMArraySize; ++i) {
        const char letter = FMRateLetters[i];
        const uint16_t code = rates[size_t(i)];
        if (!IsTaxRateUsed(code))
            continue;
        const uint16_t old = last.TaxRate(letter);
        if (old != code)
            last.SetTaxRate(letter, IsTaxRateUsed(old) ? MixedTaxRateCode : code);
    }
}

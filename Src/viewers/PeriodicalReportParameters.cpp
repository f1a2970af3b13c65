/*
 * Holds and checks the range of a periodical report: a span of daily-report numbers, a span of
 * dates or one calendar month. It also builds the warning text shown when nothing matched. Reset
 * sets the defaults from the time given by the optional clock, so tests can fix "today". Editing
 * goes through an editor function installed once through AppServices and kept in a function-local
 * service; Edit only calls it. Month names are copied from rstrMonthsLocative into Months at
 * construction and serve only the month warning.
 */
#include "viewers/PeriodicalReportParameters.h"

#include "common/Conversions.h"
#include "common/InstalledService.h"
#include "common/DateTimeText.h"
#include "common/Format.h"

#include <cmath>

TUnitText rstrNoDailyReportsWithNumbers{"FiscalMemory.PeriodicalReport.Parameters",
                                        "Nie znaleziono raportów dobowych o numerach między %d a %d."};
TUnitText rstrNoDailyReportsBetweenDates{"FiscalMemory.PeriodicalReport.Parameters",
                                         "Nie znaleziono raportów dobowych wykonanych między %s a %s."};
TUnitText rstrNoDailyReportsInMonth{"FiscalMemory.PeriodicalReport.Parameters",
                                    "Nie znaleziono raportów dobowych wykonanych w %s %d."};
TUnitText rstrNoDailyReportsInRange{"FiscalMemory.PeriodicalReport.Parameters",
                                    "Nie znaleziono raportów dobowych w podanym zakresie."};

namespace {

TUnitText rstrJanuaryLocative{"FiscalMemory.PeriodicalReport.Parameters", "styczniu"};
TUnitText rstrFebruaryLocative{"FiscalMemory.PeriodicalReport.Parameters", "lutym"};
TUnitText rstrMarchLocative{"FiscalMemory.PeriodicalReport.Parameters", "marcu"};
TUnitText rstrAprilLocative{"FiscalMemory.PeriodicalReport.Parameters", "kwietniu"};
TUnitText rstrMayLocative{"FiscalMemory.PeriodicalReport.Parameters", "maju"};
TUnitText rstrJuneLocative{"FiscalMemory.PeriodicalReport.Parameters", "czerwcu"};
TUnitText rstrJulyLocative{"FiscalMemory.PeriodicalReport.Parameters", "lipcu"};
TUnitText rstrAugustLocative{"FiscalMemory.PeriodicalReport.Parameters", "sierpniu"};
TUnitText rstrSeptemberLocative{"FiscalMemory.PeriodicalReport.Parameters", "wrześniu"};
TUnitText rstrOctoberLocative{"FiscalMemory.PeriodicalReport.Parameters", "październiku"};
TUnitText rstrNovemberLocative{"FiscalMemory.PeriodicalReport.Parameters", "listopadzie"};
TUnitText rstrDecemberLocative{"FiscalMemory.PeriodicalReport.Parameters", "grudniu"};

// A function-local static is created on first use, so installing an editor never depends on the
// order in which other files' globals are initialised.
TInstalledService<TPeriodicalReportParametersEditFunction>& PeriodicalReportEditor()
{
    static TInstalledService<TPeriodicalReportParametersEditFunction> editor;
    return editor;
}

constexpr int64_t ReportMsPerDay = 86400000;

// TDateTime counts days, so the value is scaled to milliseconds and rounded to the nearest one;
// e.g. 0.5 becomes 43200000. Fractions that differ only by floating-point noise then compare
// equal.
int64_t Milliseconds(TDateTime Value)
{
    return std::llround(Value * double(ReportMsPerDay));
}

} // namespace

// January comes first: the constructor appends the texts in this order, so Months[i] names month i
// + 1.
TUnitText* const rstrMonthsLocative[12] = {
    &rstrJanuaryLocative,   &rstrFebruaryLocative, &rstrMarchLocative,    &rstrAprilLocative,
    &rstrMayLocative,       &rstrJuneLocative,     &rstrJulyLocative,     &rstrAugustLocative,
    &rstrSeptemberLocative, &rstrOctoberLocative,  &rstrNovemberLocative, &rstrDecemberLocative,
};

TPeriodicalReportParametersEditFunction
AppServices::SetPeriodicalReportParametersEditor(TPeriodicalReportParametersEditFunction editor)
{
    return PeriodicalReportEditor().Set(std::move(editor));
}

TPeriodicalReportParameters::TPeriodicalReportParameters(TPeriodicalReportClock Clock) : FClock(std::move(Clock))
{
    for (const TUnitText* month : rstrMonthsLocative)
        Months.append(month->Text());
    Reset();
}

TDateTime TPeriodicalReportParameters::Now() const
{
    return FClock ? FClock() : NowDateTime();
}

void TPeriodicalReportParameters::Reset()
{
    const TDateTime now = Now();
    TDateTimeParts today;
    // When the time cannot be decoded, default parts are used and the month defaults below come
    // from them.
    if (!TryDecodeDateTime(now, today))
        today = TDateTimeParts();
    UseReportNumber = true;
    FromReportNumber = 1;
    ToReportNumber = 9999;
    UseReportDateAndTime = false;
    TryEncodeDate(2016, 1, 1, FromReportDateAndTime);
    // floor drops the time of day and + 1 moves to the next day, so the default end is tomorrow
    // 00:00 and covers all of today; e.g. 45000.75 gives 45001.0.
    ToReportDateAndTime = std::floor(now) + 1;
    PrepareMonthlyReport = false;
    // Selects the previous month: January of year Y gives December of Y - 1, and March gives
    // February of the same year.
    if (today.Month == 1) {
        MonthlyReportYear = today.Year - 1;
        MonthlyReportMonth = 12;
    } else {
        MonthlyReportYear = today.Year;
        MonthlyReportMonth = today.Month - 1;
    }
    ReportType = TPeriodicalReportType::prtFull;
}

bool TPeriodicalReportParameters::MonthBounds(TDateTime& FirstDay, TDateTime& LastDay) const
{
    // An invalid year or month (e.g. month 13) fails here. For the last day, the loop tries 31,
    // 30, 29 and then 28: for February of a non-leap year the first three fail to encode and
    // LastDay gets day 28.
    if (!TryEncodeDate(MonthlyReportYear, MonthlyReportMonth, 1, FirstDay))
        return false;
    // The last day: the highest day number the month has.
    for (int day = 31; day >= 28; --day)
        if (TryEncodeDate(MonthlyReportYear, MonthlyReportMonth, day, LastDay))
            break;
    return true;
}

bool TPeriodicalReportParameters::YearAndMonthIsInRange(TDateTime DateAndTime) const
{
    TDateTime first = 0, last = 0;
    if (!MonthBounds(first, last) || !std::isfinite(DateAndTime))
        return false;
    const int64_t at = Milliseconds(DateAndTime);
    // The upper bound is the last day's midnight plus one day minus 1 ms, which is 23:59:59.999.
    // Comparing whole milliseconds keeps a time a rounding hair past midnight from counting in the
    // month.
    return Milliseconds(first) <= at && at <= Milliseconds(last) + ReportMsPerDay - 1;
}

QString TPeriodicalReportParameters::NoDailyReportsInRangeMessage() const
{
    if (UseReportNumber)
        return Format(rstrNoDailyReportsWithNumbers, FromReportNumber, ToReportNumber);
    if (UseReportDateAndTime)
        return Format(rstrNoDailyReportsBetweenDates, FormatDateTimePattern(FromReportDateAndTime, u"yyyy-mm-dd"),
                      FormatDateTimePattern(ToReportDateAndTime, u"yyyy-mm-dd"));
    if (PrepareMonthlyReport) {
        const int i = MonthlyReportMonth - 1;
        // A month outside 1..12 gives an empty month name instead of indexing past Months.
        return Format(rstrNoDailyReportsInMonth, i >= 0 && i < Months.size() ? Months[i] : QString(),
                      MonthlyReportYear);
    }
    return rstrNoDailyReportsInRange.Text();
}

bool TPeriodicalReportParameters::Edit(int Left, int Top)
{
    const TPeriodicalReportParametersEditFunction editor = PeriodicalReportEditor().Get();
    // With no editor installed, the edit counts as cancelled.
    return editor ? editor(*this, Left, Top) : false;
}

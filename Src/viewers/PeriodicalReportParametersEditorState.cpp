/*
 * Keeps the values the periodical-report editor shows: the active selection, the report numbers as
 * text, the from and to dates, and the year and month as list indexes. SetParameters loads a
 * TPeriodicalReportParameters into these fields and GetParameters writes them back; the click
 * handlers each change a single field. Dates are held at midnight. The year list runs from
 * FirstYear to the current year, with "today" taken from the optional clock.
 */
#include "viewers/PeriodicalReportParametersEditorState.h"

#include "common/Conversions.h"

#include <cmath>

namespace {

int32_t NumberOf(const QString& Text)
{
    // Surrounding spaces are ignored and text that is not a whole number becomes 0; e.g. " 12 "
    // gives 12 and "abc" gives 0.
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// 23:59:59.999 as a fraction of a day.
constexpr TDateTime LastMillisecondOfDay = 86399999.0 / 86400000.0;

} // namespace

TPeriodicalReportParametersEditorState::TPeriodicalReportParametersEditorState(TPeriodicalReportClock Clock)
    : FClock(std::move(Clock))
{
    TDateTimeParts today;
    if (!TryDecodeDateTime(Today(), today))
        today = TDateTimeParts();
    for (int year = FirstYear; year <= today.Year; ++year)
        Years.append(QString::number(year));
    // Pre-selects the previous month with a 0-based MonthIndex: March (3) gives index 1, February,
    // and January gives index 11 in the year before. YearIndexOf gives -1 when that year is not in
    // the list.
    if (today.Month == 1) {
        YearIndex = YearIndexOf(today.Year - 1);
        MonthIndex = 11;
    } else {
        YearIndex = YearIndexOf(today.Year);
        MonthIndex = today.Month - 2;
    }
    FromDate = ToDate = std::floor(Today());
}

TDateTime TPeriodicalReportParametersEditorState::Today() const
{
    return std::floor(FClock ? FClock() : NowDateTime());
}

int TPeriodicalReportParametersEditorState::YearIndexOf(int Year) const
{
    return Years.indexOf(QString::number(Year));
}

void TPeriodicalReportParametersEditorState::SetParameters(const TPeriodicalReportParameters& P)
{
    // The flags in the readers' order of preference.
    Selection = P.UseReportNumber        ? TPeriodicalReportSelection::ReportNumber
                : P.UseReportDateAndTime ? TPeriodicalReportSelection::ReportDateAndTime
                : P.PrepareMonthlyReport ? TPeriodicalReportSelection::MonthlyReport
                                         : TPeriodicalReportSelection::ReportNumber;
    FromReportNumber = QString::number(P.FromReportNumber);
    ToReportNumber = QString::number(P.ToReportNumber);
    // Times are dropped, so Reset's default end of tomorrow 00:00 shows as tomorrow's date.
    FromDate = std::floor(P.FromReportDateAndTime);
    ToDate = std::floor(P.ToReportDateAndTime);
    YearIndex = YearIndexOf(P.MonthlyReportYear);
    // A month outside 1..12 falls back to January.
    MonthIndex = P.MonthlyReportMonth >= 1 && P.MonthlyReportMonth <= 12 ? P.MonthlyReportMonth - 1 : 0;
}

void TPeriodicalReportParametersEditorState::GetParameters(TPeriodicalReportParameters& P) const
{
    P.UseReportNumber = Selection == TPeriodicalReportSelection::ReportNumber;
    P.UseReportDateAndTime = Selection == TPeriodicalReportSelection::ReportDateAndTime;
    P.PrepareMonthlyReport = Selection == TPeriodicalReportSelection::MonthlyReport;
    P.FromReportNumber = NumberOf(FromReportNumber);
    P.ToReportNumber = NumberOf(ToReportNumber);
    P.FromReportDateAndTime = std::floor(FromDate);
    // The end becomes 23:59:59.999 of the chosen day, so the inclusive date check covers that
    // whole day; e.g. 45000.0 becomes about 45000.99999999.
    P.ToReportDateAndTime = std::floor(ToDate) + LastMillisecondOfDay;
    // When no valid year is selected, P keeps its previous MonthlyReportYear.
    if (YearIndex >= 0 && YearIndex < Years.size())
        P.MonthlyReportYear = Years[YearIndex].toInt();
    P.MonthlyReportMonth = MonthIndex + 1;
}

void TPeriodicalReportParametersEditorState::ResetClick()
{
    // A fresh object built on the same clock carries the defaults that Reset sets, so no
    // parameters held elsewhere are touched.
    SetParameters(TPeriodicalReportParameters(FClock));
}

void TPeriodicalReportParametersEditorState::SetFromDateToTodayClick()
{
    FromDate = Today();
}
void TPeriodicalReportParametersEditorState::SetToDateToTodayClick()
{
    ToDate = Today();
}

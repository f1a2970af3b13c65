// The periodical report's range: defaults on a given day, the three range
// tests (month ends checked against Python's calendar), the warnings, and
// the editor's state without its window.
#include "common/Conversions.h"
#include "support/Python.h"
#include "support/TestDates.h"
#include "viewers/PeriodicalReportParameters.h"
#include "viewers/PeriodicalReportParametersEditorState.h"

#include <gtest/gtest.h>

using TestDates::DT;
using P = TPeriodicalReportParameters;
using S = TPeriodicalReportParametersEditorState;

namespace {

// Returns a clock that always yields `now`. The lambda captures the moment by value, so the clock
// stays usable after At returns and can be handed to several objects.
TPeriodicalReportClock At(TDateTime now)
{
    return [now] { return now; };
}

} // namespace

// Defaults follow the clock. The monthly year and month are the month before today, and January
// rolls back a year: 2023-01-15 gives 2022-12, 2018-01-01 gives 2017-12. The upper date bound is
// the start of the day after today: 2024-12-31 23:59:59.999 floors to 2024-12-31, and +1 gives
// 2025-01-01.
TEST(PeriodicalReportParameters, ResetOnAGivenDay)
{
    // Each case is a moment and the year and month the monthly fields must take from it.
    const struct {
        TDateTime today;
        int year, month;
    } cases[] = {
        {DT(2023, 1, 15, 10, 30), 2022, 12},
        {DT(2023, 3, 15), 2023, 2},
        {DT(2024, 12, 31, 23, 59, 59, 999), 2024, 11},
        {DT(2018, 1, 1), 2017, 12},
    };
    for (const auto& c : cases) {
        P p(At(c.today));
        EXPECT_EQ(p.MonthlyReportYear, c.year);
        EXPECT_EQ(p.MonthlyReportMonth, c.month);
        EXPECT_TRUE(p.UseReportNumber);
        EXPECT_FALSE(p.UseReportDateAndTime);
        EXPECT_FALSE(p.PrepareMonthlyReport);
        EXPECT_EQ(p.FromReportNumber, 1);
        EXPECT_EQ(p.ToReportNumber, 9999);
        EXPECT_EQ(p.FromReportDateAndTime, DT(2016, 1, 1));
        EXPECT_EQ(p.ToReportDateAndTime, std::floor(c.today) + 1);
        EXPECT_EQ(p.ReportType, TPeriodicalReportType::prtFull);
    }
    // Reset puts every value back.
    P p(At(DT(2023, 3, 15)));
    p.UseReportNumber = false;
    p.PrepareMonthlyReport = true;
    p.MonthlyReportYear = 1999;
    p.ToReportNumber = 5;
    p.ReportType = TPeriodicalReportType::prtSummary;
    // Reset takes its defaults from the clock given at construction, so the year comes back as
    // 2023 and not as the 1999 written above.
    p.Reset();
    EXPECT_TRUE(p.UseReportNumber);
    EXPECT_FALSE(p.PrepareMonthlyReport);
    EXPECT_EQ(p.MonthlyReportYear, 2023);
    EXPECT_EQ(p.ToReportNumber, 9999);
    EXPECT_EQ(p.ReportType, TPeriodicalReportType::prtFull);
}

// Both bounds of the number range and of the date range are inclusive. A 0..0 number range
// excludes report 1.
TEST(PeriodicalReportParameters, RangeTestsBoundsIncluded)
{
    P p(At(DT(2023, 6, 1)));
    p.FromReportNumber = 10;
    p.ToReportNumber = 12;
    EXPECT_FALSE(p.RecordNumberIsInRange(9));
    EXPECT_TRUE(p.RecordNumberIsInRange(10));
    EXPECT_TRUE(p.RecordNumberIsInRange(12));
    EXPECT_FALSE(p.RecordNumberIsInRange(13));
    p.FromReportNumber = p.ToReportNumber = 0;
    EXPECT_FALSE(p.RecordNumberIsInRange(1));

    // The upper bound is the last millisecond of May 31, so the whole last day counts.
    p.FromReportDateAndTime = DT(2023, 5, 1);
    p.ToReportDateAndTime = DT(2023, 5, 31, 23, 59, 59, 999);
    EXPECT_TRUE(p.DateAndTimeIsInRange(DT(2023, 5, 31, 23, 59, 59)));
    EXPECT_TRUE(p.DateAndTimeIsInRange(DT(2023, 5, 1)));
    EXPECT_FALSE(p.DateAndTimeIsInRange(DT(2023, 4, 30, 23, 59, 59, 999)));
    EXPECT_FALSE(p.DateAndTimeIsInRange(DT(2023, 6, 1)));
}

// February 2020 has 29 days, and its last millisecond is still inside the month. The neighbouring
// instants on either side, March 1 and the end of January 31, are outside.
TEST(PeriodicalReportParameters, MonthlyTestFebruaryOfALeapYear)
{
    P p(At(DT(2023, 6, 1)));
    p.MonthlyReportYear = 2020;
    p.MonthlyReportMonth = 2;
    EXPECT_TRUE(p.YearAndMonthIsInRange(DT(2020, 2, 1)));
    EXPECT_TRUE(p.YearAndMonthIsInRange(DT(2020, 2, 29, 23, 59, 59, 999)));
    EXPECT_FALSE(p.YearAndMonthIsInRange(DT(2020, 3, 1)));
    EXPECT_FALSE(p.YearAndMonthIsInRange(DT(2020, 1, 31, 23, 59, 59, 999)));
    // A month that does not exist holds nothing.
    p.MonthlyReportMonth = 13;
    EXPECT_FALSE(p.YearAndMonthIsInRange(DT(2020, 12, 31)));
    p.MonthlyReportMonth = 0;
    EXPECT_FALSE(p.YearAndMonthIsInRange(DT(2020, 1, 1)));
}

// Checks MonthBounds against Python's calendar.monthrange for eight years. These cover century
// years 1900 and 2100, which have a 28-day February, and 2000, which has a 29-day February. Python
// prints one "year month days" line per month, so 8 × 12 = 96 lines are expected.
TEST(PeriodicalReportParameters, MonthEndsAsPythonsCalendarHasThem)
{
    const QString out = TestPython::Run(QStringLiteral("import calendar\n"
                                                       "for y in (1900, 2000, 2018, 2019, 2020, 2023, 2024, 2100):\n"
                                                       "    for m in range(1, 13):\n"
                                                       "        print(y, m, calendar.monthrange(y, m)[1])\n"));
    // SkipEmptyParts drops the empty piece after the final newline, so only the 96 data lines
    // remain.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8 * 12);
    P p(At(DT(2023, 6, 1)));
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        p.MonthlyReportYear = f[0].toInt();
        p.MonthlyReportMonth = f[1].toInt();
        const int days = f[2].toInt();
        TDateTime first = 0, last = 0;
        // ASSERT stops this test at the first month MonthBounds refuses; the failing input line is
        // printed with it.
        ASSERT_TRUE(p.MonthBounds(first, last)) << line.toStdString();
        // The bounds differ by whole days, so for a 31-day month, last − first + 1 = 31.
        EXPECT_EQ(last - first + 1, days) << line.toStdString();
        // TDateTime's day zero is 1899-12-30, so this DT is the time 23:59:59.999 alone. Adding it
        // gives the final millisecond of the month's last day, which must still be inside. `last +
        // 1` is the next month's first day and must be outside.
        EXPECT_TRUE(p.YearAndMonthIsInRange(last + DT(1899, 12, 30, 23, 59, 59, 999))) << line.toStdString();
        EXPECT_FALSE(p.YearAndMonthIsInRange(last + 1)) << line.toStdString();
    }
}

TEST(PeriodicalReportParameters, WarningsOfTheFourSelections)
{
    P p(At(DT(2023, 6, 1)));
    S s(At(DT(2023, 6, 1)));
    s.SetParameters(p);
    s.FromReportNumber = QStringLiteral("abc");
    s.ToReportNumber = QStringLiteral("0");
    // Text that is not a number ("abc") reads back as 0, and "0" also gives 0. The message then
    // names the range 0..0.
    s.GetParameters(p);
    EXPECT_EQ(p.FromReportNumber, 0);
    EXPECT_EQ(p.NoDailyReportsInRangeMessage(),
              QString::fromUtf8("Nie znaleziono raportów dobowych o numerach między 0 a 0."));

    p.UseReportNumber = false;
    p.UseReportDateAndTime = true;
    p.FromReportDateAndTime = DT(2023, 5, 1);
    p.ToReportDateAndTime = DT(2023, 5, 31, 23, 59, 59, 999);
    // The date message shows dates only: 23:59:59.999 on May 31 prints as 2023-05-31.
    EXPECT_EQ(p.NoDailyReportsInRangeMessage(),
              QString::fromUtf8("Nie znaleziono raportów dobowych wykonanych między 2023-05-01 a 2023-05-31."));

    p.UseReportDateAndTime = false;
    p.PrepareMonthlyReport = true;
    p.MonthlyReportYear = 2023;
    p.MonthlyReportMonth = 3;
    // The monthly message names the month in the form the sentence needs: 3 gives "marcu", 9 gives
    // "wrześniu".
    EXPECT_EQ(p.NoDailyReportsInRangeMessage(),
              QString::fromUtf8("Nie znaleziono raportów dobowych wykonanych w marcu 2023."));
    p.MonthlyReportMonth = 9;
    EXPECT_EQ(p.NoDailyReportsInRangeMessage(),
              QString::fromUtf8("Nie znaleziono raportów dobowych wykonanych w wrześniu 2023."));

    p.PrepareMonthlyReport = false;
    // With none of the three selection flags set, the message names no range.
    EXPECT_EQ(p.NoDailyReportsInRangeMessage(),
              QString::fromUtf8("Nie znaleziono raportów dobowych w podanym zakresie."));
}

// Edit hands the object to the editor callback registered with AppServices. With an empty
// callback, Edit returns false. The setter returns the callback it replaces, which is restored at
// the end. Every check here is an EXPECT, so control always reaches that restore.
TEST(PeriodicalReportParameters, EditWithoutAnEditorIsACancel)
{
    P p;
    const auto previous = AppServices::SetPeriodicalReportParametersEditor({});
    EXPECT_FALSE(p.Edit(0, 0));
    int calls = 0;
    // The callback receives the very object and the position passed to Edit. Its changes stay in
    // the object, and its return value becomes Edit's result.
    AppServices::SetPeriodicalReportParametersEditor([&](P& edited, int left, int top) {
        ++calls;
        EXPECT_EQ(&edited, &p);
        EXPECT_EQ(left, 12);
        EXPECT_EQ(top, 34);
        edited.ToReportNumber = 77;
        return true;
    });
    EXPECT_TRUE(p.Edit(12, 34));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(p.ToReportNumber, 77);
    AppServices::SetPeriodicalReportParametersEditor(previous);
}

// ---- The editor's state ----------------------------------------------------------------

TEST(PeriodicalReportParametersEditorState, YearsAndThePreviousMonthAtCreation)
{
    // The years offered run from 2018 to the clock's year. The preselected month is the previous
    // one, with MonthIndex zero-based: February is 1 and December is 11.
    S march(At(DT(2023, 3, 15)));
    EXPECT_EQ(march.Years, (QStringList{"2018", "2019", "2020", "2021", "2022", "2023"}));
    EXPECT_EQ(march.Years[march.YearIndex], QStringLiteral("2023"));
    EXPECT_EQ(march.MonthIndex, 1);

    S january(At(DT(2023, 1, 15)));
    EXPECT_EQ(january.Years[january.YearIndex], QStringLiteral("2022"));
    EXPECT_EQ(january.MonthIndex, 11);

    // January 2018: the year before is not offered, so no year is selected.
    S first(At(DT(2018, 1, 10)));
    EXPECT_EQ(first.Years, QStringList{"2018"});
    EXPECT_EQ(first.YearIndex, -1);
    S early(At(DT(2017, 5, 1)));
    EXPECT_TRUE(early.Years.isEmpty());
}

// Values copied into the editor state and back. SetParameters picks the MonthlyReport selection
// because PrepareMonthlyReport is set. The editor's dates drop the time of day, so 08:30 becomes
// midnight.
TEST(PeriodicalReportParametersEditorState, ValuesInAndOut)
{
    const auto clock = At(DT(2023, 6, 10, 14, 0));
    P p(clock);
    p.UseReportNumber = false;
    p.PrepareMonthlyReport = true;
    p.FromReportNumber = 10;
    p.ToReportNumber = 12;
    p.FromReportDateAndTime = DT(2023, 5, 1, 8, 30);
    p.ToReportDateAndTime = DT(2023, 5, 31, 6, 0);
    p.MonthlyReportYear = 2020;
    p.MonthlyReportMonth = 2;
    S s(clock);
    s.SetParameters(p);
    EXPECT_EQ(s.Selection, TPeriodicalReportSelection::MonthlyReport);
    EXPECT_EQ(s.FromReportNumber, QStringLiteral("10"));
    EXPECT_EQ(s.ToReportNumber, QStringLiteral("12"));
    EXPECT_EQ(s.FromDate, DT(2023, 5, 1));
    EXPECT_EQ(s.ToDate, DT(2023, 5, 31));
    EXPECT_EQ(s.Years[s.YearIndex], QStringLiteral("2020"));
    EXPECT_EQ(s.MonthIndex, 1);

    // GetParameters turns the selection into exactly one of the three flags. It widens the dates
    // to the start of the from-day and the last millisecond of the to-day. The number and month
    // fields pass through unchanged.
    s.Selection = TPeriodicalReportSelection::ReportDateAndTime;
    P out(clock);
    s.GetParameters(out);
    EXPECT_FALSE(out.UseReportNumber);
    EXPECT_TRUE(out.UseReportDateAndTime);
    EXPECT_FALSE(out.PrepareMonthlyReport);
    EXPECT_EQ(out.FromReportNumber, 10);
    EXPECT_EQ(out.ToReportNumber, 12);
    // The whole of both days.
    EXPECT_EQ(out.FromReportDateAndTime, DT(2023, 5, 1));
    EXPECT_EQ(out.ToReportDateAndTime, DT(2023, 5, 31, 23, 59, 59, 999));
    EXPECT_TRUE(out.DateAndTimeIsInRange(DT(2023, 5, 31, 23, 59, 59)));
    EXPECT_EQ(out.MonthlyReportYear, 2020);
    EXPECT_EQ(out.MonthlyReportMonth, 2);
}

// A year outside the offered list leaves YearIndex at -1. GetParameters then keeps the object's
// year (2012) instead of reading the list, while the month is still written back.
TEST(PeriodicalReportParametersEditorState, NoYearSelectedKeepsTheYear)
{
    const auto clock = At(DT(2023, 6, 10));
    P p(clock);
    p.MonthlyReportYear = 2012; // not offered
    p.MonthlyReportMonth = 7;
    S s(clock);
    s.SetParameters(p);
    EXPECT_EQ(s.YearIndex, -1);
    s.GetParameters(p);
    EXPECT_EQ(p.MonthlyReportYear, 2012);
    EXPECT_EQ(p.MonthlyReportMonth, 7);
}

TEST(PeriodicalReportParametersEditorState, DefaultsAndTodayButtons)
{
    const auto clock = At(DT(2023, 3, 15, 17, 45));
    P p(clock);
    p.UseReportNumber = false;
    p.UseReportDateAndTime = true;
    p.ToReportNumber = 5;
    S s(clock);
    s.SetParameters(p);
    // ResetClick rebuilds the editor's fields from the clock. The selection becomes by number, the
    // to-number 9999, and the from-date 2016-01-01. The to-date becomes the day after today
    // (2023-03-16), and the month becomes February 2023.
    s.ResetClick();
    EXPECT_EQ(s.Selection, TPeriodicalReportSelection::ReportNumber);
    EXPECT_EQ(s.ToReportNumber, QStringLiteral("9999"));
    EXPECT_EQ(s.FromDate, DT(2016, 1, 1));
    EXPECT_EQ(s.ToDate, DT(2023, 3, 16));
    EXPECT_EQ(s.Years[s.YearIndex], QStringLiteral("2023"));
    EXPECT_EQ(s.MonthIndex, 1);
    // The edited object is untouched until OK.
    EXPECT_EQ(p.ToReportNumber, 5);
    EXPECT_TRUE(p.UseReportDateAndTime);

    s.FromDate = DT(2020, 1, 1);
    // The "today" buttons set a date to the clock's day with the 17:45 dropped.
    s.SetFromDateToTodayClick();
    EXPECT_EQ(s.FromDate, DT(2023, 3, 15));
    s.SetToDateToTodayClick();
    EXPECT_EQ(s.ToDate, DT(2023, 3, 15));
}

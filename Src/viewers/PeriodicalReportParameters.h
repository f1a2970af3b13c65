#pragma once
// Which daily reports a periodical report covers: a range of daily-report
// numbers, a range of dates or one calendar month. The fiscal-memory viewer
// keeps one object for its whole life (the next report starts from the last
// values); the printout builder and the device's periodical-report printer
// read it. Nothing of it is stored between runs.
//
// The three Use flags are alternatives; readers test them in the order
// number, date, month. "Today" comes from the clock given at construction,
// so the defaults can be tested on any date.

#include "common/Types.h"
#include "common/UnitText.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

enum class TPeriodicalReportType { prtFull, prtSummary };

// The current local date and time (NowDateTime when empty).
using TPeriodicalReportClock = std::function<TDateTime()>;

// Texts of unit "FiscalMemory.PeriodicalReport.Parameters".
extern TUnitText rstrNoDailyReportsWithNumbers;  // %d from, %d to
extern TUnitText rstrNoDailyReportsBetweenDates; // %s from, %s to ("YYYY-MM-DD")
extern TUnitText rstrNoDailyReportsInMonth;      // %s month (locative), %d year
extern TUnitText rstrNoDailyReportsInRange;
// The month names in the locative case, January first.
extern TUnitText* const rstrMonthsLocative[12];

class TPeriodicalReportParameters;

// The modal editor: true (and the parameters changed) when confirmed.
using TPeriodicalReportParametersEditFunction =
    std::function<bool(TPeriodicalReportParameters& Parameters, int Left, int Top)>;

namespace AppServices {
// Installs the editor (the widgets library's, or a stand-in in tests);
// returns the previous one. Without one, Edit answers false.
TPeriodicalReportParametersEditFunction
SetPeriodicalReportParametersEditor(TPeriodicalReportParametersEditFunction editor);
} // namespace AppServices

class TPeriodicalReportParameters {
public:
    // Fills Months in the current language, then Reset.
    explicit TPeriodicalReportParameters(TPeriodicalReportClock Clock = {});

    // By numbers 1..9999; dates 2016-01-01 to tomorrow 00:00; the previous
    // month (January: December of the year before); full report.
    void Reset();

    const TPeriodicalReportClock& Clock() const { return FClock; }
    TDateTime Now() const;

    // Bounds inclusive.
    bool RecordNumberIsInRange(int32_t RecordNumber) const
    {
        return FromReportNumber <= RecordNumber && RecordNumber <= ToReportNumber;
    }
    bool DateAndTimeIsInRange(TDateTime DateAndTime) const
    {
        return FromReportDateAndTime <= DateAndTime && DateAndTime <= ToReportDateAndTime;
    }
    // From the first day of the month 00:00:00.000 to its last day
    // 23:59:59.999 (times taken to the whole millisecond); false for a month
    // that does not exist.
    bool YearAndMonthIsInRange(TDateTime DateAndTime) const;
    // The first and last day of the month at midnight; false for a month
    // that does not exist.
    bool MonthBounds(TDateTime& FirstDay, TDateTime& LastDay) const;

    // The warning when no daily report matched.
    QString NoDailyReportsInRangeMessage() const;

    // The installed editor at (Left, Top); true when the user confirmed.
    bool Edit(int Left, int Top);

    bool UseReportNumber = true;
    int32_t FromReportNumber = 1;
    int32_t ToReportNumber = 9999;
    bool UseReportDateAndTime = false;
    TDateTime FromReportDateAndTime = 0;
    TDateTime ToReportDateAndTime = 0;
    bool PrepareMonthlyReport = false;
    int32_t MonthlyReportYear = 0;
    int32_t MonthlyReportMonth = 1;
    TPeriodicalReportType ReportType = TPeriodicalReportType::prtFull;
    // The month names in the locative case, as they were when the object was
    // made (a later language switch leaves them).
    QStringList Months;

private:
    TPeriodicalReportClock FClock;
};

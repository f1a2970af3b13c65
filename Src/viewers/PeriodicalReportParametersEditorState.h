#pragma once
// What the periodical report editor shows, without widgets: which of the
// three selections is chosen, the report numbers as typed, the two dates, the
// years offered and the chosen year and month entries. The form
// (gui/PeriodicalReportParametersEditor.h) mirrors it; tests drive it
// directly.

#include "common/Types.h"
#include "viewers/PeriodicalReportParameters.h"

#include <QString>
#include <QStringList>

enum class TPeriodicalReportSelection { ReportNumber, ReportDateAndTime, MonthlyReport };

class TPeriodicalReportParametersEditorState {
public:
    // The first year offered.
    static constexpr int FirstYear = 2018;
    // Report numbers take at most this many characters.
    static constexpr int ReportNumberLength = 4;

    // The years from FirstYear to the current one (none before FirstYear)
    // with the previous month selected (January: December of the year
    // before, when that year is offered).
    explicit TPeriodicalReportParametersEditorState(TPeriodicalReportClock Clock = {});

    void SetParameters(const TPeriodicalReportParameters& Parameters);
    // Numbers that are no integers read 0; the dates run from 00:00:00.000 of
    // the first to 23:59:59.999 of the last. Without a year entry selected the
    // year stays as the parameters hold it.
    void GetParameters(TPeriodicalReportParameters& Parameters) const;

    // "Domyślne": the values of new parameters; the edited object changes only
    // with OK.
    void ResetClick();
    void SetFromDateToTodayClick();
    void SetToDateToTodayClick();

    // The position of a year in Years; -1 when it is not offered.
    int YearIndexOf(int Year) const;

    TPeriodicalReportSelection Selection = TPeriodicalReportSelection::ReportNumber;
    QString FromReportNumber = QStringLiteral("1");
    QString ToReportNumber = QStringLiteral("9999");
    TDateTime FromDate = 0; // dates only
    TDateTime ToDate = 0;
    QStringList Years;
    int YearIndex = -1; // -1: no year selected
    int MonthIndex = 0; // 0 January .. 11 December

private:
    TDateTime Today() const;
    TPeriodicalReportClock FClock;
};

#pragma once
// The modal drop-down editor of the periodical report's range: report
// numbers, report dates or one month of one year. A borderless form over a
// TPeriodicalReportParametersEditorState; every handler reads the controls
// into the state, runs there and shows the state again.

#include "viewers/PeriodicalReportParametersEditorState.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDateTimeSelector;

class TPeriodicalReportParametersEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 367;
    static constexpr int FormHeight = 229;

    explicit TPeriodicalReportParametersEditor(QWidget* parent = nullptr, TPeriodicalReportClock Clock = {});

    TPeriodicalReportParametersEditorState& State() { return FState; }

    void SetParameters(const TPeriodicalReportParameters& Parameters);
    void GetParameters(TPeriodicalReportParameters& Parameters);

    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    // The controls (tests find them by object name too).
    QRadioButton *UseReportNumber = nullptr, *UseReportDateAndTime = nullptr, *PrepareMonthlyReport = nullptr;
    QLineEdit *FromReportNumber = nullptr, *ToReportNumber = nullptr;
    TDateTimeSelector *FromDate = nullptr, *ToDate = nullptr;
    QPushButton *SetFromDateAndTimeToNow = nullptr, *SetToDateAndTimeToNow = nullptr;
    QComboBox *MonthlyReportYear = nullptr, *MonthlyReportMonth = nullptr;
    QPushButton *OK = nullptr, *Cancel = nullptr, *Reset = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Pull();
    void Push();
    template <typename F> void Handle(F f)
    {
        Pull();
        f();
        Push();
    }

    TPeriodicalReportParametersEditorState FState;
};

// Edits the parameters in the modal editor at (Left, Top): true (and the
// parameters changed) only when the user confirmed.
bool EditPeriodicalReportParameters(TPeriodicalReportParameters& Parameters, int Left, int Top,
                                    QWidget* Parent = nullptr);

// Makes TPeriodicalReportParameters::Edit use this editor.
void InstallPeriodicalReportParametersEditor();

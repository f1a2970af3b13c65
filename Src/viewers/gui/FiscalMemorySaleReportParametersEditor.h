#pragma once
// The modal drop-down editor of the fiscal-memory sale report: the sale
// kinds, the date bounds, the total bounds and the summary switch. A
// borderless form over a TFiscalMemorySaleReportParametersEditorState; every
// handler reads the controls into the state, runs there and shows the state
// again.

#include "viewers/FiscalMemorySaleReportParameters.h"
#include "viewers/FiscalMemorySaleReportParametersEditorState.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDateTimeSelector;

class TFiscalMemorySaleReportParametersEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 370;
    static constexpr int FormHeight = 310;

    explicit TFiscalMemorySaleReportParametersEditor(QWidget* parent = nullptr);

    TFiscalMemorySaleReportParametersEditorState& State() { return FState; }

    void SetParameters(const TFiscalMemorySaleReportParameters& Parameters);
    void GetParameters(TFiscalMemorySaleReportParameters& Parameters);

    void RecordTypesClick(int Row);
    void SelectAllClick();
    void SelectNoneClick();
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    // The controls (tests find them by object name too).
    QListWidget* RecordTypes = nullptr;
    QPushButton *SelectAll = nullptr, *SelectNone = nullptr;
    QLineEdit *FromTotalAmount = nullptr, *ToTotalAmount = nullptr;
    QCheckBox *UseFromDateAndTime = nullptr, *UseToDateAndTime = nullptr;
    TDateTimeSelector *FromDateAndTime = nullptr, *ToDateAndTime = nullptr;
    QPushButton *SetFromDateAndTimeToNow = nullptr, *SetToDateAndTimeToNow = nullptr;
    QCheckBox* AddSummary = nullptr;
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

    TFiscalMemorySaleReportParametersEditorState FState;
};

// Edits the parameters in the modal editor at (Left, Top): true (and the
// parameters changed) only when the user confirmed.
bool EditFiscalMemorySaleReportParameters(TFiscalMemorySaleReportParameters& Parameters, int Left, int Top,
                                          QWidget* Parent = nullptr);

// Makes TFiscalMemorySaleReportParameters::Edit use this editor.
void InstallFiscalMemorySaleReportParametersEditor();

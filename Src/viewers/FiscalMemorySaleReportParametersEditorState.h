#pragma once
// What the fiscal-memory sale report editor shows, without widgets: the four
// sale kinds of the catalogue with their marks, the two date bounds, the
// total bounds as typed and the summary switch. The form
// (gui/FiscalMemorySaleReportParametersEditor.h) mirrors it; tests drive it
// directly.

#include "common/Types.h"

#include <QString>
#include <cstdint>
#include <vector>

class TFiscalMemorySaleReportParameters;

class TFiscalMemorySaleReportParametersEditorState {
public:
    struct TRow {
        QString Text;     // the kind's name in the catalogue
        uint64_t Bit = 0; // the kind's bit of the mask
        bool Checked = false;
    };

    // The rows of the sale kinds in catalogue order, none checked.
    TFiscalMemorySaleReportParametersEditorState();

    // A click on a line toggles its mark, once.
    void RecordTypesClick(int Row);
    void SelectAllClick();
    void SelectNoneClick();
    // The values of new parameters; the edited object changes only with OK.
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    // The bits of the checked kinds.
    uint64_t GetCheckedRecordTypes() const;

    void SetParameters(const TFiscalMemorySaleReportParameters& Parameters);
    // A bound that is no amount reads 0.
    void GetParameters(TFiscalMemorySaleReportParameters& Parameters) const;

    std::vector<TRow> RecordTypes;
    bool UseFromDateAndTime = false, UseToDateAndTime = false;
    TDateTime FromDateAndTime = 0, ToDateAndTime = 0;
    QString FromTotalAmount = QStringLiteral("0");
    QString ToTotalAmount = QStringLiteral("0");
    bool AddSummary = false;
};

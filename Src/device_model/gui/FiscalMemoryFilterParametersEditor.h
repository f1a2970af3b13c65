#pragma once
// The record filter editor: a modal, borderless drop-down form over a
// TFiscalMemoryFilterEditorState (device_model/FiscalMemoryFilterEditorState.h),
// which holds the values and every rule of the form. Several kinds may be
// checked (viewer parameters) or exactly one (reader parameters), plus the
// record-number range, the date-time range (the two kinds of bound exclude
// each other) and, for the reader, whether earlier data are deleted first.
//
// The form is laid out with Qt layouts (FormWidth x FormHeight is its
// starting size); its controls carry object names ("RecordTypes",
// "SelectAll", "SelectNone", "OK", "Cancel", "Reset", "UseFromRecordNumber",
// "FromRecordNumber", "UseToRecordNumber", "ToRecordNumber",
// "UseFromDateAndTime", "FromDateAndTime", "UseToDateAndTime",
// "ToDateAndTime", "SetFromDateAndTimeToNow", "SetToDateAndTimeToNow",
// "ClearPreviousData").
//
// The marking settings (colours and font styles) are not edited here: their
// groups are never shown, so the editor leaves them as they are.

#include "common/UnitText.h"
#include "device_model/FiscalMemoryFilterEditorState.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDateTimeSelector;

// Texts of unit "FiscalMemory.Filter.Parameters.Editor".
extern TUnitText rstrFMFilterRecordNumberOutOfRange; // %s text, %s field caption

class TFiscalMemoryFilterParametersEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 434;
    static constexpr int FormHeight = 592;

    explicit TFiscalMemoryFilterParametersEditor(QWidget* parent = nullptr);
    ~TFiscalMemoryFilterParametersEditor() override;

    void SetParameters(const TFiscalMemoryFilterParameters& Parameters);
    void GetParameters(TFiscalMemoryFilterParameters& Parameters) const;

    // Handlers.
    void SelectAllClick();
    void SelectNoneClick();
    // A change of the line's mark (a click on its text or its box).
    void RecordTypesClickCheck(int Row);
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();
    // OK: refused, with an error box, while a record-number field in force
    // holds a number outside the 32-bit range.
    void OKClick();
    void CancelClick();

    bool AllowMultiCheck() const { return FState.AllowMultiCheck(); }
    const TRecordTypesList& RecordTypesList() const { return FState.RecordTypes(); }
    const TFiscalMemoryFilterEditorState& State() const { return FState; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // Enter clicks OK, Esc clicks Cancel; true when the key was taken.
    bool FormKeyDown(int Key);
    // The marks, switches and what is shown, from the state; with the typed
    // values too (ShowValues); the chosen dates into the state (Collect).
    void Show();
    void ShowValues();
    void Collect() const;

    mutable TFiscalMemoryFilterEditorState FState;
    bool FShowing = false;

    QListWidget* FRecordTypes;
    QPushButton* FSelectAll;
    QPushButton* FSelectNone;
    QPushButton* FOK;
    QPushButton* FCancel;
    std::array<QCheckBox*, 4> FUse{};
    QLineEdit* FFromRecordNumber;
    QLineEdit* FToRecordNumber;
    TDateTimeSelector* FFromDateAndTime;
    TDateTimeSelector* FToDateAndTime;
    QCheckBox* FClearPreviousData;
};

// Shows the editor for the parameters at a screen place; true when the user
// confirmed with OK (the parameters then hold the edited values).
bool EditFiscalMemoryFilterParameters(TFiscalMemoryFilterParameters& Parameters, int Left, int Top);

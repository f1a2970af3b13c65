#pragma once
// The record filter editor: a modal, borderless drop-down form over a
// TFiscalMemoryFilterParameters. Several kinds may be checked (viewer
// parameters) or exactly one (reader parameters, SingleRecordType), plus the
// record-number range, the date-time range (the two kinds of bound exclude
// each other) and, for the reader, whether earlier data are deleted first.
//
// The marking settings (colours and font styles) are not edited here: their
// groups are never shown, so the editor leaves them as they are.

#include "common/UnitText.h"
#include "device_model/FMRecordTypesList.h"
#include "device_model/FiscalMemoryFilterParameters.h"

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QFrame;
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

    // The place of a form of the given width for a wanted Left and Top: moved
    // left so that it ends at the screen's right edge when it would stick out
    // (Left itself inside the screen); the top is never moved.
    static QPoint Placement(int Left, int Top, int Width, int ScreenWidth);

    // Handlers.
    void SelectAllClick();
    void SelectNoneClick();
    // A change of the line's mark (a click on its text or its box).
    void RecordTypesClickCheck(int Row);
    void ResetClick();
    void CheckBoxUseClick(QCheckBox* Sender);
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();
    // OK: refused, with an error box, while a record-number field in force
    // holds a number outside the 32-bit range.
    void OKClick();
    void CancelClick();

    bool AllowMultiCheck() const { return FAllowMultiCheck; }
    const TRecordTypesList& RecordTypesList() const { return FRecordTypesList; }

    // The controls, by their names.
    QListWidget* RecordTypes() const { return FRecordTypes; }
    QPushButton* SelectAll() const { return FSelectAll; }
    QPushButton* SelectNone() const { return FSelectNone; }
    QPushButton* OK() const { return FOK; }
    QPushButton* Cancel() const { return FCancel; }
    QPushButton* Reset() const { return FReset; }
    QCheckBox* UseFromRecordNumber() const { return FUseFromRecordNumber; }
    QLineEdit* FromRecordNumber() const { return FFromRecordNumber; }
    QCheckBox* UseToRecordNumber() const { return FUseToRecordNumber; }
    QLineEdit* ToRecordNumber() const { return FToRecordNumber; }
    QCheckBox* UseFromDateAndTime() const { return FUseFromDateAndTime; }
    TDateTimeSelector* FromDateAndTime() const { return FFromDateAndTime; }
    QCheckBox* UseToDateAndTime() const { return FUseToDateAndTime; }
    TDateTimeSelector* ToDateAndTime() const { return FToDateAndTime; }
    QPushButton* SetFromDateAndTimeToNow() const { return FSetFromDateAndTimeToNow; }
    QPushButton* SetToDateAndTimeToNow() const { return FSetToDateAndTimeToNow; }
    QCheckBox* ClearPreviousData() const { return FClearPreviousData; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // Enter clicks OK, Esc clicks Cancel; true when the key was taken.
    bool FormKeyDown(int Key);
    void ShowMarks();
    void CopyMarks();
    static bool ParseRecordNumber(const QString& Text, int32_t& Value, bool& InRange);

    TRecordTypesList FRecordTypesList;
    bool FAllowMultiCheck = true;
    bool FCheckBoxUseClickProcessing = false;

    QFrame* FBevel;
    QListWidget* FRecordTypes;
    QPushButton* FSelectAll;
    QPushButton* FSelectNone;
    QPushButton* FOK;
    QPushButton* FCancel;
    QPushButton* FReset;
    QCheckBox* FUseFromRecordNumber;
    QLineEdit* FFromRecordNumber;
    QCheckBox* FUseToRecordNumber;
    QLineEdit* FToRecordNumber;
    QCheckBox* FUseFromDateAndTime;
    TDateTimeSelector* FFromDateAndTime;
    QCheckBox* FUseToDateAndTime;
    TDateTimeSelector* FToDateAndTime;
    QPushButton* FSetFromDateAndTimeToNow;
    QPushButton* FSetToDateAndTimeToNow;
    QCheckBox* FClearPreviousData;
};

// Shows the editor for the parameters at a screen place; true when the user
// confirmed with OK (the parameters then hold the edited values).
bool EditFiscalMemoryFilterParameters(TFiscalMemoryFilterParameters& Parameters, int Left, int Top);

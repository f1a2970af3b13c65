#pragma once
// The modal, borderless editor "Odczytywane dokumenty" of the protected-memory
// read parameters, a thin form over TProtectedMemoryReaderParametersEditorState
// (device_link/ProtectedMemoryReaderParametersEditorState.h), which holds the
// values and the rules. Controls carry object names ("ReadMode",
// "FromDailyReportNumber", "ToDailyReportNumber", "Documents", "SelectAll",
// "SelectNone", "FromJPKId", "ToJPKId", "UseFromDateAndTime",
// "FromDateAndTime", "SetFromDateAndTimeToNow", "UseToDateAndTime",
// "ToDateAndTime", "SetToDateAndTimeToNow", "WithIDZ", "ClearPreviousData",
// "OK", "Cancel", "Reset"). Enter presses "Odczytaj", Esc "Anuluj".

#include "device_link/ProtectedMemoryReaderParametersEditorState.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDateTimeSelector;

class TProtectedMemoryReaderParametersEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormWidth = 338;
    static constexpr int FormHeight = 502;

    explicit TProtectedMemoryReaderParametersEditor(QWidget* parent = nullptr);

    void SetParameters(const TProtectedMemoryReaderParameters& Parameters);
    void GetParameters(TProtectedMemoryReaderParameters& Parameters);

    // Handlers.
    void ReadModeChange();
    void DocumentsClick(int Row);
    void SelectAllClick();
    void SelectNoneClick();
    void ResetClick();
    void SetFromDateAndTimeToNowClick();
    void SetToDateAndTimeToNowClick();

    const TProtectedMemoryReaderParametersEditorState& State() const { return FState; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool FormKeyDown(int Key);
    void Show();
    void Collect();

    TProtectedMemoryReaderParametersEditorState FState;
    bool FShowing = false;
    QComboBox* FReadMode;
    QLineEdit* FFromDailyReportNumber;
    QLineEdit* FToDailyReportNumber;
    QLabel* FDocumentsLabel;
    QListWidget* FDocuments;
    QPushButton* FSelectAll;
    QPushButton* FSelectNone;
    QLineEdit* FFromJPKId;
    QLineEdit* FToJPKId;
    QCheckBox* FUseFromDateAndTime;
    TDateTimeSelector* FFromDateAndTime;
    QPushButton* FSetFromNow;
    QCheckBox* FUseToDateAndTime;
    TDateTimeSelector* FToDateAndTime;
    QPushButton* FSetToNow;
    QCheckBox* FWithIDZ;
    QCheckBox* FClearPreviousData;
    QPushButton* FOK;
    QPushButton* FCancel;
};

// Shows the editor modally at Left, Top; on "Odczytaj" writes its values into
// Parameters and returns true (Cancel or Esc: false, Parameters unchanged).
// Whether the device is a software cash register comes from the parameters'
// device; VirtualECR is not needed for that.
bool EditProtectedMemoryReaderParameters(TProtectedMemoryReaderParameters& Parameters, int Left, int Top,
                                         bool VirtualECR = false);

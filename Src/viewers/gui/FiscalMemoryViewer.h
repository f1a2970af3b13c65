#pragma once
// The fiscal-memory viewer window: a child window of the main window over
// TFiscalMemoryViewerModel (viewers/FiscalMemoryViewerModel.h), which holds
// every rule. On the left the record list with its check boxes, the "check
// all" box and the count caption; on the right the selected record's text
// ("Dane zapisu") and, for a daily report, its printout picture
// ("Wizualizacja") with the picture's "Kopiuj" and "Zapisz..." commands. The
// tool bar carries the filter, the periodical report and the sale report;
// the checks of dates and completeness, the readout protocol and the data
// folder are hidden commands that work when triggered.
//
// The width of the list panel is kept in the viewer's own settings group
// ("FiscalMemoryViewer", value "RecordListPanel.Width").

#include "viewers/DeviceViewer.h"
#include "viewers/FiscalMemoryViewerModel.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class TFMRecordListView;
class TPrintoutPictureView;

class TFiscalMemoryViewer : public QWidget, public IDeviceViewer {
    Q_OBJECT
public:
    // IDeviceViewer
    TViewerKind ViewerKind() const override { return TViewerKind::FiscalMemory; }
    QString ViewerUniqueNumber() const override { return FModel->DeviceInfo().NumerUnikatowy(); }

    static constexpr int RecordListPanelWidth = 285;
    static constexpr int RecordListPanelMinWidth = 46;

    // The filter editor (the modal editor of device_model/gui unless a test
    // puts its own).
    static std::function<bool(TFiscalMemoryFilterParameters& Parameters, int Left, int Top)> FilterEditor;

    // Settings: the viewer's stored values (its form's group in the settings
    // file when null).
    explicit TFiscalMemoryViewer(std::unique_ptr<ISettingsStore> Settings = nullptr, QWidget* parent = nullptr);
    ~TFiscalMemoryViewer() override;

    TFiscalMemoryViewerModel& Model() { return *FModel; }
    void SetDeviceInfo(const TDeviceInfo& Value);
    QAction* Action(const char* name) const;

    // ---- Action handlers ----
    void ActionFilterExecute();
    void ActionPeriodicalReportExecute();
    void ActionPeriodicalReportGenerateExecute();
    void ActionPeriodicalReportPrintExecute();
    void ActionGenerateProducerReportExecute();
    void ActionSaleReportExecute();
    void ActionCheckDatesExecute();
    void ActionCheckCompletenessExecute();
    void ActionOpenDataFolderExecute();
    void ActionCopyPrintoutToClipboardExecute();
    void ActionSavePrintoutToFileExecute();

protected:
    bool event(QEvent* e) override;

private:
    void CreateActions();
    QAction* AddAction(const char* name, const QString& caption, void (TFiscalMemoryViewer::*handler)());
    void Run(const std::function<void()>& command);
    void Mirror();
    // The bottom-left corner of a tool button on the screen.
    QPoint BelowButton(QAction* action) const;

    std::unique_ptr<TFiscalMemoryViewerModel> FModel;
    QToolBar* FToolBar;
    QWidget* FRecordListPanel;
    QCheckBox* FCheckAll;
    QLabel* FCountLabel;
    TFMRecordListView* FRecordList;
    QSplitter* FSplitter;
    QTabWidget* FPageControl;
    QWidget* FDataTabSheet;
    QWidget* FPrintoutTabSheet;
    QPlainTextEdit* FData;
    TPrintoutPictureView* FPrintout;
    QMenu* FPeriodicalReportMenu;
    bool FMirroring = false;
};

// A new viewer window on a copy of the device information (the caller keeps
// its own), shown by the viewer host. Returns the window.
TFiscalMemoryViewer* ShowFiscalMemoryViewer(const TDeviceInfo& ADeviceInfo);
// Opens a viewer on a fiscal-memory storage folder the user chose: the folder
// must hold stored records; its device's "Device.Info" is read from its
// parent, and the folder's data are brought into the device's own storage
// folder (viewers/StorageFolderCopy.h) unless it is that folder.
TFiscalMemoryViewer* OpenFiscalMemoryViewer(const QString& AFolder);

#pragma once
// The protected-memory viewer window: a thin MDI child over its model
// (viewers/ProtectedMemoryViewerModel.h). On the left the document list with
// its check boxes and count, on the right the JPK, the printout picture and
// the metadata; the tool bar and pop-up menus carry the viewer's commands.
// The check-data menu is built from the registered check commands
// (viewers/PMViewerServices.h); "ActionVerify", "ActionVerifySingleDocument"
// and "ActionVerifyMultipleDocuments" run the registered commands of those
// names.

#include "viewers/ProtectedMemoryViewerModel.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TQtPrintJobTarget;

class TProtectedMemoryViewer : public QWidget {
    Q_OBJECT
public:
    // The stores must outlive the window.
    TProtectedMemoryViewer(ISettingsStore& ViewerStore, ISettingsStore& MainStore, QWidget* parent = nullptr);
    ~TProtectedMemoryViewer() override;

    TProtectedMemoryViewerModel& Model() { return *FModel; }
    void SetDeviceInfo(const TDeviceInfo& Value);
    QAction* Action(const QString& Name) const;
    QMenu* Menu(const QString& Name) const;
    // Runs a command as its handler does (the central error display gets
    // what it raises through the application).
    void Execute(const std::function<void()>& Command);

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* AddAction(const char* Name, const QString& Caption, const std::function<void()>& Handler);
    QToolButton* AddToolButton(const char* Name, QAction* Action);
    void BuildCheckDataMenu();
    void RunRegistered(const QString& Name);
    void ShowModel();
    void ShowCount();
    void ShowCheckAll();
    void ShowBusy(bool Busy);
    void ExecuteFilter();
    void ExecuteSaleReport(bool Aggregated);
    QPoint BelowButton(const char* Name) const;

    ISettingsStore& FViewerStore;
    std::unique_ptr<TProtectedMemoryViewerModel> FModel;
    std::unique_ptr<TQtPrintJobTarget> FPrintJob;
    std::unique_ptr<IDocumentReprint> FReprint;
    QCheckBox* FCheckAll = nullptr;
    QLabel* FCount = nullptr;
    QListView* FList = nullptr;
    QTabWidget* FPages = nullptr;
    QPlainTextEdit* FJPK = nullptr;
    QPlainTextEdit* FMetaData = nullptr;
    QScrollArea* FPrintoutBox = nullptr;
    QLabel* FPrintoutImage = nullptr;
    QWidget* FPrintoutTab = nullptr;
    QWidget* FMetaDataTab = nullptr;
    QWidget* FListPanel = nullptr;
    QMenu* FCheckDataMenu = nullptr;
};

// Where a new viewer goes (the main window's child windows); without one the
// viewer is shown as a window of its own.
using TViewerHost = std::function<void(QWidget* Viewer)>;
TViewerHost SetProtectedMemoryViewerHost(TViewerHost Host);
// A new viewer on a copy of the device information, handed to the host.
TProtectedMemoryViewer* ShowProtectedMemoryViewer(const TDeviceInfo& DeviceInfo, ISettingsStore& ViewerStore,
                                                  ISettingsStore& MainStore);

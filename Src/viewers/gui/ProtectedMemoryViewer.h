#pragma once
// The protected-memory viewer window: a thin MDI child over its model
// (viewers/ProtectedMemoryViewerModel.h). On the left the document list with
// its check boxes and count, on the right the JPK, the printout picture and
// the metadata; the tool bar and pop-up menus carry the viewer's commands.
// The check-data menu is built from the registered check commands
// (viewers/PMViewerServices.h); "ActionVerify", "ActionVerifySingleDocument"
// and "ActionVerifyMultipleDocuments" run the registered commands of those
// names.

#include "viewers/DeviceViewer.h"
#include "viewers/ProtectedMemoryViewerModel.h"
#include "viewers/gui/ViewerToolBarImages.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class TPrintoutPictureView;

class TProtectedMemoryViewer : public QWidget, public IDeviceViewer {
    Q_OBJECT
public:
    // IDeviceViewer
    TViewerKind ViewerKind() const override { return TViewerKind::ProtectedMemory; }
    QString ViewerUniqueNumber() const override { return FModel->DeviceInfo().NumerUnikatowy(); }

    // The stores must outlive the window.
    TProtectedMemoryViewer(ISettingsStore& ViewerStore, ISettingsStore& MainStore, QWidget* parent = nullptr);
    // The viewer's own stored values in its group of the settings file, the
    // main window's through AppServices::MainWindowSettings.
    explicit TProtectedMemoryViewer(QWidget* parent = nullptr);
    ~TProtectedMemoryViewer() override;

    TProtectedMemoryViewerModel& Model() { return *FModel; }
    void SetDeviceInfo(const TDeviceInfo& Value);
    QAction* Action(const QString& Name) const;
    QMenu* Menu(const QString& Name) const;
    // Runs a command as its handler does: through the viewer host, which
    // disables the other viewers meanwhile and shows what it raises.
    void Execute(const std::function<void()>& Command);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* AddAction(const char* Name, const QString& Caption, const std::function<void()>& Handler);
    QToolButton* AddToolButton(const char* Name, QAction* Action, TViewerImage Image);
    void BuildCheckDataMenu();
    void RunRegistered(const QString& Name);
    void ShowModel();
    void ShowCount();
    void ShowCheckAll();
    // Highlights the document shown in the list; false, leaving the list as
    // it is, when no document of the list is shown.
    bool HighlightShownDocument();
    void ExecuteFilter();
    void ExecuteSaleReport(bool Aggregated);
    QPoint BelowButton(const char* Name) const;

    void Build();
    void StoreValues();

    std::unique_ptr<ISettingsStore> FOwnedStore;
    ISettingsStore& FViewerStore;
    std::unique_ptr<TProtectedMemoryViewerModel> FModel;
    std::unique_ptr<IDocumentReprint> FReprint;
    QCheckBox* FCheckAll = nullptr;
    QLabel* FCount = nullptr;
    QListView* FList = nullptr;
    QTabWidget* FPages = nullptr;
    QPlainTextEdit* FJPK = nullptr;
    QPlainTextEdit* FMetaData = nullptr;
    TPrintoutPictureView* FPrintoutBox = nullptr;
    QWidget* FPrintoutTab = nullptr;
    QWidget* FMetaDataTab = nullptr;
    QWidget* FListPanel = nullptr;
    QMenu* FCheckDataMenu = nullptr;
    int FRunning = 0; // commands running (no closing meanwhile)
    bool FLeftPressed = false; // a left press on the list not yet released
};

// A new viewer window on a copy of the device information (the caller keeps
// its own), shown by the viewer host (viewers/gui/ViewerHost.h).
TProtectedMemoryViewer* ShowProtectedMemoryViewer(const TDeviceInfo& ADeviceInfo);
// Opens a viewer on a protected-memory folder the user chose: the folder must
// hold documents; its device's "Device.Info" is read from its parent, and the
// folder's data are brought into the device's own protected-memory folder
// (viewers/StorageFolderCopy.h) unless it is that folder.
TProtectedMemoryViewer* OpenProtectedMemoryViewer(const QString& AFolder);

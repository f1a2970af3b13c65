#pragma once
// The main window: a multiple-document frame whose child windows are the
// viewers. Its tool bar, pop-up menus and the "Wygląd" style menu carry the
// commands of TMainFormModel (app/MainFormModel.h), which holds every rule;
// this class builds the widgets, runs the creation and destruction steps and
// mirrors the model's state.
//
// Other parts of the program reach the one window through `MainForm`: its
// channel, its stored values, its configuration string, the last folders,
// the opening of viewers and the error display. A viewer added through
// AddViewer updates the enabled commands when it is destroyed.

#include "app/MainFormModel.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;
class QToolButton;
class TMainForm;

// The one main window; set before its creation steps run, null once it is
// destroyed.
extern TMainForm* MainForm;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Runs the creation steps; `arguments` are the program's arguments
    // without its own name.
    explicit TMainForm(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Hooks other parts install before the window is created ----
    // The silent update check (started when "CheckUpdates" is on).
    static void SetSilentUpdateCheck(std::function<void()> start);
    // The processing of the command line (the last creation step).
    static void SetCommandLineProcessor(std::function<void(TMainForm&)> process);
    // What the one-shot read-from-file timer runs.
    static void SetReadFromFileHandler(std::function<void(TMainForm&)> handler);

    TMainFormModel& Model() { return *FModel; }
    IDeviceChannel* Communication() const { return FModel->Communication(); }
    TFormStorage& FormStorage() { return FModel->Storage(); }
    QString ConfigString() const { return FModel->ConfigString(); }
    void SetConfigString(const QString& value) { FModel->SetConfigString(value); }
    QString GetLastStorageFolder() const { return FModel->GetLastStorageFolder(); }
    void SetLastStorageFolder(const QString& v) { FModel->SetLastStorageFolder(v); }
    QString GetLastEMailFolder() const { return FModel->GetLastEMailFolder(); }
    void SetLastEMailFolder(const QString& v) { FModel->SetLastEMailFolder(v); }
    QString GetLastPDFFolder() const { return FModel->GetLastPDFFolder(); }
    void SetLastPDFFolder(const QString& v) { FModel->SetLastPDFFolder(v); }

    QMdiArea* MdiArea() const { return FMdiArea; }
    QAction* Action(TMainCommand id) const;
    QMenu* PopupMenu(const QString& objectName) const;
    QToolButton* ToolButton(const QString& objectName) const;
    QTimer* ReadFromFileTimer() const { return FReadFromFileTimer; }

    // Ends the program once the creation is done, without showing the window
    // (the unattended mode of the command line).
    void Terminate(int exitCode) { FTerminated = true; FExitCode = exitCode; }
    bool Terminated() const { return FTerminated; }
    int ExitCode() const { return FExitCode; }

    // Opens a viewer as a child window (the window owns it from now on).
    void AddViewer(QWidget* viewer);
    // Repaints every child window at once.
    void RefreshMDIChildren();
    // Shows a pop-up menu at the bottom-left corner of a control.
    static void PopupBelow(QMenu* menu, QWidget* control);

public slots:
    void EnableChildActions();
    // A viewer has closed (in place of the closing viewers' messages).
    void ViewerClosed();
    void ShowNotification(const QString& text);

protected:
    bool event(QEvent* e) override;

private:
    void CreateCommands();
    void CreateToolBar();
    void CreateMenus();
    void CreateStyleMenu();
    void FormCreate();
    void FormDestroy();
    void ChangeLanguage(TLanguage language);
    void ApplyCaption();
    void ApplyTexts();
    void ApplyCommandStates();
    void ApplyLanguageImages();
    void ApplyStatusText(const QString& text);
    void ApplyStoredStyle();
    void ApplyStyle(const QString& name);
    void MakeFullyVisible();
    void ToolButtonClick(const QString& menuName, QToolButton* button);
    void ToolButtonWindowsClick();
    QToolButton* AddToolButton(const char* name, int image);

    TMainFormModel* FModel;
    QMdiArea* FMdiArea;
    QToolBar* FToolBar;
    QTimer* FStatusBarTimer;
    QTimer* FReadFromFileTimer;
    QSystemTrayIcon* FTray = nullptr;
    QActionGroup* FLanguageGroup;
    QMenu* FStyleMenu = nullptr;
    std::map<int, QAction*> FActions;
    std::map<QString, QMenu*> FMenus;
    std::map<QString, QToolButton*> FButtons;
    std::map<QString, QAction*> FToolBarItems; // tool bar entries by object name
    std::vector<std::pair<QToolButton*, TMainCommand>> FCommandButtons;
    bool FDestroying = false;
    bool FTerminated = false;
    int FExitCode = 0;
};

#pragma once
// The main window without widgets: the enabling of its commands, the guard
// that runs every command, the central error display, the status text and its
// timer, the language flags, the stored values, the log and the channel. The
// window (gui/MainForm.h) mirrors this state; tests drive it directly.
//
// The guard: while a command runs, the commands that use the channel, a store
// or a viewer are disabled, and enabled again however the command ends; a
// command asked for while it is disabled does not run. No exception leaves
// the guard: it reaches the error display.
//
// Failures of the creation steps are held back until the steps are done and
// then shown, so a step that fails never stops the others and its report is
// not cleared by the last step.

#include "app/DeviceChannel.h"
#include "app/ErrorRouting.h"
#include "app/FormStorage.h"
#include "app/MainFormCommands.h"
#include "common/Types.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Images of the language flags in the tool bar's image list.
inline constexpr int ImagePolish = 41;
inline constexpr int ImagePolishGray = 42;
inline constexpr int ImageEnglish = 43;
inline constexpr int ImageEnglishGray = 44;

inline constexpr int StatusBarTimerInterval = 10000;

class TMainFormModel : public QObject {
    Q_OBJECT
public:
    using THandler = std::function<void()>;

    explicit TMainFormModel(QObject* parent = nullptr);
    ~TMainFormModel() override;

    // ---- Commands ----
    // The handler of a command for this window; replaces the default one.
    void SetHandler(TMainCommand id, THandler handler);
    // The handler every new window starts with (other parts of the program
    // install theirs before the window is created).
    static void SetDefaultHandler(TMainCommand id, THandler handler);
    static bool HasDefaultHandler(TMainCommand id);
    bool HasHandler(TMainCommand id) const;
    // Runs the command in the guard; false when it was disabled or failed.
    bool Execute(TMainCommand id);
    bool IsEnabled(TMainCommand id) const;
    bool IsVisible(TMainCommand id) const;
    // A command is running.
    bool Busy() const { return FBusy > 0; }
    // The Windows and Send tool buttons.
    bool WindowsButtonEnabled() const;
    bool SendButtonEnabled() const;
    // The Windows pop-up opens only when one of its arrangement items is enabled.
    bool WindowsMenuAvailable() const;

    // Runs any other handler (tool-button clicks, timers, viewers' commands)
    // so that its failure reaches the error display; false when it failed.
    bool Guarded(const std::function<void()>& f);

    // ---- Child windows ----
    void SetChildCounter(std::function<int()> counter) { FChildCounter = std::move(counter); }
    int ChildCount() const { return FChildCounter ? FChildCounter() : 0; }
    // Clears the status text and enables the commands that need a child
    // window exactly when one exists.
    void EnableChildActions();

    // ---- Error display and status bar ----
    void HandleException(const std::exception_ptr& e);
    void HandleException(const QString& className, const QString& message);
    const QString& StatusText() const { return FStatusText; }
    bool StatusBarTimerEnabled() const { return FStatusTimer; }
    void OnStatusBarTimer();
    // Shows a text to the user outside the window.
    void SetNotifier(std::function<void(const QString&)> notifier) { FNotifier = std::move(notifier); }
    void ShowNotification(const QString& text);
    bool ShowLogOnException() const { return FShowLogOnException; }
    void SetShowLogOnException(bool v) { FShowLogOnException = v; }

    // Creation: failures are held back between these two.
    void BeginCreation();
    void EndCreation();
    // Runs one creation step; its failure is reported, the caller goes on.
    void Step(const std::function<void()>& f) { Guarded(f); }

    // ---- Language ----
    int ImageIndex(TMainCommand id) const;
    // Flags after the language in force.
    void UpdateLanguageImages();
    // Polish for 0, English for 1 in the low byte; false for other values.
    static bool LanguageFromStored(const QVariant& stored, TLanguage& language);

    // ---- Stored values, configuration string, log, channel ----
    TFormStorage& Storage() { return FStorage; }
    const TFormStorage& Storage() const { return FStorage; }
    void SetArguments(const QStringList& arguments) { FArguments = arguments; }
    const QStringList& Arguments() const { return FArguments; }
    // The command line's configuration string, else the stored one.
    QString ConfigString() const;
    void SetConfigString(const QString& value);
    // The configuration string taken at creation.
    const QString& CreationConfigString() const { return FCreationConfigString; }
    void TakeConfigString() { FCreationConfigString = ConfigString(); }

    QString GetLastStorageFolder() const;
    void SetLastStorageFolder(const QString& v);
    QString GetLastEMailFolder() const;
    void SetLastEMailFolder(const QString& v);
    QString GetLastPDFFolder() const;
    void SetLastPDFFolder(const QString& v);

    // The carried manual and dictionary into the per-user folder when missing;
    // a file that cannot be written (a full disk) is noted, not raised.
    static void ExtractCarriedFiles();
    // Tells the user, in the language in force, of each carried file that
    // could not be written (the dictionary at the translator's start-up too),
    // naming it and the system's reason: the program runs without it (the
    // dictionary: with the copy the program carries).
    static void TellUnwrittenCarriedFiles();
    // The program log when the configuration asks for one; a failure is shown
    // in an error box and leaves the program without a log.
    void StartLog();
    // Storage layout and reports folder of both catalogues (from the
    // configuration string taken at creation, or from the one given).
    void ApplyCatalogueSettings();
    static void ApplyCatalogueSettings(const QString& configString);
    void CreateChannel(QObject* receiver);
    // Frees the channel (the first destruction step).
    void FreeChannel();
    IDeviceChannel* Communication() const { return FCommunication.get(); }

signals:
    void CommandStatesChanged();
    void StatusTextChanged(const QString& text);
    void StatusBarTimerChanged(bool enabled);
    void LanguageImagesChanged();

private:
    void SetStatusText(const QString& text);
    void SetStatusTimer(bool on);
    void Display(const QString& className, const QString& message);
    void DefaultHandlers();

    std::array<THandler, MainCommandCount> FHandlers;
    std::function<int()> FChildCounter;
    std::function<void(const QString&)> FNotifier;
    bool FChildActionsOn = false;
    int FBusy = 0;
    QString FStatusText;
    bool FStatusTimer = false;
    bool FShowLogOnException = false;
    bool FCreating = false;
    std::vector<std::pair<QString, QString>> FHeldBack;
    std::array<int, 2> FFlags{ImagePolish, ImageEnglishGray};
    TFormStorage FStorage;
    QStringList FArguments;
    QString FCreationConfigString;
    std::unique_ptr<IDeviceChannel> FCommunication;
};

/*
 * Implements the main window without widgets: a per-window copy of the command handlers, the
 * enabling rules, a guard that counts running commands, and the routing of every failure to the
 * status bar, a notification, the log or the log viewer. Each model copies the process-wide
 * default handlers when it is built and fills the gaps with a "not implemented" box. Execute
 * checks IsEnabled, then runs the handler inside Guarded with a TBusyScope. Failures caught
 * between BeginCreation and EndCreation are queued and displayed afterwards in order. The
 * remaining methods keep stored values in TFormStorage and set up the log, catalogues and channel
 * from the configuration string taken at creation.
 */
#include "app/MainFormModel.h"

#include "app/CommandLineConfig.h"
#include "common/Common.h"
#include "common/ConfigString.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/Logger.h"
#include "common/Resources.h"
#include "common/SystemErrorReason.h"
#include "common/Translator.h"
#include "device_model/FMRecordCatalogue.h"
#include "protected_memory/PMInfo.h"

#include <mutex>

namespace {

// Serialises SetDefaultHandler, HasDefaultHandler and the copy taken in DefaultHandlers.
std::mutex gDefaultsLock;
// A function-local static, built on first use, so handlers installed before any model exists land
// in a valid table. An empty entry means no default was installed.
std::array<TMainFormModel::THandler, MainCommandCount>& DefaultHandlerTable()
{
    static std::array<TMainFormModel::THandler, MainCommandCount> t;
    return t;
}

// The fallback for every command without a handler, so executing one always shows something.
void NotImplementedInfo()
{
    TDialog::ShowInfo(rstrNotImplementedYet);
}

// Marks a command as running for as long as it lives.
class TBusyScope {
public:
    // Raising the count and emitting makes the window re-read the enabling at once. The counter is
    // an int, not a bool, so a command started from inside another one keeps Busy() true until the
    // outer one ends.
    TBusyScope(int& busy, TMainFormModel& model) : FBusy(busy), FModel(model)
    {
        ++FBusy;
        emit FModel.CommandStatesChanged();
    }
    // Runs during stack unwinding too, so a throwing handler has already re-enabled the commands
    // before Guarded's catch hands the failure to the error display.
    ~TBusyScope()
    {
        --FBusy;
        emit FModel.CommandStatesChanged();
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    int& FBusy;
    TMainFormModel& FModel;
};

} // namespace

// The handlers are copied here, so a default installed after this model is built does not reach
// it.
TMainFormModel::TMainFormModel(QObject* parent) : QObject(parent)
{
    DefaultHandlers();
}

TMainFormModel::~TMainFormModel() = default;

void TMainFormModel::DefaultHandlers()
{
    {
        std::lock_guard<std::mutex> g(gDefaultsLock);
        // Only the copy is taken under the lock; the gap filling below works on this window's own
        // array.
        FHandlers = DefaultHandlerTable();
    }
    for (const TMainCommandInfo& c : MainCommands())
        if (!FHandlers[static_cast<size_t>(c.Id)])
            FHandlers[static_cast<size_t>(c.Id)] = &NotImplementedInfo;
    // Does nothing: its menu entry is a plain submenu.
    FHandlers[static_cast<size_t>(TMainCommand::OpenFiscalMemoryBinaryFile)] = [] {};
}

void TMainFormModel::SetHandler(TMainCommand id, THandler handler)
{
    // An empty handler falls back to the info box, never to an empty slot, so after construction
    // HasHandler is true for every id.
    FHandlers[static_cast<size_t>(id)] = handler ? std::move(handler) : THandler(&NotImplementedInfo);
}

void TMainFormModel::SetDefaultHandler(TMainCommand id, THandler handler)
{
    std::lock_guard<std::mutex> g(gDefaultsLock);
    DefaultHandlerTable()[static_cast<size_t>(id)] = std::move(handler);
}

bool TMainFormModel::HasDefaultHandler(TMainCommand id)
{
    std::lock_guard<std::mutex> g(gDefaultsLock);
    return static_cast<bool>(DefaultHandlerTable()[static_cast<size_t>(id)]);
}

bool TMainFormModel::HasHandler(TMainCommand id) const
{
    return static_cast<bool>(FHandlers[static_cast<size_t>(id)]);
}

bool TMainFormModel::IsEnabled(TMainCommand id) const
{
    const TMainCommandInfo& c = MainCommandInfo(id);
    // The busy check comes first. For example, Cascade while a command runs is false even with a
    // child window. When nothing runs, Cascade is false without a child, while About is always
    // true.
    if (Busy() && c.TouchesData)
        return false;
    return !c.NeedsChild || FChildActionsOn;
}

bool TMainFormModel::IsVisible(TMainCommand id) const
{
    return MainCommandInfo(id).Visible;
}

bool TMainFormModel::WindowsButtonEnabled() const
{
    // Unlike IsEnabled, this ignores TouchesData: the button is off during any running command.
    return FChildActionsOn && !Busy();
}

bool TMainFormModel::SendButtonEnabled() const
{
    return FChildActionsOn && !Busy();
}

bool TMainFormModel::WindowsMenuAvailable() const
{
    // All three rows need a child and touch data, so this equals FChildActionsOn && !Busy().
    return IsEnabled(TMainCommand::Cascade) || IsEnabled(TMainCommand::TileVertical) ||
           IsEnabled(TMainCommand::TileHorizontal);
}

bool TMainFormModel::Execute(TMainCommand id)
{
    // A disabled command returns false silently, without running and without a message.
    if (!IsEnabled(id))
        return false;
    // Copied so a handler that replaces its own command's handler through SetHandler does not
    // destroy the function while it runs.
    const THandler handler = FHandlers[static_cast<size_t>(id)];
    return Guarded([&] {
        TBusyScope busy(FBusy, *this);
        if (handler)
            handler();
    });
}

// Catches everything, so no exception leaves a command, a timer or a creation step.
bool TMainFormModel::Guarded(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TMainFormModel::HandleException(const std::exception_ptr& e)
{
    QString className;
    QString message;
    try {
        // Rethrown only to classify it: program exceptions keep their class name, standard ones
        // and unknown ones are shown as "Exception".
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        className = QString::fromLatin1(ex.ClassName());
        message = ex.Message();
    } catch (const std::exception& ex) {
        // Not one of the program's own failures: shown as the base class.
        className = QStringLiteral("Exception");
        message = QString::fromLocal8Bit(ex.what());
    } catch (...) {
        className = QStringLiteral("Exception");
        message = rstrUnknownException;
    }
    HandleException(className, message);
}

void TMainFormModel::HandleException(const QString& className, const QString& message)
{
    // During creation the failure is only queued, so a later step can neither stop nor overwrite
    // its report.
    if (FCreating) {
        FHeldBack.emplace_back(className, message);
        return;
    }
    Display(className, message);
}

void TMainFormModel::Display(const QString& className, const QString& message)
{
    // The display itself raises nothing: a failing part is passed over.
    try {
        // RouteError decides every destination from the class, the message, whether a logger
        // exists and the show-log setting. The steps below run in a fixed order: status bar,
        // notification, log, then the log viewer.
        const TErrorRoute r = RouteError(className, message, AppServices::Logger() != nullptr,
                                         FShowLogOnException);
        if (r.StatusBar) {
            SetStatusText(r.Text);
            // The timer started here ends in OnStatusBarTimer, which clears this text again.
            SetStatusTimer(true);
        }
        if (r.Notify)
            ShowNotification(r.Text);
        if (r.Log)
            WriteLog(r.Text, TLoggerFlag::lfDateAndTime);
        // Where the desktop cannot open the log, its warning carries the
        // failure's own text: the status bar may not hold it (too long, or
        // cleared by its timer while the warning is up).
        if (r.OpenLog)
            ShowLog(r.Text);
    } catch (...) {
    }
}

void TMainFormModel::ShowNotification(const QString& text)
{
    // Without a notifier the text is dropped.
    if (FNotifier)
        FNotifier(text);
}

void TMainFormModel::BeginCreation()
{
    FCreating = true;
    // Discards failures queued by an earlier creation.
    FHeldBack.clear();
}

void TMainFormModel::EndCreation()
{
    // The flag is cleared before displaying, and the list is moved out and the member cleared, so
    // FHeldBack is empty afterwards whatever the move leaves behind. Entries are shown in the
    // order they were held.
    FCreating = false;
    auto held = std::move(FHeldBack);
    FHeldBack.clear();
    for (const auto& [className, message] : held)
        Display(className, message);
}

void TMainFormModel::SetStatusText(const QString& text)
{
    FStatusText = text;
    // Emits on every call, even when the text has not changed.
    emit StatusTextChanged(text);
}

void TMainFormModel::SetStatusTimer(bool on)
{
    FStatusTimer = on;
    emit StatusBarTimerChanged(on);
}

// The timer fires once: it is stopped, then the status text is cleared and the child-dependent
// commands are re-evaluated.
void TMainFormModel::OnStatusBarTimer()
{
    SetStatusTimer(false);
    EnableChildActions();
}

void TMainFormModel::EnableChildActions()
{
    SetStatusText(QString());
    // Without a counter, ChildCount is 0, so the child commands are off.
    FChildActionsOn = ChildCount() > 0;
    emit CommandStatesChanged();
}

int TMainFormModel::ImageIndex(TMainCommand id) const
{
    // FFlags[0] is the Polish flag image and FFlags[1] the English one; any other command gets -1,
    // meaning no image.
    if (id == TMainCommand::SetPolishLanguage)
        return FFlags[0];
    if (id == TMainCommand::SetEnglishLanguage)
        return FFlags[1];
    return -1;
}

void TMainFormModel::UpdateLanguageImages()
{
    // The language in force gets the coloured flag and the other one the grey flag.
    if (GetLanguage() == TLanguage::English)
        FFlags = {ImagePolishGray, ImageEnglish};
    else
        FFlags = {ImagePolish, ImageEnglishGray};
    emit LanguageImagesChanged();
}

bool TMainFormModel::LanguageFromStored(const QVariant& stored, TLanguage& language)
{
    bool ok = false;
    // Text is trimmed and parsed as an integer, and only the low byte counts. For example, " 0 "
    // and "256" give Polish, "257" gives English, while "-1" (low byte 255) and "abc" give false
    // and leave language untouched.
    const qlonglong n = stored.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    switch (n & 0xFF) {
    case 0:
        language = TLanguage::Polish;
        return true;
    case 1:
        language = TLanguage::English;
        return true;
    default:
        return false;
    }
}

QString TMainFormModel::ConfigString() const
{
    // The stored value, or its default, is passed as the fallback for when the arguments carry no
    // configuration string.
    return ConfigStringFromArguments(FArguments, FStorage.GetStoredValue(QStringLiteral("CommunicationConfigString")).toString());
}

void TMainFormModel::SetConfigString(const QString& value)
{
    FStorage.SetStoredValue(QStringLiteral("CommunicationConfigString"), value);
}

// These getters go through GetStoredValue, so a value never stored reads as its default from the
// table.
QString TMainFormModel::GetLastStorageFolder() const { return FStorage.GetStoredValue(QStringLiteral("LastStorageFolder")).toString(); }
void TMainFormModel::SetLastStorageFolder(const QString& v) { FStorage.SetStoredValue(QStringLiteral("LastStorageFolder"), v); }
QString TMainFormModel::GetLastEMailFolder() const { return FStorage.GetStoredValue(QStringLiteral("LastEMailFolder")).toString(); }
void TMainFormModel::SetLastEMailFolder(const QString& v) { FStorage.SetStoredValue(QStringLiteral("LastEMailFolder"), v); }
QString TMainFormModel::GetLastPDFFolder() const { return FStorage.GetStoredValue(QStringLiteral("LastPDFFolder")).toString(); }
void TMainFormModel::SetLastPDFFolder(const QString& v) { FStorage.SetStoredValue(QStringLiteral("LastPDFFolder"), v); }

void TMainFormModel::ExtractCarriedFiles()
{
    ::ExtractCarriedFiles(QStringLiteral("Instrukcja programu Quorvel.pdf"), QStringLiteral("DICT.TXT"));
}

// A non-zero system error code is turned into the system's reason text; otherwise the file's own
// reason is shown.
void TMainFormModel::TellUnwrittenCarriedFiles()
{
    for (const TUnwrittenFile& file : TakeUnwrittenFiles())
        TDialog::ShowWarning(
            Format(rstrIniFileWriteError, file.FileName, file.Error ? SystemErrorReason(file.Error) : file.Reason));
}

void TMainFormModel::StartLog()
{
    // Resets first, so a configuration that asks for no log leaves none even after an earlier
    // call. This reads the creation string, so TakeConfigString must run before.
    AppServices::SetLogger(nullptr);
    FShowLogOnException = false;
    if (!GetConfigCreateLog(FCreationConfigString))
        return;
    try {
        AppServices::SetLogger(std::make_shared<TLogger>(MakeLogFileName(GetConfigLogFolderName(FCreationConfigString))));
        FShowLogOnException = GetConfigShowLogOnException(FCreationConfigString);
    } catch (const Exception& e) {
        AppServices::SetLogger(nullptr);
        FShowLogOnException = false;
        TDialog::ShowError(Format(rstrLogCreateFailed, QString::fromLatin1(e.ClassName()), e.Message()));
    }
}

void TMainFormModel::ApplyCatalogueSettings()
{
    ApplyCatalogueSettings(FCreationConfigString);
}

void TMainFormModel::ApplyCatalogueSettings(const QString& configString)
{
    // Both catalogues always receive the same layout and reports folder.
    const bool separate = GetConfigStorageInSeparateFiles(configString);
    FMInfo().SetSaveDataInSeparateFiles(separate);
    PMInfo().SetSaveDataInSeparateFiles(separate);
    const QString reports = GetConfigReportsFolderName(configString);
    FMInfo().SetSaleReportsFolder(reports);
    PMInfo().SetSaleReportsFolder(reports);
}

void TMainFormModel::CreateChannel(QObject* receiver)
{
    // Assigning to the unique_ptr destroys any channel created earlier.
    FCommunication = AppServices::MakeDeviceChannel(receiver);
}

void TMainFormModel::FreeChannel()
{
    // After this, Communication() returns null.
    FCommunication.reset();
}

/*
 * Connects the device read commands to the main window. TMainFormReadCommandsHost forwards each
 * host request to the window it wraps. Every command installed by InstallDeviceReadCommands builds
 * a fresh host and TDeviceReadCommands around the global MainForm at the moment it runs. The
 * readers those commands use are kept behind a mutex and can be replaced with
 * AppServices::SetDeviceReaders. When a window is created, its command line either starts the
 * read-from-file timer or runs an unattended read whose result terminates the window.
 */
#include "app/gui/MainFormReadCommands.h"

#include "app/CommandLineRead.h"
#include "app/DeviceReadCommands.h"
#include "app/gui/MainForm.h"
#include "device_link/gui/CommConfigEditor.h"
#include "device_link/gui/ProtectedMemoryReaderParametersEditor.h"
#include "device_model/gui/FiscalMemoryFilterParametersEditor.h"
#include "viewers/gui/MDIChildrenSelector.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>
#include <mutex>

namespace {

std::mutex gMainFormReadCommandsLock;
// A function-local static, so the default device-link readers exist from the first use; callers
// hold the lock around it.
std::shared_ptr<IDeviceReaders>& Readers()
{
    static std::shared_ptr<IDeviceReaders> r = std::make_shared<TDeviceLinkReaders>();
    return r;
}

// Returns a copy of the pointer, so a running command keeps its readers alive even if they are
// replaced meanwhile.
std::shared_ptr<IDeviceReaders> CurrentReaders()
{
    std::lock_guard<std::mutex> g(gMainFormReadCommandsLock);
    return Readers();
}

// The bottom-left corner of the Read button on the screen.
QPoint BelowReadButton(TMainForm& Form)
{
    QToolButton* b = Form.ToolButton(QStringLiteral("ToolButtonRead"));
    // Falls back to the window's own top-left corner when it has no button of that name.
    return b ? b->mapToGlobal(QPoint(0, b->height())) : Form.mapToGlobal(QPoint(0, 0));
}

// Runs one command of the window that is there.
void OnMainForm(const std::function<void(TDeviceReadCommands&)>& Command)
{
    // With no main window the command is dropped without notice.
    if (!MainForm)
        return;
    TMainFormReadCommandsHost host(*MainForm);
    // Held in a local so the reference given to the commands outlives the whole call.
    const std::shared_ptr<IDeviceReaders> readers = CurrentReaders();
    TDeviceReadCommands commands(host, AppServices::ViewerOpener(), *readers);
    Command(commands);
}

void ProcessCommandLine(TMainForm& Form)
{
    const QStringList arguments = Form.Model().Arguments();
    // A virtual ECR data file argument is opened later by the timer's handler, and nothing else on
    // the command line is examined.
    if (IsVirtualECRDataFileArgument(arguments)) {
        Form.ReadFromFileTimer()->start();
        return;
    }
    const TCommandLineScan scan = ScanCommandLine(arguments);
    // Unless the scan marks the run unattended, the window stays open for normal use.
    if (!scan.Unattended)
        return;
    TMainFormReadCommandsHost host(Form);
    const std::shared_ptr<IDeviceReaders> readers = CurrentReaders();
    TDeviceReadCommands commands(host, AppServices::ViewerOpener(), *readers);
    // A configuration string given on the command line takes precedence over the window's own.
    const QString configString = scan.HasConfigString ? scan.ConfigString : Form.ConfigString();
    // The read's result becomes the window's termination value, which RunProgram reads back
    // through Terminated and ExitCode.
    Form.Terminate(RunUnattendedRead(scan, configString, commands, Form.FormStorage()));
}

} // namespace

namespace AppServices {

void SetDeviceReaders(std::shared_ptr<IDeviceReaders> readers)
{
    std::lock_guard<std::mutex> g(gMainFormReadCommandsLock);
    // A null argument restores the default device-link readers instead of leaving none.
    Readers() = readers ? std::move(readers) : std::make_shared<TDeviceLinkReaders>();
}

} // namespace AppServices

IDeviceChannel& TMainFormReadCommandsHost::Channel()
{
    return *FForm.Communication();
}

QString TMainFormReadCommandsHost::ConfigString() const { return FForm.ConfigString(); }
void TMainFormReadCommandsHost::SetConfigString(const QString& Value) { FForm.SetConfigString(Value); }
ISettingsStore& TMainFormReadCommandsHost::FormStorage() { return FForm.FormStorage(); }

void TMainFormReadCommandsHost::ProcessMessages()
{
    QCoreApplication::processEvents();
    // Windows closed on request are gone before the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QObject*> TMainFormReadCommandsHost::ViewersOfDevice(TViewerKind Kind, const QString& UniqueNumber)
{
    QList<QObject*> out;
    for (const TMDIChildData& c : ListViewersOfDevice(Kind, UniqueNumber))
        out << c.Form;
    return out;
}

void TMainFormReadCommandsHost::CloseViewer(QObject* Viewer)
{
    auto* w = qobject_cast<QWidget*>(Viewer);
    if (!w)
        return;
    // An MDI child is closed through its frame, so no empty frame is left behind.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        frame->close();
    else
        w->close();
}

bool TMainFormReadCommandsHost::EditFiscalMemoryReaderParameters(TFiscalMemoryReaderParameters& Parameters)
{
    const QPoint at = BelowReadButton(FForm);
    return EditFiscalMemoryFilterParameters(Parameters, at.x(), at.y());
}

bool TMainFormReadCommandsHost::EditPMReadParameters(TProtectedMemoryReaderParameters& Parameters, bool VirtualECR)
{
    const QPoint at = BelowReadButton(FForm);
    return EditProtectedMemoryReaderParameters(Parameters, at.x(), at.y(), VirtualECR);
}

bool TMainFormReadCommandsHost::EditConnectionConfig(QString& ConfigString)
{
    // The global-scope qualifier calls the free editor function; without it the name would resolve
    // to this member and recurse.
    return ::EditConnectionConfig(ConfigString, true);
}

void TMainFormReadCommandsHost::SetShowLogOnException(bool Value) { FForm.Model().SetShowLogOnException(Value); }
void TMainFormReadCommandsHost::RefreshMDIChildren() { FForm.RefreshMDIChildren(); }
void TMainFormReadCommandsHost::EnableChildActions() { FForm.EnableChildActions(); }

void InstallDeviceReadCommands()
{
    using C = TMainCommand;
    // Each handler holds its command by value and calls OnMainForm when triggered, so the window
    // and readers are looked up on each run, not at install time.
    const auto set = [](C id, std::function<void(TDeviceReadCommands&)> f) {
        TMainFormModel::SetDefaultHandler(id, [f] { OnMainForm(f); });
    };
    set(C::ReadFiscalMemoryInStreamMode, [](TDeviceReadCommands& c) { c.ReadFiscalMemory(true); });
    set(C::ReadFiscalMemoryInRecordsMode, [](TDeviceReadCommands& c) { c.ReadFiscalMemory(false); });
    set(C::ReadFiscalMemryInFilteredMode, [](TDeviceReadCommands& c) { c.ReadFiscalMemoryFiltered(); });
    set(C::ReadProtectedMemory, [](TDeviceReadCommands& c) { c.ReadProtectedMemory(false); });
    set(C::ReadProtectedMemoryBackup, [](TDeviceReadCommands& c) { c.ReadProtectedMemory(true); });
    set(C::ReadVirtualECRData, [](TDeviceReadCommands& c) { c.ReadVirtualECRData(); });
    set(C::ReadDeviceApplicationConfiguration, [](TDeviceReadCommands& c) { c.ReadDeviceApplicationConfig(false); });
    set(C::ReadVirtualECRConfiguration, [](TDeviceReadCommands& c) { c.ReadDeviceApplicationConfig(true); });
    set(C::SetXMLProtocol, [](TDeviceReadCommands& c) { c.SwitchProtocol(QStringLiteral("XML")); });
    set(C::SetECRProtocol, [](TDeviceReadCommands& c) { c.SwitchProtocol(QStringLiteral("MARLO")); });
    set(C::Settings, [](TDeviceReadCommands& c) { c.Settings(); });
    TMainForm::SetCommandLineProcessor(&ProcessCommandLine);
    TMainForm::SetReadFromFileHandler([](TMainForm& Form) {
        // The first program argument is the file; value(0) gives an empty string when there are no
        // arguments.
        AppServices::OpenVirtualECRDataFile(Form.Model().Arguments().value(0), true);
    });
}

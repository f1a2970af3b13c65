/*
 * Runs the main window's device commands over the host's single channel. Each read goes through
 * OnDevice, which sets the configuration string, opens the channel, reads the device information
 * and then hands that information to a command-specific lambda. The closer guard closes the
 * channel on every exit, exceptions included. Before a reader replaces a viewer's data, the
 * command asks to close that device's open viewers and ends quietly on a refusal. Readers report
 * failure by returning false, which is turned into the matching exception. Settings never touches
 * the device, and the protocol switch asks for the device type first, reading the device
 * information only when the type is neither ECR nor XML.
 */
#include "app/DeviceReadCommands.h"

#include "app/DeviceChannel.h"
#include "app/MainFormModel.h"
#include "common/ConfigString.h"
#include "common/Dialog.h"
#include "common/Format.h"
#include "device_link/DeviceApplicationConfig.h"
#include "device_link/DeviceInfoReader.h"
#include "device_link/FiscalMemoryReader.h"
#include "device_link/FiscalPrinterProtocolSwitch.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/FiscalMemoryFilterParameters.h"

#include <QPointer>

namespace {
const char* const Unit = "MainForm.DeviceCommands";
} // namespace

TUnitText rstrBackupWritten{Unit, "Odczytane z urządznia dane zostały zapisane do pliku kopii %s."};
TUnitText rstrBackupFileDialogTitle{Unit, "Wprowadź nazwę pliku kopii danych pamięci chronionej"};
TUnitText rstrProtocolAlreadySet{Unit, "Protokół %s jest już ustawiony."};
TUnitText rstrConfirmCloseFMViewer{Unit, "Okno z bazą zdarzeń odczytaną z urządzenia\r\no numerze unikatowym %s jest "
                                         "już otwarte.\r\nPrzed odczytaniem danych musi ono zostać zamknięte.\r\n\r\n"
                                         "Czy zamknąć to okno odczytać dane?"};
TUnitText rstrConfirmClosePMViewer{Unit, "Okno z danymi dokumentów odczytanymi z urządzenia\r\no numerze unikatowym %s "
                                         "jest już otwarte.\r\nPrzed odczytaniem danych musi ono zostać zamknięte."
                                         "\r\n\r\nCzy zamknąć to okno i odczytać dane?"};

namespace {

const QString XML = QStringLiteral("XML");
const QString MARLO = QStringLiteral("MARLO");

// Closes the channel when it leaves scope.
class TChannelCloser {
public:
    explicit TChannelCloser(IDeviceChannel& c) : FChannel(c) {}
    ~TChannelCloser()
    {
        try {
            FChannel.Close();
        } catch (...) {
            // A failing close must not hide the command's own outcome.
        }
    }
    // Not copyable, so each guard runs exactly one Close.
    TChannelCloser(const TChannelCloser&) = delete;
    TChannelCloser& operator=(const TChannelCloser&) = delete;

private:
    IDeviceChannel& FChannel;
};

} // namespace

TDeviceReadCommands::TDeviceReadCommands(IReadCommandsHost& Host, IViewerOpener& Viewers, IDeviceReaders& Readers)
    : FHost(Host), FViewers(Viewers), FReaders(Readers)
{
}

// The closer is built before Open, so a failing Open still closes the channel; the device
// information is held by a shared pointer that is released when this returns, after Steps has run.
void TDeviceReadCommands::OnDevice(const QString& ConfigString, const std::function<void(TDeviceInfo&)>& Steps)
{
    IDeviceChannel& channel = FHost.Channel();
    channel.SetConfigString(ConfigString);
    TChannelCloser closer(channel);
    channel.Open();
    // A fresh information for each command, built from the same string as the channel.
    const std::shared_ptr<TDeviceInfo> info = FReaders.NewDeviceInfo(ConfigString);
    // Steps never runs on a device that did not identify itself.
    if (!FReaders.ReadDeviceInfo(channel, *info))
        throw EDeviceinfoReaderExecuteFailed(rstrDeviceinfoReaderExecuteFailed);
    Steps(*info);
}

void TDeviceReadCommands::ReadFiscalMemory(bool StreamMode)
{
    FHost.ProcessMessages();
    OnDevice(FHost.ConfigString(), [&](TDeviceInfo& info) {
        info.CanReadFiscalMemory();
        // The device's open viewers are closed before the read; a refusal ends the command with
        // nothing read and the channel closed.
        if (!ConfirmCloseFiscalMemoryViewers(info.NumerUnikatowy()))
            return;
        if (!FReaders.ReadFiscalMemory(FHost.Channel(), info, StreamMode))
            throw EFiscalMemoryReaderExecuteFailed(rstrFiscalMemoryReaderExecuteFailed);
        // The viewer is shown only after the reader succeeded, and the child actions are enabled
        // for it afterwards.
        FViewers.ShowFiscalMemoryViewer(info);
        FHost.EnableChildActions();
    });
}

void TDeviceReadCommands::ReadFiscalMemoryFiltered()
{
    FHost.ProcessMessages();
    OnDevice(FHost.ConfigString(), [&](TDeviceInfo& info) {
        info.CanReadFiscalMemory();
        if (!ConfirmCloseFiscalMemoryViewers(info.NumerUnikatowy()))
            return;
        TFiscalMemoryReaderParameters parameters;
        parameters.Restore(FHost.FormStorage());
        // Both limits being zero means no range was stored, so the parameters are reset before the
        // editor shows them.
        if (parameters.FromDateAndTime == 0 && parameters.ToDateAndTime == 0)
            parameters.Reset();
        // A cancelled editor stores nothing; accepted parameters are stored before the read, so
        // they are kept even when the read fails.
        if (!FHost.EditFiscalMemoryReaderParameters(parameters))
            return;
        FHost.RefreshMDIChildren();
        parameters.Store(FHost.FormStorage());
        if (!FReaders.ReadFiscalMemory(FHost.Channel(), info, parameters))
            throw EFiscalMemoryReaderExecuteFailed(rstrFiscalMemoryReaderExecuteFailed);
        FViewers.ShowFiscalMemoryViewer(info);
        FHost.EnableChildActions();
    });
}

// Only stream mode is lifted. For example, with the first daily report in protected memory at 120
// and a stored start of 100, the read starts at 120; a start of 130 is left as it is, and record
// mode keeps 100.
void TDeviceReadCommands::RaiseFromDailyReport(TProtectedMemoryReaderParameters& Parameters, const TDeviceInfo& Info)
{
    if (Parameters.StreamMode && Parameters.FromDailyReportNumber < Info.PierwszyRaportDobowyWPamieciChronionej())
        Parameters.FromDailyReportNumber = Info.PierwszyRaportDobowyWPamieciChronionej();
}

void TDeviceReadCommands::ReadProtectedMemory(bool Backup)
{
    OnDevice(FHost.ConfigString(), [&](TDeviceInfo& info) {
        info.CanReadProtectedMemory();
        // A backup read leaves open viewers alone, since its result goes to a file rather than a
        // viewer.
        if (!Backup && !ConfirmCloseProtectedMemoryViewers(info.NumerUnikatowy()))
            return;
        TProtectedMemoryReaderParameters parameters(&info);
        parameters.Restore(FHost.FormStorage());
        // The start is raised before the editor, so the editor shows a reachable start, and again
        // after it, since the user may lower the start.
        RaiseFromDailyReport(parameters, info);
        if (!FHost.EditPMReadParameters(parameters, false))
            return;
        RaiseFromDailyReport(parameters, info);
        FHost.RefreshMDIChildren();
        parameters.Store(FHost.FormStorage());
        QString backupFileName;
        if (Backup) {
            // The device's answer proposes the name only when it is one plain
            // file name; otherwise the user types it.
            if (TDeviceInfo::IsUsableUniqueNumber(info.NumerUnikatowy()))
                backupFileName = info.NumerUnikatowy() + QStringLiteral(".sdf");
            // A cancelled dialog or a cleared name ends the command before anything is read.
            if (!TDialog::GetSaveFileName(rstrBackupFileDialogTitle, backupFileName) || backupFileName.isEmpty())
                return;
        }
        TPMReadResult read;
        // Outside a backup the file name stays empty.
        if (!FReaders.ReadProtectedMemory(FHost.Channel(), info, parameters, backupFileName, false, read))
            throw EProtectedMemoryReaderExecuteFailed(rstrProtectedMemoryReaderExecuteFailed);
        const QString& passedOver = read.PassedOver;
        // With no documents found, nothing is shown or reported as written, whichever kind of read
        // it was.
        if (read.JPKCount < 1) {
            TDialog::ShowWarning(rstrNoDocumentsFound);
        } else if (Backup) {
            TDialog::ShowInfo(Format(rstrBackupWritten, backupFileName));
        } else {
            FViewers.ShowProtectedMemoryViewer(info);
            FHost.EnableChildActions();
        }
        // Daily reports the device gave nothing of and documents dropped as
        // damaged are told once the read is over.
        if (!passedOver.isEmpty())
            TDialog::ShowWarning(passedOver);
    });
}

void TDeviceReadCommands::ReadVirtualECRData()
{
    FHost.ProcessMessages();
    OnDevice(FHost.ConfigString(), [&](TDeviceInfo& info) {
        // Only a software cash register in fiscal or closed fiscal mode goes on; both checks raise
        // before any viewer is closed.
        if (!info.IsVirtualECR())
            throw EThisIsNotVirtualECR(Format(rstrThisIsNotVirtualECR, info.NazwaUrzadzenia()));
        if (info.TrybDzialania() != TTrybDzialania::TrybFiskalny &&
            info.TrybDzialania() != TTrybDzialania::TrybFiskalnyZamkniety)
            throw EVirtualECRNeedsRegistration(Format(rstrVirtualECRNeedsRegistration, info.NazwaUrzadzenia()));
        // Documents; a declined confirmation or a cancelled editor ends the command.
        if (!ConfirmCloseProtectedMemoryViewers(info.NumerUnikatowy()))
            return;
        TProtectedMemoryReaderParameters parameters(&info);
        parameters.ResetForVirtualECR();
        if (!FHost.EditPMReadParameters(parameters, true))
            return;
        FHost.RefreshMDIChildren();
        TPMReadResult read;
        if (!FReaders.ReadProtectedMemory(FHost.Channel(), info, parameters, QString(), false, read))
            throw EProtectedMemoryReaderExecuteFailed(rstrProtectedMemoryReaderExecuteFailed);
        const QString& passedOver = read.PassedOver;
        if (read.JPKCount < 1) {
            TDialog::ShowWarning(rstrNoDocumentsFound);
        } else {
            FViewers.ShowProtectedMemoryViewer(info);
            FHost.EnableChildActions();
        }
        if (!passedOver.isEmpty())
            TDialog::ShowWarning(passedOver);
        // The event database.
        if (!ConfirmCloseFiscalMemoryViewers(info.NumerUnikatowy()))
            return;
        // The event database is always read in stream mode here.
        if (!FReaders.ReadFiscalMemory(FHost.Channel(), info, true))
            throw EFiscalMemoryReaderExecuteFailed(rstrFiscalMemoryReaderExecuteFailed);
        FViewers.ShowFiscalMemoryViewer(info);
        FHost.EnableChildActions();
    });
}

void TDeviceReadCommands::ReadDeviceApplicationConfig(bool VirtualECR)
{
    FHost.ProcessMessages();
    OnDevice(FHost.ConfigString(), [&](TDeviceInfo& info) {
        // The ordinary command runs the fiscal-memory check; the cash register's command instead
        // requires a software cash register.
        if (!VirtualECR)
            info.CanReadFiscalMemory();
        else if (!info.IsVirtualECR())
            throw EThisIsNotVirtualECR(Format(rstrThisIsNotVirtualECR, info.NazwaUrzadzenia()));
        TDeviceApplicationConfig config(&info);
        if (!FReaders.ReadDeviceApplicationConfig(FHost.Channel(), info, config))
            throw EReadDeviceApplicationConfigFailed(rstrReadDeviceApplicationConfigFailed);
        config.Show();
    });
}

void TDeviceReadCommands::SwitchProtocol(const QString& ProtocolName)
{
    // Any name other than exactly "XML" is taken as MARLO, lowercase "xml" included.
    const QString target = ProtocolName == XML ? XML : MARLO;
    IDeviceChannel& channel = FHost.Channel();
    const QString configString = FHost.ConfigString();
    channel.SetConfigString(configString);
    TChannelCloser closer(channel);
    channel.Open();
    channel.ReplaceTimeout(ProtocolSwitchTimeout);
    // The short time-out is restored by this local guard. It is declared after the closer, so it
    // is destroyed first and the time-out is restored before the channel closes.
    struct TRestore {
        IDeviceChannel& C;
        ~TRestore() { C.RestoreTimeout(); }
    } restore{channel};
    const std::shared_ptr<TDeviceInfo> info = FReaders.NewDeviceInfo(configString);
    switch (FReaders.GetDeviceType(channel, *info)) {
    // An ECR-protocol device is never switched: MARLO is reported as already set, and XML gets a
    // warning.
    case TRodzajProtokolu::ProtokolECR:
        if (target == MARLO)
            TDialog::ShowInfo(Format(rstrProtocolAlreadySet, MARLO));
        else
            TDialog::ShowWarning(Format(rstrRegisterHasNoProtocol, XML));
        break;
    case TRodzajProtokolu::ProtokolXML:
        if (target == XML)
            TDialog::ShowInfo(Format(rstrProtocolAlreadySet, XML));
        else
            TDialog::ShowWarning(Format(rstrPrinterHasNoProtocol, MARLO));
        break;
    // Only a device in neither protocol has its information read and the switch sent.
    default:
        if (!FReaders.ReadDeviceInfo(channel, *info))
            throw EDeviceinfoReaderExecuteFailed(rstrDeviceinfoReaderExecuteFailed);
        FReaders.SwitchProtocol(channel, *info, target);
        break;
    }
}

// A cancelled editor changes nothing; an accepted string first sets the log option and the
// catalogue settings, then becomes the host's string.
void TDeviceReadCommands::Settings()
{
    QString configString = FHost.ConfigString();
    if (!FHost.EditConnectionConfig(configString))
        return;
    FHost.SetShowLogOnException(GetConfigShowLogOnException(configString));
    TMainFormModel::ApplyCatalogueSettings(configString);
    FHost.SetConfigString(configString);
}

int32_t TDeviceReadCommands::ReadProtectedMemoryUnattended(const QString& ConfigString, bool Incremental,
                                                           int32_t FromDailyReportNumber, int32_t* JPKCount)
{
    int32_t next = 0;
    OnDevice(ConfigString, [&](TDeviceInfo& info) {
        TProtectedMemoryReaderParameters parameters(&info);
        // Stream mode is always used. An incremental read keeps earlier data and starts from the
        // given report, or from the device's first one when the given number is 0 or less. A full
        // read clears earlier data and starts from the first report.
        parameters.StreamMode = true;
        const int32_t first = info.PierwszyRaportDobowyWPamieciChronionej();
        if (Incremental) {
            parameters.ClearPreviousData = false;
            parameters.FromDailyReportNumber = FromDailyReportNumber > 0 ? FromDailyReportNumber : first;
        } else {
            parameters.ClearPreviousData = true;
            parameters.FromDailyReportNumber = first;
        }
        // For example, 250 daily reports give an upper limit of 251, one past the count.
        parameters.ToDailyReportNumber = info.LiczbaRaportowDobowych() + 1;
        // An unattended read asks nothing: the log tells what it passed over.
        TPMReadResult read;
        if (!FReaders.ReadProtectedMemory(FHost.Channel(), info, parameters, QString(), false, read))
            throw EProtectedMemoryReaderExecuteFailed(rstrProtectedMemoryReaderExecuteFailed);
        // JPKCount is optional; a null pointer skips it.
        if (JPKCount)
            *JPKCount = read.JPKCount;
        // The day still open is read again next time, and so is any daily
        // report whose documents are not all stored.
        next = read.NextDailyReport;
    });
    // The value is left at 0 only if Steps never ran, and that happens only through an exception,
    // so a returned value always comes from the reader.
    return next;
}

bool TDeviceReadCommands::ConfirmCloseViewers(TViewerKind Kind, const TUnitText& Question,
                                              const QString& UniqueNumber)
{
    // Guarded pointers are taken before any close, because closing one viewer may destroy others
    // in the list; a guard that has gone null is skipped.
    QList<QPointer<QObject>> viewers;
    for (QObject* v : FHost.ViewersOfDevice(Kind, UniqueNumber))
        viewers << QPointer<QObject>(v);
    for (const QPointer<QObject>& v : viewers) {
        if (!v)
            continue; // closed together with an earlier one
        // The first refusal returns false, and viewers closed before it stay closed.
        if (!TDialog::Confirmed(Format(Question, UniqueNumber), false))
            return false;
        FHost.CloseViewer(v);
        // Pending events are handled after each close, so the close takes effect before the next
        // question.
        FHost.ProcessMessages();
    }
    return true;
}

bool TDeviceReadCommands::ConfirmCloseFiscalMemoryViewers(const QString& UniqueNumber)
{
    return ConfirmCloseViewers(TViewerKind::FiscalMemory, rstrConfirmCloseFMViewer, UniqueNumber);
}

bool TDeviceReadCommands::ConfirmCloseProtectedMemoryViewers(const QString& UniqueNumber)
{
    return ConfirmCloseViewers(TViewerKind::ProtectedMemory, rstrConfirmClosePMViewer, UniqueNumber);
}

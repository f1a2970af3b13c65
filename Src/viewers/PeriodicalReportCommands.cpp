/*
 * Runs the periodical-report and sale-report commands of the fiscal-memory viewer; each lets the
 * user edit its parameters through the installed editor and stops on Cancel. Generating collects
 * the records through TPeriodicalReportCollection and builds the printout lines. Printing checks
 * the device kind, then the protocol and port, before calling PrintPeriodicalReportOnDevice. The
 * sale report stores its settings, moves its filter into the viewer parameters and prepares a
 * TFiscalMemorySaleReport. Each progress guard is declared right after its window is shown, so the
 * window is put back on every exit, a thrown failure included.
 */
#include "viewers/PeriodicalReportCommands.h"

#include "common/Dialog.h"
#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "viewers/FiscalMemorySaleReport.h"
#include "viewers/FiscalMemorySaleReportParameters.h"
#include "viewers/FiscalMemoryViewerTexts.h"
#include "viewers/FiscalPrinterFiscalMemoryPeriodicalReportPrinter.h"
#include "viewers/PeriodicalReportCollection.h"
#include "viewers/PeriodicalReportParameters.h"

TUnitText rstrSoftwareECRCannotPrintPeriodicalReport{
    "FiscalMemory.PeriodicalReport.Commands",
    "Kasa mająca postać oprogramowania nie drukuje raportu okresowego.\r\nTaka funkcjonalność dostępna jest "
    "jedynie w drukarce fiskalnej."};
TUnitText rstrPeriodicalReportNeedsPrinterProtocol{
    "FiscalMemory.PeriodicalReport.Commands",
    "Raport okresowy nie zostanie wydrukowany: urządzenie nie komunikuje się protokołem drukarki fiskalnej."};

bool GeneratePeriodicalReport(const TFM& FM, const TDeviceInfo& DeviceInfo,
                              const TPeriodicalReportParameters& Parameters, TPrintoutLines& Lines,
                              const TPrintoutClock& Clock, const TPrintoutLinesShow& Show)
{
    ShowProgressInfoPeriodicalReport();
    const TProgressInfoGuard hide;
    TPeriodicalReportCollection collection(Parameters);
    collection.Collect(FM);
    if (collection.DailyCount() < 1) {
        // The window is hidden before the warning so the box is shown without it; the guard still
        // runs on return.
        HideProgressInfo();
        TDialog::ShowWarning(Parameters.NoDailyReportsInRangeMessage());
        return false;
    }
    // Emptied here, so a report that builds no lines returns false instead of leaving an earlier
    // report's lines in place.
    Lines.clear();
    BuildPeriodicalReportPrintout(DeviceInfo, collection.Records(), Parameters, collection.NewLayoutDailyReports(),
                                  Lines, Clock);
    if (Lines.isEmpty())
        return false;
    if (Show)
        Show(Lines);
    return true;
}

bool PeriodicalReportGenerateCommand(TPeriodicalReportParameters& Parameters, int Left, int Top, const TFM& FM,
                                     const TDeviceInfo& DeviceInfo, const std::function<void()>& RefreshAllRecords,
                                     TPrintoutLines& Lines, const TPrintoutClock& Clock, const TPrintoutLinesShow& Show)
{
    if (!Parameters.Edit(Left, Top))
        return false;
    // The refresh runs only after the editor is confirmed and before collecting, so Cancel leaves
    // the viewer's list as it was.
    if (RefreshAllRecords)
        RefreshAllRecords();
    return GeneratePeriodicalReport(FM, DeviceInfo, Parameters, Lines, Clock, Show);
}

void PrintPeriodicalReportOnPrinter(const TViewerDeviceChannel& Channel, TDeviceInfo& DeviceInfo,
                                    const TPeriodicalReportParameters& Parameters)
{
    // The channel use is taken before the checks and lasts to the end of the function, so it also
    // covers the device call.
    const TViewerChannelUse use(Channel);
    if (DeviceInfo.RodzajProtokolu() != TRodzajProtokolu::ProtokolVLT) {
        TDialog::ShowInfo(rstrPeriodicalReportNeedsPrinterProtocol);
        return;
    }
    // Only a port named exactly "PC1" passes, and the warning names the port actually set.
    if (DeviceInfo.PortKomunikacyjny() != QLatin1String("PC1")) {
        TDialog::ShowWarning(Format(rstrFMViewerReportNotOnPort, DeviceInfo.PortKomunikacyjny()));
        return;
    }
    PrintPeriodicalReportOnDevice(use.Channel(), &DeviceInfo, Parameters);
}

void PeriodicalReportPrintCommand(TDeviceInfo& DeviceInfo, TPeriodicalReportParameters& Parameters, int Left, int Top,
                                  const TViewerDeviceChannel& Channel)
{
    // The device checks come before Edit, so the user is never asked for a range the device cannot
    // print.
    if (!DeviceInfo.IsFiscalPrinter()) {
        TDialog::ShowInfo(rstrFMViewerECRCannotPrintReport);
        return;
    }
    if (DeviceInfo.IsVirtualECR()) {
        TDialog::ShowInfo(rstrSoftwareECRCannotPrintPeriodicalReport);
        return;
    }
    if (!Parameters.Edit(Left, Top))
        return;
    PrintPeriodicalReportOnPrinter(Channel, DeviceInfo, Parameters);
}

bool FiscalMemorySaleReportCommand(ISettingsStore& FormStorage, TFiscalMemoryViewerParameters& ViewerParameters,
                                   const TFM& FM, const TDeviceInfo& DeviceInfo, int Left, int Top,
                                   const std::function<void()>& RefreshRecordList)
{
    TFiscalMemorySaleReportParameters parameters;
    parameters.Restore(FormStorage);
    if (!parameters.Edit(Left, Top))
        return false;
    // Both sets of values are stored before TransferTo, so the stored viewer parameters are those
    // from before this report's kinds and dates are copied in.
    parameters.Store(FormStorage);
    ViewerParameters.Store(FormStorage);
    ShowProgressInfoAnalyzingFiscalMemory();
    const TProgressInfoGuard hide;
    parameters.TransferTo(ViewerParameters);
    if (RefreshRecordList)
        RefreshRecordList();
    TFiscalMemorySaleReport report(DeviceInfo, parameters, FM);
    // A separate-files store hands its filtered list over explicitly; any other store uses Prepare
    // without arguments.
    if (FM.StorageType() == TFMStorageType::SeparateFiles)
        report.Prepare(FM.Filtered());
    else
        report.Prepare();
    return true;
}

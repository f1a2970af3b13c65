/*
 * Fills the viewer's command hooks with lambdas that take nothing from their surroundings and
 * reach the model only through their argument, so one installation serves every viewer. Each hands
 * the model's store, device information and report parameters to a shared report command.
 */
#include "viewers/FiscalMemoryViewerReportCommands.h"

#include "viewers/FiscalMemoryViewerModel.h"
#include "viewers/PeriodicalReportCommands.h"
#include "viewers/ViewerDeviceChannel.h"

void InstallFiscalMemoryViewerReportCommands()
{
    TFiscalMemoryViewerCommands::PeriodicalReportGenerate = [](TFiscalMemoryViewerModel& Viewer, int Left, int Top) {
        // Without a store there are no records, so the command does nothing.
        if (!Viewer.Store())
            return;
        TPrintoutLines lines;
        // Given to the command as its way to list every record: the filter is reset before the
        // list is refilled.
        const auto listEverything = [&Viewer] {
            Viewer.Parameters.Reset();
            Viewer.RefreshRecordList();
        };
        PeriodicalReportGenerateCommand(
            Viewer.PeriodicalReportParameters, Left, Top, *Viewer.Store(), Viewer.DeviceInfo(), listEverything, lines,
            {}, [&Viewer](const TPrintoutLines& Lines) { Viewer.ShowGeneratedPrintout(Lines); });
    };
    TFiscalMemoryViewerCommands::PeriodicalReportPrint = [](TFiscalMemoryViewerModel& Viewer, int Left, int Top) {
        PeriodicalReportPrintCommand(Viewer.DeviceInfo(), Viewer.PeriodicalReportParameters, Left, Top,
                                     AppServices::ViewerDeviceChannel());
    };
    TFiscalMemoryViewerCommands::SaleReport = [](TFiscalMemoryViewerModel& Viewer, int Left, int Top) {
        // False here tells the caller that no report ran.
        if (!Viewer.Store())
            return false;
        return FiscalMemorySaleReportCommand(Viewer.Settings(), Viewer.Parameters, *Viewer.Store(), Viewer.DeviceInfo(),
                                             Left, Top, [&Viewer] { Viewer.RefreshRecordList(); });
    };
}

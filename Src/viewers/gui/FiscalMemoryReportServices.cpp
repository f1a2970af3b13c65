#include "viewers/gui/FiscalMemoryReportServices.h"

#include "viewers/FiscalMemoryViewerModel.h"
#include "viewers/FiscalMemoryViewerReportCommands.h"
#include "viewers/gui/ProducerReport.h"
#include "viewers/gui/FiscalMemorySaleReportParametersEditor.h"
#include "viewers/gui/PeriodicalReportParametersEditor.h"

// Registers the parameter editors and report commands, then fills the viewer's producer-report
// hook, passing the device info and fiscal memory by address to the form's generator.
void ViewersGui::InstallFiscalMemoryReportServices()
{
    InstallPeriodicalReportParametersEditor();
    InstallFiscalMemorySaleReportParametersEditor();
    InstallFiscalMemoryViewerReportCommands();
    TFiscalMemoryViewerCommands::GenerateProducerReport = [](TDeviceInfo& DeviceInfo, TFM& FM) {
        GenerateProducerReport(&DeviceInfo, &FM);
    };
}

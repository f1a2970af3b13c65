#include "viewers/gui/FiscalMemoryReportServices.h"

#include "viewers/FiscalMemoryViewerReportCommands.h"
#include "viewers/gui/FiscalMemorySaleReportParametersEditor.h"
#include "viewers/gui/PeriodicalReportParametersEditor.h"

void ViewersGui::InstallFiscalMemoryReportServices()
{
    InstallPeriodicalReportParametersEditor();
    InstallFiscalMemorySaleReportParametersEditor();
    InstallFiscalMemoryViewerReportCommands();
}

/*
 * Registers the empty producer-report command, which calls GenerateProducerReport with both
 * arguments null.
 */
#include "app/gui/ProducerReportHooks.h"

#include "app/MainFormModel.h"
#include "viewers/gui/ProducerReport.h"

void InstallProducerReport()
{
    TMainFormModel::SetDefaultHandler(TMainCommand::GenerateEmptyProducerReport,
                                      [] { GenerateProducerReport(nullptr, nullptr); });
}

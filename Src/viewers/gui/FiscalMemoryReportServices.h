#pragma once
// Installs at start what the fiscal-memory viewer's reports need of the
// widgets: the periodical report and sale report editors, the report
// commands in the viewer's hooks and its readout protocol form.

namespace ViewersGui {
void InstallFiscalMemoryReportServices();
} // namespace ViewersGui

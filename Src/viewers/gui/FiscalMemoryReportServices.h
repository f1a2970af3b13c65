#pragma once
// Installs at start what the fiscal-memory viewer's reports need of the
// widgets: the periodical report and sale report editors, and the report
// commands in the viewer's hooks.

namespace ViewersGui {
void InstallFiscalMemoryReportServices();
} // namespace ViewersGui

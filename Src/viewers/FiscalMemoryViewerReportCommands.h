#pragma once
// Puts the report commands into the fiscal-memory viewer's command hooks:
// generating the periodical report into the viewer's picture, printing it on
// a fiscal printer through the main window's channel, and the sale report.
// Run once at start.

void InstallFiscalMemoryViewerReportCommands();

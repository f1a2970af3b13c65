#pragma once
// Installs the Qt dialogs and the Qt progress window as the process's dialog
// service and progress window maker. The application calls it once its
// QApplication exists.

namespace CommonGui {
void InstallQtServices();
} // namespace CommonGui

#pragma once
// Installs the Qt dialogs, the Qt progress window and the desktop's services
// as the process's dialog service, progress window maker and desktop
// services. The application calls it once its
// QApplication exists.

namespace CommonGui {
void InstallQtServices();
} // namespace CommonGui

/*
 * Registers Qt implementations of the dialog service, the progress-view factory and the desktop
 * services with AppServices.
 */
#include "common/gui/CommonGui.h"

#include "common/gui/DesktopServices.h"
#include "common/gui/ProgressInfoForm.h"
#include "common/gui/QtDialogService.h"

namespace CommonGui {

void InstallQtServices()
{
    AppServices::SetDialogService(std::make_shared<TQtDialogService>());
    AppServices::SetProgressViewFactory(&MakeQtProgressView);
    AppServices::SetDesktopServices(std::make_shared<TDesktopServices>());
}

} // namespace CommonGui

#include "common/gui/CommonGui.h"

#include "common/gui/ProgressInfoForm.h"
#include "common/gui/QtDialogService.h"

namespace CommonGui {

void InstallQtServices()
{
    AppServices::SetDialogService(std::make_shared<TQtDialogService>());
    AppServices::SetProgressViewFactory(&MakeQtProgressView);
}

} // namespace CommonGui

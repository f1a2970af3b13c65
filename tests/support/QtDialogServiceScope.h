#pragma once
// The program's own message and input boxes (TQtDialogService) in place of
// the test's recording stand-in, for a test that looks at the real boxes; on
// leaving, the service installed before is put back.

#include "common/Dialog.h"
#include "common/gui/QtDialogService.h"

#include <memory>

class TQtDialogServiceScope {
public:
    TQtDialogServiceScope() : FSaved(AppServices::SetDialogService(std::make_shared<TQtDialogService>())) {}
    ~TQtDialogServiceScope() { AppServices::SetDialogService(FSaved); }
    TQtDialogServiceScope(const TQtDialogServiceScope&) = delete;
    TQtDialogServiceScope& operator=(const TQtDialogServiceScope&) = delete;

private:
    std::shared_ptr<IDialogService> FSaved;
};

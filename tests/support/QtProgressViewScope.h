#pragma once
// The program's own progress window (MakeQtProgressView) in place of the
// test's recording stand-in, for a test that looks at the real window; on
// leaving, the factory installed before is put back.

#include "common/ProgressInfo.h"
#include "common/gui/ProgressInfoForm.h"

class TQtProgressViewScope {
public:
    TQtProgressViewScope() : FSaved(AppServices::SetProgressViewFactory(&MakeQtProgressView)) {}
    ~TQtProgressViewScope() { AppServices::SetProgressViewFactory(FSaved); }
    TQtProgressViewScope(const TQtProgressViewScope&) = delete;
    TQtProgressViewScope& operator=(const TQtProgressViewScope&) = delete;

private:
    TProgressViewFactory FSaved;
};

#pragma once
// The desktop's services for the program: links, files and folders opened by
// the desktop's default program (QDesktopServices); programs as in
// TProcessServices. Installed by CommonGui::InstallQtServices.

#include "common/DesktopServices.h"

class TDesktopServices : public TProcessServices {
public:
    bool OpenUrl(const QUrl& url) override;
};

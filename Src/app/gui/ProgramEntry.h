#pragma once
// The program's entry: the application object, the dialogs and progress
// window, the translator, the main window and the message loop; on its end
// the log and the translator are freed.

#include <QString>
#include <functional>

class TMainForm;

// `shown` (may be empty) runs once the main window is shown and the message
// loop has started.
int RunProgram(int& argc, char** argv, const QString& version, const std::function<void(TMainForm&)>& shown = {});

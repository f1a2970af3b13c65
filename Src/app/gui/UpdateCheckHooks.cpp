/*
 * Registers the update-check command, which calls CheckForUpdates(true), and the window's silent
 * CheckForUpdates(false), which unattended reads skip.
 */
#include "app/gui/UpdateCheckHooks.h"

#include "app/ApplicationUpdater.h"
#include "app/CommandLineConfig.h"
#include "app/MainFormModel.h"
#include "app/gui/MainForm.h"

void InstallUpdateCheck(const QStringList& arguments)
{
    TMainFormModel::SetDefaultHandler(TMainCommand::CheckUpdates, [] { CheckForUpdates(true); });
    TMainForm::SetSilentUpdateCheck([arguments] {
        if (!IsUnattendedRead(arguments))
            CheckForUpdates(false);
    });
}

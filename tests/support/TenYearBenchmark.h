#pragma once
// The set-up shared by the benchmarks over a device ten years in use: the
// program's services in an application of their own, and the device with its
// fiscal memory written, whose periodical report takes every daily report.
// Header only: the benchmarks link the whole program, the test support
// library does not.

#include "common/SettingsStore.h"
#include "common/gui/CommonGui.h"
#include "device_model/DeviceInfo.h"
#include "rendering/Fonts.h"
#include "support/TenYearFiscalMemory.h"
#include "viewers/FiscalMemoryViewerReportCommands.h"
#include "viewers/PeriodicalReportParameters.h"

#include <QApplication>
#include <QTemporaryDir>

// An application (offscreen unless a platform is named) whose data folders
// are in a temporary folder, with the Qt dialogs installed and the fonts
// loaded.
class TBenchmarkApp {
public:
    TBenchmarkApp(int& argc, char** argv) : App(Offscreen(argc), argv)
    {
        AppServices::SetConfigStringProvider([config = Config] { return config; });
        CommonGui::InstallQtServices();
        LoadFonts();
    }

    QApplication App;
    QTemporaryDir Dir;
    // The connection configuration string in force.
    const QString Config = "StorageFolderName=" + Dir.path() + ";CreateLog=0;";

private:
    static int& Offscreen(int& argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
};

// Installs the viewer's report commands with the periodical report's range
// confirmed as reports 1 to 9999, makes `info` a printer "BEN12345678" and
// writes its ten-year fiscal memory.
inline void SetUpTenYearDevice(TDeviceInfo& info)
{
    InstallFiscalMemoryViewerReportCommands();
    AppServices::SetPeriodicalReportParametersEditor([](TPeriodicalReportParameters& p, int, int) {
        p.UseReportNumber = true;
        p.FromReportNumber = 1;
        p.ToReportNumber = 9999;
        return true;
    });
    info.SetNumerUnikatowy(QStringLiteral("BEN12345678"));
    info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
    TenYearFiscalMemory::Write(info.GetFiscalMemoryStorageFolder(true));
}

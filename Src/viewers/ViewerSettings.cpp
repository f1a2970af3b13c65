/*
 * Creates a viewer's store as one group per form in the settings file, and reads and writes panel
 * widths under "<panel>.Width" names.
 */
#include "viewers/ViewerSettings.h"

#include "common/Folders.h"

#include <algorithm>

std::unique_ptr<ISettingsStore> MakeViewerSettingsStore(const QString& formName, const QString& iniFileName)
{
    return std::make_unique<TIniSettingsStore>(iniFileName.isEmpty() ? GetIniFileName() : iniFileName, formName);
}

QString PanelWidthValueName(const QString& panelName)
{
    return panelName + QStringLiteral(".Width");
}

int ReadStoredPanelWidth(const ISettingsStore& store, const QString& panelName, int def, int minimum)
{
    const int64_t w = ReadStoredInt(store, PanelWidthValueName(panelName), def);
    // The value is clamped into minimum..100000, so a stored 50 with minimum 120 gives 120, and a
    // huge stored value cannot overflow the cast to int; minimum must not exceed 100000.
    return static_cast<int>(std::clamp<int64_t>(w, minimum, 100000));
}

void WriteStoredPanelWidth(ISettingsStore& store, const QString& panelName, int width)
{
    store.WriteValue(PanelWidthValueName(panelName), width);
}

#pragma once
// A viewer's own stored values: the per-user settings file, in the group
// named after the viewer's form (its object name, such as
// "FiscalMemoryViewer"), apart from the main window's values. Each value is
// read when the viewer needs it and written when it changes.

#include "common/SettingsStore.h"

#include <QString>
#include <memory>

// The group of the form in the settings file (GetIniFileName when iniFileName
// is empty).
std::unique_ptr<ISettingsStore> MakeViewerSettingsStore(const QString& formName,
                                                        const QString& iniFileName = QString());

// "<panel>.Width": the stored width of a panel, `def` when none is stored or
// it does not read as a number, never below `minimum`.
QString PanelWidthValueName(const QString& panelName);
int ReadStoredPanelWidth(const ISettingsStore& store, const QString& panelName, int def, int minimum);
void WriteStoredPanelWidth(ISettingsStore& store, const QString& panelName, int width);

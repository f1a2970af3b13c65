#pragma once
// The pictures of the main window's tool bar and menus, by their index in the
// tool bar's image list. Indexes 41 to 44 are the language flags (Polish,
// Polish grey, English, English grey); the others are drawn from the style's
// standard icons.

#include "common/gui/ToolBarButtons.h"

#include <QIcon>

enum TToolBarImage : int {
    tiRead = 0,
    tiOpen = 1,
    tiSave = 2,
    tiSend = 3,
    tiGetFromEMail = 4,
    tiBurn = 5,
    tiPrint = 6,
    tiPrintPreview = 7,
    tiTools = 8,
    tiWindows = 9,
    tiInformations = 10,
    tiSendAllData = 11,
};

QIcon ToolBarImage(int index);

#pragma once
// Commands of the printer protocol shared by several readers.

#include <QByteArray>

// The command that sets the device's error-handling mode: Mode "#e".
QByteArray ErrorModeCommand(int Mode);

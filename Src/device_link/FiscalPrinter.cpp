/*
 * Builds the error-mode command; for example, Mode 2 gives "2#e".
 */
#include "device_link/FiscalPrinter.h"

QByteArray ErrorModeCommand(int Mode)
{
    return QByteArray::number(Mode) + "#e";
}

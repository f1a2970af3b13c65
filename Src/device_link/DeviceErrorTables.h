#pragma once
// The device error tables: the error numbers of the printer family (also used
// for software cash registers and unknown devices) and of the cash registers,
// each row pointing at the translatable text of its message, rows in ascending
// order of code. The rows live in FiscalPrinterErrorList.cpp and
// ECRErrorList.cpp, written by tools/device_errors/make_error_tables.py.

#include "common/UnitText.h"

#include <QString>
#include <array>
#include <cstdint>

struct TDeviceErrorRow {
    int32_t Code;
    const TUnitText* Message;
};

extern const std::array<TDeviceErrorRow, 254> FiscalPrinterErrorRows;
extern const std::array<TDeviceErrorRow, 313> CashRegisterErrorRows;

// The message of the code followed by " (code)", in the current language, or
// "Nieznany błąd (code)" when no row has the code.
QString FiscalPrinterErrorText(int32_t Code);
QString CashRegisterErrorText(int32_t Code);

#pragma once
// Device-reported errors: the number a device gives for its failed last
// command becomes an exception naming the error in words, from the table of
// the device's family.

#include "common/Exception.h"

#include <cstdint>

class TDeviceInfo;

ORM_DECLARE_EXCEPTION(EFiscalPrinterError, Exception);
ORM_DECLARE_EXCEPTION(ECashRegisterError, Exception);

// Raises ECashRegisterError for hardware, invoicing and taxi cash registers,
// EFiscalPrinterError for every other device (also when DeviceInfo is null),
// with "Urządzenie zgłosiło błąd: \"<message> (<code>)\"". Never returns.
[[noreturn]] void RaiseDeviceError(const TDeviceInfo* DeviceInfo, int32_t Code);

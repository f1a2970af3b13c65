#pragma once
// Device-reported errors: the number a device gives for its failed last
// command becomes an exception naming the error in words, from the table of
// the device's family.

#include "common/Exception.h"

#include <QString>
#include <cstdint>

class TDeviceInfo;

ORM_DECLARE_EXCEPTION(EFiscalPrinterError, Exception);
ORM_DECLARE_EXCEPTION(ECashRegisterError, Exception);

// Raises ECashRegisterError for hardware, invoicing and taxi cash registers,
// EFiscalPrinterError for every other device (also when DeviceInfo is null),
// with "Urządzenie zgłosiło błąd: \"<message> (<code>)\"". Never returns.
[[noreturn]] void RaiseDeviceError(const TDeviceInfo* DeviceInfo, int32_t Code);
// The same with a sentence before the device's words (where a read stopped)
// and one after them (what became of the store).
[[noreturn]] void RaiseDeviceError(const TDeviceInfo* DeviceInfo, int32_t Code, const QString& Before,
                                   const QString& After);

#include "device_link/DeviceErrorList.h"

#include "common/Format.h"
#include "device_link/DeviceErrorTables.h"
#include "device_model/DeviceInfo.h"

namespace {
TUnitText rstrDeviceReportedError{"Device.ErrorList", "Urządzenie zgłosiło błąd: \"%s\""};
} // namespace

void RaiseDeviceError(const TDeviceInfo* DeviceInfo, int32_t Code)
{
    const TTypUrzadzenia type = DeviceInfo ? DeviceInfo->TypUrzadzenia() : TTypUrzadzenia::TypNieznany;
    switch (type) {
    case TTypUrzadzenia::TypKasaSprzetowa:
    case TTypUrzadzenia::TypKasaZFakturami:
    case TTypUrzadzenia::TypKasaTaxi:
        throw ECashRegisterError(Format(rstrDeviceReportedError, CashRegisterErrorText(Code)));
    default:
        throw EFiscalPrinterError(Format(rstrDeviceReportedError, FiscalPrinterErrorText(Code)));
    }
}

/*
 * Turns a device's error number into an exception whose text comes from the error table of the
 * device's family.
 */
#include "device_link/DeviceErrorList.h"

#include "common/Format.h"
#include "device_link/DeviceErrorTables.h"
#include "device_model/DeviceInfo.h"

namespace {
TUnitText rstrDeviceReportedError{"Device.ErrorList", "Urządzenie zgłosiło błąd: \"%s\""};
} // namespace

void RaiseDeviceError(const TDeviceInfo* DeviceInfo, int32_t Code)
{
    RaiseDeviceError(DeviceInfo, Code, QString(), QString());
}

// The family test is made once and picks both the table and the exception type. After is appended
// before Before is prefixed, so Before "X" and After "Y" give X, a space, the quoted device
// message, ". " and then Y.
void RaiseDeviceError(const TDeviceInfo* DeviceInfo, int32_t Code, const QString& Before, const QString& After)
{
    const TTypUrzadzenia type = DeviceInfo ? DeviceInfo->TypUrzadzenia() : TTypUrzadzenia::TypNieznany;
    const bool cashRegister = type == TTypUrzadzenia::TypKasaSprzetowa || type == TTypUrzadzenia::TypKasaZFakturami ||
                              type == TTypUrzadzenia::TypKasaTaxi;
    QString text =
        Format(rstrDeviceReportedError, cashRegister ? CashRegisterErrorText(Code) : FiscalPrinterErrorText(Code));
    if (!After.isEmpty())
        text += QStringLiteral(". ") + After;
    if (!Before.isEmpty())
        text = Before + QLatin1Char(' ') + text;
    if (cashRegister)
        throw ECashRegisterError(text);
    throw EFiscalPrinterError(text);
}

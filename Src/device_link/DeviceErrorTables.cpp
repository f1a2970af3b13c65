/*
 * Looks error numbers up in the printer table and the cash-register table.
 */
#include "device_link/DeviceErrorTables.h"

#include "common/Format.h"

namespace {

TUnitText rstrFiscalPrinterUnknownError{"FiscalPrinter.ErrorList", "Nieznany błąd (%d)"};
TUnitText rstrCashRegisterUnknownError{"ECR.ErrorList", "Nieznany błąd (%d)"};

// Scans the rows in order. The first row with the code gives its message plus " (code)"; a code
// that no row holds gives the unknown-error text with the number.
template <size_t N>
QString ErrorText(const std::array<TDeviceErrorRow, N>& rows, const TUnitText& unknown, int32_t code)
{
    for (const TDeviceErrorRow& row : rows)
        if (row.Code == code)
            return row.Message->Text() + Format(QStringLiteral(" (%d)"), code);
    return Format(unknown, code);
}

} // namespace

QString FiscalPrinterErrorText(int32_t Code)
{
    return ErrorText(FiscalPrinterErrorRows, rstrFiscalPrinterUnknownError, Code);
}

QString CashRegisterErrorText(int32_t Code)
{
    return ErrorText(CashRegisterErrorRows, rstrCashRegisterUnknownError, Code);
}

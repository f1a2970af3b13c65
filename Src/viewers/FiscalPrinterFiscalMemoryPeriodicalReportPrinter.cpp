/*
 * Builds one periodical-report command from the report parameters and sends it to a fiscal printer
 * through the inherited reader. Report dates win when chosen; a monthly selection without report
 * numbers goes as the month's first and last days; everything else goes by report numbers. Execute
 * sends the command once, and the status check that follows decides the result.
 */
#include "viewers/FiscalPrinterFiscalMemoryPeriodicalReportPrinter.h"

#include "common/Conversions.h"
#include "viewers/PeriodicalReportParameters.h"

namespace {

// "YY;MM;DD;" of a date; the time of day is not sent.
QByteArray DateField(TDateTime Value)
{
    TDateTimeParts p;
    // A value that cannot be decoded is sent from default-constructed parts instead of failing.
    if (!TryDecodeDateTime(Value, p))
        p = TDateTimeParts();
    // Only the last two digits are kept, zero-padded: 123 gives "23" and 5 gives "05".
    auto two = [](int v) { return QByteArray::number(v % 100).rightJustified(2, '0'); };
    return two(p.Year) + ';' + two(p.Month) + ';' + two(p.Day) + ';';
}

} // namespace

TFiscalPrinterFiscalMemoryPeriodicalReportPrinter::TFiscalPrinterFiscalMemoryPeriodicalReportPrinter(
    TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, const TPeriodicalReportParameters* AParameters)
    : TFiscalPrinterDataReader(ACommunication, ADeviceInfo), FParameters(AParameters)
{
}

QByteArray TFiscalPrinterFiscalMemoryPeriodicalReportPrinter::CommandText(const TPeriodicalReportParameters& P)
{
    if (P.UseReportDateAndTime)
        return DateField(P.FromReportDateAndTime) + DateField(P.ToReportDateAndTime) + "0#o";
    // A month goes as its dates: the number bounds a monthly selection holds
    // are not the month's reports.
    TDateTime first = 0, last = 0;
    // When MonthBounds fails, the selection falls through to report numbers.
    if (!P.UseReportNumber && P.PrepareMonthlyReport && P.MonthBounds(first, last))
        return DateField(first) + DateField(last) + "0#o";
    return "16#o" + QByteArray::number(P.FromReportNumber) + '/' + QByteArray::number(P.ToReportNumber) + '/';
}

bool TFiscalPrinterFiscalMemoryPeriodicalReportPrinter::Execute()
{
    // The base's checks run before anything is written.
    TFiscalPrinterDataReader::Execute();
    if (!SendCommand(CommandText(*FParameters)))
        return false;
    return CheckLastCommand(false);
}

bool PrintPeriodicalReportOnDevice(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                   const TPeriodicalReportParameters& AParameters)
{
    // A local object, so it is freed on return and when Execute raises.
    TFiscalPrinterFiscalMemoryPeriodicalReportPrinter printer(ACommunication, ADeviceInfo, &AParameters);
    return printer.Execute();
}

/*
 * Sends one reprint command for a protected-memory document and then waits for the device to
 * finish, showing the wait in the progress window. The guard hides the window on every exit, and
 * the printer object lives only for one call.
 */
#include "viewers/FiscalPrinterProtectedMemoryDocumentPrinter.h"

#include "common/ProgressInfo.h"

TFiscalPrinterProtectedMemoryDocumentPrinter::TFiscalPrinterProtectedMemoryDocumentPrinter(
    TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, int64_t APrintoutId, bool AAsNonFiscal)
    : TFiscalPrinterDataReader(ACommunication, ADeviceInfo), FPrintoutId(APrintoutId), FAsNonFiscal(AAsNonFiscal)
{
}

QByteArray TFiscalPrinterProtectedMemoryDocumentPrinter::CommandText(int64_t PrintoutId, bool AsNonFiscal)
{
    const QByteArray id = QByteArray::number(PrintoutId);
    // The number is written twice, each time followed by a carriage return: id 42 gives
    // "0@PR1/7/42\r42\r".
    return QByteArray(AsNonFiscal ? "1@PR1/7/" : "0@PR1/7/") + id + '\r' + id + '\r';
}

bool TFiscalPrinterProtectedMemoryDocumentPrinter::Execute()
{
    TFiscalPrinterDataReader::Execute();
    ShowProgressInfoPrinting();
    // Created after the window is shown, so every return and every exception hides it.
    TProgressInfoGuard hide;
    if (!SendCommand(CommandText(FPrintoutId, FAsNonFiscal)))
        return false;
    bool timedOut = false;
    // The callback copies the wait's range and position into the window when it exists; timedOut
    // is set by the wait, but only the returned bool reaches the caller.
    return WaitForCommandEnd(
        [](int Min, int Max, int Position) {
            if (TProgressInfo* progress = ProgressInfoForm()) {
                progress->SetMin(Min);
                progress->SetMax(Max);
                progress->SetPosition(Position);
            }
        },
        timedOut);
}

bool PrintDocumentOnDevice(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, int64_t APrintoutId,
                           bool AAsNonFiscal, std::shared_ptr<IReaderClock> Clock)
{
    TFiscalPrinterProtectedMemoryDocumentPrinter printer(ACommunication, ADeviceInfo, APrintoutId, AAsNonFiscal);
    // A null clock leaves the reader's own clock in place.
    if (Clock)
        printer.SetClock(std::move(Clock));
    return printer.Execute();
}

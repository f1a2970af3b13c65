#pragma once
// Makes a fiscal printer print one document of its protected memory again,
// by its printout number: as the stored data without formatting or as a
// formatted non-fiscal printout. The command is sent once; the device status
// is then asked every 500 ms for at most 60 s while the progress window
// "Drukowanie..." follows the time (Esc there cancels). The caller has opened
// the channel and knows the device speaks the printer protocol.

#include "device_link/FiscalPrinterDataReader.h"

#include <QByteArray>
#include <cstdint>
#include <memory>

class TFiscalPrinterProtectedMemoryDocumentPrinter : public TFiscalPrinterDataReader {
public:
    // Neither the channel nor the device information is owned.
    TFiscalPrinterProtectedMemoryDocumentPrinter(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                                 int64_t APrintoutId, bool AAsNonFiscal);

    // ECommunicationObjectNotAssigned without a channel; true when the
    // command was written and the device reported it executed within 60 s,
    // false when the time ran out; a device error is raised.
    bool Execute() override;

    // "0@PR1/7/<n>\r<n>\r", or "1@PR1/7/…" for a non-fiscal printout.
    static QByteArray CommandText(int64_t PrintoutId, bool AsNonFiscal);

private:
    int64_t FPrintoutId;
    bool FAsNonFiscal;
};

// Creates the printer, runs Execute once and frees it (also when it raises).
// Clock: the time the wait is measured on (the system's when null).
bool PrintDocumentOnDevice(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, int64_t APrintoutId,
                           bool AAsNonFiscal, std::shared_ptr<IReaderClock> Clock = nullptr);

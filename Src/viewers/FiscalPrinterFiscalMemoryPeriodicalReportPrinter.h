#pragma once
// Makes a fiscal printer print the periodical report of its own fiscal
// memory: one command by report dates (a monthly selection goes as the
// month's first to last day) or by report numbers, then the device's status
// says whether it was taken. The caller has opened the channel and knows the
// device speaks the printer protocol.

#include "device_link/FiscalPrinterDataReader.h"

#include <QByteArray>

class TPeriodicalReportParameters;

class TFiscalPrinterFiscalMemoryPeriodicalReportPrinter : public TFiscalPrinterDataReader {
public:
    // Neither the channel, the device information nor the parameters are owned.
    TFiscalPrinterFiscalMemoryPeriodicalReportPrinter(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                                      const TPeriodicalReportParameters* AParameters);

    // ECommunicationObjectNotAssigned without a channel; true when the
    // command was written and the device reports it executed; a device error
    // is raised.
    bool Execute() override;

    // The command text: "YY;MM;DD;YY;MM;DD;0#o" for dates (times of day
    // dropped), "16#o<from>/<to>/" for numbers.
    static QByteArray CommandText(const TPeriodicalReportParameters& Parameters);

private:
    const TPeriodicalReportParameters* FParameters;
};

// Creates the printer, runs Execute once and frees it (also when it raises).
bool PrintPeriodicalReportOnDevice(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                   const TPeriodicalReportParameters& AParameters);

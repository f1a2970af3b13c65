#pragma once
// Switches a device that speaks the printer protocol to another protocol: a
// fiscal printer to "XML", a cash register to the cash-register protocol
// "MARLO". Nothing is sent before the user confirmed (default No); after the
// switch command and a pause the device must answer in the new protocol.

#include "device_link/FiscalPrinterDataReader.h"

#include "common/UnitText.h"

#include <QString>

// The warnings when the device cannot speak the protocol asked for (%s).
extern TUnitText rstrPrinterHasNoProtocol;  // a fiscal printer and "MARLO"
extern TUnitText rstrRegisterHasNoProtocol; // a cash register and "XML"

class TFiscalPrinterProtocolSwitch : public TFiscalPrinterDataReader {
public:
    static constexpr int SwitchPause = 1000;

    TFiscalPrinterProtocolSwitch(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, const QString& AProtocolName);

    // True when the device was switched and answered in the new protocol.
    bool Execute() override;

    QString ProtocolName;
};

#pragma once
// What is connected: over a channel the protocol probe (ENQ, then the XML
// probe) and, for the printer protocol, the device information reader; for a
// protected-memory card folder the card's files. The protocol found is
// recorded in the device information. Owns neither the channel nor the
// device information.

#include "common/Exception.h"
#include "device_model/DeviceInfo.h"

#include <QString>

class TCommunication;

ORM_DECLARE_EXCEPTION(EDeviceinfoReaderExecuteFailed, Exception);
extern TUnitText rstrDeviceinfoReaderExecuteFailed; // "Wykonanie TDeviceinfoReader.Execute nie powiodło się"

class TDeviceInfoReader {
public:
    TDeviceInfoReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo);
    TDeviceInfoReader(const QString& APMCardFolder, TDeviceInfo* ADeviceInfo);

    // The protocol the device on the channel speaks; ProtokolNieznany without
    // a channel or without an answer.
    TRodzajProtokolu GetDeviceType();
    // True when the information was read. A device of the cash-register
    // protocol raises ENotImplementedYet.
    bool Execute();

private:
    TCommunication* FCommunication = nullptr;
    QString FPMCardFolder;
    TDeviceInfo* FDeviceInfo;
};

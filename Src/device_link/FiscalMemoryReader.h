#pragma once
// What the main window calls to read a device's fiscal memory or the
// configuration of its cash-register application: picks the reader for the
// device's protocol and the kind of read (whole memory in stream mode, whole
// memory record by record, or a filtered record read) and runs it. Owns
// neither the channel, the device information nor the parameters.

#include "common/Exception.h"
#include "common/UnitText.h"

class TCommunication;
class TDeviceInfo;
class TDeviceApplicationConfig;
class TFiscalMemoryReaderParameters;

ORM_DECLARE_EXCEPTION(EFiscalMemoryReaderExecuteFailed, Exception);
ORM_DECLARE_EXCEPTION(EReadDeviceApplicationConfigFailed, Exception);
extern TUnitText rstrFiscalMemoryReaderExecuteFailed;   // "Wykonanie TFiscalMemoryReader.Execute nie powiodło się"
extern TUnitText rstrReadDeviceApplicationConfigFailed; // "Wykonanie TFiscalMemoryReader.ReadDeviceApplicationConfig ..."

class TFiscalMemoryReader {
public:
    TFiscalMemoryReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, bool AStreamMode);
    TFiscalMemoryReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                        const TFiscalMemoryReaderParameters* AParameters);

    // The cash-register and taxi protocols raise ENotImplementedYet; an
    // unknown or XML protocol gives false.
    bool Execute();
    bool ReadDeviceApplicationConfig(TDeviceApplicationConfig* Config);

private:
    template <typename TAction>
    bool Run(const TAction& Action);

    TCommunication* FCommunication;
    TDeviceInfo* FDeviceInfo;
    bool FStreamMode = false;
    const TFiscalMemoryReaderParameters* FParameters = nullptr;
};

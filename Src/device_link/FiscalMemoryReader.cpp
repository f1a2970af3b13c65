/*
 * Chooses and runs the fiscal-memory reader for the device's protocol. Both public calls go
 * through Run, which builds a TFiscalPrinterFMReader for the printer protocol and hands it to the
 * action. Which constructor was used decides the kind of read.
 */
#include "device_link/FiscalMemoryReader.h"

#include "common/Common.h"
#include "device_link/FiscalPrinterFMReader.h"
#include "device_model/DeviceInfo.h"

#include <memory>

TUnitText rstrFiscalMemoryReaderExecuteFailed{"FiscalMemoryReader",
                                              "Wykonanie TFiscalMemoryReader.Execute nie powiodło się"};
TUnitText rstrReadDeviceApplicationConfigFailed{
    "FiscalMemoryReader", "Wykonanie TFiscalMemoryReader.ReadDeviceApplicationConfig nie powiodło się"};

TFiscalMemoryReader::TFiscalMemoryReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo, bool AStreamMode)
    : FCommunication(ACommunication), FDeviceInfo(ADeviceInfo), FStreamMode(AStreamMode)
{
}

TFiscalMemoryReader::TFiscalMemoryReader(TCommunication* ACommunication, TDeviceInfo* ADeviceInfo,
                                         const TFiscalMemoryReaderParameters* AParameters)
    : FCommunication(ACommunication), FDeviceInfo(ADeviceInfo), FParameters(AParameters)
{
}

template <typename TAction>
bool TFiscalMemoryReader::Run(const TAction& Action)
{
    // Null device information raises before any protocol is looked at.
    if (!FDeviceInfo)
        throw EDeviceInfoObjectNotAssigned(rstrDeviceInfoObjectNotAssigned);
    switch (FDeviceInfo->RodzajProtokolu()) {
    case TRodzajProtokolu::ProtokolVLT: {
        std::unique_ptr<TFiscalPrinterFMReader> reader;
        // Parameters take precedence. Without them, stream mode reads the whole memory; otherwise
        // records 1 through LiczbaRekordow() are read one by one. The parameter constructor given
        // a null pointer therefore reads record by record.
        if (FParameters)
            reader = std::make_unique<TFiscalPrinterFMReader>(FCommunication, FDeviceInfo, *FParameters);
        else if (FStreamMode)
            reader = std::make_unique<TFiscalPrinterFMReader>(FCommunication, FDeviceInfo);
        else
            reader = std::make_unique<TFiscalPrinterFMReader>(FCommunication, FDeviceInfo, int32_t(1),
                                                              FDeviceInfo->LiczbaRekordow());
        return Action(*reader);
    }
    case TRodzajProtokolu::ProtokolECR:
    case TRodzajProtokolu::ProtokolTAXI:
        throw ENotImplementedYet();
    default:
        // Unknown and XML protocols give false without touching the channel.
        return false;
    }
}

bool TFiscalMemoryReader::Execute()
{
    return Run([](TFiscalPrinterFMReader& reader) { return reader.Execute(); });
}

bool TFiscalMemoryReader::ReadDeviceApplicationConfig(TDeviceApplicationConfig* Config)
{
    return Run([Config](TFiscalPrinterFMReader& reader) { return reader.ReadDeviceApplicationConfig(Config); });
}

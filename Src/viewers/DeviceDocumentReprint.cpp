/*
 * Reprints stored documents through the viewer's device channel: Start takes a channel use that is
 * kept until Finish resets it, and PrintDocument passes a copy of the device information to the
 * device printer.
 */
#include "viewers/DeviceDocumentReprint.h"

#include "device_model/DeviceInfo.h"
#include "viewers/FiscalPrinterProtectedMemoryDocumentPrinter.h"

TDeviceDocumentReprint::TDeviceDocumentReprint(TViewerDeviceChannel Channel) : FChannel(std::move(Channel))
{
}

TDeviceDocumentReprint::~TDeviceDocumentReprint() = default;

void TDeviceDocumentReprint::Start()
{
    // A repeated Start keeps the use it already holds.
    if (!FUse)
        FUse = std::make_unique<TViewerChannelUse>(FChannel);
}

void TDeviceDocumentReprint::Finish()
{
    FUse.reset();
}

bool TDeviceDocumentReprint::PrintDocument(const TDeviceInfo& DeviceInfo, int64_t PrintoutId, bool AsNonFiscal)
{
    // The printer reads the device information (its family's error texts);
    // it works on a copy.
    TDeviceInfo info(DeviceInfo.ConfigString());
    info.Assign(DeviceInfo);
    return PrintDocumentOnDevice(FChannel.Channel, &info, PrintoutId, AsNonFiscal, FClock);
}

/*
 * Implements the device link's readers. Each method gets the channel's TCommunication through
 * Link, builds one reader or protocol switch on the stack over it and the caller's TDeviceInfo,
 * runs it once and returns its outcome, so no reader outlives the call. A channel without a
 * communication ends every method except NewDeviceInfo with ENotImplementedYet before any reader
 * is built. Only ReadProtectedMemory copies anything more out of its reader: its counters go into
 * the caller's TPMReadResult after the run.
 */
#include "app/DeviceReaders.h"

#include "app/DeviceChannel.h"
#include "common/Common.h"
#include "device_link/DeviceInfoReader.h"
#include "device_link/FiscalMemoryReader.h"
#include "device_link/FiscalPrinterProtocolSwitch.h"
#include "device_link/ProtectedMemoryReader.h"

namespace {

// The link is checked here, so no reader is ever built over a null communication.
TCommunication* Link(IDeviceChannel& Channel)
{
    TCommunication* c = Channel.Communication();
    if (!c)
        throw ENotImplementedYet();
    return c;
}

} // namespace

std::shared_ptr<TDeviceInfo> TDeviceLinkReaders::NewDeviceInfo(const QString& ConfigString)
{
    return std::make_shared<TDeviceInfo>(ConfigString);
}

TRodzajProtokolu TDeviceLinkReaders::GetDeviceType(IDeviceChannel& Channel, TDeviceInfo& Info)
{
    // GetDeviceType builds the same reader as ReadDeviceInfo but calls only its GetDeviceType, not
    // Execute.
    TDeviceInfoReader reader(Link(Channel), &Info);
    return reader.GetDeviceType();
}

bool TDeviceLinkReaders::ReadDeviceInfo(IDeviceChannel& Channel, TDeviceInfo& Info)
{
    TDeviceInfoReader reader(Link(Channel), &Info);
    return reader.Execute();
}

bool TDeviceLinkReaders::ReadFiscalMemory(IDeviceChannel& Channel, TDeviceInfo& Info, bool StreamMode)
{
    TFiscalMemoryReader reader(Link(Channel), &Info, StreamMode);
    return reader.Execute();
}

bool TDeviceLinkReaders::ReadFiscalMemory(IDeviceChannel& Channel, TDeviceInfo& Info,
                                          const TFiscalMemoryReaderParameters& Parameters)
{
    TFiscalMemoryReader reader(Link(Channel), &Info, &Parameters);
    return reader.Execute();
}

bool TDeviceLinkReaders::ReadDeviceApplicationConfig(IDeviceChannel& Channel, TDeviceInfo& Info,
                                                     TDeviceApplicationConfig& Config)
{
    // Stream mode is off, and the reader is used only for its application-config read; Execute is
    // never called.
    TFiscalMemoryReader reader(Link(Channel), &Info, false);
    return reader.ReadDeviceApplicationConfig(&Config);
}

bool TDeviceLinkReaders::SwitchProtocol(IDeviceChannel& Channel, TDeviceInfo& Info, const QString& ProtocolName)
{
    TFiscalPrinterProtocolSwitch s(Link(Channel), &Info, ProtocolName);
    return s.Execute();
}

bool TDeviceLinkReaders::ReadProtectedMemory(IDeviceChannel& Channel, TDeviceInfo& Info,
                                             TProtectedMemoryReaderParameters& Parameters,
                                             const QString& BackupFileName, bool SkipCorrupted,
                                             TPMReadResult& Result)
{
    TProtectedMemoryReader reader(Link(Channel), &Info, &Parameters, BackupFileName, SkipCorrupted);
    // The counters are read after Execute whether it succeeded or not, so Result also describes a
    // read that failed partway.
    const bool result = reader.Execute();
    Result.JPKCount = reader.JPKCount();
    Result.PassedOver = reader.LeftOutMessage();
    Result.NextDailyReport = reader.NextDailyReport();
    return result;
}

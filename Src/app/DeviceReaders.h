#pragma once
// The readers of the device link as the main window's device commands use
// them: each runs one reader over the window's channel for one device
// information and reports whether it succeeded. TDeviceLinkReaders is the
// program's set; tests hand fakes.
//

#include "device_model/DeviceInfo.h"

#include <QString>
#include <cstdint>
#include <memory>

class IDeviceChannel;
class TDeviceApplicationConfig;
class TFiscalMemoryReaderParameters;
class TProtectedMemoryReaderParameters;

// What came of a protected-memory read.
struct TPMReadResult {
    // How many documents came.
    int32_t JPKCount = 0;
    // What the read passed over: the daily reports the device gave no data
    // for and the documents dropped as damaged (empty: none).
    QString PassedOver;
    // The daily report the next incremental read starts at: the device's
    // closed reports + 1 (the day still open), or the first daily report
    // the read could not store whole.
    int32_t NextDailyReport = 0;
};

class IDeviceReaders {
public:
    virtual ~IDeviceReaders() = default;
    // A fresh device information with its configuration string.
    virtual std::shared_ptr<TDeviceInfo> NewDeviceInfo(const QString& ConfigString) = 0;
    // The protocol probe only.
    virtual TRodzajProtokolu GetDeviceType(IDeviceChannel& Channel, TDeviceInfo& Info) = 0;
    virtual bool ReadDeviceInfo(IDeviceChannel& Channel, TDeviceInfo& Info) = 0;
    virtual bool ReadFiscalMemory(IDeviceChannel& Channel, TDeviceInfo& Info, bool StreamMode) = 0;
    virtual bool ReadFiscalMemory(IDeviceChannel& Channel, TDeviceInfo& Info,
                                  const TFiscalMemoryReaderParameters& Parameters) = 0;
    virtual bool ReadDeviceApplicationConfig(IDeviceChannel& Channel, TDeviceInfo& Info,
                                             TDeviceApplicationConfig& Config) = 0;
    // Asks, switches and reports by itself.
    virtual bool SwitchProtocol(IDeviceChannel& Channel, TDeviceInfo& Info, const QString& ProtocolName) = 0;
    // Into the device's store, or into BackupFileName when not empty; Result
    // tells what came of it.
    virtual bool ReadProtectedMemory(IDeviceChannel& Channel, TDeviceInfo& Info,
                                     TProtectedMemoryReaderParameters& Parameters, const QString& BackupFileName,
                                     bool SkipCorrupted, TPMReadResult& Result) = 0;
};

// The device link's readers over the channel's TCommunication.
class TDeviceLinkReaders : public IDeviceReaders {
public:
    std::shared_ptr<TDeviceInfo> NewDeviceInfo(const QString& ConfigString) override;
    TRodzajProtokolu GetDeviceType(IDeviceChannel& Channel, TDeviceInfo& Info) override;
    bool ReadDeviceInfo(IDeviceChannel& Channel, TDeviceInfo& Info) override;
    bool ReadFiscalMemory(IDeviceChannel& Channel, TDeviceInfo& Info, bool StreamMode) override;
    bool ReadFiscalMemory(IDeviceChannel& Channel, TDeviceInfo& Info,
                          const TFiscalMemoryReaderParameters& Parameters) override;
    bool ReadDeviceApplicationConfig(IDeviceChannel& Channel, TDeviceInfo& Info,
                                     TDeviceApplicationConfig& Config) override;
    bool SwitchProtocol(IDeviceChannel& Channel, TDeviceInfo& Info, const QString& ProtocolName) override;
    bool ReadProtectedMemory(IDeviceChannel& Channel, TDeviceInfo& Info, TProtectedMemoryReaderParameters& Parameters,
                             const QString& BackupFileName, bool SkipCorrupted, TPMReadResult& Result) override;
};

#pragma once
// The readers of the device link as the main window's device commands use
// them: each runs one reader over the window's channel for one device
// information and reports whether it succeeded. TDeviceLinkReaders is the
// program's set; tests hand fakes.
//
// The protected-memory read parameters are reached through
// IPMReadParameters, so the commands hold no more of them than they use.

#include "common/Exception.h"
#include "common/SettingsStore.h"
#include "common/UnitText.h"
#include "device_model/DeviceInfo.h"

#include <QString>
#include <cstdint>
#include <memory>

class IDeviceChannel;
class TDeviceApplicationConfig;
class TFiscalMemoryReaderParameters;

ORM_DECLARE_EXCEPTION(EProtectedMemoryReaderExecuteFailed, Exception);
extern TUnitText rstrProtectedMemoryReaderExecuteFailed; // "Wykonanie ProtectedMemoryReader.Execute nie powiodło się"

// What the commands use of the protected-memory read parameters.
class IPMReadParameters {
public:
    virtual ~IPMReadParameters() = default;
    // The twelve stored values "ProtectedMemoryReader…".
    virtual void Restore(const ISettingsStore& Storage) = 0;
    virtual void Store(ISettingsStore& Storage) const = 0;
    // The defaults with document mode (a software cash register).
    virtual void ResetForVirtualECR() = 0;
    virtual bool StreamMode() const = 0;
    virtual void SetStreamMode(bool Value) = 0;
    virtual int32_t FromDailyReportNumber() const = 0;
    virtual void SetFromDailyReportNumber(int32_t Value) = 0;
    virtual int32_t ToDailyReportNumber() const = 0;
    virtual void SetToDailyReportNumber(int32_t Value) = 0;
    virtual bool ClearPreviousData() const = 0;
    virtual void SetClearPreviousData(bool Value) = 0;
    // The modal editor at a screen place; true on OK (only then changed).
    virtual bool Edit(int Left, int Top, bool VirtualECR) = 0;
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
    virtual std::unique_ptr<IPMReadParameters> NewPMReadParameters(TDeviceInfo& Info) = 0;
    // Into the device's store, or into BackupFileName when not empty;
    // JPKCount tells how many documents came.
    virtual bool ReadProtectedMemory(IDeviceChannel& Channel, TDeviceInfo& Info, IPMReadParameters& Parameters,
                                     const QString& BackupFileName, bool SkipCorrupted, int32_t& JPKCount) = 0;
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
    std::unique_ptr<IPMReadParameters> NewPMReadParameters(TDeviceInfo& Info) override;
    bool ReadProtectedMemory(IDeviceChannel& Channel, TDeviceInfo& Info, IPMReadParameters& Parameters,
                             const QString& BackupFileName, bool SkipCorrupted, int32_t& JPKCount) override;
};

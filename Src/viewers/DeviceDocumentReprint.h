#pragma once
// The reprint of stored documents on the fiscal printer, for the
// protected-memory viewer: Start opens the main window's channel when it is
// closed, PrintDocument sends one reprint and waits for the device (at most a
// minute), Finish closes the channel only when Start opened it. Several
// documents are printed one after the other between Start and Finish.

#include "viewers/PMViewerServices.h"
#include "viewers/ViewerDeviceChannel.h"

#include <cstdint>
#include <memory>

class IReaderClock;
class TDeviceInfo;
class TViewerChannelUse;

class TDeviceDocumentReprint : public IDocumentReprint {
public:
    explicit TDeviceDocumentReprint(TViewerDeviceChannel Channel = AppServices::ViewerDeviceChannel());
    ~TDeviceDocumentReprint() override;
    TDeviceDocumentReprint(const TDeviceDocumentReprint&) = delete;
    TDeviceDocumentReprint& operator=(const TDeviceDocumentReprint&) = delete;

    // Failures to open the channel pass on.
    void Start() override;
    void Finish() override;
    // False when the device did not end printing within its wait; without a
    // channel ECommunicationObjectNotAssigned, device errors raised.
    bool PrintDocument(const TDeviceInfo& DeviceInfo, int64_t PrintoutId, bool AsNonFiscal) override;

    // The clock of the wait (the system's when null).
    void SetClock(std::shared_ptr<IReaderClock> Clock) { FClock = std::move(Clock); }

private:
    TViewerDeviceChannel FChannel;
    std::unique_ptr<TViewerChannelUse> FUse;
    std::shared_ptr<IReaderClock> FClock;
};

#pragma once
// The main window's device commands, the settings command and the command
// line, joined to the window: the window as the commands' host (its channel,
// stored values, child windows, parameter editors below the Read button) and
// the handlers installed for every new window.

#include "app/DeviceReaders.h"
#include "app/ReadCommandsHost.h"

#include <memory>

class TMainForm;

class TMainFormReadCommandsHost : public IReadCommandsHost {
public:
    explicit TMainFormReadCommandsHost(TMainForm& Form) : FForm(Form) {}
    IDeviceChannel& Channel() override;
    QString ConfigString() const override;
    void SetConfigString(const QString& Value) override;
    ISettingsStore& FormStorage() override;
    void ProcessMessages() override;
    QList<QObject*> ViewersOfDevice(TViewerKind Kind, const QString& UniqueNumber) override;
    void CloseViewer(QObject* Viewer) override;
    bool EditFiscalMemoryReaderParameters(TFiscalMemoryReaderParameters& Parameters) override;
    bool EditPMReadParameters(TProtectedMemoryReaderParameters& Parameters, bool VirtualECR) override;
    bool EditConnectionConfig(QString& ConfigString) override;
    void SetShowLogOnException(bool Value) override;
    void RefreshMDIChildren() override;
    void EnableChildActions() override;

private:
    TMainForm& FForm;
};

namespace AppServices {
// The readers the commands use (the device link's unless replaced).
void SetDeviceReaders(std::shared_ptr<IDeviceReaders> readers);
} // namespace AppServices

// Installs the handlers of the read, protocol-switch and settings commands,
// the command-line processing and the read-from-file timer's handler for
// every main window created afterwards.
void InstallDeviceReadCommands();

#pragma once
// The main window as its device commands see it, and the opening of viewers.
// The window implements both (app/gui/MainFormReadCommands.h); tests hand
// recording stand-ins.

#include "viewers/DeviceViewer.h"

#include <QList>
#include <QString>
#include <memory>

class IDeviceChannel;
class TProtectedMemoryReaderParameters;
class ISettingsStore;
class QObject;
class TDeviceInfo;
class TFiscalMemoryReaderParameters;

// Opens a new viewer on a copy of the device information.
class IViewerOpener {
public:
    virtual ~IViewerOpener() = default;
    virtual void ShowFiscalMemoryViewer(const TDeviceInfo& Info) = 0;
    virtual void ShowProtectedMemoryViewer(const TDeviceInfo& Info) = 0;
};

class IReadCommandsHost {
public:
    virtual ~IReadCommandsHost() = default;
    virtual IDeviceChannel& Channel() = 0;
    // The configuration string in force (command line, else stored) and the
    // write of the stored one.
    virtual QString ConfigString() const = 0;
    virtual void SetConfigString(const QString& Value) = 0;
    virtual ISettingsStore& FormStorage() = 0;
    // Lets pending window messages run.
    virtual void ProcessMessages() = 0;
    // Open viewers of the kind showing the device, in child-window order.
    virtual QList<QObject*> ViewersOfDevice(TViewerKind Kind, const QString& UniqueNumber) = 0;
    virtual void CloseViewer(QObject* Viewer) = 0;
    // The modal parameter editors below the Read button; true on OK.
    virtual bool EditFiscalMemoryReaderParameters(TFiscalMemoryReaderParameters& Parameters) = 0;
    virtual bool EditPMReadParameters(TProtectedMemoryReaderParameters& Parameters, bool VirtualECR) = 0;
    // The connection settings editor in its client form; true on OK.
    virtual bool EditConnectionConfig(QString& ConfigString) = 0;
    virtual void SetShowLogOnException(bool Value) = 0;
    virtual void RefreshMDIChildren() = 0;
    virtual void EnableChildActions() = 0;
};

namespace AppServices {
// The opener of the viewers (the viewers install theirs); without one a read
// that wants to open a viewer raises ENotImplementedYet after its data is
// stored.
void SetViewerOpener(std::shared_ptr<IViewerOpener> opener);
IViewerOpener& ViewerOpener();
} // namespace AppServices

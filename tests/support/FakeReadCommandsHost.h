/*
 * Every call on these fakes leaves a trace in public fields (counters, recorded strings, last
 * parameters) that a test reads after running a command. TFakeReadCommandsHost is both the command
 * host and the viewer opener. A viewer opened through ShowFiscalMemoryViewer therefore lands in
 * the same Viewers list that ViewersOfDevice and CloseViewer search. TFakeDeviceReaders appends
 * one word per read to Calls, which records the order of a command's steps. It hands out device
 * information as shared pointers while holding only a weak one itself.
 */
#pragma once
// Stand-ins for the main window's device commands: a channel that counts its
// openings, closings and time-out changes; a host that records what the
// commands asked of the window (open viewers it can close, editor answers,
// stored values); a viewer opener that records the viewers opened; readers
// whose results a test scripts and whose device information it can watch
// being freed.

#include "app/DeviceChannel.h"
#include "app/DeviceReaders.h"
#include "app/FormStorage.h"
#include "app/ReadCommandsHost.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/FiscalMemoryFilterParameters.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// Open and Close always succeed and only toggle Opened, which IsOpen reports, so a test can check
// the channel ended closed. A command that asks for Communication gets null.
class TCountingChannel : public IDeviceChannel {
public:
    int Opens = 0, Closes = 0, Replaced = 0, Restored = 0;
    QStringList ConfigStrings;
    // The last time-out passed to ReplaceTimeout; Replaced and Restored count the calls so a test
    // can check that they pair up.
    int32_t ReplacedWith = 0;
    bool Opened = false;
    void SetConfigString(const QString& c) override { ConfigStrings << c; }
    bool Open() override
    {
        ++Opens;
        Opened = true;
        return true;
    }
    bool Close() override
    {
        ++Closes;
        Opened = false;
        return true;
    }
    bool IsOpen() override { return Opened; }
    void ReplaceTimeout(int32_t t) override
    {
        ++Replaced;
        ReplacedWith = t;
    }
    void RestoreTimeout() override { ++Restored; }
    TCommunication* Communication() override { return nullptr; }
};

struct TFakeOpenedViewer {
    // Each viewer owns a fresh QObject whose address is its identity: ViewersOfDevice hands out
    // that pointer and CloseViewer matches on it.
    std::unique_ptr<QObject> Object = std::make_unique<QObject>();
    TViewerKind Kind;
    QString UniqueNumber;
};

class TFakeReadCommandsHost : public IReadCommandsHost, public IViewerOpener {
public:
    TCountingChannel ChannelStandIn;
    // What ConfigString returns; SetConfigString does not change it but appends the value to
    // StoredConfigs.
    QString Config = QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;");
    QStringList StoredConfigs;
    TFormStorage Storage;
    std::vector<TFakeOpenedViewer> Viewers;
    QStringList Opened; // "FM <number>" / "PM <number>" per viewer opened
    int Refreshes = 0, Enables = 0, MessagePumps = 0;
    bool ShowLogOnException = false;
    // Editors: the answer, and what the user types before OK.
    bool EditorAnswer = true;
    std::function<void(TProtectedMemoryReaderParameters&)> PMEdit;
    // Stays -1 until the editor is shown, so a test can tell that the editor never ran.
    int32_t PMEditorShownFrom = -1;
    bool PMEditorVirtualECR = false;
    int PMEditorCalls = 0, FMEditorCalls = 0;
    TDateTime FMEditorShownFrom = -1;
    std::function<bool(QString&)> SettingsEditor;

    TFakeReadCommandsHost() { Storage.Reset(); }

    void AddViewer(TViewerKind Kind, const QString& Number) { Viewers.push_back({std::make_unique<QObject>(), Kind, Number}); }
    // Counts viewers of one kind across all device numbers: after two fiscal-memory viewers and
    // one protected-memory viewer are added, ViewerCount(FiscalMemory) is 2.
    int ViewerCount(TViewerKind Kind) const
    {
        int n = 0;
        for (const TFakeOpenedViewer& v : Viewers)
            n += v.Kind == Kind;
        return n;
    }

    IDeviceChannel& Channel() override { return ChannelStandIn; }
    QString ConfigString() const override { return Config; }
    void SetConfigString(const QString& v) override { StoredConfigs << v; }
    ISettingsStore& FormStorage() override { return Storage; }
    void ProcessMessages() override { ++MessagePumps; }
    QList<QObject*> ViewersOfDevice(TViewerKind Kind, const QString& Number) override
    {
        QList<QObject*> out;
        for (const TFakeOpenedViewer& v : Viewers)
            if (v.Kind == Kind && v.UniqueNumber == Number)
                out << v.Object.get();
        return out;
    }
    // Erasing destroys the viewer's QObject, so o dangles afterwards. Only the first match is
    // removed, and an unknown pointer is ignored.
    void CloseViewer(QObject* o) override
    {
        for (auto it = Viewers.begin(); it != Viewers.end(); ++it)
            if (it->Object.get() == o) {
                Viewers.erase(it);
                return;
            }
    }
    // Records the date the editor was shown with and answers EditorAnswer, leaving the parameters
    // as they came.
    bool EditFiscalMemoryReaderParameters(TFiscalMemoryReaderParameters& p) override
    {
        ++FMEditorCalls;
        FMEditorShownFrom = p.FromDateAndTime;
        return EditorAnswer;
    }
    // PMEdit plays the user's typing and runs only when the answer is OK, so a cancelled editor
    // leaves p untouched.
    bool EditPMReadParameters(TProtectedMemoryReaderParameters& p, bool VirtualECR) override
    {
        ++PMEditorCalls;
        PMEditorShownFrom = p.FromDailyReportNumber;
        PMEditorVirtualECR = VirtualECR;
        if (EditorAnswer && PMEdit)
            PMEdit(p);
        return EditorAnswer;
    }
    // Without a SettingsEditor, the edit counts as cancelled.
    bool EditConnectionConfig(QString& c) override { return SettingsEditor ? SettingsEditor(c) : false; }
    void SetShowLogOnException(bool v) override { ShowLogOnException = v; }
    void RefreshMDIChildren() override { ++Refreshes; }
    void EnableChildActions() override { ++Enables; }

    void ShowFiscalMemoryViewer(const TDeviceInfo& Info) override;
    void ShowProtectedMemoryViewer(const TDeviceInfo& Info) override;
};

class TFakeDeviceReaders : public IDeviceReaders {
public:
    // The device: filled into every new device information.
    std::function<void(TDeviceInfo&)> Device;
    bool InfoResult = true;
    TRodzajProtokolu Probe = TRodzajProtokolu::ProtokolVLT;
    bool FMResult = true, ConfigResult = true, PMResult = true;
    int32_t PMCount = 3;
    QString PMPassedOver;
    std::function<void()> DuringRead; // runs inside each data read (to throw)
    QStringList Calls;
    QStringList InfoConfigStrings;
    // Weak, so a test can check with LastInfo.expired() that the information was freed once the
    // command let go of its shared pointer.
    std::weak_ptr<TDeviceInfo> LastInfo;
    TProtectedMemoryReaderParameters LastPM; // the parameters of the last protected-memory read
    QString LastBackupFile;

    std::shared_ptr<TDeviceInfo> NewDeviceInfo(const QString& c) override
    {
        InfoConfigStrings << c;
        auto info = std::make_shared<TDeviceInfo>(c);
        LastInfo = info;
        return info;
    }
    TRodzajProtokolu GetDeviceType(IDeviceChannel&, TDeviceInfo&) override
    {
        Calls << "probe";
        return Probe;
    }
    bool ReadDeviceInfo(IDeviceChannel&, TDeviceInfo& i) override
    {
        Calls << "info";
        if (Device)
            Device(i);
        return InfoResult;
    }
    bool ReadFiscalMemory(IDeviceChannel&, TDeviceInfo&, bool Stream) override
    {
        // Stream decides which word is recorded, so a test sees which of the two reads ran.
        Calls << (Stream ? "fm stream" : "fm records");
        if (DuringRead)
            DuringRead();
        return FMResult;
    }
    bool ReadFiscalMemory(IDeviceChannel&, TDeviceInfo&, const TFiscalMemoryReaderParameters&) override
    {
        Calls << "fm filtered";
        if (DuringRead)
            DuringRead();
        return FMResult;
    }
    bool ReadDeviceApplicationConfig(IDeviceChannel&, TDeviceInfo&, TDeviceApplicationConfig&) override
    {
        Calls << "config";
        return ConfigResult;
    }
    bool SwitchProtocol(IDeviceChannel&, TDeviceInfo&, const QString& Name) override
    {
        Calls << "switch " + Name;
        return true;
    }
    bool ReadProtectedMemory(IDeviceChannel&, TDeviceInfo& Info, TProtectedMemoryReaderParameters& p,
                             const QString& Backup, bool, TPMReadResult& Result) override
    {
        Calls << "pm";
        LastPM = p;
        LastBackupFile = Backup;
        // If DuringRead throws, Result is left as it came and PMResult is never returned.
        if (DuringRead)
            DuringRead();
        Result.JPKCount = PMCount;
        Result.PassedOver = PMPassedOver;
        // One past the daily report count held in the device information: a device with 5 daily
        // reports yields 6.
        Result.NextDailyReport = Info.LiczbaRaportowDobowych() + 1;
        return PMResult;
    }
};

// Records the opening and also adds the viewer, so a later ViewersOfDevice call for that unique
// number finds it.
inline void TFakeReadCommandsHost::ShowFiscalMemoryViewer(const TDeviceInfo& Info)
{
    Opened << "FM " + Info.NumerUnikatowy();
    AddViewer(TViewerKind::FiscalMemory, Info.NumerUnikatowy());
}

inline void TFakeReadCommandsHost::ShowProtectedMemoryViewer(const TDeviceInfo& Info)
{
    Opened << "PM " + Info.NumerUnikatowy();
    AddViewer(TViewerKind::ProtectedMemory, Info.NumerUnikatowy());
}

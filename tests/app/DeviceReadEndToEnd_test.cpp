// The main window's device commands over the program's own channel and
// readers against a test device on a pseudo-terminal and on loopback TCP:
// an interactive fiscal-memory read opens a viewer on the device's data, the
// protocol switch talks to the device, and the command line's unattended read
// runs inside the window's creation with its exit code and stored number.
#include "app/CommandLineRead.h"
#include "app/CommunicationChannel.h"
#include "app/gui/MainForm.h"
#include "app/gui/MainFormReadCommands.h"
#include "common/Folders.h"
#include "common/Logger.h"
#include "common/Translator.h"
#include "device_model/DeviceInfo.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceFiscalMemory.h"
#include "support/TestDeviceInfo.h"
#include "support/TestDeviceProtocolSwitch.h"
#include "support/TestDeviceServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "DeviceReadEndToEnd_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Opens no window: records the device each viewer would show.
class TRecordingViewerOpener : public IViewerOpener {
public:
    QStringList Opened;
    QStringList Folders;
    void ShowFiscalMemoryViewer(const TDeviceInfo& Info) override
    {
        Opened << "FM " + Info.NumerUnikatowy();
        Folders << Info.GetFiscalMemoryStorageFolder(false);
    }
    void ShowProtectedMemoryViewer(const TDeviceInfo& Info) override { Opened << "PM " + Info.NumerUnikatowy(); }
};

// The device link's readers, with the protected-memory read scripted: it
// writes a marker into the device's folder and reports its range.
class TScriptedPMReaders : public TDeviceLinkReaders {
public:
    bool Fail = false;
    int32_t From = -1, To = -1;
    bool Clear = false;
    QString ConfigOfInfo;
    std::unique_ptr<IPMReadParameters> NewPMReadParameters(TDeviceInfo&) override;
    bool ReadProtectedMemory(IDeviceChannel& Channel, TDeviceInfo& Info, IPMReadParameters& P, const QString&, bool,
                             int32_t& Count) override
    {
        // A real exchange with the device first: its fiscal memory in stream mode.
        if (!ReadFiscalMemory(Channel, Info, true) || Fail)
            return false;
        From = P.FromDailyReportNumber();
        To = P.ToDailyReportNumber();
        Clear = P.ClearPreviousData();
        ConfigOfInfo = Info.ConfigString();
        Count = 2;
        return true;
    }
};

class TPMParameters : public IPMReadParameters {
public:
    bool S = true, C = true;
    int32_t F = 1, T = -1;
    void Restore(const ISettingsStore&) override {}
    void Store(ISettingsStore&) const override {}
    void ResetForVirtualECR() override { S = false; }
    bool StreamMode() const override { return S; }
    void SetStreamMode(bool v) override { S = v; }
    int32_t FromDailyReportNumber() const override { return F; }
    void SetFromDailyReportNumber(int32_t v) override { F = v; }
    int32_t ToDailyReportNumber() const override { return T; }
    void SetToDailyReportNumber(int32_t v) override { T = v; }
    bool ClearPreviousData() const override { return C; }
    void SetClearPreviousData(bool v) override { C = v; }
    bool Edit(int, int, bool) override { return true; }
};

std::unique_ptr<IPMReadParameters> TScriptedPMReaders::NewPMReadParameters(TDeviceInfo&)
{
    return std::make_unique<TPMParameters>();
}

class DeviceReadEndToEnd : public TTempFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        App();
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            FSaved.push_back({v, qgetenv(v)});
        qputenv("XDG_CONFIG_HOME", P("config").toUtf8());
        qputenv("XDG_DATA_HOME", P("data").toUtf8());
        CreateTranslator();
        int k = 0;
        for (const int id : KindsServedAlike())
            for (int r = 0; r < 2; ++r, ++k)
                FM.Add(id, FMRecordBuilder::MinimalRecord(id), "2024-01-15", k % 7 == 3);
        Info.Records = FM.Records().last().Number;
        Info.DailyReports = 41;
        Info.FirstPMReport = 3;
        AddInfoHandlers(*Device, PrinterInfoAnswers(Info));
        FM.PortionSize = 8192;
        FM.Install(*Device);
        Switch.Install(*Device);
        Config = GetParam() ? QStringLiteral("PortName=%1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                                             "ReadTimeout=1000;WriteTimeout=1000;DetectionTimeout=300;")
                                  .arg(Server.ServeOnPseudoTerminal())
                            : QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;Port=%1;ConnectionTimeout=1000;"
                                             "TCPIPTimeout=1000;TCPIPDetectionTimeout=300;")
                                  .arg(Server.ServeOnLoopback());
        Config += "CreateLog=1;LogFolderName=" + P("logs") + "/;CheckUpdates=0;StorageFolderName=" + Tmp.path() + ";";
        AppServices::InstallCommunicationChannel();
        InstallDeviceReadCommands();
        AppServices::SetViewerOpener(Viewers);
        AppServices::SetDeviceReaders(Readers);
    }
    void TearDown() override
    {
        Form.reset();
        AppServices::SetViewerOpener(nullptr);
        AppServices::SetDeviceReaders(nullptr);
        AppServices::SetDeviceChannelFactory(nullptr);
        TMainForm::SetCommandLineProcessor(nullptr);
        TMainForm::SetReadFromFileHandler(nullptr);
        AppServices::SetLogger(nullptr);
        FreeTranslator();
        for (const auto& [name, value] : FSaved)
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
    }
    QList<TStoredRecord> Stored() const
    {
        QList<TStoredRecord> out = StoredRecords(Tmp.path() + "/ABC1234567890/FMData/");
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.Number < b.Number; });
        return out;
    }
    QList<TStoredRecord> Expected() const
    {
        QList<TStoredRecord> out;
        for (const auto& r : FM.Records())
            if (!r.Hidden)
                out.append({r.Number, r.Id, r.Data});
        return out;
    }
    QByteArray LogText() const
    {
        QByteArray all;
        for (const QFileInfo& f : QDir(P("logs")).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }
    int StoredNumber() const
    {
        QSettings s(GetIniFileName(), QSettings::IniFormat);
        return s.value("MainForm/ScheduleFromDailyReportNumber", -1).toInt();
    }

    std::vector<std::pair<const char*, QByteArray>> FSaved;
    std::shared_ptr<TTestDevice> Device = std::make_shared<TTestDevice>();
    TTestPrinterInfo Info;
    TTestDeviceFiscalMemory FM;
    TTestDeviceProtocolSwitch Switch;
    TTestDeviceServer Server{Device};
    QString Config;
    std::shared_ptr<TRecordingViewerOpener> Viewers = std::make_shared<TRecordingViewerOpener>();
    std::shared_ptr<TScriptedPMReaders> Readers = std::make_shared<TScriptedPMReaders>();
    std::unique_ptr<TMainForm> Form;
};

TEST_P(DeviceReadEndToEnd, InteractiveFiscalMemoryReadOpensAViewerOnTheDevicesData)
{
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + Config});
    ASSERT_FALSE(Form->Terminated());
    for (const TMainCommand id : {TMainCommand::ReadFiscalMemoryInStreamMode, TMainCommand::ReadFiscalMemoryInRecordsMode}) {
        ASSERT_TRUE(Form->Model().Execute(id)) << Form->Model().StatusText().toStdString();
        EXPECT_EQ(Stored(), Expected());
        EXPECT_FALSE(Form->Communication()->IsOpen());
    }
    EXPECT_EQ(Viewers->Opened, (QStringList{"FM ABC1234567890", "FM ABC1234567890"}));
    EXPECT_EQ(Viewers->Folders.first(), Tmp.path() + "/ABC1234567890/FMData/");
}

TEST_P(DeviceReadEndToEnd, ProtocolSwitchTalksToTheDevice)
{
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + Config});
    Services.Dialogs->ConfirmAnswers = {true};
    ASSERT_TRUE(Form->Model().Execute(TMainCommand::SetXMLProtocol)) << Form->Model().StatusText().toStdString();
    EXPECT_EQ(Switch.Protocol->load(), TTestDeviceProtocolSwitch::TProtocol::XML);
    // Asked again, the device already speaks XML: nothing more is sent.
    ASSERT_TRUE(Form->Model().Execute(TMainCommand::SetXMLProtocol));
    EXPECT_TRUE(Services.Dialogs->Texts("Info").contains("Protokół XML jest już ustawiony."));
    EXPECT_FALSE(Form->Communication()->IsOpen());
}

TEST_P(DeviceReadEndToEnd, UnattendedReadInsideTheCreation)
{
    // Full read: exit 0, the stored number becomes the count + 1, the log says so.
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "ConfigString=" + Config});
    ASSERT_TRUE(Form->Terminated());
    EXPECT_EQ(Form->ExitCode(), 0);
    EXPECT_EQ(Readers->From, 3);
    EXPECT_EQ(Readers->To, 42);
    EXPECT_TRUE(Readers->Clear);
    EXPECT_EQ(Readers->ConfigOfInfo, Config);
    EXPECT_EQ(Stored(), Expected());
    EXPECT_TRUE(Viewers->Opened.isEmpty());
    Form.reset();
    EXPECT_EQ(StoredNumber(), 42);
    EXPECT_TRUE(LogText().contains("the next read starts at daily report 42"));

    // Incremental: from the stored number, earlier data kept.
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "PMReadMethod=new", "ConfigString=" + Config});
    EXPECT_EQ(Form->ExitCode(), 0);
    EXPECT_EQ(Readers->From, 42);
    EXPECT_FALSE(Readers->Clear);
    Form.reset();

    // A device error in the middle of the read: non-zero, cause logged, number kept.
    Device->SetFaults([this] {
        TTestDeviceFaults f;
        f.FailPrefix = GetParam() ? "1;8@FMF" : "1@FMF";
        f.FailCode = 17;
        return f;
    }());
    Readers->From = -1;
    testing::internal::CaptureStderr();
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "PMReadMethod=new", "ConfigString=" + Config});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Form->Terminated());
    EXPECT_NE(Form->ExitCode(), 0);
    EXPECT_EQ(Readers->From, -1);
    EXPECT_NE(err.find("Unattended protected memory read failed"), std::string::npos);
    EXPECT_FALSE(Form->Communication()->IsOpen());
    Form.reset();
    EXPECT_EQ(StoredNumber(), 42);
    EXPECT_TRUE(LogText().contains("Unattended protected memory read failed"));
}

INSTANTIATE_TEST_SUITE_P(Transports, DeviceReadEndToEnd, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PseudoTerminal" : "LoopbackTCP"; });

} // namespace

// The main window's device commands over a counting channel, recording host
// and scripted readers: the channel is closed and the device information
// freed on every path, the confirmations before reading, the parameters'
// stream-mode raise, the backup command, the protocol switch and the
// settings command.
#include "app/DeviceReadCommands.h"
#include "device_link/ProtectedMemoryReader.h"

#include "common/ConfigString.h"
#include "common/ProgressInfo.h"
#include "device_link/Communication.h"
#include "device_link/DeviceInfoReader.h"
#include "device_link/FiscalMemoryReader.h"
#include "device_model/FMRecordCatalogue.h"
#include "protected_memory/PMInfo.h"
#include "support/FakeReadCommandsHost.h"
#include "support/RecordingServices.h"

#include <gtest/gtest.h>

namespace {

// The unique number the default device reader reports; the confirmation test tells it apart from
// its lowercase form, so matching viewers to a device is case-sensitive.
const QString Number = QStringLiteral("ABC1234567890");

class DeviceReadCommandsTest : public ::testing::Test {
public:
    DeviceReadCommandsTest()
    {
        // The lambda reads the fixture's fields when the reader runs, not when it is built, so a
        // test that changes Type, Mode or the report numbers after construction changes what the
        // next command sees.
        Readers.Device = [this](TDeviceInfo& i) {
            i.SetNumerUnikatowy(Number);
            i.SetNazwaUrzadzenia(DeviceName);
            i.SetTypUrzadzenia(Type);
            i.SetTrybDzialania(Mode);
            i.SetPierwszyRaportDobowyWPamieciChronionej(FirstPMReport);
            i.SetLiczbaRaportowDobowych(DailyReports);
        };
    }
    // Host fills both of the first two roles. Each call builds a new command object over the same
    // Host and Readers, so counters and recorded calls carry over unless a test clears them.
    TDeviceReadCommands Commands() { return TDeviceReadCommands(Host, Host, Readers); }
    // The frame held: one opening, one closing, the information freed.
    void ExpectFrameEnded(int Opens = 1)
    {
        EXPECT_EQ(Host.ChannelStandIn.Opens, Opens);
        EXPECT_EQ(Host.ChannelStandIn.Closes, Opens);
        EXPECT_TRUE(Readers.LastInfo.expired());
    }

    TRecordingServicesScope Services;
    TFakeReadCommandsHost Host;
    TFakeDeviceReaders Readers;
    QString DeviceName = QStringLiteral("TESTPRINTER");
    TTypUrzadzenia Type = TTypUrzadzenia::TypDrukarka;
    TTrybDzialania Mode = TTrybDzialania::TrybFiskalny;
    int32_t FirstPMReport = 250;
    int32_t DailyReports = 300;
};

// Each case arranges one way for a command to stop, whether by an exception, a false result, a
// cancelled dialog or a declined question. All must end with the channel closed once and nothing
// opened.
TEST_F(DeviceReadCommandsTest, ChannelClosedAndInformationFreedOnEveryPath)
{
    struct TCase {
        const char* Name;
        std::function<void(DeviceReadCommandsTest&)> Arrange;
        std::function<void(TDeviceReadCommands&)> Run;
        bool Raises;
    };
    const TCase cases[] = {
        {"reader exception",
         [](DeviceReadCommandsTest& t) { t.Readers.DuringRead = [] { throw ECommunicationBroken(); }; },
         [](TDeviceReadCommands& c) { c.ReadFiscalMemory(true); }, true},
        {"reader result false", [](DeviceReadCommandsTest& t) { t.Readers.FMResult = false; },
         [](TDeviceReadCommands& c) { c.ReadFiscalMemory(false); }, true},
        {"identification fails", [](DeviceReadCommandsTest& t) { t.Readers.InfoResult = false; },
         [](TDeviceReadCommands& c) { c.ReadProtectedMemory(false); }, true},
        {"filter editor cancelled", [](DeviceReadCommandsTest& t) { t.Host.EditorAnswer = false; },
         [](TDeviceReadCommands& c) { c.ReadFiscalMemoryFiltered(); }, false},
        {"read parameters editor cancelled", [](DeviceReadCommandsTest& t) { t.Host.EditorAnswer = false; },
         [](TDeviceReadCommands& c) { c.ReadProtectedMemory(false); }, false},
        {"closing declined", [](DeviceReadCommandsTest& t) { t.Host.AddViewer(TViewerKind::ProtectedMemory, Number); },
         [](TDeviceReadCommands& c) { c.ReadProtectedMemory(false); }, false},
        {"backup dialog cancelled", [](DeviceReadCommandsTest&) {},
         [](TDeviceReadCommands& c) { c.ReadProtectedMemory(true); }, false},
        {"user's cancel",
         [](DeviceReadCommandsTest& t) { t.Readers.DuringRead = [] { throw EOperationCancelledByUser(); }; },
         [](TDeviceReadCommands& c) { c.ReadProtectedMemory(false); }, true},
        {"software register refused",
         [](DeviceReadCommandsTest& t) { t.Type = TTypUrzadzenia::TypKasaWirtualna; },
         [](TDeviceReadCommands& c) { c.ReadFiscalMemory(true); }, true},
        {"not a software register", [](DeviceReadCommandsTest&) {},
         [](TDeviceReadCommands& c) { c.ReadVirtualECRData(); }, true},
    };
    // The fixture is shared by every case, so each round first resets the channel counter,
    // viewers, opened list, editor answer, reader results and device type to the defaults the
    // cases expect.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.ChannelStandIn = TCountingChannel();
        Host.Viewers.clear();
        Host.Opened.clear();
        Host.EditorAnswer = true;
        Readers.DuringRead = nullptr;
        Readers.FMResult = Readers.InfoResult = true;
        // The software register case sets a virtual-register type; without this reset, the cases
        // after it would run against that type.
        Type = TTypUrzadzenia::TypDrukarka;
        c.Arrange(*this);
        TDeviceReadCommands commands = Commands();
        if (c.Raises)
            EXPECT_ANY_THROW(c.Run(commands));
        else
            EXPECT_NO_THROW(c.Run(commands));
        ExpectFrameEnded();
        EXPECT_TRUE(Host.Opened.isEmpty());
        // The channel is opened with the host's configuration string exactly once, and the
        // information reader gets the same string.
        EXPECT_EQ(Host.ChannelStandIn.ConfigStrings, QStringList{Host.Config});
        EXPECT_EQ(Readers.InfoConfigStrings.last(), Host.Config);
    }
}

TEST_F(DeviceReadCommandsTest, StreamModeFromDailyReportRaisedBeforeAndAfterTheEditor)
{
    // The stored starting number is 1, but the device's first report in protected memory is 250.
    Host.Storage.SetStoredValue("ProtectedMemoryReaderStreamMode", true);
    Host.Storage.SetStoredValue("ProtectedMemoryReaderFromDailyReportNumber", 1);
    Host.PMEdit = [](TProtectedMemoryReaderParameters& p) { p.FromDailyReportNumber = 100; };
    TDeviceReadCommands commands = Commands();
    commands.ReadProtectedMemory(false);
    // The editor opens already at 250: a stored number below the device's first report is raised
    // before the editor is shown.
    EXPECT_EQ(Host.PMEditorShownFrom, 250);
    EXPECT_FALSE(Host.PMEditorVirtualECR);
    // The editor lowered the number to 100, and it is raised to 250 again before the read.
    EXPECT_EQ(Readers.LastPM.FromDailyReportNumber, 250);
    // The raised number is written back to storage, so the next run starts from 250.
    EXPECT_EQ(Host.Storage.GetStoredValue("ProtectedMemoryReaderFromDailyReportNumber").toInt(), 250);
    EXPECT_EQ(Host.Opened, QStringList{"PM " + Number});
    EXPECT_EQ(Host.Refreshes, 1);
    EXPECT_GE(Host.Enables, 1);
    // Document mode keeps the number as it is.
    Host.Storage.SetStoredValue("ProtectedMemoryReaderStreamMode", false);
    Host.PMEdit = nullptr;
    // The first run left a protected-memory viewer for this device open, so the closing question
    // comes up and this answer closes it.
    Services.Dialogs->ConfirmAnswers = {true};
    commands.ReadProtectedMemory(false);
    EXPECT_EQ(Readers.LastPM.FromDailyReportNumber, 250); // stored by the first run
    Host.Storage.SetStoredValue("ProtectedMemoryReaderFromDailyReportNumber", 7);
    Services.Dialogs->ConfirmAnswers = {true};
    commands.ReadProtectedMemory(false);
    // In document mode, a stored 7 reaches the reader unchanged even though it is below 250.
    EXPECT_EQ(Readers.LastPM.FromDailyReportNumber, 7);
}

TEST_F(DeviceReadCommandsTest, ConfirmationsForEveryOpenViewerOfTheDevice)
{
    // Answers are given in order for the two fiscal-memory viewers of Number. The question stops
    // at the first No, and the read runs only when both are accepted.
    const struct {
        const char* Name;
        std::deque<bool> Answers;
        int ViewersLeft;
        bool Read;
    } cases[] = {
        {"first declined", {false}, 2, false},
        {"second declined", {true, false}, 1, false},
        {"both accepted", {true, true}, 1, true}, // the new viewer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Host.Viewers.clear();
        Host.AddViewer(TViewerKind::FiscalMemory, Number);
        // The lowercase number counts as another device, and the protected-memory viewer is
        // another kind; neither is asked about or closed.
        Host.AddViewer(TViewerKind::FiscalMemory, "abc1234567890"); // another device: case counts
        Host.AddViewer(TViewerKind::ProtectedMemory, Number);       // another kind
        Host.AddViewer(TViewerKind::FiscalMemory, Number);
        Readers.Calls.clear();
        Services.Dialogs->Calls.clear();
        Services.Dialogs->ConfirmAnswers = c.Answers;
        TDeviceReadCommands commands = Commands();
        commands.ReadFiscalMemory(true);
        // Example: the answers {true, false} close the first matching viewer and keep the second,
        // which leaves 1. The answers {true, true} close both, and the read opens one new viewer,
        // which also leaves 1.
        EXPECT_EQ(Host.ViewersOfDevice(TViewerKind::FiscalMemory, Number).size(), c.ViewersLeft);
        EXPECT_EQ(Host.ViewerCount(TViewerKind::ProtectedMemory), 1);
        EXPECT_EQ(Host.ViewersOfDevice(TViewerKind::FiscalMemory, "abc1234567890").size(), 1);
        EXPECT_EQ(Readers.Calls.contains("fm stream"), c.Read);
        const QStringList asked = Services.Dialogs->Texts("Confirm");
        // Questions asked equal answers given, so the question that was declined is the last one
        // asked.
        ASSERT_EQ(asked.size(), int(c.Answers.size()));
        EXPECT_EQ(asked.first(), "Okno z bazą zdarzeń odczytaną z urządzenia\r\no numerze unikatowym " + Number +
                                     " jest już otwarte.\r\nPrzed odczytaniem danych musi ono zostać zamknięte.\r\n"
                                     "\r\nCzy zamknąć to okno odczytać dane?");
        // The confirmation defaults to No.
        EXPECT_FALSE(Services.Dialogs->Calls.front().trueDefault);
    }
}

TEST_F(DeviceReadCommandsTest, BackupAsksNoClosingQuestionAndOpensNoViewer)
{
    // An open protected-memory viewer does not stop a backup, because the backup writes a file and
    // opens no viewer.
    Host.AddViewer(TViewerKind::ProtectedMemory, Number);
    Services.Dialogs->FileAnswers = {"/tmp/chosen.sdf"};
    TDeviceReadCommands commands = Commands();
    commands.ReadProtectedMemory(true);
    EXPECT_TRUE(Services.Dialogs->Texts("Confirm").isEmpty());
    ASSERT_EQ(Services.Dialogs->Texts("Save").size(), 1);
    EXPECT_EQ(Services.Dialogs->Calls.front().caption, "Wprowadź nazwę pliku kopii danych pamięci chronionej");
    EXPECT_EQ(Readers.LastBackupFile, "/tmp/chosen.sdf");
    EXPECT_EQ(Services.Dialogs->Texts("Info"),
              QStringList{"Odczytane z urządznia dane zostały zapisane do pliku kopii /tmp/chosen.sdf."});
    EXPECT_TRUE(Host.Opened.isEmpty());
    EXPECT_EQ(Host.ViewerCount(TViewerKind::ProtectedMemory), 1);
}

TEST_F(DeviceReadCommandsTest, BackupNameProposedFromAUsableUniqueNumberOnly)
{
    // Checks a usable number and one containing path separators. Only the first is offered as a
    // file name, Number + ".sdf"; the second gets an empty proposal.
    for (const QString& n : {Number, QStringLiteral("../../etc/x")}) {
        SCOPED_TRACE(n.toStdString());
        Services.Dialogs->Calls.clear();
        // Replaces the default reader so that only the unique number is set.
        Readers.Device = [n](TDeviceInfo& i) { i.SetNumerUnikatowy(n); };
        TDeviceReadCommands commands = Commands();
        commands.ReadProtectedMemory(true);
        ASSERT_EQ(Services.Dialogs->Texts("Save").size(), 1);
        EXPECT_EQ(Services.Dialogs->Texts("Save").first(), n == Number ? Number + ".sdf" : QString());
    }
}

TEST_F(DeviceReadCommandsTest, DailyReportsPassedOverAreToldAfterTheRead)
{
    // The reader's message, as a warning once the viewer or the backup's
    // message is shown; a read that passed nothing over warns of nothing.
    const QString told = QString::fromUtf8("Urządzenie nie wydało danych raportów dobowych o numerach: 2, 5-6 "
                                           "(razem 3); zostały one pominięte.");
    // Four rounds: viewer or backup, each with and without passed-over reports. The warning text
    // is the reader's message unchanged, and it appears only when that message is not empty.
    for (const bool backup : {false, true})
        for (const QString& passedOver : {told, QString()}) {
            SCOPED_TRACE(testing::Message() << backup << " " << passedOver.isEmpty());
            Services.Dialogs->Calls.clear();
            Services.Dialogs->FileAnswers = {"/tmp/chosen.sdf"};
            // Each non-backup round leaves a viewer open, so the next round must confirm closing
            // it.
            Services.Dialogs->ConfirmAnswers = {true}; // the viewer of an earlier round is closed
            Host.Opened.clear();
            Readers.PMPassedOver = passedOver;
            TDeviceReadCommands commands = Commands();
            commands.ReadProtectedMemory(backup);
            EXPECT_EQ(Services.Dialogs->Texts("Warning"), passedOver.isEmpty() ? QStringList() : QStringList{told});
            EXPECT_EQ(Host.Opened.size(), backup ? 0 : 1);
            EXPECT_EQ(Services.Dialogs->Texts("Info").size(), backup ? 1 : 0);
        }
}

TEST_F(DeviceReadCommandsTest, NoDocumentsWarnsAndOpensNoViewer)
{
    // The existing viewer is confirmed closed before the read. The read then finds no documents
    // and opens no replacement, so the count drops to 0.
    Host.AddViewer(TViewerKind::ProtectedMemory, Number);
    Services.Dialogs->ConfirmAnswers = {true};
    Readers.PMCount = 0;
    TDeviceReadCommands commands = Commands();
    commands.ReadProtectedMemory(false);
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList{"Urządzenie nie znalazło dokumentów spełniających kryteria wyszukiwania."});
    EXPECT_TRUE(Host.Opened.isEmpty());
    EXPECT_EQ(Host.ViewerCount(TViewerKind::ProtectedMemory), 0);
}

TEST_F(DeviceReadCommandsTest, SoftwareRegisterDocumentsThenEventDatabase)
{
    Type = TTypUrzadzenia::TypKasaWirtualna;
    TDeviceReadCommands commands = Commands();
    commands.ReadVirtualECRData();
    // The read runs in a fixed order: identification, then documents, then the event database in
    // stream mode.
    EXPECT_EQ(Readers.Calls, (QStringList{"info", "pm", "fm stream"}));
    EXPECT_TRUE(Host.PMEditorVirtualECR);
    EXPECT_FALSE(Readers.LastPM.StreamMode);
    EXPECT_EQ(Host.Opened, (QStringList{"PM " + Number, "FM " + Number}));
    // A cancelled document editor reads no event database either.
    Readers.Calls.clear();
    Host.Opened.clear();
    // The viewers from the first run are cleared so the second run asks no closing question.
    Host.Viewers.clear();
    Host.EditorAnswer = false;
    commands.ReadVirtualECRData();
    // Cancelling the document editor stops the read after identification; neither memory is read.
    EXPECT_EQ(Readers.Calls, QStringList{"info"});
    EXPECT_TRUE(Host.Opened.isEmpty());
    // Not registered yet.
    Mode = TTrybDzialania::TrybNiefiskalny;
    Host.EditorAnswer = true;
    // A device that is still non-fiscal is refused with this exception type.
    EXPECT_THROW(commands.ReadVirtualECRData(), EVirtualECRNeedsRegistration);
    // Three commands ran, and each opened and closed the channel once.
    ExpectFrameEnded(3);
}

TEST_F(DeviceReadCommandsTest, FilteredReadWithNeverStoredParametersShowsTheDefaults)
{
    TDeviceReadCommands commands = Commands();
    commands.ReadFiscalMemoryFiltered();
    // With nothing stored, the editor shows the default start date, and that default is stored
    // after the read.
    EXPECT_EQ(Host.FMEditorShownFrom, FMFilterDefaultFromDateAndTime);
    EXPECT_EQ(Readers.Calls, (QStringList{"info", "fm filtered"}));
    EXPECT_EQ(Host.Opened, QStringList{"FM " + Number});
    EXPECT_EQ(Host.Storage.GetStoredValue("FiscalMemoryReaderFromDateAndTime").toDouble(), FMFilterDefaultFromDateAndTime);
}

TEST_F(DeviceReadCommandsTest, ApplicationConfigurationCommands)
{
    TDeviceReadCommands commands = Commands();
    // The printer type configured by default is refused here when the argument is true.
    EXPECT_THROW(commands.ReadDeviceApplicationConfig(true), EThisIsNotVirtualECR);
    Readers.ConfigResult = false;
    EXPECT_THROW(commands.ReadDeviceApplicationConfig(false), EReadDeviceApplicationConfigFailed);
    Type = TTypUrzadzenia::TypKasaWirtualna;
    // A virtual-register type with the argument false is refused with a different exception.
    EXPECT_THROW(commands.ReadDeviceApplicationConfig(false), EVirtualECRHasNoFiscalMemory);
    ExpectFrameEnded(3);
}

TEST_F(DeviceReadCommandsTest, ProtocolSwitchTable)
{
    using P = TRodzajProtokolu;
    // Each row pairs the protocol the probe reports with the target. Exactly one of Info, Warning
    // and Switched is non-empty in each row.
    const struct {
        P Probe;
        const char* Target;
        const char* Info;
        const char* Warning;
        const char* Switched;
    } cases[] = {
        {P::ProtokolECR, "MARLO", "Protokół MARLO jest już ustawiony.", "", ""},
        {P::ProtokolECR, "XML", "",
         "Przełączenie protokołu nie jest możliwe, gdyż \r\npodłączone urządzenie jest kasą fiskalną a kasy \r\n"
         "fiskalne nie obsługują protokołu XML.",
         ""},
        {P::ProtokolXML, "XML", "Protokół XML jest już ustawiony.", "", ""},
        {P::ProtokolXML, "MARLO", "",
         "Przełączenie protokołu nie jest możliwe, gdyż \r\npodłączone urządzenie jest drukarką fiskalną \r\n"
         "a drukarki fiskalne nie obsługują protokołu MARLO.",
         ""},
        {P::ProtokolVLT, "XML", "", "", "switch XML"},
        {P::ProtokolVLT, "MARLO", "", "", "switch MARLO"},
        {P::ProtokolNieznany, "XML", "", "", "switch XML"},
        {P::ProtokolNieznany, "MARLO", "", "", "switch MARLO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Target) + " " + std::to_string(int(c.Probe)));
        Host.ChannelStandIn = TCountingChannel();
        Services.Dialogs->Calls.clear();
        Readers.Calls.clear();
        Readers.Probe = c.Probe;
        TDeviceReadCommands commands = Commands();
        commands.SwitchProtocol(c.Target);
        EXPECT_EQ(Services.Dialogs->Texts("Info").join(""), QString::fromUtf8(c.Info));
        EXPECT_EQ(Services.Dialogs->Texts("Warning").join(""), QString::fromUtf8(c.Warning));
        // A non-empty Switched string means identification and the switch command follow the
        // probe.
        if (*c.Switched)
            EXPECT_EQ(Readers.Calls, (QStringList{"probe", "info", c.Switched}));
        else
            EXPECT_EQ(Readers.Calls, QStringList{"probe"}); // nothing sent after the probe
        // Every row replaces the channel's time-out with 1000 once and restores it once, whether
        // or not anything follows the probe.
        EXPECT_EQ(Host.ChannelStandIn.ReplacedWith, 1000);
        EXPECT_EQ(Host.ChannelStandIn.Replaced, 1);
        EXPECT_EQ(Host.ChannelStandIn.Restored, 1);
        ExpectFrameEnded();
    }
    // A device that is not identified after the probe: time-out restored all the same.
    Host.ChannelStandIn = TCountingChannel();
    Readers.Probe = P::ProtokolNieznany;
    Readers.InfoResult = false;
    TDeviceReadCommands commands = Commands();
    EXPECT_THROW(commands.SwitchProtocol("XML"), EDeviceinfoReaderExecuteFailed);
    EXPECT_EQ(Host.ChannelStandIn.Restored, 1);
    ExpectFrameEnded();
}

TEST_F(DeviceReadCommandsTest, SettingsTakeTheEditedStringOnOkOnly)
{
    TDeviceReadCommands commands = Commands();
    QString shown;
    // The editor receives the current configuration string. Returning false means Cancel, and
    // nothing is stored.
    Host.SettingsEditor = [&shown](QString& c) {
        shown = c;
        return false;
    };
    commands.Settings();
    EXPECT_EQ(shown, Host.Config);
    EXPECT_TRUE(Host.StoredConfigs.isEmpty());
    const QString edited = "PortName=COM3;ShowLogOnException=1;StorageInSeparateFiles=1;ReportsFolderName=/r/;";
    Host.SettingsEditor = [&edited](QString& c) {
        c = edited;
        return true;
    };
    commands.Settings();
    EXPECT_EQ(Host.StoredConfigs, QStringList{edited});
    // Accepting the edit applies the new string right away: the log flag and the separate-files
    // setting of both memories.
    EXPECT_TRUE(Host.ShowLogOnException);
    EXPECT_TRUE(FMInfo().SaveDataInSeparateFiles());
    EXPECT_TRUE(PMInfo().SaveDataInSeparateFiles());
    // These settings outlive the test, so they are set back to false to keep them from reaching
    // later tests.
    FMInfo().SetSaveDataInSeparateFiles(false);
    PMInfo().SetSaveDataInSeparateFiles(false);
    // Editing settings never opens the device channel.
    EXPECT_EQ(Host.ChannelStandIn.Opens, 0);
}

TEST_F(DeviceReadCommandsTest, UnattendedReadParameters)
{
    const struct {
        const char* Name;
        bool Incremental;
        int32_t Stored;
        int32_t From;
        bool Clear;
    } cases[] = {
        {"full", false, 40, 250, true},
        {"incremental from the stored number", true, 280, 280, false},
        {"incremental without a stored number", true, 0, 250, false},
        {"incremental with a negative stored number", true, -5, 250, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDeviceReadCommands commands = Commands();
        int32_t count = 0;
        // The expected 301 is DailyReports 300 plus one, and it is also the ToDailyReportNumber
        // the reader receives.
        EXPECT_EQ(commands.ReadProtectedMemoryUnattended("PortName=TCP/IP;Host=h;", c.Incremental, c.Stored, &count),
                  301);
        EXPECT_EQ(count, 3);
        EXPECT_TRUE(Readers.LastPM.StreamMode);
        EXPECT_EQ(Readers.LastPM.FromDailyReportNumber, c.From);
        EXPECT_EQ(Readers.LastPM.ToDailyReportNumber, 301);
        EXPECT_EQ(Readers.LastPM.ClearPreviousData, c.Clear);
        // The unattended read uses the configuration string it is given, not the host's, for both
        // the channel and identification.
        EXPECT_EQ(Host.ChannelStandIn.ConfigStrings.last(), "PortName=TCP/IP;Host=h;");
        EXPECT_EQ(Readers.InfoConfigStrings.last(), "PortName=TCP/IP;Host=h;");
        EXPECT_TRUE(Host.Opened.isEmpty());
        // No editor is shown and no viewer is opened: the read asks the user nothing.
        EXPECT_EQ(Host.PMEditorCalls, 0);
    }
    Readers.PMResult = false;
    TDeviceReadCommands commands = Commands();
    // A false result from the reader becomes this exception. The count argument may be left out.
    EXPECT_THROW(commands.ReadProtectedMemoryUnattended("", false, 0), EProtectedMemoryReaderExecuteFailed);
}

} // namespace

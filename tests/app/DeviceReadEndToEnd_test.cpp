// The main window's device commands over the program's own channel and
// readers against a test device on a pseudo-terminal and on loopback TCP:
// an interactive fiscal-memory read opens a viewer on the device's data, the
// protocol switch talks to the device, the command line's unattended read
// runs inside the window's creation with its exit code and stored number (and
// finding nothing new over a store a killed run left ahead of "Device.Info",
// brings its counters up), and Esc stops every kind of read while the device
// keeps silent.
#include "app/CommandLineRead.h"
#include "app/CommunicationChannel.h"
#include "app/gui/MainForm.h"
#include "app/gui/MainFormReadCommands.h"
#include "common/CodePages.h"
#include "common/Folders.h"
#include "common/gui/ProgressInfoForm.h"
#include "common/Logger.h"
#include "common/Translator.h"
#include "device_model/DeviceInfo.h"
#include "support/DeviceDocumentsAsStored.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreContents.h"
#include "support/PMStoreContents.h"
#include "support/QtProgressViewScope.h"
#include "support/TempFolderTest.h"
#include "support/TestApp.h"
#include "support/UserFoldersScope.h"
#include "support/TestDeviceFiscalMemory.h"
#include "support/TestDeviceInfo.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/TestDeviceProtocolSwitch.h"
#include "support/TestDeviceServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <atomic>

#include <sys/stat.h>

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

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

QList<TStoredDocument> AsStored(const QList<TDoc>& Docs, int32_t FromReport = 1)
{
    return DeviceDocumentsAsStored(Docs, [FromReport](const TDoc& d) { return d.DailyReport >= FromReport; });
}

// Clicks a button of the next modal dialog when it shows, after Fill has set
// its controls.
void ClickInNextDialog(const char* Button, std::function<void(QWidget&)> Fill = {})
{
    QTimer::singleShot(0, [Button, Fill] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        if (Fill)
            Fill(*dialog);
        auto* b = dialog->findChild<QPushButton*>(QLatin1String(Button));
        ASSERT_NE(b, nullptr);
        b->click();
    });
}

// The user: presses Esc when the device, silent, takes its PressAt-th
// unanswered input (1: the request it fell silent at), the key coming through
// the application's event queue as the window system's keys do. The key is
// queued on the device's serving thread before the device takes anything
// more, so it is always waiting while the read waits for that input's answer.
class TEscIntoSilence {
public:
    TEscIntoSilence(TTestDevice& Device, QObject* Target, int PressAt) : FDevice(Device)
    {
        FDevice.SetSilentInputHook([this, Target, PressAt](int Count, const QByteArray&) {
            if (Count != PressAt)
                return;
            FPressed = true;
            QCoreApplication::postEvent(Target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
    }
    ~TEscIntoSilence() { FDevice.SetSilentInputHook(nullptr); }
    bool Pressed() const { return FPressed; }

private:
    TTestDevice& FDevice;
    std::atomic<bool> FPressed{false};
};

class DeviceReadEndToEnd : public TTempFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        App();
        int k = 0;
        for (const int id : KindsServedAlike())
            for (int r = 0; r < 2; ++r, ++k)
                FM.Add(id, FMRecordBuilder::MinimalRecord(id), "2024-01-15", k % 7 == 3);
        Info.Records = FM.Records().last().Number;
        FM.PortionSize = 8192;
        FM.Install(*Device);
        Serve(TTestDeviceProtectedMemory::MakeDocuments(60, Unique, 20));
        PM.Install(*Device);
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
    }
    // The device holds these documents; its information tells their count.
    void Serve(const QList<TDoc>& Docs)
    {
        PM.SetDocuments(Docs);
        Info.DailyReports = PM.DailyReportCount();
        Info.FirstPMReport = 1;
        Info.LastJPKID = Docs.last().JPKId;
        AddInfoHandlers(*Device, PrinterInfoAnswers(Info));
    }
    // The device's documents with no data for daily report 2: every report
    // from 2 on one number later.
    QList<TDoc> WithoutReportTwo() const
    {
        QList<TDoc> docs = PM.Documents();
        for (TDoc& d : docs)
            if (d.DailyReport >= 2)
                d.DailyReport += 1;
        return docs;
    }
    // Serves Docs and reads the protected memory through the main window,
    // in stream mode.
    bool ServeAndReadInStreamMode(const QList<TDoc>& Docs)
    {
        Serve(Docs);
        Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + Config});
        ClickInNextDialog("OK", [](QWidget& d) { ChildNamed<QComboBox>(d, "ReadMode")->setCurrentIndex(0); });
        return Form->Model().Execute(TMainCommand::ReadProtectedMemory);
    }
    QList<TStoredDocument> StoredPM() const { return StoredDocumentsById(Tmp.path() + "/" + Unique + "/PMData/"); }
    QList<QByteArray> RequestsSince(int From) const { return Device->Requests().mid(From); }
    void TearDown() override
    {
        Form.reset();
        AppServices::SetViewerOpener(nullptr);
        AppServices::SetDeviceChannelFactory(nullptr);
        TMainForm::SetCommandLineProcessor(nullptr);
        TMainForm::SetReadFromFileHandler(nullptr);
        AppServices::SetLogger(nullptr);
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
    // The logs' text (written in Windows-1250).
    QString LogText() const
    {
        QString all;
        for (const QFileInfo& f : QDir(P("logs")).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            if (file.open(QIODevice::ReadOnly))
                all += CodePages::Win1250ToText(file.readAll());
        }
        return all;
    }
    int StoredNumber() const
    {
        QSettings s(GetIniFileName(), QSettings::IniFormat);
        return s.value("MainForm/ScheduleFromDailyReportNumber", -1).toInt();
    }

    TUserFoldersScope Folders{Tmp.path()};
    std::shared_ptr<TTestDevice> Device = std::make_shared<TTestDevice>();
    TTestPrinterInfo Info;
    TTestDeviceFiscalMemory FM;
    TTestDeviceProtocolSwitch Switch;
    TTestDeviceProtectedMemory PM;
    TTestDeviceServer Server{Device};
    QString Config;
    std::shared_ptr<TRecordingViewerOpener> Viewers = std::make_shared<TRecordingViewerOpener>();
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

TEST_P(DeviceReadEndToEnd, InteractiveProtectedMemoryReadOpensAViewerOnTheDevicesDocuments)
{
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + Config});
    ClickInNextDialog("OK");
    ASSERT_TRUE(Form->Model().Execute(TMainCommand::ReadProtectedMemory)) << Form->Model().StatusText().toStdString();
    EXPECT_EQ(StoredPM(), AsStored(PM.Documents()));
    EXPECT_EQ(Viewers->Opened, QStringList{"PM " + Unique});
    EXPECT_FALSE(Form->Communication()->IsOpen());
    // The backup command: the file the user names, no viewer.
    const QString backup = P("backup.sdf");
    Services.Dialogs->FileAnswers = {backup};
    ClickInNextDialog("OK");
    ASSERT_TRUE(Form->Model().Execute(TMainCommand::ReadProtectedMemoryBackup));
    EXPECT_EQ(Services.Dialogs->Texts("Info"),
              QStringList{"Odczytane z urządznia dane zostały zapisane do pliku kopii " + backup + "."});
    EXPECT_GT(QFileInfo(backup).size(), 0);
    EXPECT_EQ(Viewers->Opened.size(), 1);
}

TEST_P(DeviceReadEndToEnd, InteractiveReadTellsTheDailyReportsPassedOver)
{
    // The device gives no data for daily report 2, below its count: the
    // viewer opens on the rest and a warning names the report.
    const QList<TDoc> docs = WithoutReportTwo();
    ASSERT_TRUE(ServeAndReadInStreamMode(docs)) << Form->Model().StatusText().toStdString();
    EXPECT_EQ(StoredPM(), AsStored(docs));
    EXPECT_EQ(Viewers->Opened, QStringList{"PM " + Unique});
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList{QString::fromUtf8("Urządzenie nie wydało danych raportów dobowych o numerach: 2 (razem 1); "
                                            "zostały one pominięte.")});
}

TEST_P(DeviceReadEndToEnd, InteractiveReadTellsTheDocumentsDroppedAsDamaged)
{
    // Daily report 2 is passed over and document 45, now in report 4, comes
    // damaged: the viewer opens on the rest and one warning tells both.
    QList<TDoc> docs = WithoutReportTwo();
    PM.DamagedInStream = {45};
    ASSERT_TRUE(ServeAndReadInStreamMode(docs)) << Form->Model().StatusText().toStdString();
    docs.removeAt(44);
    EXPECT_EQ(StoredPM(), AsStored(docs));
    EXPECT_EQ(Viewers->Opened, QStringList{"PM " + Unique});
    const QString dropped =
        QString::fromUtf8("Część danych odebranych z urządzenia była uszkodzona i została pominięta. "
                          "Pominięte dokumenty: 1, w raportach dobowych o numerach: 4.");
    EXPECT_EQ(Services.Dialogs->Texts("Warning"),
              QStringList{QString::fromUtf8("Urządzenie nie wydało danych raportów dobowych o numerach: 2 (razem 1); "
                                            "zostały one pominięte.\r\n") +
                          dropped});
    Form.reset();
    EXPECT_TRUE(LogText().contains("Warning: " + dropped));
}

TEST_P(DeviceReadEndToEnd, InteractiveReadTellsACertificateTheDeviceFailedAndWhatItKept)
{
    // A read that adds, into an empty store: daily report 2 is passed over,
    // and the device fails the request for certificate 2 with its error. The
    // command fails naming the certificate and the device's error, then how
    // many documents the store now holds, as the disk shows, and the report
    // passed over (the status line shows the lines as one); certificate 1
    // stays stored.
    PM.AddCertificate({1, QByteArray("one")});
    PM.AddCertificate({2, QByteArray("two")});
    PM.CertificateErrors = {{2, 1502}};
    const QList<TDoc> docs = WithoutReportTwo();
    Serve(docs);
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + Config});
    ClickInNextDialog("OK", [](QWidget& d) {
        ChildNamed<QComboBox>(d, "ReadMode")->setCurrentIndex(0);
        ChildNamed<QCheckBox>(d, "ClearPreviousData")->setChecked(false);
    });
    EXPECT_FALSE(Form->Model().Execute(TMainCommand::ReadProtectedMemory));
    EXPECT_EQ(StoredPM(), AsStored(docs));
    EXPECT_EQ(Form->Model().StatusText(),
              QString::fromUtf8("Wyjątek EFiscalPrinterError: Urządzenie nie wydało certyfikatu nr 2 (status 9). "
                                "Urządzenie zgłosiło błąd: \"Błąd weryfikacji pamięci chronionej (w kasach online) "
                                "lub bazy danych (w kasach wirtualnych) (1502)\". Nowe dokumenty zapisane do tego "
                                "miejsca: %1. Urządzenie nie wydało danych raportów dobowych o numerach: 2 (razem "
                                "1); zostały one pominięte.")
                  .arg(StoredPM().size()));
    EXPECT_EQ(TempFolder::ReadFile(Tmp.path() + "/" + Unique + "/PMData/Certificates/1.crt"), "one");
}

TEST_P(DeviceReadEndToEnd, ADeviceNamingAFolderOfTheProgramWritesNothingThere)
{
    // The storage folder is the one the program keeps its own folders in; a
    // device whose unique number names one of them, in any letter case, is
    // read into none of them: the read fails naming the folder, and the
    // folders hold what they held.
    const QStringList own{"Reports", "Logs", "Downloaded", "Attachments"};
    for (const QString& name : own)
        TempFolder::WriteFile(P(name + "/kept.txt"), name.toUtf8());
    QMap<QString, QStringList> before;
    for (const QString& name : own)
        before[name] = TempFolder::Snapshot(P(name));
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + Config});
    for (const char* unique : {"Reports", "LOGS", "downloaded", "AttachMents"}) {
        SCOPED_TRACE(unique);
        Info.UniqueNumber = unique;
        Serve(PM.Documents());
        const QString folder = Tmp.path() + "/" + unique;
        EXPECT_FALSE(Form->Model().Execute(TMainCommand::ReadFiscalMemoryInStreamMode));
        EXPECT_TRUE(Form->Model().StatusText().contains("Folder " + folder + " nie może przyjąć danych urządzenia"))
            << Form->Model().StatusText().toStdString();
        ClickInNextDialog("OK");
        EXPECT_FALSE(Form->Model().Execute(TMainCommand::ReadProtectedMemory));
        EXPECT_TRUE(Form->Model().StatusText().contains("Folder " + folder + " nie może przyjąć danych urządzenia"))
            << Form->Model().StatusText().toStdString();
        for (const QString& name : own)
            EXPECT_EQ(TempFolder::Snapshot(P(name)), before[name]) << name.toStdString();
    }
    EXPECT_TRUE(Viewers->Opened.isEmpty());
}

TEST_P(DeviceReadEndToEnd, UnattendedReadsInsideTheCreation)
{
    // A full read: exit 0, the stored folder holds the device's documents,
    // the stored number becomes the count + 1 and the log says so.
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "ConfigString=" + Config});
    ASSERT_TRUE(Form->Terminated());
    EXPECT_EQ(Form->ExitCode(), 0);
    EXPECT_FALSE(Form->Communication()->IsOpen());
    EXPECT_EQ(StoredPM(), AsStored(PM.Documents()));
    EXPECT_TRUE(Viewers->Opened.isEmpty());
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
    Form.reset();
    EXPECT_EQ(StoredNumber(), 4);
    EXPECT_TRUE(LogText().contains("następny odczyt zacznie się od raportu dobowego nr 4"));

    // The device moves on by two daily reports; the incremental read starts
    // at the stored number and keeps what was there.
    const QList<TDoc> more = TTestDeviceProtectedMemory::MakeDocuments(100, Unique, 20);
    Serve(more);
    int before = int(Device->Requests().size());
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "PMReadMethod=new", "ConfigString=" + Config});
    EXPECT_EQ(Form->ExitCode(), 0);
    const QList<QByteArray> asked = RequestsSince(before);
    const QByteArray prefix = GetParam() ? "0;11@PMF" : "0@PMF";
    EXPECT_TRUE(asked.contains(prefix + "4/"));
    EXPECT_FALSE(asked.contains(prefix + "1/"));
    EXPECT_EQ(StoredPM(), AsStored(more));
    Form.reset();
    EXPECT_EQ(StoredNumber(), 6);

    // A device error in the middle of the next read: non-zero, the cause in
    // the log and on standard error, the number and the earlier data kept.
    Serve(TTestDeviceProtectedMemory::MakeDocuments(140, Unique, 20));
    Device->SetFaults([&prefix] {
        TTestDeviceFaults f;
        f.FailPrefix = prefix + "7/";
        f.FailCode = 17;
        return f;
    }());
    testing::internal::CaptureStderr();
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "PMReadMethod=new", "ConfigString=" + Config});
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Form->Terminated());
    EXPECT_NE(Form->ExitCode(), 0);
    EXPECT_NE(err.find("Nie powiódł się automatyczny odczyt pamięci chronionej: "), std::string::npos) << err;
    EXPECT_FALSE(Form->Communication()->IsOpen());
    Form.reset();
    EXPECT_EQ(StoredNumber(), 6);
    EXPECT_TRUE(LogText().contains("Nie powiódł się automatyczny odczyt pamięci chronionej: "));
    const QList<TStoredDocument> kept = StoredPM();
    for (const TStoredDocument& d : AsStored(more))
        EXPECT_TRUE(kept.contains(d)) << d.Id;
}

// A run of the unattended read killed between the sync of its store and the
// save of "Device.Info" leaves the grown store beside the earlier
// "Device.Info" and the stored number as it was (here made as the kill leaves
// them: the earlier "Device.Info" and number put back over the store of a
// whole read). The next unattended read goes on from that number and finds
// nothing new; it ends with the "Device.Info" the whole read wrote, and a
// further one leaves that file as it is.
TEST_P(DeviceReadEndToEnd, AnUnattendedReadFindingNothingNewBringsTheCountersUpToTheStore)
{
    const QString info = Tmp.path() + "/" + Unique + "/Device.Info";
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "ConfigString=" + Config});
    ASSERT_EQ(Form->ExitCode(), 0);
    Form.reset();
    const QByteArray earlierInfo = TempFolder::ReadFile(info);
    const int earlierNumber = StoredNumber();

    Serve(TTestDeviceProtectedMemory::MakeDocuments(100, Unique, 20));
    Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "PMReadMethod=new", "ConfigString=" + Config});
    ASSERT_EQ(Form->ExitCode(), 0);
    Form.reset();
    const QByteArray wholeInfo = TempFolder::ReadFile(info);
    const QList<TStoredDocument> wholeStore = StoredPM();
    ASSERT_NE(wholeInfo, earlierInfo);

    TempFolder::WriteFile(info, earlierInfo);
    {
        QSettings s(GetIniFileName(), QSettings::IniFormat);
        s.setValue("MainForm/ScheduleFromDailyReportNumber", earlierNumber);
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(info).constData(), &before), 0);
        Form = std::make_unique<TMainForm>(QStringList{"UpdateReadPM=1", "PMReadMethod=new", "ConfigString=" + Config});
        ASSERT_EQ(Form->ExitCode(), 0);
        Form.reset();
        EXPECT_EQ(TempFolder::ReadFile(info), wholeInfo);
        EXPECT_EQ(StoredPM(), wholeStore);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(info).constData(), &after), 0);
        if (run == 1) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
    }
}

TEST_P(DeviceReadEndToEnd, EscStopsEveryReadWhileTheDeviceKeepsSilent)
{
    // The real progress window takes the key; the question is answered Yes.
    TQtProgressViewScope realProgress;
    PM.AddCertificate({1, QByteArray("one")});
    PM.AddCertificate({2, QByteArray("two")});
    ASSERT_GT(PM.DailyReportData(2).size(), PM.StreamPortionSize);
    const bool serial = GetParam();
    const QString device = Tmp.path() + "/" + Unique;
    // Name and content digest of every file below a folder.
    const auto snapshot = [](const QString& folder) {
        QStringList out;
        for (const QString& rel : TempFolder::Tree(folder))
            out << rel + " " +
                       QCryptographicHash::hash(TempFolder::ReadFile(folder + "/" + rel), QCryptographicHash::Sha256)
                           .toHex();
        return out;
    };
    struct TCase {
        const char* Read;
        TMainCommand Command;
        int Mode;          // the protected-memory editor's read mode (-1: no editor)
        bool Clear;        // the earlier data read first and deleted by the read
        QByteArray Silent; // the device falls silent at this request (serial, TCP/IP)
        QByteArray SilentSerial;
        int SilentAt; // ... the SilentAt-th of them
        // Esc when the device takes its PressAt-th input in the silence: 1 in
        // the wait for the answer to the request it fell silent at, 2 in the
        // wait after the read asked again.
        int PressAt;
        int KeptUpTo; // without Clear: the documents kept, 1 to this
    };
    const TCase cases[] = {
        {"PM stream", TMainCommand::ReadProtectedMemory, 0, false, "1@PMF2/", "1;11@PMF2/", 1, 1, 20},
        {"PM document", TMainCommand::ReadProtectedMemory, 1, true, "0@PMI30/0/1/", "0@PMI30/0/1/", 1, 2, 0},
        {"certificates", TMainCommand::ReadProtectedMemory, 0, false, "0@PMK2/", "0@PMK2/", 1, 2, 60},
        {"FM stream", TMainCommand::ReadFiscalMemoryInStreamMode, -1, true, "0@FMF", "0;8@FMF", 1, 2, 0},
        {"FM records", TMainCommand::ReadFiscalMemoryInRecordsMode, -1, true, "12;1$o", "12;1$o", 5, 1, 0},
    };
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + Config});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Read);
        const auto editor = [&c](QWidget& d) {
            ChildNamed<QComboBox>(d, "ReadMode")->setCurrentIndex(c.Mode);
            ChildNamed<QLineEdit>(d, "FromJPKId")->setText("1");
            ChildNamed<QCheckBox>(d, "ClearPreviousData")->setChecked(c.Clear);
        };
        QDir(device).removeRecursively();
        if (c.Clear) { // the earlier data, read whole
            if (c.Mode >= 0)
                ClickInNextDialog("OK", editor);
            ASSERT_TRUE(Form->Model().Execute(c.Command)) << Form->Model().StatusText().toStdString();
        }
        const QString store = device + (c.Mode >= 0 ? "/PMData" : "/FMData");
        const QStringList before = snapshot(store);
        TTestDeviceFaults silence;
        silence.SilentPrefix = serial ? c.SilentSerial : c.Silent;
        silence.SilentAt = c.SilentAt;
        Device->SetFaults(silence);
        Services.Dialogs->Calls.clear();
        Services.Dialogs->ConfirmAnswers = {true};
        if (c.Mode >= 0)
            ClickInNextDialog("OK", editor);
        {
            TEscIntoSilence user(*Device, Form.get(), c.PressAt);
            EXPECT_FALSE(Form->Model().Execute(c.Command));
            EXPECT_TRUE(user.Pressed()) << "the read ended before the device took its input no. " << c.PressAt
                                        << " in the silence: " << Form->Model().StatusText().toStdString();
        }
        Device->SetFaults({});
        // The read still had attempts to make (it gives up only after
        // several more waits of a second each): ending as cancelled by the
        // user, it looked at the key while the device kept silent.
        // A read that adds keeps what it read and says how many documents
        // it added to the empty store, as the disk shows; one that would have
        // replaced the earlier documents or records keeps them; each says so.
        const QString fate =
            !c.Clear      ? QString::fromUtf8(" Nowe dokumenty zapisane do tego miejsca: %1.").arg(StoredPM().size())
            : c.Mode >= 0 ? QString::fromUtf8(" Dokumenty zapisane wcześniej pozostały bez zmian.")
                          : QString::fromUtf8(" Rekordy zapisane wcześniej pozostały bez zmian.");
        EXPECT_EQ(
            Form->Model().StatusText(),
            QString::fromUtf8("Wyjątek EOperationCancelledByUser: Operacja została przerwana przez użytkownika.") +
                fate);
        EXPECT_EQ(Services.Dialogs->Texts("Confirm"),
                  QStringList{QString::fromUtf8("Czy rzeczywiście przerwać realizowaną operację?")});
        EXPECT_EQ(ProgressInfoForm(), nullptr);
        EXPECT_FALSE(Form->Communication()->IsOpen());
        if (c.Clear) {
            EXPECT_EQ(snapshot(store), before); // the earlier data as they were
        } else {
            const QList<TDoc> docs = PM.Documents().mid(0, c.KeptUpTo);
            EXPECT_EQ(StoredPM(), AsStored(docs)); // what came before the silence
            EXPECT_EQ(QFileInfo::exists(device + "/PMData/Certificates/1.crt"), c.KeptUpTo == 60);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, DeviceReadEndToEnd, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PseudoTerminal" : "LoopbackTCP"; });

} // namespace

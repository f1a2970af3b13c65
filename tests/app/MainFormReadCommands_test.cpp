// The device commands joined to the main window, offscreen: the window's
// child windows as the selector and the closing confirmations see them, the
// settings command through the real settings dialog, and the command line's
// ".SDF" file opened by the read-from-file timer.
#include "app/gui/MainFormReadCommands.h"

#include "app/CommandLineRead.h"
#include "app/CommunicationChannel.h"
#include "app/DeviceReadCommands.h"
#include "app/gui/MainForm.h"
#include "common/Folders.h"
#include "common/Translator.h"
#include "device_link/gui/CommConfigEditor.h"
#include "device_model/FMRecordCatalogue.h"
#include "support/FakeReadCommandsHost.h"
#include "support/TempFolderTest.h"
#include "support/UserFoldersScope.h"
#include "viewers/gui/MDIChildrenSelector.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>

namespace {

// Builds the one QApplication of the test program on first call and returns it on every later
// call. The argument count and array are static because QApplication keeps references to them for
// its whole life, and the application is never deleted.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "MainFormReadCommands_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A bare widget that answers as an IDeviceViewer with a fixed kind and number. It lets the viewer
// listing and the closing confirmations count and close windows without a real viewer. The window
// title is set to the number.
class TViewerStandIn : public QWidget, public IDeviceViewer {
public:
    TViewerStandIn(TViewerKind Kind, QString Number) : FKind(Kind), FNumber(std::move(Number))
    {
        setWindowTitle(FNumber);
    }
    TViewerKind ViewerKind() const override { return FKind; }
    QString ViewerUniqueNumber() const override { return FNumber; }

private:
    TViewerKind FKind;
    QString FNumber;
};

// Each test gets the shared application and the device read commands installed. Tear-down clears
// every hook those commands and the tests set, because the handlers and factories are static and
// would otherwise carry into the next test.
class MainFormReadCommandsTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        App();
        InstallDeviceReadCommands();
    }
    void TearDown() override
    {
        // The form is destroyed before the static hooks are reset, so its windows are gone while
        // the handlers it was built with are still in place.
        Form.reset();
        for (TMainCommand id : {TMainCommand::ReadFiscalMemoryInStreamMode, TMainCommand::ReadFiscalMemoryInRecordsMode,
                                TMainCommand::ReadFiscalMemryInFilteredMode, TMainCommand::ReadProtectedMemory,
                                TMainCommand::ReadProtectedMemoryBackup, TMainCommand::ReadVirtualECRData,
                                TMainCommand::ReadDeviceApplicationConfiguration,
                                TMainCommand::ReadVirtualECRConfiguration, TMainCommand::SetXMLProtocol,
                                TMainCommand::SetECRProtocol, TMainCommand::Settings})
            TMainFormModel::SetDefaultHandler(id, nullptr);
        TMainForm::SetCommandLineProcessor(nullptr);
        TMainForm::SetReadFromFileHandler(nullptr);
        AppServices::SetVirtualECRDataFileOpener(nullptr);
        AppServices::SetDeviceChannelFactory(nullptr);
    }
    // Three rounds of delivering deferred deletions and then pending events. A closed sub-window
    // is only deleted, and the main window only notified, once these are processed, so counts
    // taken before this would still include it.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Declared before Form, so it is built first and destroyed after Form. The user folders
    // therefore point at the temporary folder for the form's whole life.
    TUserFoldersScope Folders{Tmp.path()};
    std::unique_ptr<TMainForm> Form;
};

TEST_F(MainFormReadCommandsTest, ClosingConfirmationsActOnTheWindowsChildren)
{
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=CreateLog=0;CheckUpdates=0;"});
    Form->AddViewer(new TViewerStandIn(TViewerKind::FiscalMemory, "ABC1234567890"));
    Form->AddViewer(new TViewerStandIn(TViewerKind::ProtectedMemory, "ABC1234567890"));
    Form->AddViewer(new TViewerStandIn(TViewerKind::FiscalMemory, "ABC1234567890"));
    EXPECT_EQ(ListViewersOfDevice(TViewerKind::FiscalMemory, "ABC1234567890").size(), 2u);
    TMainFormReadCommandsHost host(*Form);
    TFakeDeviceReaders readers;
    TDeviceReadCommands commands(host, AppServices::ViewerOpener(), readers);
    // The fake dialog hands out the answers in order, one per window it is asked about.
    Services.Dialogs->ConfirmAnswers = {true, false};
    EXPECT_FALSE(commands.ConfirmCloseFiscalMemoryViewers("ABC1234567890"));
    Settle();
    EXPECT_EQ(Form->MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(ListViewersOfDevice(TViewerKind::FiscalMemory, "ABC1234567890").size(), 1u);
    Services.Dialogs->ConfirmAnswers = {true};
    EXPECT_TRUE(commands.ConfirmCloseFiscalMemoryViewers("ABC1234567890"));
    Settle();
    EXPECT_EQ(Form->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(commands.ConfirmCloseFiscalMemoryViewers("ABC1234567890"));
}

// Settings run through the real dialog, whose controls are driven from inside its modal loop. OK
// stores the edited string, sets the separate-files flag and leaves the form's config string as
// the command line gave it. Cancel leaves the stored string as it was.
TEST_F(MainFormReadCommandsTest, SettingsThroughTheDialogStoreTheStringTheRunKeepsTheCommandLinesOne)
{
    const QString commandLine = "PortName=TCP/IP;Host=10.0.0.9;CreateLog=0;CheckUpdates=0;";
    Form = std::make_unique<TMainForm>(QStringList{"ConfigString=" + commandLine});
    QString shownHost;
    // Execute blocks until the dialog closes, so a zero-delay timer is what runs this code inside
    // the dialog's event loop. The ASSERT there only leaves the lambda.
    QTimer::singleShot(0, [&shownHost] {
        auto* dialog = qobject_cast<TCommConfigEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownHost = dialog->TCPIPHost->text();
        EXPECT_TRUE(dialog->TCPIPHost->isVisibleTo(dialog)); // the client form
        dialog->TCPIPHost->setText("10.0.0.7");
        dialog->StorageInSeparateFiles->setChecked(true);
        dialog->OK->click();
    });
    ASSERT_TRUE(Form->Model().Execute(TMainCommand::Settings)) << Form->Model().StatusText().toStdString();
    EXPECT_EQ(shownHost, "10.0.0.9");
    const QString stored = Form->FormStorage().GetStoredValue("CommunicationConfigString").toString();
    EXPECT_TRUE(stored.startsWith("PortName=TCP/IP;Host=10.0.0.7;"));
    EXPECT_TRUE(stored.contains("StorageInSeparateFiles=1;"));
    EXPECT_TRUE(FMInfo().SaveDataInSeparateFiles());
    // The separate-files flag lives in the global catalogue, so it is put back before the next
    // test sees it.
    FMInfo().SetSaveDataInSeparateFiles(false);
    EXPECT_EQ(Form->ConfigString(), commandLine);
    // Cancel changes nothing.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TCommConfigEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->TCPIPHost->setText("10.0.0.1");
        dialog->Cancel->click();
    });
    ASSERT_TRUE(Form->Model().Execute(TMainCommand::Settings));
    EXPECT_EQ(Form->FormStorage().GetStoredValue("CommunicationConfigString").toString(), stored);
}

// A single file argument with the extension in mixed case arms a 250 ms single run of the
// read-from-file timer instead of opening the file during construction. When it fires, the opener
// is called once with raise set.
TEST_F(MainFormReadCommandsTest, OneSdfArgumentOpensThroughTheTimer)
{
    const QString file = P("Kopia.SdF");
    QFile(file).open(QIODevice::WriteOnly);
    QStringList opened;
    AppServices::SetVirtualECRDataFileOpener([&opened](const QString& name, bool raise) {
        opened << name + (raise ? " raise" : " quiet");
    });
    Form = std::make_unique<TMainForm>(QStringList{file});
    EXPECT_FALSE(Form->Terminated());
    EXPECT_TRUE(Form->ReadFromFileTimer()->isActive());
    EXPECT_EQ(Form->ReadFromFileTimer()->interval(), 250);
    EXPECT_TRUE(opened.isEmpty()); // not before the loop runs
    QElapsedTimer t;
    t.start();
    // The event loop runs in 20 ms slices until the opener is called or three seconds pass, so a
    // broken timer fails the test instead of hanging it.
    while (opened.isEmpty() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(opened, QStringList{file + " raise"});
    EXPECT_FALSE(Form->ReadFromFileTimer()->isActive());
    // A dump file or a second argument: the program starts normally.
    for (const QStringList& args : {QStringList{P("x.SDFDump")}, QStringList{file, file}}) {
        // The dump file is created on each round so it exists before the first argument list is
        // tried. Neither that argument list nor two file arguments arm the timer.
        QFile(P("x.SDFDump")).open(QIODevice::WriteOnly);
        Form = std::make_unique<TMainForm>(args);
        EXPECT_FALSE(Form->ReadFromFileTimer()->isActive());
        EXPECT_FALSE(Form->Terminated());
    }
}

// A real communication channel is given a TCP/IP target with a short timeout. The unattended
// protected-memory read fails during construction, ends the program with UnattendedReadFailed,
// reports on stderr and shows no dialog.
TEST_F(MainFormReadCommandsTest, UnattendedWithoutADeviceExitsNonZeroWithoutBoxes)
{
    AppServices::InstallCommunicationChannel();
    // Capture starts before the form exists because the failing read and its message both happen
    // inside the constructor.
    testing::internal::CaptureStderr();
    Form = std::make_unique<TMainForm>(
        QStringList{"UpdateReadPM=1", "ConfigString=PortName=TCP/IP;Host=127.0.0.1;Port=1;ConnectionTimeout=300;"
                                      "CreateLog=0;CheckUpdates=0;"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Form->Terminated());
    EXPECT_EQ(Form->ExitCode(), UnattendedReadFailed);
    EXPECT_NE(err.find("Nie powiódł się automatyczny odczyt pamięci chronionej: "), std::string::npos) << err;
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

} // namespace

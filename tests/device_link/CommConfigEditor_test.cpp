// The connection settings dialog, offscreen: the configuration string through
// the controls, the short TCP/IP form, the clipboard copy and both device
// searches against a test device (pseudo-terminal and loopback only).
#include "device_link/gui/CommConfigEditor.h"

#include "common/Folders.h"
#include "common/SettingsStore.h"
#include "common/gui/ProgressInfoForm.h"
#include "common/gui/QtDialogService.h"
#include "device_link/gui/TCPIPDetectorParametersEditor.h"
#include "support/DataFolderScope.h"
#include "support/QtDialogServiceScope.h"
#include "support/QtProgressViewScope.h"
#include "support/RecordingEchoSender.h"
#include "support/RecordingServices.h"
#include "support/ShownBoxes.h"
#include "support/ShownTexts.h"
#include "support/TestDeviceServer.h"
#include "support/UserFoldersScope.h"
#include "common/gui/Translation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Provides one QApplication for every test in the process, created on first use and never deleted.
// argc and argv are static because QApplication keeps references to them for its whole life. Test
// mode is switched on before construction so that standard paths point to test locations.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "CommConfigEditor_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Answers the version request with a model and version, which the search messages show as
// "TEST-DEV 2.04", and answers the "23#s" request as well.
std::shared_ptr<TTestDevice> PrinterDevice()
{
    auto d = std::make_shared<TTestDevice>();
    d->AddHandler("#v", [](const QByteArray&) { return TTestDevice::TAnswer::Data("#RTEST-DEV/2.04"); });
    d->AddHandler("23#s", [](const QByteArray&) { return TTestDevice::TAnswer::Data("#sABC1234567890"); });
    return d;
}

// The searches keep to loopback: its subnet only, and echo requests recorded
// instead of sent.
std::shared_ptr<TRecordingEchoSender> KeepToLoopback(TCommConfigEditor& Form)
{
    // The form calls the factory once per search, and every sender it gets forwards to this one
    // recorder. The test can therefore read all requests sent in all searches. The shared pointer
    // keeps the recorder alive for as long as the form holds a sender.
    auto sender = std::make_shared<TRecordingEchoSender>();
    Form.EchoSenderFactory = [sender] {
        struct TShared : IEchoSender {
            std::shared_ptr<TRecordingEchoSender> S;
            bool Available() const override { return S->Available(); }
            QString Unavailable() const override { return S->Unavailable(); }
            bool Send(uint32_t a, uint16_t n) override { return S->Send(a, n); }
            int TakeReplies(int t) override { return S->TakeReplies(t); }
        };
        auto shared = std::make_unique<TShared>();
        shared->S = sender;
        return std::unique_ptr<IEchoSender>(std::move(shared));
    };
    Form.LocalSubnets = [] { return std::vector<TIPv4Subnet>{{0x7F000001u, 0xFF000000u}}; };
    return sender;
}

// Each test gets a fresh data folder, a temporary directory and recording dialog and progress
// services. SetUp only makes sure the application exists.
class CommConfigEditorTest : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    TDataFolderScope FData;
    QTemporaryDir FDir;
    TRecordingServicesScope Services;
};

TEST_F(CommConfigEditorTest, StringsThroughTheControls)
{
    const QStringList ports{"COM1", "COM3"};
    const QString options = "CreateLog=0;LogFolderName=/l/;DecreaseLogSize=1;ShowLogOnException=0;"
                            "StorageFolderName=/s/;StorageInSeparateFiles=1;ReportsFolderName=/r/;CheckUpdates=0;";
    // One string for each connection kind, each carrying every option key. Each string must come
    // back from the controls character for character.
    const QString cases[] = {
        "PortName=COM3;DataBits=8;Speed=9600;Parity=N;StopBits=1;FlowControl=H;ReadTimeout=10000;WriteTimeout=500;"
        "DetectionTimeout=500;" + options,
        "PortName=TCP/IP;Host=10.1.2.3;Port=6001;ConnectionTimeout=1000;TCPIPTimeout=2000;TCPIPDetectionTimeout=300;" +
            options,
    };
    for (const QString& s : cases) {
        // The lambda is the list of system serial ports the form offers.
        TCommConfigEditor form(nullptr, [ports] { return ports; });
        form.SetConfigString(s);
        EXPECT_EQ(form.ConfigString(), s);
    }
    TCommConfigEditor form(nullptr, [ports] { return ports; });
    // com3 selects COM3 without regard to case. The lower-case "hardware" maps to None, because
    // only a leading upper-case letter names a flow control. CreateLog is absent, so logging
    // defaults to on, and separate storage files default to off.
    form.SetConfigString("PortName=com3;Speed=9600;FlowControl=hardware;IgnoreAdler32Error=1;");
    // Page 1 of the connections stack is the serial page and page 0 the TCP/IP page.
    EXPECT_EQ(form.Connections->currentIndex(), 1);
    EXPECT_EQ(form.SerialPortName->currentText(), "COM3");
    EXPECT_EQ(form.SerialPortFlowControl->currentText(), "None");
    EXPECT_TRUE(form.LogTransmission->isChecked());
    EXPECT_FALSE(form.StorageInSeparateFiles->isChecked());
    EXPECT_EQ(form.DecreaseLogSize->text(), "Podczas logowania skracaj pakiety dłuższe niż 1024b");
    // The read timeout is written back exactly as typed, even when it is not a number.
    form.SerialPortReadTimeout->setText("12x");
    const QString out = form.ConfigString();
    EXPECT_TRUE(out.startsWith("PortName=COM3;DataBits=8;Speed=9600;Parity=N;StopBits=1;FlowControl=N;"
                               "ReadTimeout=12x;"));
    // A key the dialog has no control for is dropped rather than carried through.
    EXPECT_FALSE(out.contains("IgnoreAdler32Error"));
    // With no LogFolderName in the input, the default logs folder is written.
    EXPECT_TRUE(out.contains("LogFolderName=" + GetLogsFolder(true) + ";"));
}

// In English the dialog shows no Polish text: its buttons, captions, labels
// and connection types all follow the language, whatever blanks they carry.
TEST_F(CommConfigEditorTest, InEnglishShowsNoPolishText)
{
    // For the time of the test, the user folders are kept in this test's temporary directory.
    TUserFoldersScope folders(FDir.path());
    SetLanguage(TLanguage::English);
    ASSERT_EQ(GetLanguage(), TLanguage::English);
    for (const char* config : {"PortName=TCP/IP;", "PortName=COM1;"}) {
        TCommConfigEditor form(nullptr, [] { return QStringList{"COM1"}; });
        form.SetConfigString(config);
        // The check is on the translated caption, including its three leading blanks.
        EXPECT_EQ(form.Cancel->text(), "   Cancel");
        // Lists every shown text that matches a Polish dictionary entry, so the failure message
        // can name each one.
        const QStringList polish = PolishTextsShown(&form);
        EXPECT_TRUE(polish.isEmpty()) << config << ":\n" << polish.join(u'\n').toStdString();
        // Independently of the dictionary: no Polish letter anywhere.
        static const QRegularExpression letters(QStringLiteral("[ąćęłńóśźżĄĆĘŁŃÓŚŹŻ]"));
        for (const QString& t : ShownTexts(&form))
            EXPECT_FALSE(t.contains(letters)) << config << ": " << t.toStdString();
    }
    // Switches back to Polish, which the other tests expect.
    SetLanguage(TLanguage::Polish);
}

TEST_F(CommConfigEditorTest, EmptyStringAndShortTcpForm)
{
    TCommConfigEditor form(nullptr, [] { return QStringList(); });
    form.SetConfigString(QString());
    // An empty string opens the TCP/IP page with its default port and timeouts.
    EXPECT_EQ(form.Connections->currentIndex(), 0);
    EXPECT_EQ(form.TCPIPPort->text(), "5002");
    EXPECT_EQ(form.TCPIPConnectionTimeout->text(), "30000");
    EXPECT_EQ(form.TCPIPDetectionTimeout->text(), "500");
    EXPECT_TRUE(form.ConfigString().startsWith("PortName=TCP/IP;Host=;Port=5002;"));
    // Without the client configuration, the Host item and the three timeouts are left out, so
    // CreateLog follows Port directly.
    form.SetClientConfig(false);
    EXPECT_FALSE(form.ClientConfig());
    EXPECT_TRUE(form.ConfigString().startsWith("PortName=TCP/IP;Port=5002;CreateLog=1;"));
    // Switching to the serial page lists the system's ports.
    form.ConnectionType->setCurrentIndex(1);
    form.ConnectionTypeChange();
    EXPECT_EQ(form.Connections->currentIndex(), 1);
    EXPECT_EQ(form.SerialPortName->count(), 0);
}

TEST_F(CommConfigEditorTest, CopyGivesTheCommandLineArgument)
{
    TCommConfigEditor form(nullptr, [] { return QStringList(); });
    form.SetConfigString(QString());
    form.CopyConfigStringToClipboard->click();
    // The clipboard gets the whole string wrapped as a ConfigString="..." argument, and one
    // information box confirms the copy.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "ConfigString=\"" + form.ConfigString() + "\"");
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList{"Konfiguracja komunikacji została skopiowana do schowka."});
}

TEST_F(CommConfigEditorTest, SerialSearchTakesTheFoundPortAndSpeed)
{
    // The test device answers on a pseudo-terminal. The configured COM9 at 9600 is not among the
    // offered ports.
    TTestDeviceServer server(PrinterDevice());
    const QString device = server.ServeOnPseudoTerminal();
    TCommConfigEditor form(nullptr, [device] { return QStringList{device}; });
    form.SetConfigString("PortName=COM9;Speed=9600;");
    form.DetectDeviceOnSerialPort->click();
    // The search takes the port where the device answered and the speed it answered at, not the
    // configured 9600.
    EXPECT_EQ(form.SerialPortName->currentText(), device);
    EXPECT_EQ(form.SerialPortSpeed->currentText(), "115200");
    ASSERT_EQ(Services.Dialogs->Texts("Info").size(), 1);
    // The message uses CR LF line breaks and names the model, version, port and speed.
    EXPECT_EQ(Services.Dialogs->Texts("Info").value(0),
              "Wykryto urządzenie TEST-DEV 2.04 podłączone\r\ndo portu szeregowego " + device +
                  ".\r\n\r\nWykryta prędkość komunikacji wynosi 115200.");
}

TEST_F(CommConfigEditorTest, SerialSearchAsksAboutEscAboveTheProgressWindow)
{
    // The program's own boxes and progress window; the dialog is modal, as the
    // main window shows it, and the port holds no device.
    TQtDialogServiceScope realBoxes;
    // The real dialog service and progress window replace the recorders, so parents and window
    // stacking can be checked.
    TQtProgressViewScope realProgress;
    // The user answers No to the question (the search goes on) and OK to the
    // message that nothing was found.
    TShownBoxes user;
    const std::vector<TShownBox>& seen = user.Shown;
    // No file exists at this path, so the serial search finds no device.
    const QString noDevice = FDir.filePath("ttyNone");
    TCommConfigEditor form(nullptr, [noDevice] { return QStringList{noDevice}; });
    form.SetConfigString("PortName=COM9;Speed=9600;");
    form.setModal(true);
    form.show();
    // The dialog must be the active modal widget, so that Esc goes to it as it would for a user.
    ASSERT_EQ(QApplication::activeModalWidget(), &form);
    // Once the search shows its progress, Esc comes to the dialog, the window
    // the user is in.
    QTimer esc;
    esc.setInterval(0);
    QObject::connect(&esc, &QTimer::timeout, [&esc, &form] {
        if (!TProgressInfoForm::Shown() || form.isEnabled())
            return;
        esc.stop();
        QCoreApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    esc.start();
    form.DetectDeviceOnSerialPort->click();
    // A stopped timer shows that the Esc was actually posted during the search.
    EXPECT_FALSE(esc.isActive());
    // Exactly two boxes are expected: the abort question and the search result. The first text is
    // printed to help diagnose a wrong count.
    ASSERT_EQ(seen.size(), 2u) << (seen.empty() ? QString() : seen[0].Text).toStdString();
    EXPECT_EQ(seen[0].Text, "Czy rzeczywiście przerwać realizowaną operację?");
    // The question is parented on the progress window and stacked over it, so it is not hidden
    // behind the progress window.
    ASSERT_NE(seen[0].ProgressShown, nullptr);
    EXPECT_EQ(seen[0].Parent, seen[0].ProgressShown);
    EXPECT_EQ(seen[0].TransientParent, seen[0].ProgressWindow);
    EXPECT_TRUE(seen[0].Answerable);
    // The search's own message comes once the progress window is gone, in
    // the dialog.
    EXPECT_TRUE(seen[1].Text.startsWith("Nie wykryto urządzenia podłączonego do portu szeregowego."));
    EXPECT_EQ(seen[1].ProgressShown, nullptr);
    EXPECT_EQ(seen[1].Parent, &form);
    EXPECT_TRUE(seen[1].Answerable);
    // After the search the dialog is enabled again and no progress form remains.
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}

TEST_F(CommConfigEditorTest, NetworkSearchOnLoopback)
{
    TTestDeviceServer server(PrinterDevice());
    const int port = server.ServeOnLoopback();
    const QString arp = FDir.filePath("arp");
    {
        QFile f(arp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                "127.0.0.1        0x1         0x2         00:00:00:00:00:00     *        lo\n"
                "127.255.255.255  0x1         0x2         00:00:00:00:00:00     *        lo\n");
    }
    TMemorySettingsStore storage;
    // The detector's stored port list names only the served port, so the search tries that port.
    storage.WriteValue("TCPIPDetectorPorts", QStringLiteral("%1Y").arg(port));
    TCommConfigEditor form(nullptr, [] { return QStringList(); });
    form.SetStorage(&storage);
    // The search reads this file instead of the kernel table.
    form.ArpTableFile = arp;
    const auto echo = KeepToLoopback(form);
    form.SetConfigString(QString());
    // The search first opens the detector parameters dialog modally. This timer fires inside that
    // modal loop and accepts the dialog.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TTCPIPDetectorParametersEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->OK->click();
    });
    form.DetectDeviceOnNetwork->click();
    // Host and port are filled in from the address and port where the device answered.
    EXPECT_EQ(form.TCPIPHost->text(), "127.0.0.1");
    EXPECT_EQ(form.TCPIPPort->text(), QString::number(port));
    EXPECT_EQ(Services.Dialogs->Texts("Info"),
              QStringList{QStringLiteral("Połączono się z urządzeniem TEST-DEV 2.04 o adresie IP 127.0.0.1 na porcie %1.")
                              .arg(port)});
    // The edited parameters are stored once an address was found.
    EXPECT_EQ(storage.ReadValue("TCPIPDetectorProtocols", {}).toString(), "1");
    // The sweep went over the hosts of the last local subnet first.
    ASSERT_EQ(echo->Sent.size(), 254);
    EXPECT_EQ(echo->Sent.first(), "127.0.0.1");
    EXPECT_EQ(echo->Sent.last(), "127.0.0.254");
    EXPECT_TRUE(Services.Progress->MainTexts.contains("Wyszukiwanie urządzeń w sieci..."));
}

TEST_F(CommConfigEditorTest, NetworkSearchWithoutAddressesWarnsAndStoresNothing)
{
    const QString arp = FDir.filePath("arp");
    {
        QFile f(arp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The only entry is multicast, so no address in the table is searchable.
        f.write("IP address       HW type     Flags       HW address            Mask     Device\n"
                "224.0.0.251      0x1         0x2         01:00:5e:00:00:fb     *        lo\n");
    }
    TMemorySettingsStore storage;
    TCommConfigEditor form(nullptr, [] { return QStringList(); });
    form.SetStorage(&storage);
    form.ArpTableFile = arp;
    const auto echo = KeepToLoopback(form);
    // The recorder reports its ping socket as refused.
    echo->Refused = true;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TTCPIPDetectorParametersEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->OK->click();
    });
    form.DetectDeviceOnNetwork->click();
    ASSERT_EQ(Services.Dialogs->Texts("Warning").size(), 1);
    // The warning names the subnet with the %d placeholder removed: "127.0.0.%d" becomes
    // "127.0.0.".
    EXPECT_TRUE(Services.Dialogs->Texts("Warning").value(0).startsWith("Nie znaleziono żadnych urządzeń w podsieci "));
    EXPECT_FALSE(Services.Dialogs->Texts("Warning").value(0).contains("%d"));
    // Nothing was found, so the detector ports are not written to storage.
    EXPECT_FALSE(storage.Contains("TCPIPDetectorPorts"));
    EXPECT_EQ(Services.Dialogs->Texts("Warning").value(0), "Nie znaleziono żadnych urządzeń w podsieci 127.0.0.");
    // A refused ping socket sends nothing; the table is searched as it is.
    EXPECT_TRUE(echo->Sent.isEmpty());
}

TEST_F(CommConfigEditorTest, PlacementStoredWhateverTheDialogEndsWith)
{
    TMemorySettingsStore storage;
    QPoint shown;
    // Schedules, for the next modal dialog, a step that records where the dialog first appeared,
    // optionally moves it, and then clicks OK or Cancel.
    const auto closeWith = [&shown](bool ok, QPoint moveTo) {
        QTimer::singleShot(0, [&shown, ok, moveTo] {
            auto* dialog = qobject_cast<TCommConfigEditor*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = dialog->pos();
            if (!moveTo.isNull())
                dialog->move(moveTo);
            (ok ? dialog->OK : dialog->Cancel)->click();
        });
    };
    QString config = "PortName=TCP/IP;Host=10.0.0.1;";
    closeWith(false, QPoint(123, 87));
    // Cancel returns false and leaves the string untouched, but the placement is stored anyway.
    EXPECT_FALSE(EditConnectionConfig(config, true, storage));
    EXPECT_EQ(config, "PortName=TCP/IP;Host=10.0.0.1;");
    ASSERT_TRUE(storage.Contains("Placement"));
    closeWith(true, QPoint());
    EXPECT_TRUE(EditConnectionConfig(config, true, storage));
    // The second dialog opens where the first one was moved to, so the stored placement was
    // applied.
    EXPECT_EQ(shown, QPoint(123, 87));
    // OK writes back the built string, which now includes the default port.
    EXPECT_TRUE(config.startsWith("PortName=TCP/IP;Host=10.0.0.1;Port=5002;"));
}

} // namespace

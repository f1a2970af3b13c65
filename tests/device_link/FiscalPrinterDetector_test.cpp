/*
 * Tests the fiscal-printer detector, first through its pure helpers (the status-byte rule,
 * version-answer parsing and speed text) and then through whole Execute runs over pseudo-terminals
 * and loopback TCP. TTerminalPeer supplies ports that stay silent, answer with garbage or behave
 * like a cash register, and TTestDeviceServer supplies a working test device.
 * TRecordingServicesScope records every dialog and progress text of a run. The tests check the
 * connections found, the error and confirm texts, elapsed-time bounds and the bytes a peer
 * received.
 */
#include "device_link/FiscalPrinterDetector.h"

#include "common/ProgressInfo.h"
#include "device_link/CashRegisterFrame.h"
#include "device_link/Communication.h"
#include "support/RecordingServices.h"
#include "support/TestDeviceServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds the request the detector sends to a cash register with the header fixed to "A#00", so
// that only the digit differs between the requests the tests look for.
QByteArray CashRegisterRequestForTest(char Digit) { return CashRegisterRequest("A#00", Digit); }

// The far side of a pseudo-terminal: silent without a handler, else the
// handler gets every piece received and may answer through Send. Everything
// received is kept.
class TTerminalPeer {
public:
    using THandler = std::function<void(const QByteArray& Bytes, TTerminalPeer& Peer)>;
    // Without a handler no thread is started and nothing reads the master side, so the peer stays
    // silent and Received stays empty.
    explicit TTerminalPeer(THandler Handler = {})
        : FHandler(std::move(Handler))
    {
        // If opening, granting or unlocking fails, Path stays empty; every test asserts a
        // non-empty Path before using the peer.
        FMaster = posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0)
            return;
        Path = QString::fromLatin1(ptsname(FMaster));
        if (FHandler)
            FThread = std::thread([this] { Serve(); });
    }
    ~TTerminalPeer()
    {
        // The serving loop polls with a 20 ms time-out, so it sees FStop and ends within about one
        // poll period, and join does not block for long.
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FMaster >= 0)
            close(FMaster);
    }
    // The write result is discarded on purpose, and the "(void)!" form silences the unused-result
    // warning; Send runs on the serving thread when called from a handler.
    void Send(const QByteArray& b) { (void)!write(FMaster, b.constData(), size_t(b.size())); }
    QByteArray Received()
    {
        // Returns a copy taken under the lock, because the serving thread appends to FReceived
        // concurrently.
        std::lock_guard<std::mutex> g(FLock);
        return FReceived;
    }
    QString Path;

private:
    void Serve()
    {
        while (!FStop) {
            pollfd p{FMaster, POLLIN, 0};
            // A poll time-out, an error or an event without POLLIN goes back to checking FStop
            // instead of blocking in read.
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[512];
            const ssize_t n = read(FMaster, buf, sizeof buf);
            // An error or an end of input from read is skipped and the loop keeps polling until
            // the destructor stops it.
            if (n <= 0)
                continue;
            const QByteArray bytes(buf, n);
            {
                std::lock_guard<std::mutex> g(FLock);
                FReceived += bytes;
            }
            // The handler is called outside the lock, so it can call Send or Received without
            // deadlocking the serving thread.
            FHandler(bytes, *this);
        }
    }
    THandler FHandler;
    int FMaster = -1;
    std::atomic<bool> FStop{false};
    std::mutex FLock;
    QByteArray FReceived;
    std::thread FThread;
};

// A peer answering every piece with bytes no device sends.
TTerminalPeer::THandler Garbage()
{
    // The same fixed reply answers every piece received, however many bytes that piece had.
    return [](const QByteArray&, TTerminalPeer& Peer) { Peer.Send("\x8F\x01\xFFzz<"); };
}

// The test device answers the "#v" version request with Version and the "23#s" request with a
// payload whose text after "#s" becomes the UniqueID.
std::shared_ptr<TTestDevice> PrinterDevice(const QByteArray& Version = "#RTEST-DEV/2.04")
{
    auto d = std::make_shared<TTestDevice>();
    d->AddHandler("#v", [Version](const QByteArray&) { return TTestDevice::TAnswer::Data(Version); });
    d->AddHandler("23#s", [](const QByteArray&) { return TTestDevice::TAnswer::Data("#sABC1234567890"); });
    return d;
}

// Each valid case has bits 4 to 6 set and bit 7 clear, while each invalid case breaks exactly one
// of those rules (0x60 lacks bit 4, 0x30 lacks bit 6, 0xF0 has bit 7, 0x50 lacks bit 5). 0x78 and
// 0x7F show that the low bits, bit 3 included, do not matter.
TEST(FiscalPrinterDetector, StatusRuleIgnoresBit3)
{
    const struct {
        int byte;
        bool valid;
    } cases[] = {{0x70, true}, {0x78, true}, {0x7F, true}, {0x60, false}, {0x30, false}, {0xF0, false}, {0x50, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TFiscalPrinterDetector::IsPrinterStatus(uint8_t(c.byte)), c.valid) << c.byte;
}

// The device name runs from "#R" to "/" or an escape byte, and the version follows the slash.
// Without a slash the version is empty, and without "#R" both outputs are empty. SpeedValue keeps
// the digits of the text ("9 600 bit/s" gives 9600) and returns 0 when there are none.
TEST(FiscalPrinterDetector, VersionAnswerAndSpeedText)
{
    const struct {
        const char* payload;
        const char* device;
        const char* version;
    } cases[] = {
        {"#RTEST-DEV/2.04", "TEST-DEV", "2.04"},  {"xx#RNAME/1.0\x1bzz", "NAME", "1.0"},
        {"#RONLYNAME", "ONLYNAME", ""},            {"no marker", "", ""},
    };
    for (const auto& c : cases) {
        QString d, v;
        TFiscalPrinterDetector::ParseVersionAnswer(c.payload, d, v);
        EXPECT_EQ(d, c.device) << c.payload;
        EXPECT_EQ(v, c.version) << c.payload;
    }
    EXPECT_EQ(TFiscalPrinterDetector::SpeedValue("115200"), 115200);
    EXPECT_EQ(TFiscalPrinterDetector::SpeedValue("9 600 bit/s"), 9600);
    EXPECT_EQ(TFiscalPrinterDetector::SpeedValue("fast"), 0);
}

TEST(FiscalPrinterDetector, FindsTheDeviceAmongSilentAndGarbagePorts)
{
    TRecordingServicesScope services;
    // One port never answers and one answers with garbage, so the detector has to pass over both
    // before it reaches the real device.
    TTerminalPeer silent, garbage(Garbage());
    ASSERT_FALSE(silent.Path.isEmpty());
    ASSERT_FALSE(garbage.Path.isEmpty());
    TTestDeviceServer server(PrinterDevice());
    // The device port is listed last, so the run finds it only after trying the other two.
    const QString device = server.ServeOnPseudoTerminal();

    TCommunication channel;
    TFiscalPrinterDetector d(&channel);
    d.Ports = {silent.Path, garbage.Path, device};
    d.Speeds = {"9600", "115200"};
    d.TCPIPPorts = {6001}; // no addresses: the serial run
    QElapsedTimer t;
    t.start();
    // Execute returns true once at least one connection has been found.
    EXPECT_TRUE(d.Execute());
    ASSERT_EQ(d.SerialConnections.Count(), 1);
    EXPECT_EQ(d.SerialConnections[0].Port, device);
    EXPECT_EQ(d.SerialConnections[0].Speed, "115200"); // the last speed is tried first
    EXPECT_EQ(d.SerialConnections[0].Device, "TEST-DEV");
    EXPECT_EQ(d.SerialConnections[0].Version, "2.04");
    EXPECT_EQ(d.SerialConnections[0].UniqueID, "ABC1234567890");
    // The expected text shows the format the list produces: port, speed in parentheses, device,
    // version and unique number.
    EXPECT_EQ(d.SerialConnections.ToArrayOfString(),
              QStringList{device + " (115200) TEST-DEV 2.04 ABC1234567890"});
    EXPECT_TRUE(services.Dialogs->Texts("Error").isEmpty());
    // The detector closes the channel it was lent when the search ends.
    EXPECT_FALSE(channel.IsOpen());
    // The device's port is skipped at 9600; silent and garbage ports are tried twice.
    EXPECT_EQ(server.Connections(), 1);
    // The bound allows four tries at 250 ms each (the silent and garbage ports at both speeds)
    // plus 2500 ms of slack, so it fails if a dead port is waited on for longer.
    EXPECT_LT(t.elapsed(), 4 * 250 + 2500);
    // The progress window names each protocol, port and speed tried, here the silent port at the
    // second speed tried.
    EXPECT_TRUE(services.Progress->MainTexts.contains(
        QStringLiteral("Protokół VELANTO (%1, 9600)...").arg(silent.Path)));
}

TEST(FiscalPrinterDetector, SilentPortCostsItsTimeOutPerPass)
{
    TRecordingServicesScope services;
    TTerminalPeer silent;
    ASSERT_FALSE(silent.Path.isEmpty());
    TCommunication channel;
    TFiscalPrinterDetector d(&channel);
    d.Ports = {silent.Path};
    d.Speeds = {"115200"};
    QElapsedTimer t;
    t.start();
    // A lone silent port finds nothing, so Execute returns false after one error dialog, and the
    // progress window is gone afterwards.
    EXPECT_FALSE(d.Execute());
    // Three passes, each waiting once for the first answer byte.
    EXPECT_LT(t.elapsed(), 3 * 250 + 1000);
    EXPECT_EQ(services.Dialogs->Texts("Error").size(), 1);
    EXPECT_TRUE(services.Dialogs->Texts("Error").value(0).startsWith("Nie wykryto urządzenia podłączonego do portu"));
    EXPECT_EQ(ProgressInfoForm(), nullptr);
}

TEST(FiscalPrinterDetector, EmptyPortListEndsWithTheSerialFailure)
{
    TRecordingServicesScope services;
    TCommunication channel;
    TFiscalPrinterDetector d(&channel);
    d.Speeds = {"9600"};
    // With no serial ports and no IP addresses the run still ends with exactly one error, the
    // serial one.
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(services.Dialogs->Texts("Error").size(), 1);
}

TEST(FiscalPrinterDetector, FindsTheDeviceOnLoopback)
{
    TRecordingServicesScope services;
    // "#RNET-DEV" has no slash, so the version is empty and the list text below carries two spaces
    // between device and unique number.
    TTestDeviceServer server(PrinterDevice("#RNET-DEV"));
    const int port = server.ServeOnLoopback();
    // A port with nobody listening: a second server's port, closed again.
    int closedPort = 0;
    {
        TTestDeviceServer other(PrinterDevice());
        // The port is taken from a server that really listened and is then stopped, so connecting
        // to it is refused instead of timing out.
        closedPort = other.ServeOnLoopback();
        other.Stop();
    }
    TCommunication channel;
    TFiscalPrinterDetector d(&channel);
    d.IPAddresses = {"127.0.0.1"};
    // The closed port is listed first, so the detector has to survive a refused connection and go
    // on to the next port.
    d.TCPIPPorts = {closedPort, port};
    EXPECT_TRUE(d.Execute());
    ASSERT_EQ(d.TCPIPConnections.Count(), 1);
    EXPECT_EQ(d.TCPIPConnections[0].TCPIPPort, port);
    EXPECT_EQ(d.TCPIPConnections[0].Device, "NET-DEV");
    EXPECT_EQ(d.TCPIPConnections[0].Version, "");
    EXPECT_EQ(d.TCPIPConnections.ToArrayOfString(),
              QStringList{QStringLiteral("127.0.0.1:%1 NET-DEV  ABC1234567890").arg(port)});
}

TEST(FiscalPrinterDetector, AddressWithoutPortsEndsWithTheNetworkFailure)
{
    TRecordingServicesScope services;
    TCommunication channel;
    TFiscalPrinterDetector d(&channel);
    // An address with no TCP ports means the network search cannot find anything, and its error is
    // the one shown even though a serial port is also listed.
    d.IPAddresses = {"127.0.0.1"};
    d.Ports = {"/dev/null"};
    EXPECT_FALSE(d.Execute());
    ASSERT_EQ(services.Dialogs->Texts("Error").size(), 1);
    EXPECT_TRUE(services.Dialogs->Texts("Error").value(0).startsWith("Nie wykryto urządzenia połączonego z siecią."));
}


// A cash register speaking the cash-register protocol from its side: ENQ
// gets ACK (a new exchange whatever came before), a request frame ACK, EOT
// gets ENQ, the host's ACK the answer, the next ACK EOT.
TTerminalPeer::THandler CashRegister(QByteArray Answer)
{
    // The state lives behind a shared_ptr because the lambda is not mutable and std::function may
    // copy it; every copy then shares one step counter and one ETX count.
    auto state = std::make_shared<std::pair<int, int>>(0, 0); // step, ETX seen
    return [Answer, state](const QByteArray& Bytes, TTerminalPeer& Peer) {
        int& step = state->first;
        int& etx = state->second;
        for (const char c : Bytes) {
            // An ENQ starts a new exchange in any step except the three that are in the middle of
            // a transfer (1, 3, 4).
            if (step != 1 && step != 3 && step != 4 && c == 0x05) {
                Peer.Send("\x06");
                step = 1;
                etx = 0;
            } else if (step == 1 && c == 0x03 && ++etx == 2) {
                Peer.Send("\x06");
                step = 2;
            } else if (step == 2 && c == 0x04) {
                Peer.Send("\x05");
                step = 3;
            } else if (step == 3 && c == 0x06) {
                Peer.Send(Answer);
                step = 4;
            } else if (step == 4 && c == 0x06) {
                Peer.Send("\x04");
                step = 5;
            } else if ((step == 5 && c == 0x04) || (step == 2 && c == 0x02)) {
                step = 0;
            }
        }
    };
}

// The answer frame the register sends back: STX, payload, ETX and four trailing characters; the
// switch frame checked later is derived from it.
const QByteArray RegisterAnswer = "\x02" "XA#00xxxx010201030405\x03" "1234";

TEST(FiscalPrinterDetector, CashRegisterKeptWhenTheUserSaysNo)
{
    TRecordingServicesScope services;
    TTerminalPeer reg(CashRegister(RegisterAnswer));
    ASSERT_FALSE(reg.Path.isEmpty());
    TCommunication channel;
    TFiscalPrinterDetector d(&channel);
    d.Ports = {reg.Path};
    d.Speeds = {"115200"};
    // Execute still returns true while no printer connection is listed, because a register was
    // found and the user declined to switch it.
    EXPECT_TRUE(d.Execute());
    EXPECT_EQ(d.SerialConnections.Count(), 0);
    EXPECT_TRUE(services.Dialogs->Texts("Error").isEmpty());
    const QStringList questions = services.Dialogs->Texts("Confirm");
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.value(0).startsWith("Wykryto kasę fiskalną podłączoną do portu szeregowego " + reg.Path + "."));
    // The protocol is never switched without the user's Yes; No is the default.
    for (const auto& call : services.Dialogs->Calls)
        if (call.what == "Confirm") {
            // Each confirm dialog must default to No, so pressing Enter never switches the
            // register's protocol.
            EXPECT_FALSE(call.trueDefault);
        }
    EXPECT_TRUE(reg.Received().contains(CashRegisterRequestForTest('0')));
    // Only the '0' request is sent; the '1' request follows only after a Yes.
    EXPECT_FALSE(reg.Received().contains(CashRegisterRequestForTest('1')));
}

TEST(FiscalPrinterDetector, CashRegisterSwitchedOnYesAndSearchRepeated)
{
    TRecordingServicesScope services;
    // The first question is answered Yes and the second No, so the search runs twice and stops
    // after the second question.
    services.Dialogs->ConfirmAnswers = {true, false};
    TTerminalPeer reg(CashRegister(RegisterAnswer));
    ASSERT_FALSE(reg.Path.isEmpty());
    TCommunication channel;
    TFiscalPrinterDetector d(&channel);
    d.Ports = {reg.Path};
    d.Speeds = {"115200"};
    EXPECT_TRUE(d.Execute()); // the second question is answered No
    EXPECT_EQ(services.Dialogs->Texts("Confirm").size(), 2);
    const QByteArray got = reg.Received();
    EXPECT_TRUE(got.contains(CashRegisterRequestForTest('1')));
    // After the Yes, the register receives the '1' request, the switch frame built from its own
    // answer and the "0A0201" bytes.
    EXPECT_TRUE(got.contains(CashRegisterSwitchFrame(RegisterAnswer)));
    EXPECT_TRUE(got.contains("0A0201"));
}

} // namespace

// The device channel over a real pseudo-terminal (line settings read back from
// the terminal), over loopback TCP and over an in-process stream: reads and
// their time-outs, hang-ups, the traffic log, many open/close cycles, and a
// pump feeding random chunks while the reader takes them by terminators.
#include "common/CodePages.h"
#include "common/Logger.h"
#include "device_link/Communication.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "device_link/SerialBaudRate.h"
#include "device_link/SerialPort.h"
#include "device_link/WireText.h"
#include "support/ManualReaderClock.h"
#include "support/TestDeviceChannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Counts whole milliseconds since start on the steady clock.
int64_t MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

QString SerialConfig(const QString& port, const QString& more)
{
    // A complete serial configuration for the given port with a read timeout of 700 ms. Extra
    // items are appended after it.
    return QStringLiteral("PortName=%1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                          "ReadTimeout=700;WriteTimeout=500;DetectionTimeout=100;")
               .arg(port) + more;
}

// A log in a temporary folder for the time of a test.
class TLogScope {
public:
    // Installs a logger writing to a file in its own temporary folder, and removes the logger
    // again when the scope ends. FDir is declared before FName, so the folder exists when the file
    // name is derived from it.
    TLogScope() : FName(FDir.filePath("t.log")) { AppServices::SetLogger(std::make_shared<TLogger>(FName)); }
    ~TLogScope() { AppServices::SetLogger(nullptr); }
    // The lines written after the header, without their time stamps.
    QStringList Lines() const
    {
        QFile f(FName);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        // Only lines starting with '[' and longer than the prefix are kept. The time-stamp prefix
        // is cut off, and the rest is decoded from Windows-1250.
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith('[') && l.size() > LogPrefixLength)
                lines << CodePages::Win1250ToText(l.mid(LogPrefixLength)).trimmed();
        return lines;
    }

private:
    QTemporaryDir FDir;
    QString FName;
};

// A channel over one end of a socket pair whose other end the test writes.
struct TRawChannel {
    TRawChannel()
    {
        // Each Open makes a new socket pair and closes the test's end of the pair before it. The
        // channel gets one end as a TCP/IP transport, and the test writes into the other end.
        channel.SetTransportFactory([this] {
            int pair[2];
            EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            if (peer >= 0)
                ::close(peer);
            peer = pair[1];
            return std::make_unique<TByteTransport>(pair[0], TCommunicationKind::ckTCPIP, QStringLiteral("pair"));
        });
        channel.Open();
    }
    ~TRawChannel()
    {
        channel.Close();
        if (peer >= 0)
            ::close(peer);
    }
    // Fails the test unless the whole buffer is written in one call.
    void Send(const QByteArray& b) const { ASSERT_EQ(::write(peer, b.constData(), b.size()), b.size()); }
    int peer = -1;
    TCommunication channel;
};

// ---- Serial port over a pseudo-terminal ------------------------------------------------

TEST(Communication, SerialRatesReadBackFromTheTerminal)
{
    TTestDeviceServer server(std::make_shared<TTestDevice>());
    const QString pts = server.ServeOnPseudoTerminal();
    TCommunication c;
    // Includes the non-standard rates 14400, 56000, 128000 and 256000. Each rate is read back from
    // the terminal device the server holds.
    for (int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000,
                     256000}) {
        c.SetConfigString(SerialConfig(pts, {}).replace("Speed=115200;", QStringLiteral("Speed=%1;").arg(rate)));
        ASSERT_TRUE(c.Open()) << rate;
        EXPECT_EQ(GetSerialBaudRate(server.TerminalDescriptor()), rate);
        EXPECT_EQ(c.Kind(), TCommunicationKind::ckCOMPort);
        c.Close();
    }
}

TEST(Communication, SerialLineSettingsReadBackFromTheTerminal)
{
    TLogScope log;
    TTestDeviceServer server(std::make_shared<TTestDevice>());
    const QString pts = server.ServeOnPseudoTerminal();
    TCommunication c;
    const struct {
        QString items;
        tcflag_t cflagMask;
        tcflag_t cflag;
        tcflag_t iflagMask;
        tcflag_t iflag;
    } cases[] = {
        {"Parity=N;", PARENB, 0, 0, 0},
        {"Parity=E;", PARENB | PARODD | CMSPAR, PARENB, 0, 0},
        {"Parity=O;", PARENB | PARODD | CMSPAR, PARENB | PARODD, 0, 0},
        {"Parity=M;", PARENB | PARODD | CMSPAR, PARENB | PARODD | CMSPAR, 0, 0},
        {"Parity=S;", PARENB | PARODD | CMSPAR, PARENB | CMSPAR, 0, 0},
        {"StopBits=1;", CSTOPB, 0, 0, 0},
        {"StopBits=2;", CSTOPB, CSTOPB, 0, 0},
        {"StopBits=3;", CSTOPB, CSTOPB, 0, 0}, // 1.5: the nearest the driver can do
        {"DataBits=5;", CSIZE, CS5, 0, 0},
        {"DataBits=6;", CSIZE, CS6, 0, 0},
        {"DataBits=7;", CSIZE, CS7, 0, 0},
        {"DataBits=9;", CSIZE, CS8, 0, 0},
        {"FlowControl=N;", CRTSCTS, 0, IXON | IXOFF, 0},
        {"FlowControl=H;", CRTSCTS, CRTSCTS, IXON | IXOFF, 0},
        {"FlowControl=X;", CRTSCTS, 0, IXON | IXOFF, IXON | IXOFF},
    };
    int notTaken = 0;
    for (const auto& k : cases) {
        QString config = SerialConfig(pts, {});
        // Each case replaces the whole "Key=value;" item of its key in the base configuration.
        const QString key = k.items.section(u'=', 0, 0) + u'=';
        config.replace(QRegularExpression(QRegularExpression::escape(key) + QStringLiteral("[^;]*;")), k.items);
        c.SetConfigString(config);
        try {
            ASSERT_TRUE(c.Open()) << k.items.toStdString();
        } catch (const Exception& e) {
            FAIL() << k.items.toStdString() << ": " << log.Lines().join(u'\n').toStdString();
        }
        termios tio{};
        ASSERT_EQ(tcgetattr(server.TerminalDescriptor(), &tio), 0);
        // Some kernels give pseudo-terminals neither parity nor character
        // sizes other than 8 bits: a setting the line did not take must then
        // be named in the log of this open.
        if ((tio.c_cflag & k.cflagMask) != k.cflag) {
            const char* label = k.items.startsWith("Parity") ? "parzystość" : "liczba bitów danych";
            EXPECT_TRUE(k.items.startsWith("Parity") || k.items.startsWith("DataBits")) << k.items.toStdString();
            EXPECT_EQ(log.Lines().filter(QString::fromUtf8("Port %1 nie przyjął ustawień: ").arg(pts)).size(),
                      ++notTaken) << k.items.toStdString();
            EXPECT_TRUE(log.Lines().last().contains(QString::fromUtf8(label)) ||
                        log.Lines().join(u'\n').contains(
                            QString::fromUtf8("ustawień: %1; pracuje bez nich.").arg(QString::fromUtf8(label))))
                << k.items.toStdString();
        }
        // Input flow flags must be as requested whether or not the other settings were taken.
        EXPECT_EQ(tio.c_iflag & k.iflagMask, k.iflag) << k.items.toStdString();
        if (k.items == "FlowControl=X;") {
            // XON/XOFF flow uses DC1 (17) to start and DC3 (19) to stop.
            EXPECT_EQ(tio.c_cc[VSTART], 17);
            EXPECT_EQ(tio.c_cc[VSTOP], 19);
        }
        // On a serial line the channel's timeout is the configured ReadTimeout.
        EXPECT_EQ(c.Timeout(), 700); // "ReadTimeout"
        c.Close();
    }
    // Records how many settings this kernel's pseudo-terminals refused, for the test report.
    RecordProperty("SettingsNotTakenByTheTerminal", notTaken);
    const QStringList lines = log.Lines();
    // 1.5 stop bits cannot be set on this port, so 2 stop bits are used and the log says so.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("Port %1 nie obsługuje 1,5 bitu stopu; ustawiono 2 bity stopu.")
                                   .arg(pts)));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("Otwieranie portu szeregowego %1...").arg(pts)));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("Port szeregowy %1 został zamknięty").arg(pts)));
}

// A raw terminal's read answers 0 both when its queue is empty and when the
// other end has gone. The queue can empty between poll and read (a purge
// from the reading thread's caller): that must not look like a hang-up.
TEST(Communication, EmptiedTerminalQueueIsNoHangUp)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    // Sets the terminal to raw mode with VMIN and VTIME at zero, so a read returns at once with
    // whatever is queued, possibly nothing.
    cfmakeraw(&tio);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &tio), 0);
    TByteTransport line(slave, TCommunicationKind::ckCOMPort, QStringLiteral("pts"));
    const auto sendAndWait = [&](const QByteArray& bytes) {
        ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size());
        pollfd p{slave, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
    };

    sendAndWait("lost");
    // The flush empties the queue after poll has seen data. ReadAvailable must then report success
    // with nothing read.
    ASSERT_EQ(tcflush(slave, TCIFLUSH), 0);
    QByteArray got;
    EXPECT_TRUE(line.ReadAvailable(got, false));
    EXPECT_TRUE(got.isEmpty());

    sendAndWait("kept");
    // Reads until all four bytes have arrived or five seconds have passed.
    for (const auto start = Clock::now(); got.size() < 4 && MsSince(start) < 5000;)
        ASSERT_TRUE(line.ReadAvailable(got, false));
    EXPECT_EQ(got, "kept");

    ::close(master);
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 1000), 1);
    ASSERT_TRUE(p.revents & (POLLHUP | POLLERR));
    got.clear();
    // Once the master end is closed, poll reports a hang-up and ReadAvailable returns false.
    EXPECT_FALSE(line.ReadAvailable(got, true));
    EXPECT_TRUE(got.isEmpty());
}

TEST(Communication, StatusExchangeOverThePseudoTerminalAtLineSpeed)
{
    auto device = std::make_shared<TTestDevice>();
    // The device answers "L" with 1146 bytes of payload, and the frame around it adds 6 bytes.
    device->AddHandler("L", [](const QByteArray&) { return TTestDevice::TAnswer::Data(QByteArray(1146, 'z')); });
    TTestDeviceServer server(device, 115200);
    TCommunication c;
    c.SetConfigString(SerialConfig(server.ServeOnPseudoTerminal(), {}));
    ASSERT_TRUE(c.Open());
    TFiscalPrinterDataReader r(&c, nullptr);
    EXPECT_TRUE(r.CheckLastCommand(false));
    // 1 152 bytes at 115 200 baud take 100 ms on the line.
    const auto start = Clock::now();
    r.SendCommand("L");
    QByteArray answer;
    ASSERT_TRUE(r.ReadResponse(answer));
    // 1152 bytes at 10 bits each (start bit, 8 data bits, stop bit) over 115200 baud take 100 ms.
    // The check allows 5 ms of slack below that.
    EXPECT_GE(MsSince(start), 95);
    EXPECT_EQ(answer.size(), 1152);
    EXPECT_NO_THROW(r.ProcessResponse(answer));
}

TEST(Communication, SerialOpenFailuresNameThePort)
{
    TLogScope log;
    TCommunication c;
    // One path does not exist and the other is not a terminal. Both must fail with the port named,
    // and leave the channel closed with an unknown kind.
    for (const QString& port : {QStringLiteral("/dev/no-such-tty-19"), QStringLiteral("/dev/null")}) {
        c.SetConfigString(SerialConfig(port, {}));
        try {
            c.Open();
            FAIL() << port.toStdString();
        } catch (const ECanNotOpenCOMPort& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8("Nie powiodło sie otwarcie portu szeregowego %1.").arg(port));
        }
        EXPECT_FALSE(c.IsOpen());
        EXPECT_EQ(c.Kind(), TCommunicationKind::ckUnknown);
    }
}

TEST(Communication, CloseStopsTheSerialPortAfterTheConfigurationTurnedToTCP)
{
    TLogScope log;
    TTestDeviceServer server(std::make_shared<TTestDevice>());
    const QString pts = server.ServeOnPseudoTerminal();
    TCommunication c;
    c.SetConfigString(SerialConfig(pts, {}));
    ASSERT_TRUE(c.Open());
    const TCommunicationThread* pump = c.CommunicationThread();
    // On a serial line, Reconnect keeps the same pump thread.
    c.Reconnect(); // serial: nothing
    EXPECT_EQ(c.CommunicationThread(), pump);
    c.SetConfigString(QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;Port=1;"));
    // Close still shuts the serial port after the configuration has been switched to TCP/IP. The
    // traffic counters are reset.
    EXPECT_TRUE(c.Close());
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(c.Kind(), TCommunicationKind::ckUnknown);
    EXPECT_EQ(c.ReadBytesCount(), 0);
    EXPECT_EQ(c.WriteBytesCount(), 0);
    EXPECT_TRUE(log.Lines().contains(QString::fromUtf8("Port szeregowy %1 został zamknięty").arg(pts)));
}

// ---- TCP/IP over loopback ----------------------------------------------------------------------

int ClosedLoopbackPort()
{
    // Binding to port 0 gets a free port from the system. The socket is closed at once, so nothing
    // should be listening on that port.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), len);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

QString TCPConfig(int port)
{
    // Reads time out after 300 ms. Connecting waits at most 800 ms, and detection 100 ms.
    return QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;Port=%1;ConnectionTimeout=800;TCPIPTimeout=300;"
                          "TCPIPDetectionTimeout=100;")
        .arg(port);
}

TEST(Communication, ConnectingToAClosedPortFailsWithinTheConnectTimeout)
{
    // The refusal ends the attempt at once, with its own reason: a connect
    // that waited for its time-out would say so, and a time-out of two
    // minutes stands behind the hang guard of one.
    TCommunication c;
    const int port = ClosedLoopbackPort();
    c.SetConfigString(TCPConfig(port).replace("ConnectionTimeout=800;", "ConnectionTimeout=120000;"));
    const auto start = Clock::now();
    try {
        c.Open();
        ADD_FAILURE() << "connected to a closed port";
    } catch (const ETransportError& e) {
        // The message carries the system's text for ECONNREFUSED, not a time-out.
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nie powiodło się połączenie z 127.0.0.1 na porcie %1: %2")
                                   .arg(port)
                                   .arg(SystemErrorText(ECONNREFUSED)));
    }
    EXPECT_LT(MsSince(start), 60000) << "hang guard: the refused connect waited for its time-out";
    EXPECT_FALSE(c.IsOpen());
}

TEST(Communication, TCPReadTimesOutAndLogsWhatItWaitedFor)
{
    TLogScope log;
    TTestDeviceServer server(std::make_shared<TTestDevice>());
    TCommunication c;
    c.SetConfigString(TCPConfig(server.ServeOnLoopback()));
    ASSERT_TRUE(c.Open());
    EXPECT_EQ(c.Kind(), TCommunicationKind::ckTCPIP);
    EXPECT_EQ(c.Timeout(), 300); // "TCPIPTimeout"
    c.SetTimeout(120);
    QByteArray got = "old";
    auto start = Clock::now();
    // The failed read clears the buffer it was given.
    EXPECT_FALSE(c.Read(got, 5));
    EXPECT_GE(MsSince(start), 120);
    EXPECT_TRUE(got.isEmpty());
    start = Clock::now();
    EXPECT_FALSE(c.Read(got, QList<QByteArray>{"\x1b\\", "\r"}));
    EXPECT_GE(MsSince(start), 120);
    c.Close();
    const QStringList lines = log.Lines();
    // Each failed read is logged with what it waited for: a byte count, or the terminators in
    // printable form joined by "lub", together with the time it waited.
    EXPECT_TRUE(lines.contains(QString::fromUtf8("<- Błąd: nie powiodło się odczytanie 5 b, w czasie 120 ms")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8(
        "<- Błąd: nie powiodło się odczytanie danych kończących się \"<ESC>\\ lub <CR>\", w czasie 120 ms")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8("Łaczenie z 127.0.0.1 na porcie %1...").arg(GetConfigPort(c.ConfigString()))));
}

TEST(Communication, HangUpInTheMiddleOfAnAnswerEndsTheReadAtOnceAndReconnectRecovers)
{
    auto device = std::make_shared<TTestDevice>();
    device->AddHandler("L", [](const QByteArray&) { return TTestDevice::TAnswer::Data(QByteArray(500, 'z')); });
    TTestDeviceFaults f;
    // The device drops the connection after 200 of its 500 answer bytes.
    f.HangUpAfterBytes = 200;
    device->SetFaults(f);
    TTestDeviceServer server(device);
    TCommunication c;
    c.SetConfigString(TCPConfig(server.ServeOnLoopback()));
    ASSERT_TRUE(c.Open());
    // Longer than the hang guard: a read that waited for it would fail there.
    c.SetTimeout(120000);
    TFiscalPrinterDataReader r(&c, nullptr);
    r.SendCommand("L");
    QByteArray answer;
    const auto start = Clock::now();
    try {
        r.ReadResponse(answer);
        FAIL();
    } catch (const ECanNotReadFromDevice& e) {
        // The hang-up is reported as a read failure that wraps the broken-connection message.
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nie powiódł się odczyt danych z urządzenia: Komunikacja z "
                                                 "urządzeniem została przerwana: Urządzenie zakończyło połączenie."));
    }
    EXPECT_LT(MsSince(start), 60000) << "hang guard: the read waited for its time-out after the hang-up";
    EXPECT_FALSE(c.IsOpen());
    // The channel is no longer open, but its kind is kept until it closes or reconnects. Writes
    // fail meanwhile.
    EXPECT_EQ(c.Kind(), TCommunicationKind::ckTCPIP); // held until the channel closes or reconnects
    EXPECT_FALSE(c.Write("x"));
    EXPECT_THROW(r.SendCommand("L"), ECanNotWriteToDevice);

    device->SetFaults({});
    c.TryToReconnect();
    ASSERT_TRUE(c.IsOpen());
    r.SendCommand("L");
    ASSERT_TRUE(r.ReadResponse(answer));
    // After reconnecting, the full answer arrives: 500 bytes plus the 6 framing bytes. The server
    // saw two connections.
    EXPECT_EQ(answer.size(), 506);
    EXPECT_EQ(server.Connections(), 2);
}

TEST(Communication, ConnectTimeOutAgainstAHostThatDoesNotAnswer)
{
    // A listening socket whose queue of pending connections is full drops
    // further handshakes, like a host that does not answer.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), len), 0);
    // A backlog of 0 lets one pending connection fill the queue.
    ASSERT_EQ(::listen(s, 0), 0);
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking connects return at once. Only their handshakes are needed here.
        const int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), len);
        fillers.push_back(f);
    }
    // The first of them completes its handshake and fills the queue.
    pollfd first{fillers[0], POLLOUT, 0};
    // POLLOUT on the first socket means its handshake is complete and the queue is full.
    ASSERT_EQ(::poll(&first, 1, 60000), 1) << "hang guard: the first connection did not complete";
    TCommunication c;
    c.SetConfigString(TCPConfig(ntohs(a.sin_port)).replace("ConnectionTimeout=800;", "ConnectionTimeout=300;"));
    const auto start = Clock::now();
    try {
        c.Open();
        ADD_FAILURE() << "connected; the queue was not full";
    } catch (const ETransportError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Nie powiodło się połączenie z 127.0.0.1 na porcie %1 w czasie 300 ms")
                                   .arg(ntohs(a.sin_port)));
        // The connect waited its full 300 ms before failing.
        EXPECT_GE(MsSince(start), 290);
        EXPECT_LT(MsSince(start), 60000) << "hang guard";
    }
    for (int f : fillers)
        ::close(f);
    ::close(s);
}

// ---- Reads, writes and the log ------------------------------------------------------------------

TEST(Communication, ReadKeepsWaitingWhileDataTrickleIn)
{
    // On the channel's clock each byte comes 100 ms after the one before,
    // within the time-out of 150 ms, and the eight of them take longer than
    // the time-out in all. The clock moves on only once the read has seen the
    // byte before: the pump has put it in the buffer, and the read has looked
    // at the clock twice since (the second time in a round that began after
    // the byte was there).
    TRawChannel t;
    // The read's time-out is measured on this manual clock, which moves only when the writer
    // advances it.
    auto clock = std::make_shared<TManualReaderClock>();
    t.channel.SetClock(clock);
    t.channel.SetTimeout(150);
    const int64_t start = clock->NowMilliseconds();
    std::thread writer([&] {
        for (int i = 0; i < 8; ++i) {
            // Each byte arrives 100 ms after the one before, within the 150 ms time-out.
            clock->Advance(100);
            t.Send(QByteArray(1, char('0' + i)));
            if (i == 7)
                break;
            // Waits until the pump has put byte i into the buffer.
            for (const auto wait = Clock::now(); t.channel.ReceivedBytesCount() < i + 1;) {
                if (MsSince(wait) > 60000) {
                    ADD_FAILURE() << "hang guard: the pump did not take byte " << i << " within a minute";
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Then waits until the read has looked at the clock twice more, so it has seen the
            // byte before the clock moves on.
            if (!clock->WaitForReads(clock->Reads() + 2)) {
                ADD_FAILURE() << "hang guard: the read did not look at the clock within a minute";
                return;
            }
        }
    });
    QByteArray got;
    EXPECT_TRUE(t.channel.Read(got, 8));
    writer.join();
    EXPECT_EQ(got, "01234567");
    // Eight steps of 100 ms make 800 ms in all, longer than the time-out. The read still succeeds
    // because no single pause exceeded it.
    EXPECT_EQ(clock->NowMilliseconds() - start, 800); // longer than the time-out in all

    // A pause of 151 ms, longer than the time-out, ends the next read.
    clock->AdvanceAfterNextRead(151);
    EXPECT_FALSE(t.channel.Read(got, 1));
    EXPECT_TRUE(got.isEmpty());
}

TEST(Communication, TrafficLogLines)
{
    TLogScope log;
    TRawChannel t;
    // Shortens logged packets longer than 1024 bytes.
    t.channel.SetConfigString(QStringLiteral("DecreaseLogSize=1;"));
    t.channel.SetTimeout(1000);
    QByteArray long1500(1500, 'm');
    long1500[0] = '\x1b';
    long1500[1499] = 'E';
    t.Send(long1500 + QByteArray(1024, 'k') + QByteArray(1, 6));
    QByteArray got;
    ASSERT_TRUE(t.channel.Read(got, 1500));
    ASSERT_TRUE(t.channel.Read(got, 1024));
    ASSERT_TRUE(t.channel.Read(got, 1));
    EXPECT_TRUE(t.channel.Write(QByteArray(1, 5)));
    EXPECT_TRUE(t.channel.Write("\x1bPab"));
    const QStringList lines = log.Lines();
    // A 1500-byte packet is logged as its first and last 100 characters, with ESC written as
    // "<ESC>". The 1300 bytes in between are only counted (1500 − 200 = 1300), and counts use a
    // space as thousands separator.
    EXPECT_TRUE(lines.contains(QStringLiteral("<- <ESC>") + QString(99, u'm') + QStringLiteral(" < 1 300 not logged bytes > ") +
                               QString(99, u'm') + QStringLiteral("E (1 500 bytes)")))
        << lines.join(u'\n').left(3000).toStdString();
    // At exactly 1024 bytes a packet is still logged in full.
    EXPECT_TRUE(lines.contains(QStringLiteral("<- ") + QString(1024, u'k') + QStringLiteral(" (1 024 bytes)")));
    // A single control byte is logged by its name alone, with no byte count.
    EXPECT_TRUE(lines.contains(QStringLiteral("<- <ACK>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("-> <ENQ>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("-> <ESC>Pab (4 bytes)")));
}

TEST(Communication, TrafficLogReplaysToATestDevice)
{
    TLogScope log;
    QList<QByteArray> sent;
    {
        TTestDeviceChannel t;
        t.Device->AddHandler("I", [](const QByteArray& p) { return TTestDevice::TAnswer::Data(p + ";<ok>"); });
        TFiscalPrinterDataReader r(&t.Channel, nullptr);
        for (const QByteArray& p : {QByteArray("I1"), QByteArray("I\x7f\xe9"), QByteArray("I;3")}) {
            r.SendCommand(p);
            QByteArray answer;
            r.ReadResponse(answer);
            EXPECT_NO_THROW(r.ProcessResponse(answer));
        }
        EXPECT_TRUE(r.CheckLastCommand(false));
        sent = t.Device->Requests();
    }
    // The written bytes back from their printable lines, fed to a fresh device.
    QByteArray written;
    // Turns each logged write back into bytes: the "-> " direction mark and the trailing byte
    // count are removed before the printable text is decoded.
    for (QString line : log.Lines()) {
        if (!line.startsWith(QStringLiteral("-> ")))
            continue;
        line = line.mid(3);
        line.remove(QRegularExpression(QStringLiteral(" \\([0-9 ]+ bytes\\)$")));
        written += PrintableToBytes(line);
    }
    TTestDevice replay;
    replay.AddHandler("I", [](const QByteArray&) { return TTestDevice::TAnswer::Done(); });
    replay.Receive(written);
    // A fresh device fed the decoded bytes must see the same requests in the same order, and the
    // one status query.
    EXPECT_EQ(replay.Requests(), sent);
    EXPECT_EQ(replay.StatusQueries(), 1);
}

TEST(Communication, RemoveAllWaitingDataOnASilentDevice)
{
    // One pass of 100 ms finds nothing on a silent device; with junk waiting
    // the first pass takes it and the second finds nothing.
    TLogScope log;
    TRawChannel t;
    auto clock = std::make_shared<TManualReaderClock>();
    t.channel.SetClock(clock);
    t.channel.RemoveAllWaitingData();
    // On a silent device one 100 ms pass finds nothing.
    EXPECT_EQ(clock->Sleeps(), std::vector<int>{100});
    t.Send("junk");
    for (const auto wait = Clock::now(); t.channel.ReceivedBytesCount() < 4;) {
        ASSERT_LT(MsSince(wait), 60000) << "hang guard: the pump did not take the junk within a minute";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    t.channel.RemoveAllWaitingData();
    // With junk waiting, the first pass takes it and a second finds nothing, which adds two passes
    // of 100 ms.
    EXPECT_EQ(clock->Sleeps(), (std::vector<int>{100, 100, 100}));
    // The discarded bytes are logged as received.
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("<- junk (4 bytes)")));
    QByteArray got;
    t.channel.SetTimeout(30);
    // The time-out is 30 ms and the clock jumps 31 ms, so the read fails.
    clock->AdvanceAfterNextRead(31);
    EXPECT_FALSE(t.channel.Read(got, 1));
}

TEST(Communication, AFailureInThePumpEndsTheReadInTheProgramsWords)
{
    // A stream that cannot be written: the pump fails on the first frame.
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    TCommunication c;
    c.SetTransportFactory(
        [&] { return std::make_unique<TByteTransport>(p[0], TCommunicationKind::ckTCPIP, QStringLiteral("pipe")); });
    ASSERT_TRUE(c.Open());
    // Longer than the hang guard: a read that waited for it would fail there.
    c.SetTimeout(120000);
    EXPECT_TRUE(c.Write("\x1bPx\x1b\\"));
    QByteArray got;
    const auto start = Clock::now();
    try {
        c.Read(got, 1);
        FAIL();
    } catch (const ECommunicationBroken& e) {
        // The read fails at once with the pump's write error wrapped in the broken-connection
        // message.
        EXPECT_TRUE(e.Message().startsWith(
            QString::fromUtf8("Komunikacja z urządzeniem została przerwana: Nie powiódł się zapis do pipe: ")))
            << e.Message().toStdString();
    }
    EXPECT_LT(MsSince(start), 60000) << "hang guard: the read waited for its time-out after the pump failed";
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(c.Write("x"));
    // After the pump has failed the kind stays TCP/IP until Close, which resets it.
    EXPECT_EQ(c.Kind(), TCommunicationKind::ckTCPIP); // the ended pump stays held until Close
    c.Close();
    EXPECT_EQ(c.Kind(), TCommunicationKind::ckUnknown);
    ::close(p[1]);
}

class TEventCounter : public QObject {
public:
    int Received = 0;
    // Counts the channel's data-received events and passes every other event on.
    bool event(QEvent* e) override
    {
        if (e->type() == TCommunication::DataReceivedEvent) {
            ++Received;
            return true;
        }
        return QObject::event(e);
    }
};

TEST(Communication, TheReceiverIsToldAboutReceivedData)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Posted events need an application object. This one lives only for this test.
    QCoreApplication app(argc, argv);
    TEventCounter receiver;
    TCommunication c(&receiver);
    int p[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, p), 0);
    c.SetTransportFactory(
        [&] { return std::make_unique<TByteTransport>(p[0], TCommunicationKind::ckTCPIP, QStringLiteral("pair")); });
    ASSERT_TRUE(c.Open());
    ASSERT_EQ(::write(p[1], "abc", 3), 3);
    QByteArray got;
    ASSERT_TRUE(c.Read(got, 3));
    // The event is posted right after the data reach the buffer.
    for (const auto start = Clock::now(); receiver.Received == 0 && MsSince(start) < 60000;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(receiver.Received, 1);
    c.Close();
    ::close(p[1]);
}

TEST(Communication, ClosedChannelRefusesWritesAndReads)
{
    TCommunication c;
    EXPECT_FALSE(c.IsOpen());
    EXPECT_FALSE(c.Write("abc"));
    QByteArray got;
    // Reading from a closed channel throws, while writing returns false. Closing a closed channel
    // returns true.
    EXPECT_THROW(c.Read(got, 1), ECommunicationBroken);
    EXPECT_TRUE(c.Close());
    EXPECT_EQ(c.Kind(), TCommunicationKind::ckUnknown);
}

TEST(Communication, TimeoutIsReplacedAndRestoredOneLevel)
{
    TCommunication c;
    // The default timeout is 10000 ms.
    EXPECT_EQ(c.Timeout(), 10000);
    c.ReplaceTimeout(100);
    c.ReplaceTimeout(200);
    EXPECT_EQ(c.Timeout(), 200);
    // Restore undoes only the last replacement: 200 goes back to 100, not to the default 10000.
    c.RestoreTimeout();
    EXPECT_EQ(c.Timeout(), 100);
}

// ---- Pump under load --------------------------------------------------------------------

TEST(Communication, RandomChunksReadByTerminatorsLoseAndDuplicateNoByte)
{
    TRawChannel t;
    t.channel.SetTimeout(2000);
    // Fixed seeds make the stream and the chunking the same on every run.
    std::mt19937 random(19);
    QByteArray stream;
    while (stream.size() < 300000) {
        const int len = std::uniform_int_distribution<int>(0, 300)(random);
        for (int i = 0; i < len; ++i)
            stream += char(std::uniform_int_distribution<int>(32, 126)(random));
        stream += std::uniform_int_distribution<int>(0, 1)(random) ? QByteArray("\r\n") : QByteArray("\x1b\\");
    }
    std::thread writer([&] {
        std::mt19937 r(7);
        for (qsizetype done = 0; done < stream.size();) {
            // Chunks of 1 to 700 bytes cut across the terminators at random places.
            const qsizetype n = std::min<qsizetype>(std::uniform_int_distribution<int>(1, 700)(r), stream.size() - done);
            t.Send(stream.mid(done, n));
            done += n;
            if (r() % 8 == 0)
                std::this_thread::yield();
        }
    });
    QByteArray received;
    QByteArray piece;
    // Each piece returned includes its terminator, so the concatenated pieces must equal the
    // stream byte for byte.
    while (received.size() < stream.size() && t.channel.Read(piece, QList<QByteArray>{"\x1b\\", "\r\n"}))
        received += piece;
    writer.join();
    EXPECT_EQ(received.size(), stream.size());
    EXPECT_TRUE(received == stream);
}

TEST(Communication, ThousandOpenCloseReconnectCycles)
{
    TTestDeviceChannel t(0, 1000);
    TFiscalPrinterDataReader r(&t.Channel, nullptr);
    // In each group of three rounds the channel reconnects once, closes and reopens once, and
    // stays open once. Every round begins with a status query.
    for (int i = 0; i < 1000; ++i) {
        bool b3, b2, b1, b0;
        ASSERT_TRUE(r.QueryENQStatus(b3, b2, b1, b0)) << i;
        if (i % 3 == 0)
            t.Channel.Reconnect();
        else if (i % 3 == 1)
            t.Channel.Close();
        if (!t.Channel.IsOpen())
            t.Channel.Open();
    }
    // 334 reconnects (i % 3 == 0) plus 333 reopens (i % 3 == 1) give at least 667 connections.
    EXPECT_GE(t.Server.Connections(), 667);
}

TEST(Communication, ReconnectCyclesOverLoopback)
{
    TTestDeviceServer server(std::make_shared<TTestDevice>());
    TCommunication c;
    c.SetConfigString(TCPConfig(server.ServeOnLoopback()));
    ASSERT_TRUE(c.Open());
    TFiscalPrinterDataReader r(&c, nullptr);
    for (int i = 0; i < 50; ++i) {
        // Each round checks that the device answers, then reconnects, and the kind must stay
        // TCP/IP.
        ASSERT_TRUE(r.CheckLastCommand(false)) << i;
        c.Reconnect();
        ASSERT_EQ(c.Kind(), TCommunicationKind::ckTCPIP);
    }
}

// ---- Serial port list ------------------------------------------------------------------------------

TEST(Communication, SerialPortNamesSortNaturally)
{
    QStringList names{"COM10", "COM2", "USB0", "COM1"};
    SortSerialPortNames(names);
    // Numbers inside names compare by value, so COM2 sorts before COM10.
    EXPECT_EQ(names, (QStringList{"COM1", "COM2", "COM10", "USB0"}));
    names = {"/dev/ttyUSB10", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyACM0", "/dev/ttyS1"};
    SortSerialPortNames(names);
    // Duplicates are kept, and the names sort by their text before the number.
    EXPECT_EQ(names, (QStringList{"/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyS1", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

TEST(Communication, SerialPortsAreTheTerminalsWithADevice)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    // A fake tree of terminal entries: tty5 has no device entry, and ttyS1 gets a type of 0.
    for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyS0", "ttyS1", "tty5", "ttyACM0"})
        root.mkpath(QString::fromLatin1(n));
    for (const char* n : {"ttyUSB10", "ttyUSB2", "ttyS0", "ttyS1", "ttyACM0"})
        root.mkpath(QString::fromLatin1(n) + QStringLiteral("/device"));
    QFile type(root.filePath("ttyS1/type"));
    ASSERT_TRUE(type.open(QIODevice::WriteOnly));
    type.write("0\n"); // a legacy port without hardware
    type.close();
    // Only entries with a device are listed, ttyS1 is excluded by its type 0, and the results are
    // /dev/ paths in natural order.
    EXPECT_EQ(EnumSerialPorts(dir.path()),
              (QStringList{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyUSB10"}));
}

} // namespace

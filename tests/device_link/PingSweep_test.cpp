// The echo sweep before a network search: which addresses it contacts, its
// progress, Esc, its time limit, the refused ping socket, and real echo
// requests on loopback (in a network namespace the test makes, where the
// machine lets it).
#include "device_link/PingSweep.h"

#include "common/Logger.h"
#include "support/RecordingEchoSender.h"
#include "support/RecordingServices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TIPv4Subnet Subnet(const char* address, int bits)
{
    TIPv4Subnet s;
    EXPECT_TRUE(ParseIPv4(QString::fromLatin1(address), s.Address));
    // A prefix of 0 is handled apart because shifting a 32-bit value by 32 is undefined; for 25
    // bits the mask is 0xFFFFFFFF << 7 = 0xFFFFFF80.
    s.Mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
    return s;
}

TEST(PingSweep, OnlyUnicastHostsOfOwnSubnets)
{
    struct TCase {
        const char* Text;
        std::vector<TIPv4Subnet> Subnets;
        int Count;
        const char* First;
        const char* Last;
    };
    const TCase cases[] = {
        {"192.168.1.%d", {Subnet("192.168.1.20", 24)}, 254, "192.168.1.1", "192.168.1.254"},
        // A /25: the upper half lies outside, .127 is its broadcast address.
        {"192.168.1.%d", {Subnet("192.168.1.20", 25)}, 126, "192.168.1.1", "192.168.1.126"},
        {"192.168.1.%d", {Subnet("192.168.1.200", 25)}, 126, "192.168.1.129", "192.168.1.254"},
        {"10.0.0.%d", {Subnet("10.0.0.5", 30)}, 2, "10.0.0.5", "10.0.0.6"},
        {"10.9.9.%d", {Subnet("192.168.1.20", 24)}, 0, "", ""},
        {"224.0.0.%d", {Subnet("224.0.0.1", 24)}, 0, "", ""},
        {"192.168.1.%d", {}, 0, "", ""},
        {"192.168.1.5", {Subnet("192.168.1.20", 24)}, 0, "", ""},
        {"", {Subnet("192.168.1.20", 24)}, 0, "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const QStringList a = PingSweepAddresses(QString::fromLatin1(c.Text), c.Subnets);
        ASSERT_EQ(a.size(), c.Count);
        if (c.Count) {
            EXPECT_EQ(a.first(), QLatin1String(c.First));
            EXPECT_EQ(a.last(), QLatin1String(c.Last));
        }
    }
}

// A /25 gives 126 hosts, sent in order with sequence numbers ending at 126, under the given
// progress text; the progress is destroyed once the sweep ends.
TEST(PingSweep, SendsToTheAllowedHostsWithProgress)
{
    TRecordingServicesScope services;
    TRecordingEchoSender sender;
    const TPingSweepResult r =
        PingSweep("192.168.7.%d", {Subnet("192.168.7.9", 25)}, "Wyszukiwanie urządzeń w sieci...", sender);
    EXPECT_TRUE(r.Available);
    EXPECT_FALSE(r.TimedOut);
    EXPECT_EQ(r.Sent, 126);
    ASSERT_EQ(sender.Sent.size(), 126);
    EXPECT_EQ(sender.Sent.first(), "192.168.7.1");
    EXPECT_EQ(sender.Sent.last(), "192.168.7.126");
    EXPECT_EQ(sender.Sequences.last(), 126);
    EXPECT_TRUE(services.Progress->MainTexts.contains("Wyszukiwanie urządzeń w sieci..."));
    EXPECT_TRUE(services.Progress->Destroyed);
}

TEST(PingSweep, EscEndsTheSweepAndHidesTheProgress)
{
    TRecordingServicesScope services;
    // The fourth cancel check reports Esc and the confirmation answers yes, so the sweep throws
    // after only a few sends, and the progress is still destroyed on that path.
    services.Progress->CancelRequests = {false, false, false, true};
    services.Dialogs->ConfirmAnswers = {true};
    TRecordingEchoSender sender;
    EXPECT_THROW(PingSweep("192.168.7.%d", {Subnet("192.168.7.9", 24)}, "x", sender), EOperationCancelledByUser);
    EXPECT_LT(sender.Sent.size(), 10);
    EXPECT_TRUE(services.Progress->Destroyed);
}

TEST(PingSweep, TimeLimitBoundsTheSweep)
{
    TRecordingServicesScope services;
    TRecordingEchoSender sender;
    // At 5 ms a send, all 254 hosts would take about 1270 ms, so finishing under the 1000 ms bound
    // needs the time limit passed below to stop the sweep early.
    sender.SendDelayMs = 5;
    const auto start = std::chrono::steady_clock::now();
    const TPingSweepResult r = PingSweep("192.168.7.%d", {Subnet("192.168.7.9", 24)}, "x", sender, 60);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.TimedOut);
    EXPECT_LT(r.Sent, 254);
    EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST(PingSweep, RefusedSocketSendsNothingAndLogsWhy)
{
    TRecordingServicesScope services;
    QTemporaryDir dir;
    const QString logName = dir.filePath("t.log");
    AppServices::SetLogger(std::make_shared<TLogger>(logName));
    TRecordingEchoSender sender;
    // A refused sender must leave the sweep unavailable, with nothing sent, the progress never
    // shown, and the reason written to the log file set up above.
    sender.Refused = true;
    const TPingSweepResult r = PingSweep("192.168.7.%d", {Subnet("192.168.7.9", 24)}, "x", sender);
    AppServices::SetLogger(nullptr);
    EXPECT_FALSE(r.Available);
    EXPECT_TRUE(sender.Sent.isEmpty());
    EXPECT_EQ(services.Progress->ShowCount, 0);
    QFile f(logName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("ICMP echo sweep skipped (refused for the test)"));
}

// Runs Body in a child process inside a network namespace of its own, with
// loopback up. Exit codes: 0 passed, 77 no namespace, others failures.
int InOwnNetworkNamespace(const std::function<int()>& Body)
{
    // The child reports every setup failure as 77 so the parent can skip. _exit ends the child
    // without running the parent's exit handlers.
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNET) != 0)
            _exit(77);
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        // The zeroed request and the copy of at most IFNAMSIZ - 1 bytes keep the interface name
        // terminated.
        ifreq r{};
        std::strncpy(r.ifr_name, "lo", IFNAMSIZ - 1);
        if (s < 0 || ioctl(s, SIOCGIFFLAGS, &r) != 0)
            _exit(77);
        // The current flags are read first and IFF_UP is added, so the other flags of loopback
        // stay as they were.
        r.ifr_flags |= IFF_UP;
        if (ioctl(s, SIOCSIFFLAGS, &r) != 0)
            _exit(77);
        close(s);
        _exit(Body());
    }
    int status = 0;
    // A failed fork, a failed wait, or a child that did not exit normally gives 99, which fails
    // the test instead of skipping it.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 99;
    return WEXITSTATUS(status);
}

bool SetPingGroupRange(const char* Range)
{
    // This is false when the file cannot be opened or the write is short.
    const int f = open("/proc/sys/net/ipv4/ping_group_range", O_WRONLY);
    if (f < 0)
        return false;
    const bool ok = write(f, Range, std::strlen(Range)) == ssize_t(std::strlen(Range));
    close(f);
    return ok;
}

TEST(IcmpEchoSocket, EchoOnLoopbackInOwnNamespace)
{
    const int rc = InOwnNetworkNamespace([] {
        // Nobody may open a ping socket: refused with the reason.
        if (!SetPingGroupRange("1 0"))
            return 77;
        {
            TIcmpEchoSocket refused;
            // Return codes 1 to 5 tell which step failed. The refused socket must be unavailable,
            // carry a nonzero error, and name ping_group_range in its reason.
            if (refused.Available() || refused.OpenError() == 0 || !refused.Unavailable().contains("ping_group_range"))
                return 1;
        }
        // A range holding only this process's group lets it open a ping socket.
        const QByteArray range = QByteArray::number(getgid()) + " " + QByteArray::number(getgid());
        if (!SetPingGroupRange(range.constData()))
            return 77;
        TIcmpEchoSocket socket;
        if (!socket.Available())
            return 2;
        if (!socket.Send(0x7F000001u, 1))
            return 3;
        int replies = 0;
        // The loop polls up to 20 times, 100 ms each, until the one reply to sequence 1 arrives.
        for (int i = 0; i < 20 && replies == 0; ++i)
            replies += socket.TakeReplies(100);
        if (replies != 1)
            return 4;
        // The sweep over loopback's own subnet: every request is answered.
        TIPv4Subnet lo{0x7F000001u, 0xFFFFFF00u};
        const TPingSweepResult r = PingSweep("127.0.0.%d", {lo}, "x", socket, 5000);
        int late = 0;
        // Replies that arrive after the sweep returns are gathered by up to 10 more polls of 50
        // ms, until they make up what was sent.
        for (int i = 0; i < 10 && r.Replies + late < r.Sent; ++i)
            late += socket.TakeReplies(50);
        if (!r.Available || r.Sent != 254 || r.Replies + late != 254)
            return 5;
        return 0;
    });
    // Code 77 means the namespace or its ping setting could not be made, so the test is skipped
    // rather than failed.
    if (rc == 77)
        GTEST_SKIP() << "this machine does not let the test make a network namespace with its own ping settings "
                        "(needs CAP_SYS_ADMIN for unshare(CLONE_NEWNET)); real echo requests are not tried";
    EXPECT_EQ(rc, 0);
}

} // namespace

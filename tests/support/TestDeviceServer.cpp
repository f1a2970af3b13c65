/*
 * Runs one serving thread that polls a wake eventfd, an optional listening socket and the current
 * connection. It passes what it reads to the device and sends each answer after its delay, paced
 * to the baud rate. Other threads queue descriptors in FPending under FLock and then call Wake.
 * Only the thread itself replaces FConnection, in AdoptPending at the top of each loop turn.
 */
#include "support/TestDeviceServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}
} // namespace

TTestDeviceServer::TTestDeviceServer(std::shared_ptr<TTestDevice> Device, int Baud)
    : FDevice(std::move(Device)), FBaud(Baud)
{
    // Written by Wake and drained by Run, so a blocked poll returns at once on a new connection, a
    // new listening socket or Stop.
    FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    FThread = std::thread([this] { Run(); });
}

TTestDeviceServer::~TTestDeviceServer()
{
    Stop();
    std::lock_guard lock(FLock);
    for (int fd : {FWake, FListen.load(), FSlave, FConnection, FPending})
        if (fd >= 0)
            ::close(fd);
    // The master may be the same descriptor as FConnection or FPending, which the loop above has
    // already closed, so it is not closed twice.
    if (FMaster >= 0 && FMaster != FConnection && FMaster != FPending)
        ::close(FMaster);
}

void TTestDeviceServer::Stop()
{
    FStop = true;
    Wake();
    if (FThread.joinable())
        FThread.join();
}

void TTestDeviceServer::Wake()
{
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(FWake, &one, sizeof one);
}

void TTestDeviceServer::SetConnection(int Descriptor)
{
    {
        std::lock_guard lock(FLock);
        // A queued descriptor the thread never adopted is closed here, except the master, which
        // the server keeps open.
        if (FPending >= 0 && FPending != FMaster)
            ::close(FPending); // never taken up
        FPending = Descriptor;
    }
    Wake();
}

void TTestDeviceServer::AdoptPending()
{
    int pending;
    {
        std::lock_guard lock(FLock);
        // Taken and cleared under the lock, so SetConnection can queue another while the old
        // connection is closed outside it.
        pending = FPending;
        FPending = -1;
    }
    if (pending < 0)
        return;
    if (FConnection >= 0 && FConnection != FMaster)
        ::close(FConnection);
    FConnection = pending;
    FDevice->ResetInput();
    ++FConnections;
}

QString TTestDeviceServer::ServeOnPseudoTerminal()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    FMaster = master;
    // Kept open so the device side never sees the terminal closed while the
    // channel is between two opens.
    FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    SetNonBlocking(FMaster);
    SetConnection(FMaster);
    return QString::fromLocal8Bit(name);
}

int TTestDeviceServer::ServeOnLoopback()
{
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listening, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listening, 4) != 0 ||
        getsockname(listening, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no loopback socket");
    FListen = listening;
    // Wakes the thread so its next poll includes the new listening socket.
    Wake();
    return ntohs(a.sin_port);
}

int TTestDeviceServer::ServeInProcess()
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("no socket pair");
    SetNonBlocking(pair[1]);
    SetConnection(pair[1]);
    return pair[0];
}

bool TTestDeviceServer::SleepUnlessStopped(int Milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    while (!FStop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(Milliseconds, 5)));
    return !FStop;
}

bool TTestDeviceServer::SendPaced(int Descriptor, const QByteArray& Bytes)
{
    // Chunks of about a millisecond of line time.
    const qsizetype chunk = FBaud > 0 ? std::max<qsizetype>(1, FBaud / 10 / 1000) : Bytes.size();
    // At 9600 baud the chunk is max(1, 0) = 1 byte and at 115200 it is 11 bytes; with Baud 0
    // everything goes out in one chunk.
    const auto start = std::chrono::steady_clock::now();
    for (qsizetype done = 0; done < Bytes.size();) {
        if (FStop)
            return false;
        const qsizetype size = std::min(chunk, Bytes.size() - done);
        const ssize_t n = ::send(Descriptor, Bytes.constData() + done, size, MSG_NOSIGNAL);
        // A pseudo-terminal master is not a socket, so send fails with ENOTSOCK and the same chunk
        // goes out through write.
        const ssize_t m = n < 0 && errno == ENOTSOCK ? ::write(Descriptor, Bytes.constData() + done, size) : n;
        if (m < 0) {
            // The descriptors are non-blocking: when one is full, wait up to 10 ms for room and
            // retry the same chunk.
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{Descriptor, POLLOUT, 0};
                ::poll(&p, 1, 10);
                continue;
            }
            return false;
        }
        done += m;
        if (FBaud > 0) {
            // Each byte costs 10 bits counted from the start: at 9600 baud, after 96 bytes the due
            // time is 96*10*1000000/9600 = 100000 µs. Sleeping until that time, rather than for a
            // fixed span, keeps drift from adding up.
            const auto due = start + std::chrono::microseconds(int64_t(done) * 10 * 1000000 / FBaud);
            std::this_thread::sleep_until(due);
        }
    }
    return true;
}

void TTestDeviceServer::Run()
{
    while (!FStop) {
        AdoptPending();
        const int connection = FConnection;
        // Poll ignores entries with a negative descriptor, so a missing socket or connection does
        // no harm, and the 100 ms timeout lets FStop be seen without a wake.
        pollfd fds[3] = {{FWake, POLLIN, 0}, {FListen.load(), POLLIN, 0}, {connection, POLLIN, 0}};
        if (::poll(fds, 3, 100) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            uint64_t v;
            // Draining the counter keeps the eventfd from staying readable and turning poll into a
            // busy loop.
            [[maybe_unused]] ssize_t n = ::read(FWake, &v, sizeof v);
        }
        if (FListen >= 0 && (fds[1].revents & POLLIN)) {
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                SetConnection(fd);
            // Goes back to the top so the new connection is adopted before anything is read.
            continue;
        }
        if (connection < 0 || !(fds[2].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0) {
            // End of input or an error closes a socket connection, but the master stays open for
            // the next time the terminal is opened.
            if (connection != FMaster) {
                ::close(connection);
                FConnection = -1;
            }
            continue;
        }
        for (const TTestDevice::TOutput& o : FDevice->Receive(QByteArray(buffer, n))) {
            if (o.DelayMs > 0 && !SleepUnlessStopped(o.DelayMs))
                return;
            SendPaced(connection, o.Bytes);
            if (o.HangUp) {
                ::close(connection);
                // Cleared so that the destructor does not close the master a second time.
                if (connection == FMaster)
                    FMaster = -1;
                FConnection = -1;
                break;
            }
        }
    }
}

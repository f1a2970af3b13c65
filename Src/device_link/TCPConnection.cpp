/*
 * Opens a TCP connection to a device. It resolves the host and port, then tries each resolved
 * address in turn with a non-blocking connect. While it waits it polls in short slices against one
 * deadline shared by all addresses, and it checks for the user's cancel between slices. The first
 * socket that connects is wrapped in a TTCPConnection named "host:port". An unknown host, a
 * timeout, or the error of the last failed address is raised as ETransportError.
 */
#include "device_link/TCPConnection.h"

#include "common/Format.h"
#include "common/ProgressInfo.h"
#include "device_link/MonotonicClock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TUnitText rstrUnknownHost{"Communication.TCPIP", "Nie można odnaleźć hosta %s: %s"};
TUnitText rstrConnectFailed{"Communication.TCPIP", "Nie powiodło się połączenie z %s na porcie %d: %s"};
TUnitText rstrConnectTimedOut{"Communication.TCPIP",
                              "Nie powiodło się połączenie z %s na porcie %d w czasie %d ms"};

} // namespace

// The descriptor is handed to TByteTransport. Only Connect creates instances, and only after the
// socket has connected.
TTCPConnection::TTCPConnection(int Descriptor, const QString& Name)
    : TByteTransport(Descriptor, TCommunicationKind::ckTCPIP, Name)
{
}

std::unique_ptr<TTCPConnection> TTCPConnection::Connect(const QString& Host, int Port, int ConnectTimeout)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is always a decimal string built from Port, so no service-name lookup is wanted.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const QByteArray host = Host.toUtf8();
    const QByteArray service = QByteArray::number(Port);
    // The range is checked before any resolution, and an out-of-range port is reported as a
    // connect failure with the EINVAL text.
    if (Port < 1 || Port > 65535)
        throw ETransportError(Format(rstrConnectFailed, Host, Port, SystemErrorText(EINVAL)));
    if (const int rc = getaddrinfo(host.constData(), service.constData(), &hints, &found); rc != 0)
        throw ETransportError(Format(rstrUnknownHost, Host, QString::fromLocal8Bit(gai_strerror(rc))));
    // The address list is freed on every exit from here on, including each throw.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, freeaddrinfo);

    // One deadline covers all addresses, and a negative timeout counts as zero. For example, with
    // 2000 ms, if the first address spends 1500 ms failing, the next one gets only the remaining
    // 500 ms.
    const int64_t deadline = MonotonicMilliseconds() + std::max(ConnectTimeout, 0);
    // This is reported when no attempt leaves an errno of its own.
    int lastError = ECONNREFUSED;
    bool timedOut = false;
    for (addrinfo* a = found; a; a = a->ai_next) {
        // With a non-blocking socket, connect returns EINPROGRESS, so the wait can be bounded and
        // interrupted. CLOEXEC keeps the descriptor out of child processes.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        // An immediate success skips the wait. Any other immediate error goes straight to the
        // failure path with errno set.
        if (rc != 0 && errno == EINPROGRESS) {
            for (;;) {
                const int64_t left = deadline - MonotonicMilliseconds();
                if (left <= 0) {
                    timedOut = true;
                    break;
                }
                // The user may stop the operation while the host keeps silent.
                try {
                    ProgressInfoCheckCancel();
                } catch (...) {
                    ::close(fd);
                    // No owner holds the socket yet, so it is closed here before the cancel
                    // exception leaves.
                    throw;
                }
                pollfd p{fd, POLLOUT, 0};
                const int n =
                    ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, TProgressInfo::CancelPollInterval / 2)));
                if (n < 0 && errno == EINTR)
                    continue;
                // Writability means the connect attempt has finished. SO_ERROR holds its outcome,
                // and errno is set from it so that the shared failure path below reads it like a
                // direct connect error.
                if (n > 0) {
                    int error = 0;
                    socklen_t len = sizeof error;
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
                    rc = error == 0 ? 0 : -1;
                    errno = error;
                    break;
                }
            }
        }
        if (rc == 0) {
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return std::unique_ptr<TTCPConnection>(
                new TTCPConnection(fd, QStringLiteral("%1:%2").arg(Host).arg(Port)));
        }
        // After a timeout, errno says nothing about the host, so the previous error is kept.
        if (!timedOut)
            lastError = errno;
        ::close(fd);
        // The deadline is spent, so the remaining addresses are not tried.
        if (timedOut)
            break;
    }
    if (timedOut)
        throw ETransportError(Format(rstrConnectTimedOut, Host, Port, ConnectTimeout));
    throw ETransportError(Format(rstrConnectFailed, Host, Port, SystemErrorText(lastError)));
}

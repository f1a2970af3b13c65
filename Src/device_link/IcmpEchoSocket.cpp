/*
 * Opens one non-blocking ICMP datagram socket at construction and closes it at destruction. If the
 * kernel refuses the socket, the descriptor stays -1 and its errno is kept, so Send and
 * TakeReplies do nothing and Unavailable reports why. Replies are counted without matching them to
 * a sequence number or address.
 */
#include "device_link/IcmpEchoSocket.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TIcmpEchoSocket::TIcmpEchoSocket()
{
    // errno is saved right after the failed call, before any other call can overwrite it.
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (FSocket < 0)
        FOpenError = errno;
}

TIcmpEchoSocket::~TIcmpEchoSocket()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

QString TIcmpEchoSocket::Unavailable() const
{
    return QStringLiteral("ping socket refused: %1; see net.ipv4.ping_group_range")
        .arg(QString::fromLocal8Bit(std::strerror(FOpenError)));
}

bool TIcmpEchoSocket::Send(uint32_t Address, uint16_t Sequence)
{
    if (FSocket < 0)
        return false;
    unsigned char packet[PacketSize] = {};
    icmphdr header{};
    header.type = ICMP_ECHO;
    header.code = 0;
    header.un.echo.sequence = htons(Sequence);
    std::memcpy(packet, &header, sizeof header);
    // The payload bytes after the 8-byte header hold their own offsets, 8 through 23, while the
    // identifier and checksum are left zero here.
    for (int i = int(sizeof header); i < PacketSize; ++i)
        packet[i] = static_cast<unsigned char>(i);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(Address);
    const ssize_t sent =
        ::sendto(FSocket, packet, sizeof packet, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == ssize_t(sizeof packet);
}

int TIcmpEchoSocket::TakeReplies(int TimeoutMs)
{
    if (FSocket < 0)
        return 0;
    int replies = 0;
    pollfd p{FSocket, POLLIN, 0};
    if (::poll(&p, 1, TimeoutMs) <= 0)
        return 0;
    // After the first reply the queue is drained without waiting, at most 1024 datagrams per call,
    // and byte 0 of each is read as the ICMP type.
    for (int i = 0; i < 1024; ++i) {
        unsigned char buffer[256];
        const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0)
            break; // nothing more queued, or an error report of an earlier send
        if (n >= ssize_t(sizeof(icmphdr)) && buffer[0] == ICMP_ECHOREPLY)
            ++replies;
    }
    return replies;
}

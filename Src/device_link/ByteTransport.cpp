#include "device_link/ByteTransport.h"

#include "common/Format.h"
#include "device_link/MonotonicClock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
TUnitText rstrTransportWriteError{"Communication.Transport", "Nie powiódł się zapis do %s: %s"};
TUnitText rstrTransportWriteTimeout{"Communication.Transport",
                                    "Nie powiódł się zapis do %s: urządzenie nie przyjęło danych w czasie %d ms"};
TUnitText rstrTransportReadError{"Communication.Transport", "Nie powiódł się odczyt z %s: %s"};
} // namespace

QString SystemErrorText(int Error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(Error, buffer, sizeof buffer));
}

namespace {

// Whether the descriptor is a TCP connection that now acknowledges at once.
bool SetQuickAck(int Descriptor)
{
    int on = 1;
    return setsockopt(Descriptor, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on) == 0;
}

} // namespace

TByteTransport::TByteTransport(int Descriptor, TCommunicationKind Kind, QString Name)
    : FDescriptor(Descriptor), FKind(Kind), FName(std::move(Name))
{
    if (FDescriptor >= 0) {
        const int flags = fcntl(FDescriptor, F_GETFL);
        if (flags >= 0)
            fcntl(FDescriptor, F_SETFL, flags | O_NONBLOCK);
        fcntl(FDescriptor, F_SETFD, FD_CLOEXEC);
        struct stat st{};
        FIsSocket = fstat(FDescriptor, &st) == 0 && S_ISSOCK(st.st_mode);
        FIsTerminal = ::isatty(FDescriptor) == 1;
        FQuickAck = FIsSocket && SetQuickAck(FDescriptor);
    }
}

TByteTransport::~TByteTransport()
{
    Close();
}

void TByteTransport::Close()
{
    if (FDescriptor >= 0) {
        ::close(FDescriptor);
        FDescriptor = -1;
    }
}

void TByteTransport::WriteAll(const QByteArray& Data)
{
    qsizetype done = 0;
    const int64_t deadline = MonotonicMilliseconds() + FWriteTimeout;
    while (done < Data.size()) {
        if (FDescriptor < 0)
            throw ETransportError(Format(rstrTransportWriteError, FName, SystemErrorText(EBADF)));
        // A socket whose peer has gone must give EPIPE, not end the process.
        const size_t size = static_cast<size_t>(Data.size() - done);
        const ssize_t n = FIsSocket ? ::send(FDescriptor, Data.constData() + done, size, MSG_NOSIGNAL)
                                    : ::write(FDescriptor, Data.constData() + done, size);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw ETransportError(Format(rstrTransportWriteError, FName, SystemErrorText(errno)));
        const int64_t left = deadline - MonotonicMilliseconds();
        if (left <= 0)
            throw ETransportError(Format(rstrTransportWriteTimeout, FName, FWriteTimeout));
        pollfd p{FDescriptor, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}

bool TByteTransport::ReadAvailable(QByteArray& Data, bool HangUpReported)
{
    char chunk[4096];
    for (;;) {
        if (FDescriptor < 0)
            return false;
        const ssize_t n = ::read(FDescriptor, chunk, sizeof chunk);
        if (n > 0) {
            // A device that holds back the end of an answer until what it sent
            // before is acknowledged (Nagle's rule) must not wait for a delayed
            // acknowledgement: the system clears this flag now and then.
            if (FQuickAck)
                SetQuickAck(FDescriptor);
            Data.append(chunk, n);
            if (n < static_cast<ssize_t>(sizeof chunk))
                return true;
            continue;
        }
        // With VMIN and VTIME 0 a terminal's read gives 0 when its queue is
        // empty (after a full chunk, say); a socket's 0 is the peer's end.
        if (n == 0)
            return FIsTerminal && !HangUpReported;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        if (errno == EIO || errno == ECONNRESET || errno == EPIPE)
            return false; // the other end of a terminal or connection is gone
        throw ETransportError(Format(rstrTransportReadError, FName, SystemErrorText(errno)));
    }
}

/*
 * Runs the pump loop on its own std::thread. Each turn writes everything queued in the send
 * buffer, then polls the transport's handle together with an eventfd used for wake-ups. It drains
 * the eventfd and appends whatever the transport yields to the read buffer, calling the received
 * callback after each chunk. Terminate sets the flag and wakes the poll, and Join waits for the
 * loop to end. A hang-up or a failure changes State and wakes readers blocked on the read buffer
 * so they notice; an exception in the loop becomes Failed, with its text kept under a mutex.
 */
#include "device_link/CommunicationThread.h"

#include "common/Format.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
TUnitText rstrPumpFailed{"Communication.Thread", "Nieoczekiwany błąd wątku komunikacji: %s"};
// The longest the loop sleeps without being woken; it bounds how late a
// lost wake-up could be noticed.
constexpr int PollInterval = 100;
} // namespace

TCommunicationThread::TCommunicationThread(TByteTransport& Transport, TIOBuffer& ReadBuffer,
                                           TIOBuffer& SendBuffer, std::function<void()> OnDataReceived)
    : FTransport(Transport), FReadBuffer(ReadBuffer), FSendBuffer(SendBuffer),
      FOnDataReceived(std::move(OnDataReceived)), FKind(Transport.Kind())
{
    // The eventfd is created before the thread starts. If it fails, the constructor throws and no
    // thread ever runs.
    FWakeDescriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FWakeDescriptor < 0)
        throw ETransportError(Format(rstrPumpFailed, SystemErrorText(errno)));
    // The thread is started last, so every member is set before Execute runs.
    FThread = std::thread([this] { Execute(); });
}

TCommunicationThread::~TCommunicationThread()
{
    // The loop is stopped and joined before the eventfd it polls is closed.
    Terminate();
    Join();
    if (FWakeDescriptor >= 0)
        ::close(FWakeDescriptor);
}

void TCommunicationThread::Terminate()
{
    FTerminated = true;
    Wake();
}

void TCommunicationThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

void TCommunicationThread::Wake()
{
    const uint64_t one = 1;
    // Each write adds 1 to the eventfd counter, so several wakes made before the loop reads it
    // collapse into one wake-up. The result is ignored.
    [[maybe_unused]] const ssize_t n = ::write(FWakeDescriptor, &one, sizeof one);
}

QString TCommunicationThread::FailureText() const
{
    std::lock_guard lock(FFailureLock);
    return FFailureText;
}

void TCommunicationThread::ResetStatistics()
{
    FReadBuffer.ResetStatistics();
    FSendBuffer.ResetStatistics();
}

void TCommunicationThread::Fail(const QString& Text)
{
    {
        std::lock_guard lock(FFailureLock);
        // The text is stored before the state changes, so a reader that sees Failed finds the text
        // already set.
        FFailureText = Text;
    }
    FState = TState::Failed;
    FReadBuffer.WakeWaiters();
}

void TCommunicationThread::Execute()
{
    try {
        bool reading = true;
        while (!FTerminated) {
            // Frames are written until the send buffer is empty, and the terminate flag is checked
            // between frames.
            for (QByteArray frame = FSendBuffer.Extract(); !frame.isEmpty(); frame = FSendBuffer.Extract()) {
                FTransport.WriteAll(frame);
                if (FTerminated)
                    break;
            }
            // After a hang-up, the transport entry has descriptor -1, which poll ignores, so only
            // a wake or the 100 ms interval ends the wait.
            pollfd fds[2] = {{reading ? FTransport.Handle() : -1, POLLIN, 0}, {FWakeDescriptor, POLLIN, 0}};
            const int n = ::poll(fds, 2, PollInterval);
            if (n < 0) {
                // After an interrupted poll, the loop starts over and sends any queued data first.
                if (errno == EINTR)
                    continue;
                throw ETransportError(SystemErrorText(errno));
            }
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] const ssize_t r = ::read(FWakeDescriptor, &count, sizeof count);
            }
            if (reading && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                QByteArray chunk;
                // The hang-up or error flags are passed on to ReadAvailable, and its false result
                // is taken to mean that the peer has closed.
                const bool open = FTransport.ReadAvailable(chunk, fds[0].revents & (POLLHUP | POLLERR));
                if (!chunk.isEmpty()) {
                    FReadBuffer.Append(chunk);
                    if (FOnDataReceived)
                        FOnDataReceived();
                }
                if (!open) {
                    // The peer hung up: nothing more can arrive, but what is
                    // queued for sending is still tried (and fails there).
                    reading = false;
                    FState = TState::HungUp;
                    FReadBuffer.WakeWaiters();
                }
            }
        }
        // Stopped is set only from Running, so a HungUp state stays visible after Terminate.
        if (FState == TState::Running)
            FState = TState::Stopped;
    } catch (const Exception& e) {
        // Every exception leaving the loop ends the thread in the Failed state rather than
        // escaping it.
        Fail(e.Message());
    } catch (const std::exception& e) {
        Fail(Format(rstrPumpFailed, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        Fail(Format(rstrPumpFailed, QStringLiteral("?")));
    }
}

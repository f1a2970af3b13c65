/*
 * Implements the device channel. Open chooses the transport, taking the factory first and
 * otherwise the configuration string's connection type (TCP/IP or serial). It then starts a
 * TCommunicationThread that moves bytes between the transport and the two TIOBuffers, and takes
 * the read time-out from the configuration. Reads run in the caller's thread, waking when data is
 * appended to the read buffer or every 20 ms, and they throw once the pump has stopped. Writes
 * only append to the send buffer and wake the pump. Close stops and joins the pump before the
 * transport is closed and released. Traffic is logged only when a logger exists.
 */
#include "device_link/Communication.h"

#include "common/ConfigString.h"
#include "common/Conversions.h"
#include "common/Format.h"
#include "common/Logger.h"
#include "common/ProgressInfo.h"
#include "device_link/SerialPort.h"
#include "device_link/TCPConnection.h"
#include "device_link/WireText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <climits>
#include <thread>

namespace {

TUnitText rstrConnectingTo{"Communication", "Łaczenie z %s na porcie %d..."};
TUnitText rstrConnectedTo{"Communication", "Nawiązano połączenie z portem %d hosta %s"};
TUnitText rstrDisconnectedFrom{"Communication", "Zakończono połączenie z portem %d hosta %s"};
TUnitText rstrOpeningCOMPort{"Communication", "Otwieranie portu szeregowego %s..."};
TUnitText rstrCOMPortOpened{"Communication", "Port szeregowy został otwarty. Parametry: %s"};
TUnitText rstrCOMPortClosed{"Communication", "Port szeregowy %s został zamknięty"};
TUnitText rstrCanNotOpenCOMPort{"Communication", "Nie powiodło sie otwarcie portu szeregowego %s."};
TUnitText rstrStreamOpened{"Communication", "Otwarto połączenie z %s"};
TUnitText rstrStreamClosed{"Communication", "Zamknięto połączenie z %s"};
TUnitText rstrReadCountFailed{"Communication", "Błąd: nie powiodło się odczytanie %d b, w czasie %d ms"};
TUnitText rstrReadTerminatorsFailed{"Communication",
                                    "Błąd: nie powiodło się odczytanie danych kończących się \"%s\", w czasie %d ms"};
TUnitText rstrTerminatorsOr{"Communication", " lub "};
TUnitText rstrDeviceHungUp{"Communication", "Urządzenie zakończyło połączenie."};
TUnitText rstrCommunicationBroken{"Communication", "Komunikacja z urządzeniem została przerwana: %s"};
TUnitText rstrWriteOnClosedChannel{"Communication", "Błąd: kanał komunikacji nie jest otwarty."};
TUnitText rstrChannelNotOpen{"Communication", "Kanał komunikacji nie jest otwarty."};

// 100 passes of 100 ms bound the drain to about 10 s.
constexpr int MaxRemoveAllWaitingDataPasses = 100;

// When there is no logger, the traffic log lines are not built at all.
bool LogIsOn()
{
    return AppServices::Logger() != nullptr;
}

} // namespace

// FLoggedBytesCount starts at INT32_MAX, so no received chunk is shortened in the log until
// SetConfigString enables DecreaseLogSize.
TCommunication::TCommunication(QObject* AReceiver)
    : FReceiver(AReceiver),
      FConfigString(QStringLiteral("PortName=COM1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                                   "ReadTimeout=10000;WriteTimeout=500;")),
      FLoggedBytesCount(INT32_MAX)
{
}

TCommunication::~TCommunication()
{
    Close();
}

void TCommunication::SetConfigString(const QString& Value)
{
    FConfigString = Value;
    // With DecreaseLogSize on, a received chunk of more than 1024 bytes is logged only by its
    // first and last 100 bytes.
    FLoggedBytesCount = GetConfigDecreaseLogSize(Value) ? 1024 : INT32_MAX;
}

void TCommunication::SetTransportFactory(TTransportFactory Factory)
{
    FTransportFactory = std::move(Factory);
}

TCommunicationKind TCommunication::Kind() const
{
    return FCommunicationThread ? FCommunicationThread->Kind() : TCommunicationKind::ckUnknown;
}

int64_t TCommunication::ReadBytesCount() const
{
    return FCommunicationThread ? FCommunicationThread->ReadBytesCount() : 0;
}

int64_t TCommunication::WriteBytesCount() const
{
    return FCommunicationThread ? FCommunicationThread->WriteBytesCount() : 0;
}

double TCommunication::ReadSpeed() const
{
    return FCommunicationThread ? FCommunicationThread->ReadSpeed() : 0;
}

double TCommunication::WriteSpeed() const
{
    return FCommunicationThread ? FCommunicationThread->WriteSpeed() : 0;
}

void TCommunication::ResetStatistics()
{
    if (FCommunicationThread)
        FCommunicationThread->ResetStatistics();
}

void TCommunication::ClearReadBuffer()
{
    FReadBuffer.Clear();
}

void TCommunication::ClearWriteBuffer()
{
    FSendBuffer.Clear();
}

void TCommunication::ClearBuffers()
{
    ClearReadBuffer();
    ClearWriteBuffer();
}

void TCommunication::Clear()
{
    ClearBuffers();
    // Only an open transport is purged. The buffers are cleared in every case.
    if (FTransport && FTransport->IsOpen())
        FTransport->Purge();
}

void TCommunication::ReplaceTimeout(int32_t NewTimeout)
{
    // Only one earlier value is kept. With FTimeout 10000, Replace(500) stores 10000 and
    // Replace(200) then stores 500, so Restore gives 500.
    FStoredTimeout = FTimeout;
    FTimeout = NewTimeout;
}

void TCommunication::RestoreTimeout()
{
    FTimeout = FStoredTimeout;
}

bool TCommunication::IsOpen() const
{
    // The channel also counts as closed while the transport is open if the pump has left Running,
    // for example after it hung up or failed.
    return FTransport && FTransport->IsOpen() && FCommunicationThread &&
           FCommunicationThread->State() == TCommunicationThread::TState::Running;
}

void TCommunication::DataReceived()
{
    // The event is posted, not sent, so the receiver handles it in its own thread's event loop.
    // The call comes from the pump thread. Without a receiver or an application object, nothing is
    // posted.
    if (FReceiver && QCoreApplication::instance())
        QCoreApplication::postEvent(FReceiver, new QEvent(static_cast<QEvent::Type>(DataReceivedEvent)));
}

void TCommunication::StartPump()
{
    // Both buffers are cleared so that no bytes from an earlier connection are read. FTransport
    // must already be set, and the pump starts running as soon as it is constructed.
    ClearBuffers();
    FCommunicationThread = std::make_unique<TCommunicationThread>(*FTransport, FReadBuffer, FSendBuffer,
                                                                  [this] { DataReceived(); });
}

void TCommunication::StopPump()
{
    // Queued writes are dropped. Terminate and then Join wait for the loop to leave before the
    // pump object goes, because the loop uses the transport and both buffers.
    ClearWriteBuffer();
    if (FCommunicationThread) {
        FCommunicationThread->Terminate();
        FCommunicationThread->Join();
        FCommunicationThread.reset();
    }
}

bool TCommunication::Open()
{
    // Any transport and pump already up are stopped and released first.
    Close();
    if (FTransportFactory) {
        FTransport = FTransportFactory();
        // A factory that returns null makes Open return false without starting a pump.
        if (!FTransport)
            return false;
        StartPump();
        WriteLog(Format(rstrStreamOpened, FTransport->Name()));
        FClosedLogLine = Format(rstrStreamClosed, FTransport->Name());
        return IsOpen();
    }
    if (GetConfigConnectionType(FConfigString) == TConfigConnectionType::cctTCPIP) {
        const QString host = GetConfigHost(FConfigString);
        const int32_t port = GetConfigPort(FConfigString);
        FUSBDelay = 0;
        WriteLog(Format(rstrConnectingTo, host, port));
        // Connect failures propagate from here. The TCP/IP time-out serves both as the transport's
        // write time-out and as the read time-out of this channel.
        FTransport = TTCPConnection::Connect(host, port, GetConfigConnectionTimeout(FConfigString));
        FTransport->SetWriteTimeout(GetConfigTCPIPTimeout(FConfigString));
        StartPump();
        FTimeout = GetConfigTCPIPTimeout(FConfigString);
        WriteLog(Format(rstrConnectedTo, port, host));
        FClosedLogLine = Format(rstrDisconnectedFrom, port, host);
        return IsOpen();
    }
    const TSerialSettings settings = TSerialSettings::FromConfigString(FConfigString);
    FUSBDelay = 0;
    WriteLog(Format(rstrOpeningCOMPort, settings.PortName));
    QStringList notes;
    // A serial open failure is logged with its own message and raised again as ECanNotOpenCOMPort
    // naming the port.
    try {
        FTransport = TSerialPort::Open(settings, notes);
    } catch (const Exception& e) {
        WriteLog(e.Message());
        throw ECanNotOpenCOMPort(Format(rstrCanNotOpenCOMPort, settings.PortName));
    }
    // Notes collected by TSerialPort::Open are logged only after the port is open.
    for (const QString& note : notes)
        WriteLog(note);
    StartPump();
    FTimeout = GetConfigReadTimeout(FConfigString);
    WriteLog(Format(rstrCOMPortOpened, FConfigString));
    FClosedLogLine = Format(rstrCOMPortClosed, settings.PortName);
    return IsOpen();
}

bool TCommunication::Close()
{
    // With nothing up, Close returns at once, so the destructor or a repeated Close logs no
    // closing line.
    if (!FTransport && !FCommunicationThread)
        return true;
    StopPump();
    std::this_thread::yield();
    if (FTransport) {
        FTransport->Close();
        FTransport.reset();
        // The closing line was prepared by Open for this transport.
        WriteLog(FClosedLogLine);
    }
    return true;
}

bool TCommunication::ReadCore(QByteArray& Buffer, int32_t Count, const QList<QByteArray>* Terminators)
{
    // What arrived before this read is no news for its time-out, which
    // counts from now.
    FReadBuffer.NewDataAppended();
    // The time-out counts from here, after NewDataAppended has reset the arrival flag.
    int64_t start = FClock->NowMilliseconds();
    for (;;) {
        // A device that keeps silent must not hold the user: the cancel key
        // is looked at while the read waits.
        ProgressInfoCheckCancel();
        // The pump's state first: data it appended before it stopped must
        // still be taken.
        const TCommunicationThread::TState state =
            FCommunicationThread ? FCommunicationThread->State() : TCommunicationThread::TState::Stopped;
        // With terminators, the count passed is INT32_MAX, so only a terminator ends the text
        // taken and Count is ignored.
        Buffer = Terminators ? FReadBuffer.Extract(INT32_MAX, *Terminators) : FReadBuffer.Extract(Count, {});
        if (!Buffer.isEmpty()) {
            LogReceivedData(Buffer);
            return true;
        }
        // This is reached only when nothing could be taken. Failed gives the pump's own failure
        // text, HungUp the hang-up text, and Stopped or no pump the not-open text. The message is
        // logged before it is thrown.
        if (state != TCommunicationThread::TState::Running) {
            const QString cause = state == TCommunicationThread::TState::Failed
                                      ? FCommunicationThread->FailureText()
                                      : state == TCommunicationThread::TState::HungUp
                                            ? rstrDeviceHungUp.Text()
                                            : rstrChannelNotOpen.Text();
            const QString message = Format(rstrCommunicationBroken, cause);
            WriteLog(QStringLiteral("<- ") + message);
            throw ECommunicationBroken(message);
        }
        // Each arrival restarts the time-out, so a device sending a byte every 5 s with a 10000 ms
        // time-out never times out while bytes keep coming.
        if (FReadBuffer.NewDataAppended())
            start = FClock->NowMilliseconds();
        const int64_t elapsed = FClock->NowMilliseconds() - start;
        // The elapsed time must exceed FTimeout, so even a zero time-out waits one short slice
        // before giving up.
        if (elapsed > FTimeout)
            break;
        // With a USB delay, the loop sleeps for the whole delay instead of waking on arrival.
        // Otherwise it waits at most 20 ms or the time left plus 1 ms, so with FTimeout 10000 and
        // 9995 elapsed it waits 6 ms.
        if (FUSBDelay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(FUSBDelay));
        else
            FReadBuffer.WaitForAppend(static_cast<int>(std::min<int64_t>(FTimeout - elapsed + 1, 20)));
    }
    // On time-out the caller gets an empty Buffer. The log line lists either the terminators,
    // joined by rstrTerminatorsOr, or the count.
    Buffer.clear();
    if (LogIsOn()) {
        QString line;
        if (Terminators) {
            QStringList shown;
            for (const QByteArray& t : *Terminators)
                shown << BytesToPrintable(t);
            line = Format(rstrReadTerminatorsFailed, shown.join(rstrTerminatorsOr.Text()), FTimeout);
        } else {
            line = Format(rstrReadCountFailed, Count, FTimeout);
        }
        WriteLog(QStringLiteral("<- ") + line);
    }
    return false;
}

bool TCommunication::Read(QByteArray& Buffer, int32_t Count)
{
    return ReadCore(Buffer, Count, nullptr);
}

bool TCommunication::Read(QByteArray& Buffer, const QList<QByteArray>& Terminators)
{
    return ReadCore(Buffer, 0, &Terminators);
}

bool TCommunication::Write(const QByteArray& Buffer)
{
    // The bytes are logged before the state check, so a refused write also appears in the log,
    // followed by the not-open line.
    LogWritten(Buffer);
    if (!FCommunicationThread || FCommunicationThread->State() != TCommunicationThread::TState::Running) {
        WriteLog(QStringLiteral("-> ") + rstrWriteOnClosedChannel.Text());
        return false;
    }
    FSendBuffer.Append(Buffer);
    // Waking the pump breaks its poll, so the bytes go out without waiting for its poll interval.
    FCommunicationThread->Wake();
    return true;
}

void TCommunication::RemoveAllWaitingData()
{
    // Each pass sleeps first on FClock, so a test clock controls the passes. The drain ends at the
    // first empty pass; if data keeps arriving, it stops after 100 passes and leaves the rest in
    // the buffer.
    for (int pass = 0; pass < MaxRemoveAllWaitingDataPasses; ++pass) {
        FClock->Sleep(100);
        const QByteArray data = FReadBuffer.ExtractAll();
        if (data.isEmpty())
            return;
        LogReceivedData(data);
    }
}

void TCommunication::Reconnect()
{
    // Kind comes from the pump held, so with no pump (after Close) it is ckUnknown and nothing
    // happens. When a factory is set, Open asks the factory again.
    if (Kind() != TCommunicationKind::ckTCPIP)
        return;
    Close();
    Open();
}

void TCommunication::TryToReconnect()
{
    // This acts only while a TCP/IP pump is held but the channel is not open, for example after
    // the peer hung up.
    if (Kind() == TCommunicationKind::ckTCPIP && !IsOpen())
        Reconnect();
}

void TCommunication::LogWritten(const QByteArray& Data) const
{
    if (!LogIsOn())
        return;
    QString line = QStringLiteral("-> ") + BytesToPrintable(Data);
    // The byte count is added only for two bytes or more.
    if (Data.size() >= 2)
        line += QStringLiteral(" (") + TConverter::IntToStrSep(Data.size()) + QStringLiteral(" bytes)");
    WriteLog(line);
}

void TCommunication::LogReceivedData(const QByteArray& Data) const
{
    if (!LogIsOn())
        return;
    QString line;
    // Chunks longer than FLoggedBytesCount show their first and last 100 bytes around the count
    // left out. A 5000-byte chunk with the 1024 limit shows 100 bytes, a note of 4800 not logged
    // bytes, 100 bytes, and the total of 5000.
    if (Data.size() < 2)
        line = QStringLiteral("<- ") + BytesToPrintable(Data);
    else if (Data.size() > FLoggedBytesCount)
        line = QStringLiteral("<- ") + BytesToPrintable(Data.left(100)) + QStringLiteral(" < ") +
               TConverter::IntToStrSep(Data.size() - 200) + QStringLiteral(" not logged bytes > ") +
               BytesToPrintable(Data.right(100)) + QStringLiteral(" (") + TConverter::IntToStrSep(Data.size()) +
               QStringLiteral(" bytes)");
    else
        line = QStringLiteral("<- ") + BytesToPrintable(Data) + QStringLiteral(" (") +
               TConverter::IntToStrSep(Data.size()) + QStringLiteral(" bytes)");
    WriteLog(line);
}

/*
 * Opens a serial device through the terminal interface and lists the machine's ports.
 * FromConfigString gathers the line settings from the connection configuration. Open builds a raw,
 * non-blocking terminal from them and sets the speed by a standard constant, or through
 * SetSerialBaudRate for other rates. It then reads back what the driver kept and puts each setting
 * it changed into Notes. EnumSerialPorts scans the tty class directory and sorts the result with
 * NaturalCompare.
 */
#include "device_link/SerialPort.h"

#include "common/Format.h"
#include "device_link/SerialBaudRate.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

TUnitText rstrNotASerialPort{"Communication.SerialPort", "%s nie jest portem szeregowym"};
TUnitText rstrSerialSettingsRefused{"Communication.SerialPort", "Port %s nie przyjął ustawień: %s"};
TUnitText rstrSettingsNotTaken{"Communication.SerialPort", "Port %s nie przyjął ustawień: %s; pracuje bez nich."};
TUnitText rstrDataBitsSetting{"Communication.SerialPort", "liczba bitów danych"};
TUnitText rstrStopBitsSetting{"Communication.SerialPort", "liczba bitów stopu"};
TUnitText rstrParitySetting{"Communication.SerialPort", "parzystość"};
TUnitText rstrFlowControlSetting{"Communication.SerialPort", "sterowanie przepływem"};
TUnitText rstrOneAndHalfStopBits{"Communication.SerialPort",
                                 "Port %s nie obsługuje 1,5 bitu stopu; ustawiono 2 bity stopu."};
TUnitText rstrNoDSRFlowControl{"Communication.SerialPort",
                               "Port %s nie obsługuje sterowania przepływem liniami DSR; sterują linie CTS i RTS."};

// Maps a rate to its termios constant; 0 means no constant, and Open then sets a rate such as
// 250000 through the kernel's other-rate form.
speed_t StandardSpeed(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
    }
}

} // namespace

TSerialSettings TSerialSettings::FromConfigString(const QString& ConfigString)
{
    TSerialSettings s;
    s.PortName = GetConfigPortName(ConfigString);
    s.Baud = BaudRateValue(GetConfigSpeed(ConfigString));
    s.DataBits = DataBitsValue(GetConfigDataBits(ConfigString));
    s.StopBits = GetConfigStopBits(ConfigString);
    s.Parity = GetConfigParity(ConfigString);
    s.FlowControl = GetConfigFlowControl(ConfigString);
    s.WriteTimeout = GetConfigWriteTimeout(ConfigString);
    return s;
}

QString TSerialPort::DevicePath(const QString& PortName)
{
    // "ttyUSB0" becomes "/dev/ttyUSB0", while "/dev/ttyS1" or any other name containing a slash is
    // taken as a path.
    return PortName.contains(u'/') ? PortName : QStringLiteral("/dev/") + PortName;
}

TSerialPort::TSerialPort(int Descriptor, const QString& Name)
    : TByteTransport(Descriptor, TCommunicationKind::ckCOMPort, Name)
{
}

std::unique_ptr<TSerialPort> TSerialPort::Open(const TSerialSettings& Settings, QStringList& Notes)
{
    const QString path = DevicePath(Settings.PortName);
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps open from waiting for the carrier line.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw ETransportError(Format(rstrSerialSettingsRefused, path, SystemErrorText(errno)));
    // Wrapped before the checks, so the port object holds the descriptor when any of the throws
    // below leave this method.
    std::unique_ptr<TSerialPort> port(new TSerialPort(fd, path));
    if (!isatty(fd))
        throw ETransportError(Format(rstrNotASerialPort, path));

    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        throw ETransportError(Format(rstrSerialSettingsRefused, path, SystemErrorText(errno)));
    // Raw mode comes first; the flag groups set below are then cleared, so nothing from the port's
    // earlier settings stays in them.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    switch (Settings.DataBits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    // Any data bit count other than 5, 6 or 7 is set as 8.
    default: tio.c_cflag |= CS8; break;
    }
    switch (Settings.StopBits) {
    case TStopBits::sbOneStopBit: break;
    case TStopBits::sbTwoStopBits: tio.c_cflag |= CSTOPB; break;
    case TStopBits::sbOne5StopBits:
        // Serial line hardware sends 1.5 stop bits for "2" with 5 data bits;
        // for longer characters 2 is the nearest it can do.
        tio.c_cflag |= CSTOPB;
        if (Settings.DataBits != 5)
            Notes << Format(rstrOneAndHalfStopBits, path);
        break;
    }
    switch (Settings.Parity) {
    case TParityBits::prNone: break;
    case TParityBits::prEven: tio.c_cflag |= PARENB; break;
    case TParityBits::prOdd: tio.c_cflag |= PARENB | PARODD; break;
    // CMSPAR fixes the parity bit: with PARODD it is always 1 (mark), without it always 0 (space).
    case TParityBits::prMark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TParityBits::prSpace: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (Settings.FlowControl == TFlowControl::fcHardware) {
        tio.c_cflag |= CRTSCTS;
        Notes << Format(rstrNoDSRFlowControl, path);
    } else if (Settings.FlowControl == TFlowControl::fcSoftware) {
        tio.c_iflag |= IXON | IXOFF;
        // XON and XOFF control characters.
        tio.c_cc[VSTART] = 17;
        tio.c_cc[VSTOP] = 19;
    }
    // With VMIN and VTIME both 0, a read returns at once with whatever bytes are waiting, even
    // none.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = StandardSpeed(Settings.Baud);
    if (speed != 0)
        cfsetspeed(&tio, speed);
    // A driver may take part of the settings and refuse the rest (a
    // pseudo-terminal has no parity, say): what it took is read back, and
    // what it left out is named in the log.
    if (tcsetattr(fd, TCSANOW, &tio) != 0 && errno != EINVAL)
        throw ETransportError(Format(rstrSerialSettingsRefused, path, SystemErrorText(errno)));
    // Compared group by group with what was asked for; the speed is not among the groups.
    termios taken{};
    if (tcgetattr(fd, &taken) != 0)
        throw ETransportError(Format(rstrSerialSettingsRefused, path, SystemErrorText(errno)));
    QStringList notTaken;
    if ((taken.c_cflag & CSIZE) != (tio.c_cflag & CSIZE))
        notTaken << rstrDataBitsSetting.Text();
    if ((taken.c_cflag & CSTOPB) != (tio.c_cflag & CSTOPB))
        notTaken << rstrStopBitsSetting.Text();
    if ((taken.c_cflag & (PARENB | PARODD | CMSPAR)) != (tio.c_cflag & (PARENB | PARODD | CMSPAR)))
        notTaken << rstrParitySetting.Text();
    if ((taken.c_cflag & CRTSCTS) != (tio.c_cflag & CRTSCTS) ||
        (taken.c_iflag & (IXON | IXOFF)) != (tio.c_iflag & (IXON | IXOFF)))
        notTaken << rstrFlowControlSetting.Text();
    if (!notTaken.isEmpty())
        Notes << Format(rstrSettingsNotTaken, path, notTaken.join(QStringLiteral(", ")));
    // The other-rate form is set after tcsetattr, because tcsetattr would otherwise put back the
    // speed bits held in tio.
    if (speed == 0 && !SetSerialBaudRate(fd, Settings.Baud))
        throw ETransportError(Format(rstrSerialSettingsRefused, path, SystemErrorText(errno)));
    if (Settings.FlowControl == TFlowControl::fcHardware) {
        // Both lines held on by the program; a line without modem lines
        // (a pseudo-terminal) has nothing to set.
        int bits = TIOCM_DTR | TIOCM_RTS;
        ioctl(fd, TIOCMBIS, &bits);
    }
    // Drops bytes queued in either direction before the port is handed over, so the first read
    // sees only replies to this program's writes.
    tcflush(fd, TCIOFLUSH);
    port->SetWriteTimeout(Settings.WriteTimeout);
    return port;
}

void TSerialPort::Purge()
{
    // A port that is not open has no descriptor to flush.
    if (IsOpen())
        tcflush(Handle(), TCIOFLUSH);
}

namespace {

// Negative, 0 or positive as a comes before, with or after b; runs of digits
// compare by their value.
int NaturalCompare(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            QStringView da = QStringView(a).mid(i, ie - i), db = QStringView(b).mid(j, je - j);
            // Leading zeros are skipped but one digit is kept, so "07" and "7" have equal values;
            // the length test then decides, and "10" comes after "9" by having more digits.
            while (da.size() > 1 && da[0] == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db[0] == u'0')
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            // With equal lengths, text order is numeric order.
            if (const int c = da.compare(db); c != 0)
                return c;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i].unicode() < b[j].unicode() ? -1 : 1;
        ++i;
        ++j;
    }
    // One string ran out: the shorter one comes first, so "ttyS1" sorts before "ttyS1a", and the
    // result is 0 when both ended.
    return (i < a.size()) - (j < b.size());
}

} // namespace

void SortSerialPortNames(QStringList& Names)
{
    // Stable, so names that NaturalCompare finds equal, such as "ttyS01" and "ttyS1", keep their
    // order.
    std::stable_sort(Names.begin(), Names.end(),
                     [](const QString& a, const QString& b) { return NaturalCompare(a, b) < 0; });
}

QStringList EnumSerialPorts(const QString& SysClassTty)
{
    QStringList names;
    const QDir dir(SysClassTty);
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QFileInfo device(dir.filePath(entry) + QStringLiteral("/device"));
        if (!device.exists())
            continue;
        // Legacy 8250 ports that have no hardware behind them still show up
        // with a platform device; their "type" is 0.
        QFile type(dir.filePath(entry) + QStringLiteral("/type"));
        // A type file that cannot be opened does not exclude the port.
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
            continue;
        // The device path comes from the entry name, not from the directory that was scanned.
        names << QStringLiteral("/dev/") + entry;
    }
    SortSerialPortNames(names);
    return names;
}

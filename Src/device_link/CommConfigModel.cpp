/*
 * Converts between the connection configuration string and the fields the settings editor shows.
 * Load reads each key through GetConfigValue with the editor's default, refreshes the serial port
 * list before matching the stored port name against it, and uses the folder helpers when a folder
 * value is empty. Build writes "Key=Value;" pairs in a fixed order: first the transport block
 * chosen by ConnectionKind (and, for TCP/IP, by ClientConfig), then the program options common to
 * both transports. Flags travel as "1" or "0", and the flow control item maps to one letter.
 */
#include "device_link/CommConfigModel.h"

#include "common/ConfigString.h"
#include "common/Folders.h"
#include "device_link/SerialPort.h"

namespace {

const QString TCPIPName = QStringLiteral("TCP/IP");

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The default is passed as the text "1" or "0", and only a result equal to "1" counts as on, so
// any other value, such as "true" or "yes", reads as false.
bool ReadFlag(const QString& ConfigString, const QString& Key, bool Default)
{
    return GetConfigValue(ConfigString, Key, Default ? QStringLiteral("1") : QStringLiteral("0")) == QLatin1String("1");
}

// Values go in unchanged, for example Item(s, "Port", "5002") appends "Port=5002;".
void Item(QString& Out, const QString& Key, const QString& Value)
{
    Out += Key;
    Out += QLatin1Char('=');
    Out += Value;
    Out += QLatin1Char(';');
}

} // namespace

TCommConfigModel::TCommConfigModel()
    : TCommConfigModel([] { return EnumSerialPorts(); })
{
}

// The lister may be empty. COM1 to COM6 stay in the list until Load or RefreshSerialPorts replaces
// them.
TCommConfigModel::TCommConfigModel(TPortLister Lister)
    : FLister(std::move(Lister))
{
    // Until the list is first refreshed it offers the classic names.
    for (int i = 1; i <= 6; ++i)
        SerialPorts << QStringLiteral("COM%1").arg(i);
}

QStringList TCommConfigModel::SpeedItems()
{
    return {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
            QStringLiteral("115200")};
}

QStringList TCommConfigModel::FlowControlItems()
{
    return {QStringLiteral("Xon / Xoff"), QStringLiteral("RTS / CTS"), QStringLiteral("None")};
}

void TCommConfigModel::RefreshSerialPorts()
{
    // An empty lister gives an empty list here, not the COM1 to COM6 names set by the constructor.
    SerialPorts = FLister ? FLister() : QStringList();
}

void TCommConfigModel::Load(const QString& S)
{
    // Every connection type other than a serial port is treated as TCP/IP.
    ConnectionKind = GetConfigConnectionType(S) == TConfigConnectionType::cctSerialPort ? ckSerialPort : ckTCPIP;

    Host = GetConfigValue(S, QStringLiteral("Host"), QString());
    Port = GetConfigValue(S, QStringLiteral("Port"), QStringLiteral("5002"));
    ConnectionTimeout = GetConfigValue(S, QStringLiteral("ConnectionTimeout"), QStringLiteral("30000"));
    TCPIPTimeout = GetConfigValue(S, QStringLiteral("TCPIPTimeout"), QStringLiteral("30000"));
    TCPIPDetectionTimeout = GetConfigValue(S, QStringLiteral("TCPIPDetectionTimeout"), QStringLiteral("500"));

    // The list is refreshed first so that the stored name is matched against the ports present
    // now.
    RefreshSerialPorts();
    const QString name = GetConfigValue(S, QStringLiteral("PortName"), QString());
    // The match ignores case and keeps the list's spelling, so "com3" in the string with COM3 in
    // the list gives "COM3". A name not in the list falls back to the first port, or to an empty
    // name when there are no ports.
    SerialPortName = SerialPorts.isEmpty() ? QString() : SerialPorts.first();
    for (const QString& p : SerialPorts) {
        if (p.compare(name, Qt::CaseInsensitive) == 0) {
            SerialPortName = p;
            break;
        }
    }
    const QStringList speeds = SpeedItems();
    const QString speed = GetConfigValue(S, QStringLiteral("Speed"), QString());
    // Only an exact item of SpeedItems is kept, so "14400", or an absent or empty value, gives
    // 115200.
    SerialPortSpeed = speeds.contains(speed) ? speed : QStringLiteral("115200");
    const QString flow = GetConfigValue(S, QStringLiteral("FlowControl"), QStringLiteral("None"));
    // Only the first letter counts, and it is case-sensitive. "H" gives RTS/CTS and "X" gives
    // Xon/Xoff. Anything else, including "N", "h" or an empty value, gives None.
    if (flow.startsWith(QLatin1Char('H')))
        FlowControl = fiRtsCts;
    else if (flow.startsWith(QLatin1Char('X')))
        FlowControl = fiXonXoff;
    else
        FlowControl = fiNone;
    ReadTimeout = GetConfigValue(S, QStringLiteral("ReadTimeout"), QStringLiteral("10000"));
    WriteTimeout = GetConfigValue(S, QStringLiteral("WriteTimeout"), QStringLiteral("500"));
    DetectionTimeout = GetConfigValue(S, QStringLiteral("DetectionTimeout"), QStringLiteral("500"));

    LogTransmission = ReadFlag(S, QStringLiteral("CreateLog"), true);
    LogFolderName = GetConfigValue(S, QStringLiteral("LogFolderName"), QString());
    if (LogFolderName.isEmpty())
        LogFolderName = GetLogsFolder(true);
    DecreaseLogSize = ReadFlag(S, QStringLiteral("DecreaseLogSize"), true);
    ShowLogOnException = ReadFlag(S, QStringLiteral("ShowLogOnException"), true);
    StorageFolderName = GetConfigValue(S, QStringLiteral("StorageFolderName"), QString());
    if (StorageFolderName.isEmpty())
        StorageFolderName = GetCommonDataFolder();
    StorageInSeparateFiles = ReadFlag(S, QStringLiteral("StorageInSeparateFiles"), false);
    ReportsFolderName = GetConfigValue(S, QStringLiteral("ReportsFolderName"), QString());
    if (ReportsFolderName.isEmpty())
        ReportsFolderName = GetReportsFolder(true);
    CheckUpdates = ReadFlag(S, QStringLiteral("CheckUpdates"), true);
}

QString TCommConfigModel::Build() const
{
    QString s;
    if (ConnectionKind == ckTCPIP) {
        Item(s, QStringLiteral("PortName"), TCPIPName);
        // With ClientConfig false, a TCP/IP string carries only PortName and Port.
        if (ClientConfig) {
            Item(s, QStringLiteral("Host"), Host);
            Item(s, QStringLiteral("Port"), Port);
            Item(s, QStringLiteral("ConnectionTimeout"), ConnectionTimeout);
            Item(s, QStringLiteral("TCPIPTimeout"), TCPIPTimeout);
            Item(s, QStringLiteral("TCPIPDetectionTimeout"), TCPIPDetectionTimeout);
        } else {
            Item(s, QStringLiteral("Port"), Port);
        }
    } else {
        Item(s, QStringLiteral("PortName"), SerialPortName);
        // Data bits, parity and stop bits are always written as 8, N and 1, whatever the loaded
        // string held.
        Item(s, QStringLiteral("DataBits"), QStringLiteral("8"));
        Item(s, QStringLiteral("Speed"), SerialPortSpeed);
        Item(s, QStringLiteral("Parity"), QStringLiteral("N"));
        Item(s, QStringLiteral("StopBits"), QStringLiteral("1"));
        // The array follows the TFlowItem values 0 to 2, so fiRtsCts (1) writes "FlowControl=H;",
        // which Load reads back as RTS/CTS. fiNotSelected (-1), or any value outside 0 to 2,
        // leaves the key out.
        static const char* const flowValues[] = {"X", "H", "N"};
        if (FlowControl >= fiXonXoff && FlowControl <= fiNone)
            Item(s, QStringLiteral("FlowControl"), QString::fromLatin1(flowValues[FlowControl]));
        Item(s, QStringLiteral("ReadTimeout"), ReadTimeout);
        Item(s, QStringLiteral("WriteTimeout"), WriteTimeout);
        Item(s, QStringLiteral("DetectionTimeout"), DetectionTimeout);
    }
    // The program options follow for both transports, with flags written as "1" or "0".
    Item(s, QStringLiteral("CreateLog"), Flag(LogTransmission));
    Item(s, QStringLiteral("LogFolderName"), LogFolderName);
    Item(s, QStringLiteral("DecreaseLogSize"), Flag(DecreaseLogSize));
    Item(s, QStringLiteral("ShowLogOnException"), Flag(ShowLogOnException));
    Item(s, QStringLiteral("StorageFolderName"), StorageFolderName);
    Item(s, QStringLiteral("StorageInSeparateFiles"), Flag(StorageInSeparateFiles));
    Item(s, QStringLiteral("ReportsFolderName"), ReportsFolderName);
    Item(s, QStringLiteral("CheckUpdates"), Flag(CheckUpdates));
    return s;
}

/*
 * Tests the readers and builders of the connection configuration string, a text of Key=value items
 * ended by ';', with '|' also ending a value. Each GetConfig reader looks up its key, trims the
 * value and falls back to a default when the key is absent or the value blank; numeric values that
 * do not parse raise EConvertError, and serial settings map onto enums with their own fallbacks.
 * The two builders write their items in a fixed order and refuse values containing ';', '|' or
 * '='. The fixture points XDG_DATA_HOME at a temporary folder so that default folders are created
 * there rather than in the user's data folder.
 */
#include "common/ConfigString.h"

#include "common/Folders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Default folders live under a temporary XDG data folder.
class ConfigStringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a created temporary folder the redirect below would point at nothing, so the
        // test stops here.
        ASSERT_TRUE(FDir.isValid());
        // A null QByteArray means the variable was unset; TearDown relies on this to tell unset
        // from set-to-empty.
        FSavedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", FDir.path().toUtf8());
    }
    void TearDown() override
    {
        // Restoring exactly what was there before keeps later tests from seeing the temporary
        // folder as their data folder.
        if (FSavedData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FSavedData);
    }
    // QTemporaryDir deletes the folder and its contents when the fixture is destroyed, after
    // TearDown has restored the variable.
    QTemporaryDir FDir;
    QByteArray FSavedData;
};

} // namespace

TEST_F(ConfigStringTest, EmptyStringGivesEveryDefault)
{
    // An empty string contains no key, so every reader below returns its default.
    const QString s;
    // Type and port name default independently: TCP/IP is the type, while the port name defaults
    // to COM1.
    EXPECT_EQ(GetConfigConnectionType(s), TConfigConnectionType::cctTCPIP);
    EXPECT_EQ(GetConfigPortName(s), QStringLiteral("COM1"));
    EXPECT_EQ(GetConfigHost(s), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(GetConfigPort(s), 5000);
    EXPECT_EQ(GetConfigConnectionTimeout(s), 1000);
    EXPECT_EQ(GetConfigTCPIPTimeout(s), 1000);
    EXPECT_EQ(GetConfigTCPIPDetectionTimeout(s), 500);
    EXPECT_EQ(GetConfigReadTimeout(s), 1000);
    EXPECT_EQ(GetConfigWriteTimeout(s), 1000);
    EXPECT_EQ(GetConfigDetectionTimeout(s), 500);
    EXPECT_EQ(GetConfigSpeed(s), TBaudRate::br57600);
    EXPECT_EQ(GetConfigDataBits(s), TDataBits::dbEight);
    EXPECT_EQ(GetConfigStopBits(s), TStopBits::sbOneStopBit);
    EXPECT_EQ(GetConfigParity(s), TParityBits::prNone);
    EXPECT_EQ(GetConfigFlowControl(s), TFlowControl::fcNone);
    EXPECT_TRUE(GetConfigCreateLog(s));
    EXPECT_TRUE(GetConfigDecreaseLogSize(s));
    EXPECT_TRUE(GetConfigShowLogOnException(s));
    EXPECT_TRUE(GetConfigCheckUpdates(s));
    EXPECT_FALSE(GetConfigIgnoreAdler32Error(s));
    EXPECT_FALSE(GetConfigStorageInSeparateFiles(s));
}

TEST_F(ConfigStringTest, DefaultFoldersAndTheirCreation)
{
    // The default data folder is the temporary XDG_DATA_HOME plus the application's subpath, with
    // a trailing slash.
    const QString data = FDir.path() + QStringLiteral("/Velanto/Ormidal/");
    EXPECT_EQ(GetConfigStorageFolderName(QString()), data);
    // Reading the storage folder only computes its name; the folder is not created.
    EXPECT_FALSE(QDir(data).exists()); // the shared data folder is not created
    // The Logs and Reports folders are created even when the key names another folder.
    EXPECT_EQ(GetConfigLogFolderName(QStringLiteral("LogFolderName=/x/y;")), QStringLiteral("/x/y/"));
    EXPECT_TRUE(QDir(data + QStringLiteral("Logs")).exists());
    EXPECT_EQ(GetConfigReportsFolderName(QString()), data + QStringLiteral("Reports/"));
    EXPECT_TRUE(QDir(data + QStringLiteral("Reports")).exists());
    EXPECT_EQ(GetConfigLogFolderName(QString()), data + QStringLiteral("Logs/"));
    // A value that already ends in '/' keeps a single slash.
    EXPECT_EQ(GetConfigStorageFolderName(QStringLiteral("StorageFolderName=/srv/data/;")), QStringLiteral("/srv/data/"));
    // A value ends at ";".
    EXPECT_EQ(GetConfigLogFolderName(QStringLiteral("LogFolderName=C:\\a;b")), QStringLiteral("C:\\a/"));
}

TEST_F(ConfigStringTest, SerialString)
{
    // Only port name and speed are given, so the remaining serial settings checked below come from
    // their defaults.
    const QString s = QStringLiteral("PortName=COM3;Speed=9600;");
    EXPECT_EQ(GetConfigConnectionType(s), TConfigConnectionType::cctSerialPort);
    EXPECT_EQ(GetConfigPortName(s), QStringLiteral("COM3"));
    EXPECT_EQ(GetConfigSpeed(s), TBaudRate::br9600);
    // BaudRateValue turns the enum back into the number of bits per second.
    EXPECT_EQ(BaudRateValue(GetConfigSpeed(s)), 9600);
    EXPECT_EQ(GetConfigDataBits(s), TDataBits::dbEight);
    EXPECT_EQ(GetConfigStopBits(s), TStopBits::sbOneStopBit);
    EXPECT_EQ(GetConfigParity(s), TParityBits::prNone);
    EXPECT_EQ(GetConfigFlowControl(s), TFlowControl::fcNone);
}

TEST_F(ConfigStringTest, ValuesAreTrimmedAndKeysCaseSensitive)
{
    // Spaces, tabs and CR LF around a value are trimmed; an empty or blank value gives the default
    // 5000; "port" in lower case is not found; '|' ends the value just as ';' does; -1 and
    // 2147483647 come back as they stand.
    const std::pair<const char*, int> ports[] = {
        {"Port= 5002 ;", 5002}, {"Port=;", 5000}, {"port=5002;", 5000}, {"Port=\t5002\r\n;", 5002},
        {"Host=10.0.0.5|Port=5002", 5002}, {"Port=-1;", -1}, {"Port=2147483647;", 2147483647},
        {"Port=   ;", 5000},
    };
    for (auto [text, port] : ports)
        EXPECT_EQ(GetConfigPort(QString::fromLatin1(text)), port) << text;
    // The host value stops at '|', so the following Port item is not part of it.
    EXPECT_EQ(GetConfigHost(QStringLiteral("Host=10.0.0.5|Port=5002")), QStringLiteral("10.0.0.5"));
    // Only the outer spaces are trimmed; the space inside "x y" stays.
    EXPECT_EQ(GetConfigValue(QStringLiteral("A=1;B= x y ;"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("x y"));
    // An absent key returns whatever default the caller passes.
    EXPECT_EQ(GetConfigValue(QStringLiteral("A=1;"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(ConfigStringTest, FirstOccurrenceWinsEvenInsideALongerKey)
{
    // "DetectionTimeout=" is found inside "TCPIPDetectionTimeout=" first.
    const QString s = QStringLiteral("TCPIPDetectionTimeout=250;DetectionTimeout=700;");
    // The lookup for "DetectionTimeout=" first matches inside "TCPIPDetectionTimeout=", so both
    // readers return 250 and the later 700 is never reached.
    EXPECT_EQ(GetConfigDetectionTimeout(s), 250);
    EXPECT_EQ(GetConfigTCPIPDetectionTimeout(s), 250);
    // With the plain key first, its own value 700 is found before the longer key.
    EXPECT_EQ(GetConfigDetectionTimeout(QStringLiteral("DetectionTimeout=700;TCPIPDetectionTimeout=250;")), 700);
    // The same for "Timeout" keys: "ReadTimeout" is not inside another key.
    EXPECT_EQ(GetConfigTCPIPTimeout(QStringLiteral("TCPIPTimeout=30;ConnectionTimeout=40;")), 30);
    // "ConnectionTimeout=" does not occur inside "TCPIPTimeout=", so the second item is read
    // correctly.
    EXPECT_EQ(GetConfigConnectionTimeout(QStringLiteral("TCPIPTimeout=30;ConnectionTimeout=40;")), 40);
}

TEST_F(ConfigStringTest, NumbersThatAreNoIntegersRaise)
{
    // Refused texts: letters, a trailing letter, an inner space, one past INT_MAX, a lone sign and
    // twenty digits; each message must name the key.
    for (const char* bad : {"Port=abc;", "Port=12x;", "Port=1 2;", "Port=2147483648;", "Port=-;", "Port=99999999999999999999;"}) {
        try {
            GetConfigPort(QString::fromLatin1(bad));
            // Reached only when no exception was thrown.
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Port"))) << e.Message().toStdString();
        }
    }
    try {
        GetConfigSpeed(QStringLiteral("Speed=fast;"));
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        // The message quotes the raw value and the key by name.
        EXPECT_EQ(e.Message(), QStringLiteral("Wartość \"fast\" klucza Speed w tekście konfiguracji połączenia nie "
                                              "jest liczbą całkowitą."));
    }
}

TEST_F(ConfigStringTest, SerialSettingsFallBack)
{
    // 12345 and 0 are not among the listed rates and fall back to the default 57600.
    const std::pair<int, TBaudRate> speeds[] = {
        {110, TBaudRate::br110}, {300, TBaudRate::br300}, {600, TBaudRate::br600}, {1200, TBaudRate::br1200},
        {2400, TBaudRate::br2400}, {4800, TBaudRate::br4800}, {9600, TBaudRate::br9600},
        {14400, TBaudRate::br14400}, {19200, TBaudRate::br19200}, {38400, TBaudRate::br38400},
        {56000, TBaudRate::br56000}, {57600, TBaudRate::br57600}, {115200, TBaudRate::br115200},
        {128000, TBaudRate::br128000}, {256000, TBaudRate::br256000}, {12345, TBaudRate::br57600},
        {0, TBaudRate::br57600},
    };
    for (auto [n, rate] : speeds) {
        EXPECT_EQ(GetConfigSpeed(QStringLiteral("Speed=%1;").arg(n)), rate) << n;
        // The fallback rows are skipped, because BaudRateValue of their enum is 57600, not n.
        if (n != 12345 && n != 0) {
            EXPECT_EQ(BaudRateValue(rate), n);
        }
    }
    EXPECT_EQ(GetConfigDataBits(QStringLiteral("DataBits=5;")), TDataBits::dbFive);
    EXPECT_EQ(GetConfigDataBits(QStringLiteral("DataBits=6;")), TDataBits::dbSix);
    EXPECT_EQ(GetConfigDataBits(QStringLiteral("DataBits=7;")), TDataBits::dbSeven);
    // Only 5, 6 and 7 select their own enum; 9 falls back to eight data bits.
    EXPECT_EQ(GetConfigDataBits(QStringLiteral("DataBits=9;")), TDataBits::dbEight);
    EXPECT_EQ(GetConfigStopBits(QStringLiteral("StopBits=2;")), TStopBits::sbTwoStopBits);
    // In this tested mapping the value 3 stands for one and a half stop bits.
    EXPECT_EQ(GetConfigStopBits(QStringLiteral("StopBits=3;")), TStopBits::sbOne5StopBits);
    // Only the single upper-case letters N, O, E, S and M are recognised; "e" and "Even" fall back
    // to no parity.
    const std::pair<const char*, TParityBits> parities[] = {
        {"N", TParityBits::prNone}, {"O", TParityBits::prOdd}, {"E", TParityBits::prEven},
        {"S", TParityBits::prSpace}, {"M", TParityBits::prMark}, {"e", TParityBits::prNone},
        {"Even", TParityBits::prNone},
    };
    for (auto [v, p] : parities)
        EXPECT_EQ(GetConfigParity(QStringLiteral("Parity=%1;").arg(QLatin1String(v))), p) << v;
    EXPECT_EQ(GetConfigFlowControl(QStringLiteral("FlowControl=Hardware;")), TFlowControl::fcHardware);
    // Upper-case "X" selects software flow control while lower-case "x" falls back to none, so the
    // match is case-sensitive.
    EXPECT_EQ(GetConfigFlowControl(QStringLiteral("FlowControl=X;")), TFlowControl::fcSoftware);
    EXPECT_EQ(GetConfigFlowControl(QStringLiteral("FlowControl=x;")), TFlowControl::fcNone);
}

TEST_F(ConfigStringTest, Flags)
{
    // A flag is true only for the value "1" after trimming; "yes", "0" and "11" read as false, and
    // only an empty value takes the flag's default, which is true for CreateLog.
    EXPECT_FALSE(GetConfigCreateLog(QStringLiteral("CreateLog=yes;")));
    EXPECT_FALSE(GetConfigCreateLog(QStringLiteral("CreateLog=0;")));
    EXPECT_TRUE(GetConfigCreateLog(QStringLiteral("CreateLog=;")));
    EXPECT_TRUE(GetConfigCheckUpdates(QStringLiteral("CheckUpdates=1;")));
    EXPECT_TRUE(GetConfigIgnoreAdler32Error(QStringLiteral("IgnoreAdler32Error= 1 ;")));
    EXPECT_FALSE(GetConfigIgnoreAdler32Error(QStringLiteral("IgnoreAdler32Error=11;")));
    EXPECT_TRUE(GetConfigStorageInSeparateFiles(QStringLiteral("StorageInSeparateFiles=1;")));
    // A value ended by '|' or by the end of the text is read like one ended by ';'.
    EXPECT_FALSE(GetConfigDecreaseLogSize(QStringLiteral("DecreaseLogSize=0|")));
    EXPECT_FALSE(GetConfigShowLogOnException(QStringLiteral("ShowLogOnException=0")));
}

TEST_F(ConfigStringTest, BuildersWriteEveryItemInOrder)
{
    // Integer arguments are written as decimal digits and 0 flags as "0"; empty folder arguments
    // produce empty values such as "LogFolderName=".
    const QString tcp = BuildTCPIPConfigString(QStringLiteral("TCP/IP"), QStringLiteral("192.168.1.10"), 5002, 1000,
                                               250, 250, 0, QString(), 0, 0, QString(), 0,
                                               QStringLiteral("Mazovia"), QStringLiteral("Mazovia"));
    EXPECT_EQ(tcp, QStringLiteral("PortName=TCP/IP;Host=192.168.1.10;Port=5002;ConnectionTimeout=1000;"
                                  "TCPIPTimeout=250;TCPIPDetectionTimeout=250;CreateLog=0;LogFolderName=;"
                                  "DecreaseLogSize=0;ShowLogOnException=0;StorageFolderName=;CheckUpdates=0;"
                                  "InputCodePage=Mazovia;OutputCodePage=Mazovia;"));
    EXPECT_EQ(GetConfigConnectionType(tcp), TConfigConnectionType::cctTCPIP);
    EXPECT_EQ(GetConfigHost(tcp), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(GetConfigPort(tcp), 5002);
    EXPECT_EQ(GetConfigConnectionTimeout(tcp), 1000);
    EXPECT_EQ(GetConfigTCPIPTimeout(tcp), 250);
    EXPECT_EQ(GetConfigTCPIPDetectionTimeout(tcp), 250);
    EXPECT_FALSE(GetConfigCreateLog(tcp));
    EXPECT_FALSE(GetConfigDecreaseLogSize(tcp));
    EXPECT_FALSE(GetConfigShowLogOnException(tcp));
    EXPECT_FALSE(GetConfigCheckUpdates(tcp));
    // The empty LogFolderName item reads back as the default Logs folder, the same name
    // GetLogsFolder(false) gives.
    EXPECT_EQ(GetConfigLogFolderName(tcp), GetLogsFolder(false));
    EXPECT_EQ(GetConfigStorageFolderName(tcp), GetCommonDataFolder());
    // The code page items have no typed reader here and are read back with GetConfigValue.
    EXPECT_EQ(GetConfigValue(tcp, QStringLiteral("InputCodePage"), QString()), QStringLiteral("Mazovia"));

    const QString serial = BuildSerialConfigString(QStringLiteral("/dev/ttyUSB0"), 8, 115200, QStringLiteral("N"), 1,
                                                    QStringLiteral("N"), 250, 250, 250, 1, QStringLiteral("/tmp/logs"),
                                                    1, 0, QStringLiteral("/tmp/store"), 1, QStringLiteral("Mazovia"),
                                                    QStringLiteral("Mazovia"));
    // Parity and flow control are written as the letters passed in, while data bits, speed and
    // stop bits are written as numbers.
    EXPECT_EQ(serial, QStringLiteral("PortName=/dev/ttyUSB0;DataBits=8;Speed=115200;Parity=N;StopBits=1;"
                                     "FlowControl=N;ReadTimeout=250;WriteTimeout=250;DetectionTimeout=250;"
                                     "CreateLog=1;LogFolderName=/tmp/logs;DecreaseLogSize=1;ShowLogOnException=0;"
                                     "StorageFolderName=/tmp/store;CheckUpdates=1;InputCodePage=Mazovia;"
                                     "OutputCodePage=Mazovia;"));
    EXPECT_EQ(GetConfigConnectionType(serial), TConfigConnectionType::cctSerialPort);
    EXPECT_EQ(GetConfigPortName(serial), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(GetConfigSpeed(serial), TBaudRate::br115200);
    EXPECT_EQ(GetConfigReadTimeout(serial), 250);
    EXPECT_EQ(GetConfigWriteTimeout(serial), 250);
    EXPECT_EQ(GetConfigDetectionTimeout(serial), 250);
    // The folder is written without a trailing slash and gets one when read back.
    EXPECT_EQ(GetConfigLogFolderName(serial), QStringLiteral("/tmp/logs/"));
    EXPECT_EQ(GetConfigStorageFolderName(serial), QStringLiteral("/tmp/store/"));
}

TEST_F(ConfigStringTest, BuildersRefuseValuesThatWouldChangeAnotherValue)
{
    // Each text argument of both builders in turn takes the value; every other
    // argument is a plain one. A separator in a value is refused; any other
    // value reads back unchanged and leaves the other values as they were.
    enum Field { PortName, Host, Parity, FlowControl, LogFolder, StorageFolder, InCodePage, OutCodePage };
    // The field named by f takes the test value and every other argument keeps a plain value, so
    // any change in another item can be seen.
    auto tcp = [](Field f, const QString& v) {
        return BuildTCPIPConfigString(f == PortName ? v : QStringLiteral("TCP/IP"),
                                      f == Host ? v : QStringLiteral("10.0.0.1"), 5002, 1000, 250, 250, 0,
                                      f == LogFolder ? v : QStringLiteral("/l"), 0, 0,
                                      f == StorageFolder ? v : QStringLiteral("/s"), 0,
                                      f == InCodePage ? v : QStringLiteral("Mazovia"),
                                      f == OutCodePage ? v : QStringLiteral("Mazovia"));
    };
    auto serial = [](Field f, const QString& v) {
        return BuildSerialConfigString(f == PortName ? v : QStringLiteral("/dev/ttyS0"), 8, 9600,
                                       f == Parity ? v : QStringLiteral("N"), 1,
                                       f == FlowControl ? v : QStringLiteral("N"), 250, 250, 250, 0,
                                       f == LogFolder ? v : QStringLiteral("/l"), 0, 0,
                                       f == StorageFolder ? v : QStringLiteral("/s"), 0,
                                       f == InCodePage ? v : QStringLiteral("Mazovia"),
                                       f == OutCodePage ? v : QStringLiteral("Mazovia"));
    };
    // Host exists only in the TCP/IP builder and Parity and FlowControl only in the serial one;
    // OutputCodePage is listed for the TCP/IP builder only.
    const struct {
        Field field;
        const char* key;
        bool tcpip; // built by BuildTCPIPConfigString, else BuildSerialConfigString
    } fields[] = {
        {PortName, "PortName", true},       {Host, "Host", true},
        {LogFolder, "LogFolderName", true}, {StorageFolder, "StorageFolderName", true},
        {InCodePage, "InputCodePage", true}, {OutCodePage, "OutputCodePage", true},
        {PortName, "PortName", false},      {Parity, "Parity", false},
        {FlowControl, "FlowControl", false}, {LogFolder, "LogFolderName", false},
        {StorageFolder, "StorageFolderName", false}, {InCodePage, "InputCodePage", false},
    };
    const struct {
        const char* value;
        bool refused;
    } values[] = {
        {"10.0.0.1;Port=1", true}, {"/a;b|c=d/", true}, {"x|Port=1", true}, {"Port=1", true},
        {"a=b", true},             {";", true},         {"|", true},        {"/a b/Zażółć ~$%/", false},
        {"Port", false},
    };
    for (const auto& f : fields) {
        for (const auto& v : values) {
            // The trace names the key, the builder and the value, so a failure in the 24
            // combinations can be located.
            SCOPED_TRACE(std::string(f.key) + (f.tcpip ? " tcp " : " serial ") + v.value);
            const QString value = QString::fromUtf8(v.value);
            if (v.refused) {
                try {
                    // The ternary calls only the builder that the row names.
                    f.tcpip ? tcp(f.field, value) : serial(f.field, value);
                    ADD_FAILURE() << "not refused";
                } catch (const EConvertError& e) {
                    // The message quotes the refused value and names the key it was meant for.
                    EXPECT_EQ(e.Message(), QStringLiteral("Wartość \"%1\" klucza %2 nie może zawierać znaków \";\", "
                                                          "\"|\" ani \"=\" tekstu konfiguracji połączenia.")
                                               .arg(value, QLatin1String(f.key)));
                }
                // A refused value leaves no string to read back.
                continue;
            }
            const QString s = f.tcpip ? tcp(f.field, value) : serial(f.field, value);
            // "-" as the default tells a missing key apart from an empty value.
            EXPECT_EQ(GetConfigValue(s, QLatin1String(f.key), QStringLiteral("-")), value);
            // Port or Speed must still read as built, showing the value did not alter the numeric
            // item.
            if (f.tcpip)
                EXPECT_EQ(GetConfigPort(s), 5002);
            else
                EXPECT_EQ(GetConfigSpeed(s), TBaudRate::br9600);
            // The folder under test holds the test value, so only the other folder is compared
            // with its plain value.
            if (f.field != LogFolder) {
                EXPECT_EQ(GetConfigLogFolderName(s), QStringLiteral("/l/"));
            }
            if (f.field != StorageFolder) {
                EXPECT_EQ(GetConfigStorageFolderName(s), QStringLiteral("/s/"));
            }
        }
    }
}

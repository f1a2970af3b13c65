/*
 * Checks the model behind the connection settings: Load reads a semicolon-separated string of
 * key=value items into fields, and Build writes them back. Build always writes a fixed order: the
 * connection items for the selected kind, followed by the option items. Absent items take
 * defaults, keys the model has no field for are dropped, and values are written exactly as held.
 * The serial port list comes from a callback given at construction, and Load picks a port and
 * speed from it.
 */
#include "device_link/CommConfigModel.h"

#include "common/Folders.h"

#include <gtest/gtest.h>

#include "support/DataFolderScope.h"

namespace {

class CommConfigModelTest : public ::testing::Test {
protected:
    // Builds a model whose serial port list is the given names.
    static TCommConfigModel Model(QStringList ports = {"COM1", "COM3", "ttyUSB0"})
    {
        return TCommConfigModel([ports] { return ports; });
    }
    // The option items with every default.
    static QString DefaultOptions()
    {
        // The option items in the order Build writes them, with their defaults. The three folder
        // defaults come from the folder functions.
        return "CreateLog=1;LogFolderName=" + GetLogsFolder(true) + ";DecreaseLogSize=1;ShowLogOnException=1;"
               "StorageFolderName=" + GetCommonDataFolder() + ";StorageInSeparateFiles=0;ReportsFolderName=" +
               GetReportsFolder(true) + ";CheckUpdates=1;";
    }
    // Each test runs in its own data folder scope, so folder defaults do not depend on the machine
    // running the tests.
    TDataFolderScope FData;
};

TEST_F(CommConfigModelTest, SerialStringGetsEveryItemInOrder)
{
    TCommConfigModel m = Model();
    m.Load("PortName=COM3;Speed=9600;FlowControl=H;");
    EXPECT_EQ(m.ConnectionKind, TCommConfigModel::ckSerialPort);
    // Absent serial items take defaults: 8 data bits, no parity, one stop bit, read timeout 10000,
    // write 500 and detection 500.
    EXPECT_EQ(m.Build(), "PortName=COM3;DataBits=8;Speed=9600;Parity=N;StopBits=1;FlowControl=H;ReadTimeout=10000;"
                         "WriteTimeout=500;DetectionTimeout=500;" + DefaultOptions());
}

TEST_F(CommConfigModelTest, EmptyStringShowsTcpDefaults)
{
    TCommConfigModel m = Model();
    m.Load(QString());
    EXPECT_EQ(m.ConnectionKind, TCommConfigModel::ckTCPIP);
    EXPECT_EQ(m.Port, "5002");
    EXPECT_EQ(m.ConnectionTimeout, "30000");
    // An empty string gives a TCP/IP timeout of 30000 in the model, the same as the connection
    // timeout.
    EXPECT_EQ(m.TCPIPTimeout, "30000");
    EXPECT_EQ(m.TCPIPDetectionTimeout, "500");
    EXPECT_EQ(m.Build(), "PortName=TCP/IP;Host=;Port=5002;ConnectionTimeout=30000;TCPIPTimeout=30000;"
                         "TCPIPDetectionTimeout=500;" + DefaultOptions());
    m.ClientConfig = false;
    // Without the client configuration, Build writes only the kind and the port before the
    // options.
    EXPECT_EQ(m.Build(), "PortName=TCP/IP;Port=5002;" + DefaultOptions());
}

TEST_F(CommConfigModelTest, UnshownKeysAreNotCarried)
{
    TCommConfigModel m = Model();
    m.Load("PortName=TCP/IP;Host=10.0.0.5;Port=6001;IgnoreAdler32Error=1;InputCodePage=852;");
    const QString out = m.Build();
    EXPECT_FALSE(out.contains("IgnoreAdler32Error"));
    EXPECT_FALSE(out.contains("CodePage"));
    EXPECT_TRUE(out.startsWith("PortName=TCP/IP;Host=10.0.0.5;Port=6001;"));
}

TEST_F(CommConfigModelTest, FlowControlByFirstUpperCaseLetter)
{
    const struct {
        const char* value;
        int item;
        const char* written;
    } cases[] = {
        {"H", TCommConfigModel::fiRtsCts, "FlowControl=H;"},      {"Hardware", TCommConfigModel::fiRtsCts, "FlowControl=H;"},
        {"X", TCommConfigModel::fiXonXoff, "FlowControl=X;"},     {"hardware", TCommConfigModel::fiNone, "FlowControl=N;"},
        {"x", TCommConfigModel::fiNone, "FlowControl=N;"},         {"", TCommConfigModel::fiNone, "FlowControl=N;"},
    };
    for (const auto& c : cases) {
        TCommConfigModel m = Model();
        m.Load(QStringLiteral("PortName=COM1;FlowControl=%1;").arg(c.value));
        EXPECT_EQ(m.FlowControl, c.item) << c.value;
        EXPECT_TRUE(m.Build().contains(c.written)) << c.value;
    }
    TCommConfigModel m = Model();
    m.Load("PortName=COM1;");
    // With no selection, the FlowControl item is left out altogether.
    m.FlowControl = TCommConfigModel::fiNotSelected;
    EXPECT_FALSE(m.Build().contains("FlowControl"));
}

TEST_F(CommConfigModelTest, PortAndSpeedSelection)
{
    const struct {
        const char* config;
        QStringList ports;
        const char* port;
        const char* speed;
    } cases[] = {
        {"PortName=com3;Speed=57600;", {"COM1", "COM3"}, "COM3", "57600"},   // name without regard to case
        {"PortName=COM9;Speed=12345;", {"COM1", "COM3"}, "COM1", "115200"},  // unknown: first port, 115200
        {"PortName=COM9;", {}, "", "115200"},                                // no ports at all
        {"PortName=/dev/ttyUSB0;Speed=9600;", {"/dev/ttyS0", "/dev/ttyUSB0"}, "/dev/ttyUSB0", "9600"},
    };
    for (const auto& c : cases) {
        TCommConfigModel m = Model(c.ports);
        m.Load(c.config);
        EXPECT_EQ(m.ConnectionKind, TCommConfigModel::ckSerialPort) << c.config;
        EXPECT_EQ(m.SerialPortName, c.port) << c.config;
        EXPECT_EQ(m.SerialPortSpeed, c.speed) << c.config;
        // The model keeps the port list exactly as the callback returned it.
        EXPECT_EQ(m.SerialPorts, c.ports) << c.config;
    }
}

// Every field loads from its key and is written back unchanged.
TEST_F(CommConfigModelTest, EveryFieldRoundTrips)
{
    const QString tcp = "PortName=TCP/IP;Host=192.168.7.9;Port=6001;ConnectionTimeout=1500;TCPIPTimeout=2500;"
                        "TCPIPDetectionTimeout=700;CreateLog=0;LogFolderName=/tmp/logs/;DecreaseLogSize=0;"
                        "ShowLogOnException=0;StorageFolderName=/tmp/store/;StorageInSeparateFiles=1;"
                        "ReportsFolderName=/tmp/reports/;CheckUpdates=0;";
    const QString serial = "PortName=COM3;DataBits=8;Speed=38400;Parity=N;StopBits=1;FlowControl=X;ReadTimeout=1234;"
                           "WriteTimeout=321;DetectionTimeout=99;CreateLog=1;LogFolderName=/l/;DecreaseLogSize=0;"
                           "ShowLogOnException=1;StorageFolderName=/s/;StorageInSeparateFiles=0;"
                           "ReportsFolderName=/r/;CheckUpdates=1;";
    // Each string already is in Build's order with all items present, so a first build and a
    // rebuild from it must both reproduce it exactly.
    for (const QString& s : {tcp, serial}) {
        TCommConfigModel m = Model();
        m.Load(s);
        EXPECT_EQ(m.Build(), s);
        TCommConfigModel again = Model();
        again.Load(m.Build());
        EXPECT_EQ(again.Build(), s);
    }
    TCommConfigModel m = Model();
    m.Load(tcp);
    // CreateLog=0 loads as LogTransmission off.
    EXPECT_FALSE(m.LogTransmission);
    EXPECT_TRUE(m.StorageInSeparateFiles);
    EXPECT_EQ(m.LogFolderName, "/tmp/logs/");
}

// Values are written as held, with no test.
TEST_F(CommConfigModelTest, ValuesWrittenAsHeld)
{
    TCommConfigModel m = Model();
    m.Load(QString());
    m.Port = "abc";
    m.Host = "999.1.1.1";
    // An impossible host address and a non-numeric port are still written as held.
    EXPECT_TRUE(m.Build().startsWith("PortName=TCP/IP;Host=999.1.1.1;Port=abc;"));
}

} // namespace

// The command line: the argument scan of the unattended read, the one ".SDF"
// file argument, and the unattended read's exit code, stored number, log and
// standard error over scripted readers.
#include "app/CommandLineRead.h"

#include "app/DeviceReadCommands.h"
#include "common/CodePages.h"
#include "common/Logger.h"
#include "device_link/ProtectedMemoryReader.h"
#include "support/EnglishScope.h"
#include "support/FakeReadCommandsHost.h"
#include "support/RecordingServices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(CommandLineRead, ArgumentScan)
{
    const QString full = "PortName=TCP/IP;Host=10.0.0.5;Port=6001;";
    const struct {
        const char* Name;
        QStringList Arguments;
        bool Unattended;
        bool Incremental;
        bool HasConfig;
        QString Config;
    } cases[] = {
        {"full read", {"UpdateReadPM=1", "ConfigString=" + full}, true, false, true, full},
        {"incremental", {"UpdateReadPM=1", "PMReadMethod=new"}, true, true, false, ""},
        {"any other value is incremental", {"UpdateReadPM=1", "PMReadMethod=NEW"}, true, true, false, ""},
        {"all in any case is full", {"UpdateReadPM=1", "PMReadMethod=all"}, true, false, false, ""},
        {"PMReadMethod without a value is incremental", {"UpdateReadPM=1", "PMReadMethod"}, true, true, false, ""},
        {"UpdateReadPM=0", {"UpdateReadPM=0"}, false, false, false, ""},
        {"UpdateReadPM without a value", {"UpdateReadPM"}, false, false, false, ""},
        {"other case of the prefix", {"updatereadpm=1"}, false, false, false, ""},
        {"the last of one prefix decides", {"UpdateReadPM=1", "UpdateReadPM=2"}, false, false, false, ""},
        {"and back", {"UpdateReadPM=0", "UpdateReadPM=1"}, true, false, false, ""},
        {"another letter before the equals sign", {"UpdateReadPM=1", "ConfigStringX=" + full}, true, false, true, full},
        {"the last ConfigString wins", {"ConfigString=A=1;", "ConfigString2=B=2;"}, false, false, true, "B=2;"},
        {"text after the first equals sign", {"ConfigString=Host=a=b;"}, false, false, true, "Host=a=b;"},
        {"no ConfigString argument", {"UpdateReadPM=1"}, true, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCommandLineScan s = ScanCommandLine(c.Arguments);
        EXPECT_EQ(s.Unattended, c.Unattended);
        EXPECT_EQ(s.Incremental, c.Incremental);
        EXPECT_EQ(s.HasConfigString, c.HasConfig);
        EXPECT_EQ(s.ConfigString, c.Config);
    }
    // Every configuration item on its own line.
    EXPECT_EQ(ScanCommandLine({"UpdateReadPM=1", "ConfigString=PortName=COM3;Speed=9600;"}).LogText,
              "\r\n\r\nUpdateReadPM=1\r\nPortName=COM3\r\nSpeed=9600\r\n");
}

TEST(CommandLineRead, OneExistingSdfFileOnly)
{
    QTemporaryDir dir;
    for (const char* name : {"a.sdf", "b.SDF", "c.SdF", "d.SDFDump", "e.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(IsVirtualECRDataFileArgument({dir.filePath("a.sdf")}));
    EXPECT_TRUE(IsVirtualECRDataFileArgument({dir.filePath("b.SDF")}));
    EXPECT_TRUE(IsVirtualECRDataFileArgument({dir.filePath("c.SdF")}));
    EXPECT_FALSE(IsVirtualECRDataFileArgument({dir.filePath("d.SDFDump")}));
    EXPECT_FALSE(IsVirtualECRDataFileArgument({dir.filePath("e.txt")}));
    EXPECT_FALSE(IsVirtualECRDataFileArgument({dir.filePath("missing.sdf")}));
    EXPECT_FALSE(IsVirtualECRDataFileArgument({dir.path()}));
    EXPECT_FALSE(IsVirtualECRDataFileArgument({dir.filePath("a.sdf"), dir.filePath("b.SDF")}));
    EXPECT_FALSE(IsVirtualECRDataFileArgument({}));
}

class UnattendedReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppServices::SetLogger(std::make_shared<TLogger>(FDir.filePath("t.log")));
        Readers.Device = [](TDeviceInfo& i) {
            i.SetNumerUnikatowy("ABC1234567890");
            i.SetPierwszyRaportDobowyWPamieciChronionej(3);
            i.SetLiczbaRaportowDobowych(41);
        };
    }
    void TearDown() override { AppServices::SetLogger(nullptr); }
    // The log's lines without their date and time.
    QStringList LogLines() const
    {
        QFile f(FDir.filePath("t.log"));
        QStringList lines;
        if (f.open(QIODevice::ReadOnly))
            for (const QString& line : CodePages::Win1250ToText(f.readAll()).split(QStringLiteral("\r\n"))) {
                const qsizetype end = line.startsWith(QLatin1Char('[')) ? line.indexOf(QStringLiteral("] ")) : -1;
                lines << (end < 0 ? line : line.mid(end + 2));
            }
        return lines;
    }
    QString Log() const
    {
        QFile f(FDir.filePath("t.log"));
        return f.open(QIODevice::ReadOnly) ? CodePages::Win1250ToText(f.readAll()) : QString();
    }
    QTemporaryDir FDir;
    TRecordingServicesScope Services;
    TFakeReadCommandsHost Host;
    TFakeDeviceReaders Readers;
};

TEST_F(UnattendedReadTest, SuccessStoresTheNextNumberAndExitsZero)
{
    Host.Storage.SetStoredValue("ScheduleFromDailyReportNumber", 30);
    TDeviceReadCommands commands(Host, Host, Readers);
    const TCommandLineScan scan = ScanCommandLine({"UpdateReadPM=1", "PMReadMethod=new", "ConfigString=PortName=COM3;"});
    EXPECT_EQ(RunUnattendedRead(scan, "PortName=COM3;", commands, Host.Storage), 0);
    EXPECT_EQ(Readers.LastPM.FromDailyReportNumber, 30);
    EXPECT_EQ(Readers.LastPM.ToDailyReportNumber, 42);
    EXPECT_EQ(Host.Storage.GetStoredValue("ScheduleFromDailyReportNumber").toInt(), 42);
    EXPECT_TRUE(Log().contains("PMReadMethod=new\r\nPortName=COM3\r\n"));
    EXPECT_TRUE(LogLines().contains("Zakończono automatyczny odczyt pamięci chronionej. Liczba odczytanych raportów "
                                    "dobowych: 3, następny odczyt zacznie się od raportu dobowego nr 42"))
        << Log().toStdString();
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

TEST_F(UnattendedReadTest, FailureKeepsTheNumberLogsAndExitsNonZero)
{
    Host.Storage.SetStoredValue("ScheduleFromDailyReportNumber", 30);
    Readers.DuringRead = [] { throw EProtectedMemoryReaderExecuteFailed("device error 17"); };
    TDeviceReadCommands commands(Host, Host, Readers);
    testing::internal::CaptureStderr();
    const int rc = RunUnattendedRead(ScanCommandLine({"UpdateReadPM=1"}), "", commands, Host.Storage);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, 0);
    EXPECT_EQ(Host.Storage.GetStoredValue("ScheduleFromDailyReportNumber").toInt(), 30);
    // In the program's language, as the log's other lines.
    const QString failed = QStringLiteral("Nie powiódł się automatyczny odczyt pamięci chronionej: device error 17");
    EXPECT_EQ(err, (failed + "\n").toStdString());
    EXPECT_TRUE(LogLines().contains(failed)) << Log().toStdString();
    EXPECT_EQ(Host.ChannelStandIn.Closes, 1);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());

    // In English as the program speaks it.
    TEnglishScope english(FDir.filePath("user"));
    TDeviceReadCommands again(Host, Host, Readers);
    testing::internal::CaptureStderr();
    RunUnattendedRead(ScanCommandLine({"UpdateReadPM=1"}), "", again, Host.Storage);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unattended protected memory read failed: device error 17\n");
    EXPECT_TRUE(LogLines().contains("Unattended protected memory read failed: device error 17"));
}

} // namespace

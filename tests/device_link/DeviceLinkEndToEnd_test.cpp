// Identify a test device and read its whole fiscal memory in each mode, on a
// pseudo-terminal and on loopback TCP; the stored records equal the records
// the image was built from.
#include "device_link/Communication.h"
#include "device_link/DeviceInfoReader.h"
#include "device_link/FiscalMemoryReader.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMRecordStore.h"
#include "device_model/FMRecordIndex.h"
#include "device_model/FMRecordCatalogue.h"
#include "device_model/FiscalMemoryFilterParameters.h"
#include "support/FMRecordBuilder.h"
#include "support/FMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceFiscalMemory.h"
#include "support/TestDeviceInfo.h"
#include "support/TestDeviceServer.h"

#include <gtest/gtest.h>

namespace {

using TStored = TStoredRecord;

// The parameter chooses the transport: true serves the device on a pseudo-terminal, false on
// loopback TCP.
class EndToEnd : public TTempFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // k counts every record made, so records 4, 13, 22 and so on are hidden, and Expected
        // leaves them out. The first record of each kind has the earlier date.
        int k = 0;
        for (const int id : KindsServedAlike())
            for (int r = 0; r < 3; ++r, ++k)
                FM.Add(id, FMRecordBuilder::MinimalRecord(id), r ? "2024-02-01" : "2024-01-15",
                       k % 9 == 4);
        TTestPrinterInfo p;
        // The information answers report the last record's number as the record count.
        p.Records = FM.Records().last().Number;
        AddInfoHandlers(*Device, PrinterInfoAnswers(p));
        FM.PortionSize = 8192;
        FM.Install(*Device);
        const bool serial = GetParam();
        Config = serial ? QStringLiteral("PortName=%1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                                         "ReadTimeout=1000;WriteTimeout=1000;DetectionTimeout=300;")
                              .arg(Server.ServeOnPseudoTerminal())
                        : QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;Port=%1;ConnectionTimeout=1000;"
                                         "TCPIPTimeout=1000;TCPIPDetectionTimeout=300;")
                              .arg(Server.ServeOnLoopback());
        // The store is written under Tmp, where Stored reads it back.
        Config += "StorageFolderName=" + Tmp.path() + ";";
        Channel.SetConfigString(Config);
        ASSERT_TRUE(Channel.Open());
    }
    void TearDown() override { Channel.Close(); }

    QList<TStored> Stored(const QString& unique) const
    {
        QList<TStored> out = StoredRecords(Tmp.path() + "/" + unique + "/FMData/");
        // Sorted by number, to match the order of FM.Records.
        std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.Number < b.Number; });
        return out;
    }
    QList<TStored> Expected(const QByteArray& fromDate = {}) const
    {
        QList<TStored> out;
        for (const auto& r : FM.Records())
            if (!r.Hidden && r.Date >= fromDate)
                out.append({r.Number, r.Id, r.Data});
        return out;
    }

    std::shared_ptr<TTestDevice> Device = std::make_shared<TTestDevice>();
    TTestDeviceFiscalMemory FM;
    TTestDeviceServer Server{Device};
    QString Config;
    TCommunication Channel;
};

TEST_P(EndToEnd, IdentifyThenReadTheWholeMemoryInEachMode)
{
    TDeviceInfo info(Config);
    TDeviceInfoReader identify(&Channel, &info);
    ASSERT_TRUE(identify.Execute());
    ASSERT_EQ(info.RodzajProtokolu(), TRodzajProtokolu::ProtokolVLT);
    const QString unique = info.NumerUnikatowy();
    EXPECT_EQ(unique, "ABC1234567890");
    EXPECT_EQ(info.LiczbaRekordow(), FM.Records().last().Number);

    // Both modes read into the same store. The second must give exactly the same records, with
    // none duplicated.
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "records");
        TFiscalMemoryReader reader(&Channel, &info, stream);
        ASSERT_TRUE(reader.Execute());
        EXPECT_EQ(Stored(unique), Expected());
    }
    const QList<QByteArray> requests = Device->Requests();
    // The request forms differ by transport: only the serial run carries ";8".
    EXPECT_TRUE(requests.contains(GetParam() ? "0;8@FMH" : "0@FMH"));
    EXPECT_TRUE(requests.contains(GetParam() ? "1;8@FMF" : "1@FMF"));

    TFiscalMemoryReaderParameters p;
    p.UseFromDateAndTime = p.UseToDateAndTime = true;
    p.FromDateAndTime = 45323; // 2024-02-01
    p.ToDateAndTime = 45323 + 5;
    p.RecordTypes = TFMInfo::MaskForAll;
    // Clears what the earlier reads stored, so only records inside the date window remain.
    p.ClearPreviousData = true;
    TFiscalMemoryReader filtered(&Channel, &info, &p);
    ASSERT_TRUE(filtered.Execute());
    EXPECT_EQ(Stored(unique), Expected("2024-02-01"));
}

INSTANTIATE_TEST_SUITE_P(Transports, EndToEnd, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PseudoTerminal" : "LoopbackTCP"; });

} // namespace

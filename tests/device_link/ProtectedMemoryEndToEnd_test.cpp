// Read a test device's protected memory of 2 000 documents in each mode, on
// a pseudo-terminal and on loopback TCP: the store holds exactly the
// documents the device served, part by part (JPK, JWS, printout, metadata);
// then the same with one answer in a hundred dropped or corrupted.
//
// 2 000 documents are 40 daily reports of three stream portions each and
// some 5 MB of stream data; every shape of document the test device makes
// (the kinds, plain and deflated JWS, printouts and metadata left out now and
// then) repeats within 240 documents, so a larger device adds only time.
#include "device_link/Communication.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "support/DeviceDocumentsAsStored.h"
#include "support/PMStoreContents.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"
#include "support/TestDeviceServer.h"

#include <gtest/gtest.h>

namespace {

const QString Unique = QStringLiteral("ABC1234567890");
using TDoc = TTestDeviceProtectedMemory::TDocument;

QList<TStoredDocument> Expected(const QList<TDoc>& Docs)
{
    return DeviceDocumentsAsStored(Docs);
}

class PMEndToEnd : public TTempFolderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        PM.DocumentPortionSize = 4096;
        PM.StreamPortionSize = 60000;
        PM.Install(*Device);
        const bool serial = GetParam();
        Config = serial ? QStringLiteral("PortName=%1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;"
                                         "ReadTimeout=1000;WriteTimeout=1000;DetectionTimeout=300;")
                              .arg(Server.ServeOnPseudoTerminal())
                        : QStringLiteral("PortName=TCP/IP;Host=127.0.0.1;Port=%1;ConnectionTimeout=1000;"
                                         "TCPIPTimeout=1000;TCPIPDetectionTimeout=300;")
                              .arg(Server.ServeOnLoopback());
        Config += "StorageFolderName=" + Tmp.path() + ";";
        Channel.SetConfigString(Config);
        ASSERT_TRUE(Channel.Open());
    }
    void TearDown() override { Channel.Close(); }

    void Read(int Count, const std::vector<bool>& Modes)
    {
        PM.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(Count, Unique, 50, Count));
        TDeviceInfo info(Config);
        info.SetNumerUnikatowy(Unique);
        info.SetLiczbaRaportowDobowych(PM.DailyReportCount());
        info.SetPierwszyRaportDobowyWPamieciChronionej(1);
        info.SetOstatniJPKID(Count);
        const QList<TStoredDocument> expected = Expected(PM.Documents());
        for (const bool stream : Modes) {
            SCOPED_TRACE(stream ? "stream" : "documents");
            TProtectedMemoryReaderParameters p(&info);
            p.StreamMode = stream;
            TProtectedMemoryReader reader(&Channel, &info, &p, QString(), false);
            ASSERT_TRUE(reader.Execute());
            const QList<TStoredDocument> stored = StoredDocumentsById(Tmp.path() + "/" + Unique + "/PMData/");
            ASSERT_EQ(stored.size(), expected.size());
            for (qsizetype i = 0; i < stored.size(); ++i)
                ASSERT_EQ(stored[i], expected[i]);
        }
    }

    std::shared_ptr<TTestDevice> Device = std::make_shared<TTestDevice>();
    TTestDeviceProtectedMemory PM;
    TTestDeviceServer Server{Device};
    QString Config;
    TCommunication Channel;
};

TEST_P(PMEndToEnd, TwoThousandDocumentsInStreamMode)
{
    Read(2000, {true});
}

TEST_P(PMEndToEnd, TwoThousandDocumentsInDocumentMode)
{
    Read(2000, {false});
}

TEST_P(PMEndToEnd, OneAnswerInAHundredDroppedOrCorrupted)
{
    TTestDeviceFaults faults;
    faults.Seed = GetParam() ? 21 : 22;
    faults.DropFraction = 0.01;
    faults.CorruptFraction = 0.01;
    Device->SetFaults(faults);
    Read(1000, {true, false});
}

INSTANTIATE_TEST_SUITE_P(Transports, PMEndToEnd, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PseudoTerminal" : "LoopbackTCP"; });

} // namespace

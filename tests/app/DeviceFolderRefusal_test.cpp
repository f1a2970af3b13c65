// The storage folder is the shared data folder, which also holds the
// program's own folders with the user's files. Data from outside that name
// one of them (any letter case) or a folder of other files as their device
// are refused by every reader the opening commands use: a received zip, a
// card, a software cash register backup and dump, a chip dump and a chosen
// storage folder of another place. The message names the source and the
// folder; the shared data folder is the same on disk, byte for byte, and no
// viewer opens.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Common.h"
#include "common/Folders.h"
#include "common/SettingsStore.h"
#include "common/Zip.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMChipImage.h"
#include "support/DataFolderScope.h"
#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"
#include "viewers/StorageFolderCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

namespace {

using namespace FMRecordBuilder;
using FMImageBuilder::TFMImage;
using TempFolder::Snapshot;
using TempFolder::WriteFile;

class DeviceFolderRefusalTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        // No storage folder configured: the shared data folder.
        AppServices::SetConfigStringProvider([] { return QString(); });
        SetStoredDataReaders(nullptr);
        Shared = ExcludeTrailingPathDelimiter(GetCommonDataFolder());
        WriteFile(GetReportsFolder(true) + "raport 2024-03.pdf", "the user's report");
        WriteFile(GetLogsFolder(true) + "Quorvel 2024-03-01.log", "log");
        WriteFile(GetDownloadedFolder(true) + "setup.bin", "update");
        WriteFile(GetAttachmentsFolder(true) + "ABC123.zip", "sent");
        WriteFile(Shared + "/Faktury/f1.pdf", "the user's invoice");
    }
    void TearDown() override { AppServices::SetConfigStringProvider(nullptr); }

    // Runs Open, which must be refused with an exception of class Expected
    // whose message names Source and the folder of Name.
    void ExpectRefused(const QString& Name, const char* Expected, const QString& Source,
                       const std::function<void()>& Open)
    {
        const QStringList before = Snapshot(Shared);
        try {
            Open();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), Expected) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(Source)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(Shared + "/" + Name + " ") ||
                        e.Message().contains(Shared + "/" + Name + ":"))
                << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(Shared), before);
        EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
    }

    TDataFolderScope DataFolder;
    QString Shared;
    TFormStorage Storage;
    TFakeHost Host;
    TDataOpening Opening{Host, Storage};
};

const QStringList Names{"Reports",    "reports",     "LOGS",        "Logs",   "Downloaded",
                        "dOWNLOADED", "Attachments", "ATTACHMENTS", "Faktury"};

TEST_F(DeviceFolderRefusalTest, ReceivedZip)
{
    for (const QString& name : Names) {
        SCOPED_TRACE(name.toStdString());
        const QString packed = P("packed/" + name);
        WriteFile(packed + "/Device.Info", "[DeviceInfo]\r\nNumerUnikatowy=" + name.toUtf8() + "\r\n");
        WriteFile(packed + "/PMData/PM.IDX", "");
        WriteFile(packed + "/PMData/PM.BIN", "");
        const QString zip = P("mail/" + name + ".zip");
        QDir().mkpath(P("mail"));
        ZipFolder(packed, zip);
        ExpectRefused(name, "EReceivedDataError", zip, [&] { Opening.OpenReceivedZip(zip); });
    }
}

TEST_F(DeviceFolderRefusalTest, Card)
{
    for (const QString& name : Names) {
        SCOPED_TRACE(name.toStdString());
        TTestDeviceProtectedMemory device;
        device.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(20, name, 10));
        const QString card = P("card-" + name);
        QByteArray par(52, ' ');
        par.replace(4, 14, name.toLatin1().leftJustified(14, '\0'));
        par.replace(18, 14, "5250001090    ");
        WriteFile(card + "/PAR.TXT", par);
        WriteFile(card + "/DATA/DOC/0001/1.TXT", device.DailyReportData(1));
        Services.Dialogs->FileAnswers.push_back(card);
        ExpectRefused(name, "EDeviceFolderRefused", card, [&] { Opening.OpenProtectedMemoryCard(); });
    }
}

TEST_F(DeviceFolderRefusalTest, SoftwareCashRegisterBackupAndDump)
{
    const auto text = [](const QByteArray& data) { return PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(data)); };
    for (const QString& name : Names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray jpk = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", name);
        const QString backup = P("files/" + name + ".SDF");
        WriteFile(backup, "0 0001 00000001 0002 " + text(jpk) + "\r\n");
        const QString dump = P("files/" + name + ".SDFDump");
        WriteFile(dump, "header\r\nx|1|1|1|2|30000000000|4|5|t|6|" + text(jpk) + "\r\n");
        for (const QString& file : {backup, dump}) {
            SCOPED_TRACE(file.toStdString());
            // The number is one; its folder may not take the data, and the
            // refusal says so in the folder rule's own words.
            ExpectRefused(name, "EDeviceFolderRefused", file, [&] {
                try {
                    Opening.OpenVirtualECRDataFile(file, true);
                } catch (const EDeviceFolderRefused& e) {
                    EXPECT_TRUE(e.Message().startsWith(
                        QString::fromUtf8("Dane z %1 nie mogą zostać zapisane w folderze %2/%3: ")
                            .arg(file, Shared, name)))
                        << e.Message().toStdString();
                    throw;
                }
            });
        }
    }
}

TEST_F(DeviceFolderRefusalTest, ChipDump)
{
    // A chip dump is 64 MiB: one of the program's folders and a folder of the
    // user's.
    for (const QString& name : {QString("rEPORTS"), QString("Faktury")}) {
        SCOPED_TRACE(name.toStdString());
        TFMImage image(4);
        image.Add(16, ProducerData(FMDate(2024, 5, 17, 13, 45, 30), 0, name.toLatin1(), "P1", QByteArray(6, '\0')));
        const QString file = P("chip-" + name + ".dmp");
        WriteFile(file, image.DumpFile(TFiscalMemory::SmallImageSize));
        Services.Dialogs->FileAnswers.push_back(file);
        ExpectRefused(name, "EDeviceFolderRefused", file,
                      [&] { Opening.OpenFiscalMemoryBinaryFile(TDumpCommand::ECR64); });
    }
}

// What both viewers do with a storage folder chosen in another place.
TEST_F(DeviceFolderRefusalTest, StorageFolderOfAnotherPlace)
{
    for (const QString& name : Names) {
        SCOPED_TRACE(name.toStdString());
        const QString chosen = P("other/" + name + "/FMData");
        WriteFile(P("other/" + name + "/Device.Info"), "[DeviceInfo]\r\nNumerUnikatowy=" + name.toUtf8() + "\r\n");
        WriteFile(chosen + "/FM.IDX", "");
        WriteFile(chosen + "/FM.BIN", "");
        ExpectRefused(name, "EDeviceFolderRefused", chosen, [&] {
            TDeviceInfo info;
            LoadDeviceInfoOfStorageFolder(info, chosen);
            CopyIntoDeviceStorage(chosen, info.GetFiscalMemoryStorageFolder(false), info);
        });
    }
}

} // namespace

// The storage folder on an exFAT stick (an image mounted through FUSE, which
// refuses renames with flags), through the opening commands and the
// program's own readers: a software cash register dump stores its documents
// on the first opening and on the next ones, with more and with fewer
// documents; a card, a chip dump, a storage folder opened from elsewhere and
// a device saved onto the stick are stored whole too. Each time the store
// holds what was read, "Device.Info" sits beside it, and nothing of the
// program's working names stays. Skipped where the machine cannot mount the
// image.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Exception.h"
#include "common/SettingsStore.h"
#include "device_model/DeviceInfo.h"
#include "support/DataFolderScope.h"
#include "support/ExfatImage.h"
#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceProtectedMemory.h"
#include "viewers/StorageFolderCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

namespace {

using TempFolder::Snapshot;
using TempFolder::Tree;
using TempFolder::WriteFile;

const QString Unique = QStringLiteral("QXB1234567890");
const QString DumpUnique = QStringLiteral("ABC1234567890");

// A software cash register dump of Count documents.
QByteArray SDFDump(int Count)
{
    const auto line = [](int64_t id, int code, const QByteArray& data) {
        return "x|" + QByteArray::number(id) + "|" + QByteArray::number(code) + "|1|2|30000000000|4|5|t|6|" +
               PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(data)) + "\r\n";
    };
    QByteArray out = "header\r\n";
    for (int id = 1; id <= Count; ++id) {
        const QString date = QString("2024-03-%1T10:00:00Z").arg(1 + id % 28, 2, 10, QChar('0'));
        out += line(id, 1, PMStreamBuilder::JPKText(id, "paragon", date, Unique));
    }
    return out;
}

// A chip dump of the device with Records further records.
QByteArray ChipDump(int Records)
{
    using namespace FMRecordBuilder;
    const QByteArray date = FMDate(2024, 5, 17, 13, 45, 30);
    FMImageBuilder::TFMImage b(16);
    b.Add(16, ProducerData(date, 0, DumpUnique.toLatin1(), "P1", QByteArray(6, '\0')));
    b.Add(17, FiscalModeBeg(date, "5250001090", "R1", "PM", 0, 0, 0, 0));
    for (int k = 0; k < Records; ++k)
        b.Add(20, MinimalRecord(20));
    return b.DumpFile(31 * 4096);
}

// A card of Count documents, as the device wrote it.
void WriteCard(const QString& Folder, int Count)
{
    TTestDeviceProtectedMemory device;
    device.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(Count, Unique, 10));
    QByteArray par(52, ' ');
    par.replace(4, 14, Unique.toLatin1().leftJustified(14, '\0'));
    par.replace(18, 14, "5250001090    ");
    WriteFile(Folder + "/PAR.TXT", par);
    for (int32_t n = 1; n <= device.DailyReportCount(); ++n)
        WriteFile(Folder + QString("/DATA/DOC/0001/%1.TXT").arg(n), device.DailyReportData(n));
}

class StorageOnExfatTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Stick = std::make_unique<TExfatImage>(Tmp.path());
        if (!Stick->Mounted())
            GTEST_SKIP() << Stick->Reason().toStdString();
        Storage = Stick->MountPoint() + "/storage";
        AppServices::SetConfigStringProvider([this] { return "StorageFolderName=" + Storage + ";"; });
        SetStoredDataReaders(nullptr);
    }
    void TearDown() override
    {
        AppServices::SetConfigStringProvider(nullptr);
        Stick.reset();
    }
    // The device folder holds Device.Info and Stores, nothing else.
    static void ExpectOnlyData(const QString& DeviceFolder, const QStringList& Stores)
    {
        EXPECT_EQ(QDir(DeviceFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Device.Info"} + Stores);
    }

    TDataFolderScope DataFolder;
    std::unique_ptr<TExfatImage> Stick;
    QString Storage;
    TFormStorage FormStorage;
    TFakeHost Host;
    TDataOpening Opening{Host, FormStorage};
};

TEST_F(StorageOnExfatTest, EveryOpeningStoresWhatItRead)
{
    const QString device = Storage + "/" + Unique;
    // The first opening, then openings that replace with more and with fewer
    // documents.
    for (const int count : {30, 60, 20}) {
        SCOPED_TRACE(count);
        const QString dump = P(QString("%1.SDFDump").arg(count));
        WriteFile(dump, SDFDump(count));
        ASSERT_NO_THROW(Opening.OpenVirtualECRDataFile(dump, true));
        EXPECT_EQ(StoredDocumentsById(device + "/PMData/").size(), count);
        ExpectOnlyData(device, {"PMData"});
    }

    // A card over the stored device.
    WriteCard(P("card"), 40);
    Services.Dialogs->FileAnswers.push_back(P("card"));
    ASSERT_NO_THROW(Opening.OpenProtectedMemoryCard());
    EXPECT_EQ(StoredDocumentsById(device + "/PMData/").size(), 40);
    ExpectOnlyData(device, {"PMData"});

    // A chip dump, for the first time and over its store.
    const QString dumpDevice = Storage + "/" + DumpUnique;
    for (const int records : {1, 3}) {
        SCOPED_TRACE(records);
        WriteFile(P("chip.dmp"), ChipDump(records));
        Services.Dialogs->FileAnswers.push_back(P("chip.dmp"));
        ASSERT_NO_THROW(Opening.OpenFiscalMemoryBinaryFile(TDumpCommand::ECR64));
        EXPECT_TRUE(QFileInfo(dumpDevice + "/FMData").isDir());
        ExpectOnlyData(dumpDevice, {"FMData"});
    }

    // A storage folder opened from elsewhere is copied into the device's own.
    const QString elsewhere = P("elsewhere/" + Unique);
    QDir().mkpath(P("elsewhere"));
    ASSERT_EQ(QProcess::execute("cp", {"-r", "--", device, elsewhere}), 0);
    WriteFile(elsewhere + "/PMData/Certificates/extra.cer", "a certificate");
    {
        TDeviceInfo info;
        LoadDeviceInfoOfStorageFolder(info, elsewhere + "/PMData");
        ASSERT_NO_THROW(
            CopyIntoDeviceStorage(elsewhere + "/PMData", info.GetProtectedMemoryStorageFolder(false), info));
    }
    EXPECT_EQ(Snapshot(device + "/PMData"), Snapshot(elsewhere + "/PMData"));
    ExpectOnlyData(device, {"PMData"});

    // The device saved onto the stick, first and again.
    QDir().mkpath(Stick->MountPoint() + "/backup");
    for (int k = 0; k < 2; ++k) {
        Host.Add(TViewerKind::ProtectedMemory, device + "/PMData/", Unique);
        Services.Dialogs->FileAnswers.push_back(Stick->MountPoint() + "/backup");
        ASSERT_NO_THROW(Opening.Save());
        EXPECT_EQ(Snapshot(Stick->MountPoint() + "/backup/" + Unique), Snapshot(device));
        EXPECT_EQ(
            QDir(Stick->MountPoint() + "/backup").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{Unique});
    }
}

} // namespace

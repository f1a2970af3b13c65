// Opening a software cash register dump over a stored device on a real small
// filesystem that is full or fills midway, through the opening command and
// the program's own readers: the storage folder stays as it was, byte for
// byte, and the message names the file the disk refused, the system's reason
// and that the documents stored earlier are kept.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Exception.h"
#include "common/SettingsStore.h"
#include "device_link/FiscalPrinterDataReader.h"
#include "support/DataFolderScope.h"
#include "support/PMStreamBuilder.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using TempFolder::Snapshot;
using TempFolder::WriteFile;

const QString Unique = QStringLiteral("QXB1234567890");

// A dump of Count documents, each with a printout of about 1.5 KB that does
// not compress.
QByteArray Dump(int Count)
{
    const auto line = [](int64_t id, int code, const QByteArray& data) {
        return "x|" + QByteArray::number(id) + "|" + QByteArray::number(code) + "|1|2|30000000000|4|5|t|6|" +
               PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(data)) + "\r\n";
    };
    QByteArray out = "header\r\n";
    uint32_t seed = 12345;
    for (int id = 1; id <= Count; ++id) {
        QByteArray printout(1500, Qt::Uninitialized);
        for (char& c : printout) {
            seed = seed * 1103515245u + 12345u;
            c = char(' ' + (seed >> 16) % 90);
        }
        const QString date = QString("2024-03-%1T10:00:00Z").arg(1 + id % 28, 2, 10, QChar('0'));
        out += line(id, 1, PMStreamBuilder::JPKText(id, "paragon", date, Unique));
        out += line(id, 28, printout);
    }
    return out;
}

class FullDiskFileReadsTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Disk.Mounted()) << Disk.Error().toStdString();
        Storage = Disk.Path() + "/storage";
        AppServices::SetConfigStringProvider([this] { return "StorageFolderName=" + Storage + ";"; });
        SetStoredDataReaders(nullptr);
    }
    void TearDown() override { AppServices::SetConfigStringProvider(nullptr); }

    TDataFolderScope DataFolder;
    TSmallFilesystem Disk{1024 * 1024};
    QString Storage;
    TFormStorage FormStorage;
    TFakeHost Host;
    TDataOpening Opening{Host, FormStorage};
};

TEST_F(FullDiskFileReadsTest, AFullDiskKeepsTheStoredDeviceAndSaysWhichFileAndWhy)
{
    // The earlier read of the device: 30 documents.
    const QString earlier = P("earlier.SDFDump");
    WriteFile(earlier, Dump(30));
    Opening.OpenVirtualECRDataFile(earlier, true);
    const QString device = Storage + "/" + Unique;
    ASSERT_TRUE(QFileInfo(device + "/PMData/PM.BIN").size() > 30 * 1500);
    const QString newer = P("newer.SDFDump");
    WriteFile(newer, Dump(60));

    const struct {
        qint64 Left;      // bytes left free when the dump is opened
        const char* File; // the file the disk refuses
    } cases[] = {
        {0, "/Device.Info"},
        {4096, "/PM.IDX"},
        {8192, "/PM.BIN"},
        {40960, "/PM.BIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Left);
        const QStringList before = Snapshot(Storage);
        ASSERT_TRUE(Disk.Fill(c.Left));
        QString message;
        try {
            Opening.OpenVirtualECRDataFile(newer, true);
            ADD_FAILURE() << "opened on a full disk";
        } catch (const Exception& e) {
            message = e.Message();
        }
        Disk.Free();
        EXPECT_EQ(Snapshot(Storage), before);
        EXPECT_TRUE(message.contains(c.File) && message.contains(qt_error_string(ENOSPC)) &&
                    message.endsWith(StoreFateText(TStoreFate::EarlierDocumentsKept)))
            << message.toStdString();
    }

    // With room again the dump replaces the store.
    Opening.OpenVirtualECRDataFile(newer, true);
    EXPECT_GT(QFileInfo(device + "/PMData/PM.BIN").size(), 60 * 1500);
}

} // namespace

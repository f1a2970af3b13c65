// Opening a software cash register dump or a protected-memory card over a
// stored device on a real small filesystem that is full or fills midway,
// through the opening commands and the program's own readers: the storage folder stays as it was, byte for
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
#include "support/TestDeviceProtectedMemory.h"
#include "common/SystemErrorReason.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <functional>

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

// A card of Count documents in daily reports of ten, as the device wrote them.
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

TEST_F(FullDiskFileReadsTest, AFullDiskKeepsTheStoredDeviceAndSaysWhichFileAndWhy)
{
    const struct {
        const char* Name;
        // Writes the source of Count documents; opens it.
        std::function<QString(const QString& Name, int Count)> Write;
        std::function<void(const QString& Source)> Open;
        struct {
            qint64 Left;      // bytes left free when the source is opened
            const char* File; // the file the disk refuses
        } Cases[4];
    } sources[] = {
        {"dump",
         [this](const QString& Name, int Count) {
             WriteFile(P(Name + ".SDFDump"), Dump(Count));
             return P(Name + ".SDFDump");
         },
         [this](const QString& Source) { Opening.OpenVirtualECRDataFile(Source, true); },
         {{0, "/PM.BIN"}, {4096, "/PM.IDX"}, {8192, "/PM.BIN"}, {40960, "/PM.BIN"}}},
        {"card",
         [this](const QString& Name, int Count) {
             WriteCard(P(Name), Count);
             return P(Name);
         },
         [this](const QString& Source) {
             Services.Dialogs->FileAnswers.push_back(Source);
             Opening.OpenProtectedMemoryCard();
         },
         {{0, "/PM.BIN"}, {4096, "/PM.IDX"}, {8192, "/PM.BIN"}, {40960, "/PM.BIN"}}},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.Name);
        // The earlier read of the device: 30 documents; the newer source has 60.
        QDir(Storage).removeRecursively();
        source.Open(source.Write(QString(source.Name) + "-earlier", 30));
        const QString pmData = Storage + "/" + Unique + "/PMData";
        const qint64 earlierSize = QFileInfo(pmData + "/PM.BIN").size();
        ASSERT_GT(earlierSize, 0);
        const QString newer = source.Write(QString(source.Name) + "-newer", 60);

        for (const auto& c : source.Cases) {
            SCOPED_TRACE(c.Left);
            const QStringList before = Snapshot(Storage);
            ASSERT_TRUE(Disk.Fill(c.Left));
            QString message;
            try {
                source.Open(newer);
                ADD_FAILURE() << "opened on a full disk";
            } catch (const Exception& e) {
                message = e.Message();
            }
            Disk.Free();
            EXPECT_EQ(Snapshot(Storage), before);
            EXPECT_TRUE(message.contains(c.File) && message.contains(SystemErrorReason(ENOSPC)) &&
                        message.endsWith(StoreFateText(TStoreFate::EarlierDocumentsKept)))
                << message.toStdString();
        }

        // With room again the newer source replaces the store.
        source.Open(newer);
        EXPECT_GT(QFileInfo(pmData + "/PM.BIN").size(), earlierSize);
    }
}

} // namespace

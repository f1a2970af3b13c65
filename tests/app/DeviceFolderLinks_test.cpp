// A stored device folder whose "Device.Info", "FMData" or "PMData", or a file
// or folder inside its stores, is a link to a place outside (or a pipe where
// "Device.Info" should be): every reader that stores a device's data refuses
// it before anything is written or deleted, naming the link: the device reads
// of both memories, a chip dump, a software cash register backup and dump, a
// card, a received zip and a storage folder chosen in another place. The
// storage folder and the places the links lead to are the same on disk
// afterwards, byte for byte, and no viewer opens.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Common.h"
#include "common/Folders.h"
#include "common/Zip.h"
#include "device_link/FiscalPrinterFMReader.h"
#include "device_link/ProtectedMemoryReader.h"
#include "device_link/ProtectedMemoryReaderParameters.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMChipImage.h"
#include "support/DataFolderScope.h"
#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/FMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "support/TestDeviceChannel.h"
#include "support/TestDeviceFiscalMemory.h"
#include "support/TestDeviceProtectedMemory.h"
#include "viewers/StorageFolderCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace FMRecordBuilder;
using FMImageBuilder::TFMImage;
using TempFolder::ReadFile;
using TempFolder::WriteFile;

const QString Unique = QStringLiteral("ABC1234567890");

// Everything below a folder as it lies on the disk, links not followed: a
// folder with "/", a link with what it names, a regular file with its bytes,
// anything else as what it is. Nothing but regular files is opened.
QStringList Disk(const QString& Root)
{
    QStringList out;
    QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(Root).relativeFilePath(path);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            out << rel + " <gone>";
        else if (S_ISLNK(st.st_mode))
            out << rel + " -> " + it.fileInfo().symLinkTarget();
        else if (S_ISDIR(st.st_mode))
            out << rel + "/";
        else if (S_ISREG(st.st_mode))
            out << rel + " = " + QString::fromLatin1(ReadFile(path).toHex());
        else
            out << rel + " <not a regular file>";
    }
    out.sort();
    return out;
}

void Link(const QString& Target, const QString& Name)
{
    ASSERT_TRUE(QFile::link(Target, Name)) << Name.toStdString();
}

class DeviceFolderLinksTest : public TTempFolderTest {
protected:
    static void SetUpTestSuite()
    {
        // One chip dump of the device serves every case (it is 64 MiB).
        Dumps = new QTemporaryDir;
        TFMImage image(4);
        image.Add(16, ProducerData(FMDate(2024, 5, 17, 13, 45, 30), 0, Unique.toLatin1(), "P1", QByteArray(6, '\0')));
        WriteFile(Dumps->path() + "/chip.dmp", image.DumpFile(TFiscalMemory::SmallImageSize));
    }
    static void TearDownTestSuite()
    {
        delete Dumps;
        Dumps = nullptr;
    }

    void SetUp() override
    {
        // No storage folder configured: the shared data folder.
        AppServices::SetConfigStringProvider([] { return QString(); });
        SetStoredDataReaders(nullptr);
        Shared = ExcludeTrailingPathDelimiter(GetCommonDataFolder());
        Device = Shared + "/" + Unique;
        Outside = P("outside");
        WriteSources();
    }
    void TearDown() override { AppServices::SetConfigStringProvider(nullptr); }

    // A device folder as a read leaves it, and the user's files outside.
    void WriteStoredDevice()
    {
        QDir(Device).removeRecursively();
        QDir(Outside).removeRecursively();
        WriteFile(Device + "/Device.Info", "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toUtf8() + "\r\n");
        WriteFile(Device + "/FMData/FM.IDX", "earlier FM index");
        WriteFile(Device + "/FMData/FM.BIN", "earlier FM data");
        WriteFile(Device + "/FMData/Bin/FM.bin", "earlier image");
        WriteFile(Device + "/PMData/PM.IDX", "earlier PM index");
        WriteFile(Device + "/PMData/PM.BIN", "earlier PM data");
        WriteFile(Device + "/PMData/Certificates/c.cer", "earlier certificate");
        WriteFile(Outside + "/Device.Info", "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toUtf8() + "\r\nmine=1\r\n");
        WriteFile(Outside + "/FM.BIN", "the user's file");
        for (const char* folder : {"/fm/", "/pm/", "/certificates/"}) {
            WriteFile(Outside + folder + "victim.bin", "the user's data");
            WriteFile(Outside + folder + "notes.txt", "the user's notes");
        }
    }

    // The files each reader opens, outside the storage folder.
    void WriteSources()
    {
        TTestDeviceProtectedMemory documents;
        documents.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(20, Unique, 10));
        Card = P("card");
        QByteArray par(52, ' ');
        par.replace(4, 14, Unique.toLatin1().leftJustified(14, '\0'));
        par.replace(18, 14, "5250001090    ");
        WriteFile(Card + "/PAR.TXT", par);
        WriteFile(Card + "/DATA/DOC/0001/1.TXT", documents.DailyReportData(1));

        const auto text = [](const QByteArray& data) {
            return PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(data));
        };
        const QByteArray jpk = PMStreamBuilder::JPKText(1, "paragon", "2024-03-01T10:00:00Z", Unique);
        Backup = P("files/" + Unique + ".SDF");
        WriteFile(Backup, "0 0001 00000001 0002 " + text(jpk) + "\r\n");
        Dump = P("files/" + Unique + ".SDFDump");
        WriteFile(Dump, "header\r\nx|1|1|1|2|30000000000|4|5|t|6|" + text(jpk) + "\r\n");

        const QString packed = P("packed/" + Unique);
        WriteFile(packed + "/Device.Info", "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toUtf8() + "\r\n");
        WriteFile(packed + "/PMData/PM.IDX", "");
        WriteFile(packed + "/PMData/PM.BIN", "");
        Zip = P("mail/" + Unique + ".zip");
        QDir().mkpath(P("mail"));
        ZipFolder(packed, Zip);

        Chosen = P("other/" + Unique + "/FMData");
        WriteFile(P("other/" + Unique + "/Device.Info"), "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toUtf8() + "\r\n");
        WriteFile(Chosen + "/FM.IDX", "chosen index");
        WriteFile(Chosen + "/FM.BIN", "chosen data");
    }

    static void ReadFiscalMemoryFromDevice()
    {
        TTestDeviceChannel link{0, 400};
        TTestDeviceFiscalMemory fm;
        fm.Add(KindsServedAlike().first(), MinimalRecord(KindsServedAlike().first()), "2024-01-02");
        fm.Install(*link.Device);
        TDeviceInfo info;
        info.SetNumerUnikatowy(Unique);
        info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        info.SetRozmiarPamieciFiskalnej(0x3E00000);
        info.SetTrybDzialania(TTrybDzialania::TrybFiskalny);
        info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        info.SetLiczbaRekordow(fm.Records().last().Number);
        TFiscalPrinterFMReader reader(&link.Channel, &info);
        reader.Execute();
    }

    static void ReadProtectedMemoryFromDevice()
    {
        TTestDeviceChannel link{0, 300};
        TTestDeviceProtectedMemory pm;
        pm.SetDocuments(TTestDeviceProtectedMemory::MakeDocuments(20, Unique, 10));
        pm.Install(*link.Device);
        TDeviceInfo info;
        info.SetNumerUnikatowy(Unique);
        info.SetTypUrzadzenia(TTypUrzadzenia::TypDrukarka);
        info.SetRodzajProtokolu(TRodzajProtokolu::ProtokolVLT);
        info.SetLiczbaRaportowDobowych(pm.DailyReportCount());
        info.SetPierwszyRaportDobowyWPamieciChronionej(1);
        info.SetOstatniJPKID(pm.Documents().last().JPKId);
        TProtectedMemoryReaderParameters p(&info);
        p.StreamMode = true;
        p.ClearPreviousData = true;
        TProtectedMemoryReader reader(&link.Channel, &info, &p, QString(), false);
        reader.CertificateTimeout = 200;
        reader.Execute();
    }

    static inline QTemporaryDir* Dumps = nullptr;
    TDataFolderScope DataFolder;
    QString Shared, Device, Outside, Card, Backup, Dump, Zip, Chosen;
    TFormStorage Storage;
    TFakeHost Host;
    TDataOpening Opening{Host, Storage};
};

TEST_F(DeviceFolderLinksTest, EveryReaderRefusesALinkInTheDeviceFolderBeforeWritingAnything)
{
    const QString isLink = " jest dowiązaniem, a przez dowiązanie nic nie jest zapisywane ani usuwane";
    const struct {
        const char* Kind;
        QString Named; // the entry the message must name
        QString Said;  // what it must say of it
        std::function<void()> Make;
    } kinds[] = {
        {"Device.Info is a link to a file outside", Device + "/Device.Info", isLink,
         [&] {
             QFile::remove(Device + "/Device.Info");
             Link(Outside + "/Device.Info", Device + "/Device.Info");
         }},
        {"FMData is a link to a folder outside", Device + "/FMData", isLink,
         [&] {
             QDir(Device + "/FMData").removeRecursively();
             Link(Outside + "/fm", Device + "/FMData");
         }},
        {"pmdata is a link to a folder outside", Device + "/pmdata", isLink,
         [&] {
             QDir(Device + "/PMData").removeRecursively();
             Link(Outside + "/pm", Device + "/pmdata");
         }},
        {"FM.BIN in FMData is a link to a file outside", Device + "/FMData/FM.BIN", isLink,
         [&] {
             QFile::remove(Device + "/FMData/FM.BIN");
             Link(Outside + "/FM.BIN", Device + "/FMData/FM.BIN");
         }},
        {"a folder in PMData is a link to a folder outside", Device + "/PMData/Certificates", isLink,
         [&] {
             QDir(Device + "/PMData/Certificates").removeRecursively();
             Link(Outside + "/certificates", Device + "/PMData/Certificates");
         }},
        {"Device.Info is a pipe", Device + "/Device.Info", " nie jest zwykłym plikiem",
         [&] {
             QFile::remove(Device + "/Device.Info");
             ASSERT_EQ(::mkfifo(QFile::encodeName(Device + "/Device.Info").constData(), 0600), 0);
         }},
    };
    const struct {
        const char* Reader;
        std::function<void()> Read;
    } readers[] = {
        {"fiscal memory from the device", [] { ReadFiscalMemoryFromDevice(); }},
        {"protected memory from the device", [] { ReadProtectedMemoryFromDevice(); }},
        {"chip dump",
         [&] {
             Services.Dialogs->FileAnswers.push_back(Dumps->path() + "/chip.dmp");
             Opening.OpenFiscalMemoryBinaryFile(TDumpCommand::ECR64);
         }},
        {"backup", [&] { Opening.OpenVirtualECRDataFile(Backup, true); }},
        {"dump", [&] { Opening.OpenVirtualECRDataFile(Dump, true); }},
        {"card",
         [&] {
             Services.Dialogs->FileAnswers.push_back(Card);
             Opening.OpenProtectedMemoryCard();
         }},
        {"received zip", [&] { Opening.OpenReceivedZip(Zip); }},
        {"storage folder of another place",
         [&] {
             TDeviceInfo info;
             LoadDeviceInfoOfStorageFolder(info, Chosen);
             CopyIntoDeviceStorage(Chosen, info.GetFiscalMemoryStorageFolder(false), info);
         }},
    };
    for (const auto& kind : kinds) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(kind.Kind) + ", " + reader.Reader);
            WriteStoredDevice();
            kind.Make();
            const QStringList shared = Disk(Shared);
            const QStringList outside = Disk(Outside);
            try {
                reader.Read();
                ADD_FAILURE() << "not refused";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(kind.Named + kind.Said)) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().endsWith("Nic nie zostało zapisane.")) << e.Message().toStdString();
            }
            EXPECT_EQ(Disk(Shared), shared);
            EXPECT_EQ(Disk(Outside), outside);
            EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
            Host.Calls.clear();
            Services.Dialogs->FileAnswers.clear();
        }
    }
}

} // namespace

// The opening commands that store a device's data from a file, a chip dump, a
// chosen folder or a received zip, against a storage folder that already
// holds a device: what they refuse leaves the storage folder byte for byte
// as it was (no device folder made, no "Device.Info" rewritten), one rule
// on the unique number holds for every source, and a file read over a stored
// device says how many earlier documents the new store no longer holds and
// keeps what earlier reads learnt of the device.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Common.h"
#include "common/Zip.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMChipImage.h"
#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/PMStoreContents.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "viewers/StorageFolderCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <functional>

namespace {

using FMImageBuilder::TFMImage;
using TempFolder::Snapshot;
using TempFolder::WriteFile;
using namespace FMRecordBuilder;

const QString Unique = QStringLiteral("ABC1234567890");

QByteArray Text(const QByteArray& Data)
{
    return PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(Data));
}

QByteArray JPK(int64_t Id, const QString& Number)
{
    return PMStreamBuilder::JPKText(
        Id, "paragon",
        QString("2024-03-01T10:%1:%2Z").arg(Id / 60 % 60, 2, 10, QChar('0')).arg(Id % 60, 2, 10, QChar('0')), Number);
}

// A backup file of the documents From..To of the device.
QByteArray Backup(int64_t From, int64_t To, const QString& Number = Unique)
{
    QByteArray out;
    for (int64_t id = From; id <= To; ++id)
        out += "0 0001 " + QByteArray::number(id).rightJustified(8, '0') + " 0002 " + Text(JPK(id, Number)) + "\r\n";
    return out;
}

QByteArray DumpLine(int64_t Id, int Code, const QByteArray& Data)
{
    return "x|" + QByteArray::number(Id) + "|" + QByteArray::number(Code) + "|1|2|30000000000|4|5|t|6|" + Text(Data) +
           "\r\n";
}

class DataSourcesTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Config = "StorageFolderName=" + Storage() + ";";
        AppServices::SetConfigStringProvider([this] { return Config; });
        SetStoredDataReaders(nullptr);
        WriteFile(Storage() + "/notes.txt", "the user's notes");
    }
    void TearDown() override { AppServices::SetConfigStringProvider(nullptr); }

    QString Storage() const { return Tmp.path() + "/storage"; }
    QString DeviceFolder() const { return Storage() + "/" + Unique + "/"; }
    QString PMFolder() const { return DeviceFolder() + "PMData/"; }

    // Stores documents From..To of the device through the program's file
    // read, then what a device read learnt of it into its "Device.Info".
    void StoreDevice(int64_t From, int64_t To)
    {
        WriteFile(P("first.SDF"), Backup(From, To));
        Opening.OpenVirtualECRDataFile(P("first.SDF"), true);
        TDeviceInfo info;
        info.LoadFrom(DeviceFolder());
        info.SetNumerNIP("5250001090");
        info.SetNazwaUrzadzenia("Kasa A");
        info.SetDataFiskalizacji(45000.5);
        info.SaveTo(DeviceFolder());
        Host.Calls.clear();
        Services.Dialogs->Calls.clear();
    }

    QString Config;
    TFormStorage Forms;
    TFakeHost Host;
    TDataOpening Opening{Host, Forms};
};

// Refused reads: the exception's class, and the storage folder, viewers and
// boxes untouched.
TEST_F(DataSourcesTest, ARefusedReadChangesNothingInTheStorageFolder)
{
    const auto sdf = [&](const QString& Number) {
        return [this, Number] {
            WriteFile(P("bad.SDF"), Backup(1, 1, Number));
            Opening.OpenVirtualECRDataFile(P("bad.SDF"), true);
        };
    };
    const auto chipDump = [&](const QByteArray& Number) {
        return [this, Number] {
            TFMImage image(4);
            image.Add(16, ProducerData(FMDate(2024, 5, 17, 13, 45, 30), 0, Number, "P1", QByteArray(6, '\0')));
            WriteFile(P("chip.dmp"), image.DumpFile(TFiscalMemory::SmallImageSize));
            Services.Dialogs->FileAnswers.push_back(P("chip.dmp"));
            Opening.OpenFiscalMemoryBinaryFile(TDumpCommand::ECR64);
        };
    };
    // "Otwórz katalog…" on a fiscal-memory folder of another place.
    const auto chosenFolder = [&](const QString& Number) {
        return [this, Number] {
            const QString chosen = P("other/FMData");
            WriteFile(P("other/Device.Info"), "[DeviceInfo]\r\nNumerUnikatowy=" + Number.toUtf8() + "\r\n");
            WriteFile(chosen + "/FM.IDX", "");
            WriteFile(chosen + "/FM.BIN", "");
            TDeviceInfo info;
            LoadDeviceInfoOfStorageFolder(info, chosen);
            CopyIntoDeviceStorage(chosen, info.GetFiscalMemoryStorageFolder(false), info);
        };
    };
    const auto dump77 = [this] {
        WriteFile(P("bad.SDFDump"), "h\r\n" + DumpLine(1, 1, JPK(1, Unique)) + DumpLine(2, 77, "x"));
        Opening.OpenVirtualECRDataFile(P("bad.SDFDump"), true);
    };
    const QString fifteen = QStringLiteral("ABCDEFGHIJ12345");
    const struct {
        const char* Name;
        bool Stored; // over a stored device; else its first read
        std::function<void()> Read;
        const char* Exception;
    } cases[] = {
        {"dump_type_77_over_the_stored_device", true, dump77, "EUnknownDataType"},
        {"dump_type_77_as_the_first_read", false, dump77, "EUnknownDataType"},
        {"backup_tilde", true, sdf("~"), "EInvalidUniqueNumber"},
        {"backup_blank", true, sdf(" "), "EInvalidUniqueNumber"},
        {"backup_minus", true, sdf("-"), "EInvalidUniqueNumber"},
        {"backup_15_characters", true, sdf(fifteen), "EInvalidUniqueNumber"},
        {"chip_dump_tilde", true, chipDump("~"), "EInvalidUniqueNumber"},
        {"chip_dump_minus_inside", true, chipDump("AB-12"), "EInvalidUniqueNumber"},
        {"chosen_folder_tilde", true, chosenFolder("~"), "EInvalidUniqueNumber"},
        {"chosen_folder_blank_inside", true, chosenFolder("AB 12"), "EInvalidUniqueNumber"},
        {"chosen_folder_minus", true, chosenFolder("-"), "EInvalidUniqueNumber"},
        {"chosen_folder_15_characters", true, chosenFolder(fifteen), "EInvalidUniqueNumber"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(DeviceFolder()).removeRecursively();
        if (c.Stored)
            StoreDevice(1, 5);
        const QStringList before = Snapshot(Storage());
        try {
            c.Read();
            ADD_FAILURE() << "not refused";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.ClassName(), c.Exception) << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(Storage()), before);
        EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
    }
}

// A file of 60 documents over a store of 400 of the same device: the store
// is replaced, the end tells how many earlier documents it no longer holds
// (as the disk shows), and "Device.Info" keeps the tax number, the name and
// the fiscalisation date an earlier read learnt, byte for byte.
TEST_F(DataSourcesTest, AFileReadOverAStoredDeviceTellsWhatItNoLongerHolds)
{
    StoreDevice(1, 400);
    const QList<TStoredDocument> earlier = StoredDocumentsById(PMFolder());
    ASSERT_EQ(earlier.size(), 400);
    const QByteArray info = TempFolder::ReadFile(DeviceFolder() + "Device.Info");

    for (const char* name : {"newer.SDF", "newer.SDFDump"}) {
        SCOPED_TRACE(name);
        const bool dump = QString(name).endsWith("Dump");
        QByteArray file = dump ? QByteArray("h\r\n") : QByteArray();
        if (dump)
            for (int64_t id = 341; id <= 400; ++id)
                file += DumpLine(id, 1, JPK(id, Unique));
        else
            file = Backup(341, 400);
        WriteFile(P(name), file);
        Opening.OpenVirtualECRDataFile(P(name), true);

        QSet<int64_t> now;
        for (const TStoredDocument& d : StoredDocumentsById(PMFolder()))
            now.insert(d.Id);
        ASSERT_EQ(now.size(), 60);
        int64_t gone = 0;
        for (const TStoredDocument& d : earlier)
            gone += !now.contains(d.Id);
        EXPECT_EQ(
            Services.Dialogs->Texts("Warning"),
            QStringList(
                QString::fromUtf8("Dokumenty zapisane wcześniej, których nie ma w nowych danych: %1.").arg(gone)));
        EXPECT_EQ(TempFolder::ReadFile(DeviceFolder() + "Device.Info"), info);
        EXPECT_EQ(Host.Calls, QStringList({"ShowPM " + Unique, "Enable"}));
        // The next file meets the whole store again.
        StoreDevice(1, 400);
        TempFolder::WriteFile(DeviceFolder() + "Device.Info", info);
    }
}

// A received zip whose names differ only in letter case (at its root, in a
// sub-folder, or two folders) is refused naming both, before anything is
// written.
TEST_F(DataSourcesTest, AReceivedZipWithNamesDifferingOnlyInCaseIsRefused)
{
    StoreDevice(1, 5);
    WriteFile(P("a.info"), "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toUtf8() + "\r\n");
    WriteFile(P("b.info"), "[DeviceInfo]\r\nNumerUnikatowy=XYZ1\r\n");
    WriteFile(P("x.bin"), "x");
    const struct {
        const char* Name;
        std::vector<std::pair<QString, QString>> Entries;
        QString First, Second;
    } cases[] = {
        {"root", {{P("a.info"), "Device.Info"}, {P("b.info"), "DEVICE.INFO"}}, "Device.Info", "DEVICE.INFO"},
        {"sub_folder",
         {{P("a.info"), "Device.Info"}, {P("x.bin"), "PMData/PM.IDX"}, {P("x.bin"), "PMData/pm.idx"}},
         "PMData/PM.IDX",
         "PMData/pm.idx"},
        {"folders",
         {{P("a.info"), "Device.Info"}, {P("x.bin"), "PMData/PM.IDX"}, {P("x.bin"), "pmdata/PM.BIN"}},
         "PMData",
         "pmdata"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString zip = P(QString("mail/%1.zip").arg(c.Name));
        QDir().mkpath(P("mail"));
        ZipFiles(zip, c.Entries);
        const QStringList before = Snapshot(Storage());
        try {
            Opening.OpenReceivedZip(zip);
            ADD_FAILURE() << "not refused";
        } catch (const EZipError& e) {
            EXPECT_EQ(
                e.Message(),
                QString::fromUtf8("Archiwum %1 zawiera nazwy różniące się tylko wielkością liter: \"%2\" i \"%3\".")
                    .arg(zip, c.First, c.Second));
        }
        EXPECT_EQ(Snapshot(Storage()), before);
        EXPECT_TRUE(Host.Calls.isEmpty()) << Host.Calls.join(", ").toStdString();
    }
}

} // namespace

// Save, a storage folder chosen in another place ("Otwórz katalog…") and a
// zip received by e-mail, each over data stored on a real small filesystem
// with no room for the new copy: the folder they were to replace stays as it
// was, byte for byte, and the message names the file as it would lie in that
// folder (never the working folder beside it), the system's reason and what
// became of the earlier data, in both languages.
#include "app/DataOpening.h"

#include "FakeViewers.h"
#include "app/FormStorage.h"
#include "app/StoredDataReaders.h"
#include "common/Exception.h"
#include "common/SettingsStore.h"
#include "common/Zip.h"
#include "device_model/DeviceInfo.h"
#include "support/DataFolderScope.h"
#include "support/EnglishScope.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"
#include "viewers/StorageFolderCopy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <functional>

namespace {

using TempFolder::Snapshot;
using TempFolder::WriteFile;

// Names the device folder in every copy and is written into each Device.Info.
const QString Unique = QStringLiteral("QXB1234567890");

// Bytes that do not compress, so the archive's entry needs its full size.
QByteArray Noise(int Size, uint32_t Seed)
{
    // Each byte takes bits 16 and up of one linear congruential step, because the low bits of such
    // a generator repeat quickly. The same seed gives the same bytes.
    QByteArray out(Size, Qt::Uninitialized);
    for (char& c : out) {
        Seed = Seed * 1103515245u + 12345u;
        c = char(Seed >> 16);
    }
    return out;
}

// A device folder: Device.Info (one page of the disk), then a store whose
// PM.BIN needs far more than the room left.
void WriteDevice(const QString& Folder, uint32_t Seed)
{
    // Kept small, so it fits the room left on the disk while PM.BIN does not.
    WriteFile(Folder + "/Device.Info", "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toUtf8() + "\r\n");
    // 64 KB of bytes that do not compress, against the 8192 bytes left free in the test, so each
    // copy runs out of room at PM.BIN.
    WriteFile(Folder + "/PMData/PM.BIN", Noise(64 * 1024, Seed));
    // Seed + 1 gives the index bytes that differ from PM.BIN.
    WriteFile(Folder + "/PMData/PM.IDX", Noise(100, Seed + 1));
}

// Each test gets a 1 MiB filesystem of its own, with the program's storage folder on it.
class FullDiskFolderCopiesTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        // If the filesystem cannot be mounted, the test stops here with the reason.
        ASSERT_TRUE(Disk.Mounted()) << Disk.Error().toStdString();
        Storage = Disk.Path() + "/storage";
        // The provider captures this, so TearDown resets it to nullptr before the fixture is
        // destroyed.
        AppServices::SetConfigStringProvider([this] { return "StorageFolderName=" + Storage + ";"; });
        SetStoredDataReaders(nullptr);
    }
    void TearDown() override { AppServices::SetConfigStringProvider(nullptr); }

    // Members are built in declaration order, so Host and FormStorage exist before Opening is
    // built from them.
    TDataFolderScope DataFolder;
    TSmallFilesystem Disk{1024 * 1024};
    QString Storage;
    TFormStorage FormStorage;
    TFakeHost Host;
    TDataOpening Opening{Host, FormStorage};
};

TEST_F(FullDiskFolderCopiesTest, AFullDiskKeepsTheFolderAndNamesItsOwnFileTheReasonAndTheEarlierData)
{
    // The device folder inside the storage that the received zip and the chosen folder are copied
    // into.
    const QString device = Storage + "/" + Unique;
    const QString source = P("source/" + Unique);
    WriteDevice(source, 7);
    WriteDevice(P("chosen/" + Unique), 11);
    QDir().mkpath(P("mail"));
    // The zip holds the source's three files under the paths they have inside a device folder.
    ZipFiles(P("mail/received.zip"), {{source + "/Device.Info", "Device.Info"},
                                      {source + "/PMData/PM.BIN", "PMData/PM.BIN"},
                                      {source + "/PMData/PM.IDX", "PMData/PM.IDX"}});
    // The system's reason for ENOSPC, as the message text gives it in each language.
    const QString noSpacePl = "Brak wolnego miejsca na urządzeniu";
    const QString noSpaceEn = "No space left on device";

    const struct {
        const char* Name;
        std::function<void()> Run;
        QString Polish, English;
    } cases[] = {
        {"save over an earlier save",
         [&] {
             // Registers a protected-memory viewer, so Save has data to copy. The queued answer is
             // the folder the fake dialog returns.
             Host.Add(TViewerKind::ProtectedMemory, source + "/PMData/", Unique);
             Services.Dialogs->FileAnswers.push_back(Disk.Path() + "/backup");
             Opening.Save();
         },
         "Nie można skopiować pliku " + source + "/PMData/PM.BIN do " + Disk.Path() + "/backup/" + Unique +
             "/PMData/PM.BIN: " + noSpacePl + ".\r\nDane zapisane wcześniej w folderze " + Disk.Path() + "/backup/" +
             Unique + " pozostały bez zmian.",
         "Cannot copy the file " + source + "/PMData/PM.BIN to " + Disk.Path() + "/backup/" + Unique +
             "/PMData/PM.BIN: " + noSpaceEn + ".\r\nThe data stored earlier in the folder " + Disk.Path() + "/backup/" +
             Unique + " have been left unchanged."},
        {"save into a new folder",
         [&] {
             Host.Add(TViewerKind::ProtectedMemory, source + "/PMData/", Unique);
             Services.Dialogs->FileAnswers.push_back(Disk.Path() + "/fresh");
             Opening.Save();
         },
         "Nie można skopiować pliku " + source + "/PMData/PM.BIN do " + Disk.Path() + "/fresh/" + Unique +
             "/PMData/PM.BIN: " + noSpacePl + ".\r\nFolder " + Disk.Path() + "/fresh/" + Unique +
             " nie został utworzony.",
         "Cannot copy the file " + source + "/PMData/PM.BIN to " + Disk.Path() + "/fresh/" + Unique +
             "/PMData/PM.BIN: " + noSpaceEn + ".\r\nThe folder " + Disk.Path() + "/fresh/" + Unique +
             " was not created."},
        {"storage folder of another place",
         [&] {
             // Reads the chosen folder's device info first, because the target storage folder is
             // taken from it.
             TDeviceInfo info;
             LoadDeviceInfoOfStorageFolder(info, P("chosen/" + Unique + "/PMData"));
             CopyIntoDeviceStorage(P("chosen/" + Unique + "/PMData"), info.GetProtectedMemoryStorageFolder(false),
                                   info);
         },
         "Nie można skopiować pliku " + P("chosen/" + Unique) + "/PMData/PM.BIN do " + device + "/PMData/PM.BIN: " +
             noSpacePl + ".\r\nDane zapisane wcześniej w folderze " + device + "/PMData pozostały bez zmian.",
         "Cannot copy the file " + P("chosen/" + Unique) + "/PMData/PM.BIN to " + device + "/PMData/PM.BIN: " +
             noSpaceEn + ".\r\nThe data stored earlier in the folder " + device + "/PMData have been left unchanged."},
        {"received zip", [&] { Opening.OpenReceivedZip(P("mail/received.zip")); },
         "Nie można zapisać pliku " + device + "/PMData/PM.BIN: " + noSpacePl +
             ".\r\nDane zapisane wcześniej w folderze " + device + " pozostały bez zmian.",
         "Cannot write the file " + device + "/PMData/PM.BIN: " + noSpaceEn +
             ".\r\nThe data stored earlier in the folder " + device + " have been left unchanged."},
    };
    // Each case runs once in Polish and once in English, over the same prepared state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const bool english : {false, true}) {
            SCOPED_TRACE(english ? "English" : "Polish");
            // The stored device and an earlier save, each of other bytes.
            for (const char* folder : {"storage", "backup", "fresh"})
                QDir(Disk.Path() + "/" + folder).removeRecursively();
            // The seeds 1 and 3 differ from the source's 7 and the chosen folder's 11, so a
            // wrongly copied file changes the snapshot.
            WriteDevice(device, 1);
            WriteDevice(Disk.Path() + "/backup/" + Unique, 3);
            // The fresh folder exists but is empty, so the save has to create the device folder
            // inside it.
            QDir().mkpath(Disk.Path() + "/fresh");
            // The snapshot covers the whole disk, not just the target folder.
            const QStringList before = Snapshot(Disk.Path());
            // 8192 bytes are left: enough for Device.Info, far too little for the 64 KB PM.BIN.
            ASSERT_TRUE(Disk.Fill(8192));
            QString message;
            {
                // The English scope lasts only while the case runs, so the message is built in
                // English; in the Polish round the scope stays empty.
                std::unique_ptr<TEnglishScope> scope;
                if (english)
                    scope = std::make_unique<TEnglishScope>(P("english"));
                try {
                    c.Run();
                    ADD_FAILURE() << "copied on a full disk";
                } catch (const Exception& e) {
                    message = e.Message();
                }
            }
            // Room is freed before the comparison, so the whole disk must match the state taken
            // before Fill.
            Disk.Free();
            EXPECT_EQ(Snapshot(Disk.Path()), before);
            // The whole message is compared: the file as it lies in the target folder, the reason
            // and the fate of the earlier data.
            EXPECT_EQ(message, english ? c.English : c.Polish);
        }
    }
}

} // namespace

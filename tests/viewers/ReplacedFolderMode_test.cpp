// A store folder replaced whole by a read keeps the mode of the folder it
// replaces, and a new one gets the mode a plain mkdir gives under the umask:
// through a protected-memory file read, the opening of a chosen storage
// folder and a chip dump.

#include "support/FMImageBuilder.h"
#include "support/FMRecordBuilderMore.h"
#include "support/PMStreamBuilder.h"
#include "support/TempFolderTest.h"
#include "device_link/ProtectedMemoryFileReader.h"
#include "device_model/DeviceInfo.h"
#include "device_model/FMChipImage.h"
#include "viewers/StorageFolderCopy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace TempFolder;

namespace {

// Each case builds a storage folder under the fixture's temporary folder, sometimes with the
// device's own store folder already there at a chosen mode. It then drives one of three operations
// into that folder and compares the store folder's permission bits afterwards. Storage, Info and
// Own all name the same tree, so each operation writes where the check looks. The test's table
// pairs each operation with the store it replaces. The outer loop runs every operation over every
// earlier mode.
const QString Unique = QStringLiteral("QXB1234567890");

mode_t ModeOf(const QString& Path)
{
    struct stat st {};
    // Keeps the setuid, setgid and sticky bits as well as the permissions, so a stray special bit
    // fails the comparison. A missing path gives 0.
    return ::lstat(QFile::encodeName(Path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The mode a plain mkdir gives here.
mode_t PlainFolderMode()
{
    // The umask can only be read by setting it, so it is set to 0 and put straight back. With a
    // mask of 022 the result is 0777 & ~022 = 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777 & ~mask;
}

class ReplacedFolderMode : public TTempFolderTest {
public:
    QString Storage() const { return P("storage"); }
    // The storage folder is handed over in the device info's text, so each operation writes under
    // this fixture's folder.
    TDeviceInfo Info() const { return TDeviceInfo("StorageFolderName=" + Storage() + ";"); }
    QString Own(const QString& Store) const { return Storage() + "/" + Unique + "/" + Store; }

    void ReadProtectedMemoryFile()
    {
        const QByteArray jpk = PMStreamBuilder::JPKText(8, "paragon", "2024-03-01T10:00:00Z", Unique);
        WriteFile(P("a.SDFDump"), "header|line\r\nx|8|1|1|2|30000000000|4|5|t|6|" +
                                      PMStreamBuilder::Base64URL(PMStreamBuilder::Zlib(jpk)) + "\r\n");
        TDeviceInfo info = Info();
        TProtectedMemoryFileReader reader(&info, P("a.SDFDump"), true);
        ASSERT_TRUE(reader.Execute());
    }

    void OpenStorageFolder()
    {
        WriteFile(P("chosen/" + Unique + "/Device.Info"),
                  "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toLatin1() + "\r\n");
        WriteFile(P("chosen/" + Unique + "/PMData/PM.IDX"), "index");
        TDeviceInfo info = Info();
        LoadDeviceInfoOfStorageFolder(info, P("chosen/" + Unique + "/PMData"));
        ASSERT_EQ(info.NumerUnikatowy(), Unique);
        ASSERT_TRUE(CopyIntoDeviceStorage(P("chosen/" + Unique + "/PMData"), Own("PMData"), info));
    }

    void OpenChipDump()
    {
        using namespace FMRecordBuilder;
        const QByteArray date = FMDate(2024, 5, 17, 13, 45, 30);
        FMImageBuilder::TFMImage b(8);
        b.Add(16, ProducerData(date, 0, Unique.toLatin1(), "P1", QByteArray(6, '\0')));
        b.Add(20, MinimalRecord(20));
        WriteFile(P("chip.dmp"), b.DumpFile(31 * 4096));
        TDeviceInfo info = Info();
        OpenFiscalMemoryDumpFile(P("chip.dmp"), TFiscalMemoryType::FiscalMemoryECR64, info);
    }
};

TEST_F(ReplacedFolderMode, TheReplacedFolderKeepsItsModeAndANewOneHasAPlainFoldersMode)
{
    const struct {
        const char* Name;
        const char* Store;
        void (ReplacedFolderMode::*Run)();
    } operations[] = {
        {"protected_memory_file_read", "PMData", &ReplacedFolderMode::ReadProtectedMemoryFile},
        {"storage_folder_opening", "PMData", &ReplacedFolderMode::OpenStorageFolder},
        {"chip_dump", "FMData", &ReplacedFolderMode::OpenChipDump},
    };
    // 0: no earlier folder.
    for (const mode_t earlier : {mode_t(0755), mode_t(0750), mode_t(0711), mode_t(0)}) {
        for (const auto& op : operations) {
            SCOPED_TRACE(std::string(op.Name) + " over " + std::to_string(earlier));
            // Clearing the whole storage folder keeps the previous operation's store from counting
            // as the earlier folder.
            QDir(Storage()).removeRecursively();
            const QString own = Own(op.Store);
            if (earlier != 0) {
                WriteFile(Storage() + "/" + Unique + "/Device.Info",
                          "[DeviceInfo]\r\nNumerUnikatowy=" + Unique.toLatin1() + "\r\n");
                // chmod comes after mkpath because mkpath's mode is cut by the umask. Only chmod
                // sets the exact bits being tested.
                QDir().mkpath(own);
                ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), earlier), 0);
            }
            (this->*op.Run)();
            ASSERT_TRUE(QFileInfo(own).isDir());
            // With an earlier 0750 the replaced folder must still be 0750. With 0 it must match a
            // fresh mkdir, such as 0755 under umask 022.
            EXPECT_EQ(ModeOf(own), earlier != 0 ? earlier : PlainFolderMode());
        }
    }
}

} // namespace

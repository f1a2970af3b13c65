// Opening a chosen storage folder: the same folder however it is written is
// used as it is; another folder replaces the device's own folder only with a
// complete copy.

#include "viewers/StorageFolderCopy.h"

#include "common/ProgressInfo.h"
#include "device_model/DeviceInfo.h"
#include "support/TempFolderTest.h"

#include <QDir>
#include <QFile>

using namespace TempFolder;

namespace {

// Fixture builds a device whose own folder holds FM.IDX and FM.BIN inside the temp folder, with a
// Device.Info beside that folder naming the device "Old", so each test can see whether either was
// rewritten.
class StorageFolderCopyTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Info = std::make_unique<TDeviceInfo>("StorageFolderName=" + P("store") + ";CreateLog=0;");
        Info->SetNumerUnikatowy("ABC12345678");
        Info->SetNazwaUrzadzenia("Printer");
        // Own is derived from the unique number set just above, so it must be read after
        // SetNumerUnikatowy; the tests use it as store/ABC12345678/FMData with a trailing slash.
        Own = Info->GetFiscalMemoryStorageFolder(false);
        WriteFile(Own + "FM.IDX", "own index");
        WriteFile(Own + "FM.BIN", "own data");
        // Device.Info says "Old" while the device is named "Printer": a copy that succeeds
        // rewrites it, and a refused or failed one leaves it.
        WriteFile(P("store/ABC12345678/Device.Info"), "[DeviceInfo]\r\nNazwaUrzadzenia=Old\r\n");
    }
    // Entries are relative to Own, with folders marked by a trailing slash, as the expected lists
    // show.
    QStringList OwnTree() const { return Tree(Own); }

    std::unique_ptr<TDeviceInfo> Info;
    QString Own;
};

TEST_F(StorageFolderCopyTest, TheSameFolderHoweverWrittenIsUsedAsItIs)
{
    QDir().mkpath(P("links"));
    // The link reaches the device folder by another path, so the matching way only passes if links
    // are resolved rather than text compared.
    ASSERT_TRUE(QFile::link(P("store/ABC12345678"), P("links/device")));
    // cleanPath drops Own's trailing slash; adding "//" then gives a doubled separator as another
    // form.
    const QString withoutSlash = QDir::cleanPath(Own);
    const QStringList ways = {Own,
                              withoutSlash,
                              withoutSlash + "//",
                              P("links/device/FMData"),
                              P("store/ABC12345678/FMData/../FMData/"),
                              P("store/./ABC12345678/FMData")};
    for (const QString& way : ways) {
        SCOPED_TRACE(way.toStdString());
        EXPECT_TRUE(IsSameFolder(way, Own));
        // False means no copy was made; the checks after it show the files and Device.Info
        // unchanged.
        EXPECT_FALSE(CopyIntoDeviceStorage(way, Own, *Info));
        EXPECT_EQ(OwnTree(), QStringList({"FM.BIN", "FM.IDX"}));
        EXPECT_EQ(ReadFile(Own + "FM.IDX"), "own index");
        // Device.Info was not rewritten either.
        EXPECT_EQ(ReadFile(P("store/ABC12345678/Device.Info")), "[DeviceInfo]\r\nNazwaUrzadzenia=Old\r\n");
    }
}

TEST_F(StorageFolderCopyTest, LetterCaseIsNotFolded)
{
    // Paths differing only in letter case count as different folders.
    EXPECT_FALSE(IsSameFolder(P("store/ABC12345678/FMData"), P("store/ABC12345678/fmdata")));
    EXPECT_FALSE(IsSameFolder(P("a"), P("A")));
}

TEST_F(StorageFolderCopyTest, AnotherFolderReplacesTheOwnFolderWithACompleteCopy)
{
    WriteFile(P("chosen/FMData/FM.IDX"), "new index");
    WriteFile(P("chosen/FMData/FM.BIN"), "new data");
    WriteFile(P("chosen/FMData/Certificates/a.crt"), "cert");
    // The nested Certificates folder must come along, and the old files are gone afterwards.
    EXPECT_TRUE(CopyIntoDeviceStorage(P("chosen/FMData/"), Own, *Info));
    EXPECT_EQ(OwnTree(), QStringList({"Certificates/", "Certificates/a.crt", "FM.BIN", "FM.IDX"}));
    EXPECT_EQ(ReadFile(Own + "FM.IDX"), "new index");
    // No working folder is left beside the device's folder, and the source
    // stays as it was.
    EXPECT_EQ(QDir(P("store/ABC12345678")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Device.Info", "FMData"}));
    EXPECT_EQ(ReadFile(P("chosen/FMData/FM.IDX")), "new index");
    // Reading Device.Info back shows the current name "Printer" replaced "Old".
    TDeviceInfo back("");
    back.LoadFrom(P("store/ABC12345678"));
    EXPECT_EQ(back.NazwaUrzadzenia(), QString("Printer"));
}

TEST_F(StorageFolderCopyTest, AMissingOwnFolderIsMade)
{
    // With the whole storage root gone, the copy has to create both FMData and Device.Info.
    QDir(P("store")).removeRecursively();
    WriteFile(P("chosen/FMData/FM.IDX"), "new index");
    EXPECT_TRUE(CopyIntoDeviceStorage(P("chosen/FMData"), Own, *Info));
    EXPECT_EQ(OwnTree(), QStringList({"FM.IDX"}));
    EXPECT_TRUE(QFile::exists(P("store/ABC12345678/Device.Info")));
}

TEST_F(StorageFolderCopyTest, ACopyFailingHalfWayLeavesTheOwnFolderIntact)
{
    for (const char* name : {"a.001", "b.001", "c.001", "d.001"})
        WriteFile(P("chosen/FMData/") + name, name);
    // The user cancels the copy after its first file.
    Services.Progress->CancelRequests = {false, true};
    Services.Dialogs->ConfirmAnswers = {true};
    EXPECT_THROW(CopyIntoDeviceStorage(P("chosen/FMData"), Own, *Info), EOperationCancelledByUser);
    // The original files are still there, so files copied before the cancel did not land in Own.
    EXPECT_EQ(OwnTree(), QStringList({"FM.BIN", "FM.IDX"}));
    EXPECT_EQ(ReadFile(Own + "FM.BIN"), "own data");
    EXPECT_EQ(QDir(P("store/ABC12345678")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Device.Info", "FMData"}));
    EXPECT_EQ(ReadFile(P("store/ABC12345678/Device.Info")), "[DeviceInfo]\r\nNazwaUrzadzenia=Old\r\n");
}

TEST_F(StorageFolderCopyTest, FoldersInsideEachOtherAreRefused)
{
    WriteFile(Own + "sub/FM.IDX", "inner");
    // Source inside Own, then Own inside the source (store holds Own): both throw and nothing
    // moves.
    EXPECT_THROW(CopyIntoDeviceStorage(Own + "sub", Own, *Info), EStorageFolderCopyError);
    EXPECT_THROW(CopyIntoDeviceStorage(P("store"), Own, *Info), EStorageFolderCopyError);
    EXPECT_EQ(OwnTree(), QStringList({"FM.BIN", "FM.IDX", "sub/", "sub/FM.IDX"}));
}

TEST_F(StorageFolderCopyTest, AnUnusableUniqueNumberStopsBeforeAnythingIsTouched)
{
    WriteFile(P("chosen/FMData/FM.IDX"), "new index");
    // One fixture serves every number, so damage from an earlier pass would show in the later
    // checks.
    for (const char* number : {"..", "a/b", "???", ""}) {
        SCOPED_TRACE(number);
        Info->SetNumerUnikatowy(number);
        EXPECT_THROW(CopyIntoDeviceStorage(P("chosen/FMData"), Own, *Info), EInvalidUniqueNumber);
        EXPECT_EQ(OwnTree(), QStringList({"FM.BIN", "FM.IDX"}));
    }
}

TEST_F(StorageFolderCopyTest, DeviceInfoIsReadFromTheFoldersParent)
{
    WriteFile(P("chosen/Device.Info"), "[DeviceInfo]\r\nNazwaUrzadzenia=Chosen\r\nNumerUnikatowy=XYZ\r\n");
    TDeviceInfo read("");
    // Device.Info is read from chosen, the parent of FMData, even though the path ends in a slash.
    LoadDeviceInfoOfStorageFolder(read, P("chosen/FMData/"));
    EXPECT_EQ(read.NazwaUrzadzenia(), QString("Chosen"));
    EXPECT_EQ(read.NumerUnikatowy(), QString("XYZ"));
}

} // namespace

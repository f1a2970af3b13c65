// A replacement clears what an interrupted run left beside its target: the
// program's own working folders and files, recognised by name alone. A link
// of such a name goes itself, never what it points to; a working folder or
// file of a run still going on stays; names that merely resemble the program's stay.

#include "support/TempFolderTest.h"
#include "common/FolderReplacement.h"
#include "common/Leftovers.h"
#include "common/WholeFileSave.h"
#include "common/WorkingFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

using namespace TempFolder;

namespace {

class FolderReplacementLeftovers : public TTempFolderTest {
protected:
    QString Storage() const { return P("storage"); }
    QString Device() const { return P("storage/DEV1"); }
    // A folder holding a file.
    void Folder(const QString& Path) { WriteFile(Path + "/PM.IDX", "partial"); }
    void Link(const QString& Target, const QString& Path) { ASSERT_TRUE(QFile::link(Target, Path)); }
};

TEST_F(FolderReplacementLeftovers, WhatAnInterruptedRunLeftGoesAndNothingElse)
{
    WriteFile(Device() + "/Device.Info", "[DeviceInfo]\r\n");
    Folder(Device() + "/FMData");
    // Outside the storage folder: what links point to.
    Folder(P("outside/folder"));
    WriteFile(P("outside/file"), "the user's");
    const QStringList outside = Snapshot(P("outside"));

    const struct {
        const char* Path; // in the temporary folder
        char Kind;        // 'd' folder with a file, 'f' file, 'l' link to a folder, 'k' link to a file
        bool Removed;
    } cases[] = {
        // In the device folder.
        {"storage/DEV1/.FMData.reading-Ab12Cd", 'd', true},
        {"storage/DEV1/.PMData.reading-ZZZZZZ", 'd', true},
        // A visible name is the user's, whatever it looks like.
        {"storage/DEV1/Device.Info.aBcDeF", 'f', false},
        {"storage/DEV1/Device.Info.backup", 'f', false},
        {"storage/DEV1/Device.Info.kopia1", 'f', false},
        {"storage/DEV1/.Device.Info.saving-Q1w2E3", 'f', true},
        {"storage/DEV1/.PMData.reading-LINK00", 'l', true},
        {"storage/DEV1/.Device.Info.saving-LINK11", 'k', true},
        {"storage/DEV1/Device.Info.LINK11", 'k', false},
        {"storage/DEV1/.unzip-000000", 'd', true},
        {"storage/DEV1/Device.Info.bak", 'f', false},
        {"storage/DEV1/Device.Info.ABCDEFG", 'f', false},
        {"storage/DEV1/Device.Info.ABC-EF", 'f', false},
        {"storage/DEV1/.FMData.reading-ABC", 'd', false},
        {"storage/DEV1/FMData.reading-ABCDEF", 'd', false},
        {"storage/DEV1/.reading-ABCDEF", 'd', false},
        {"storage/DEV1/.FMData.reading-ABCDEF.x", 'd', false},
        {"storage/DEV1/Device.Info.DIR000", 'd', false},
        {"storage/DEV1/.PMData.reading-FILE00", 'f', false},
        // In the storage folder above it.
        {"storage/.DEV2.reading-x1Y2z3", 'd', true},
        {"storage/.received-AbCdEf", 'd', true},
        {"storage/.unzip-QwErTy", 'd', true},
        {"storage/.settings.ini.saving-123456", 'f', true},
        {"storage/.received-LINK22", 'l', true},
        {"storage/.received-ABCDE", 'd', false},
        {"storage/received-ABCDEF", 'd', false},
        {"storage/.received-ABCDEF-", 'd', false},
        {"storage/.unzip-old-ABCDEF", 'd', false},  // may hold the only copy of a replaced file
        {"storage/Device.Info.ABCDEF", 'f', false}, // not a device folder
        {"storage/.saving-ABCDEF", 'f', false},
    };
    for (const auto& c : cases) {
        const QString path = P(c.Path);
        switch (c.Kind) {
        case 'd':
            Folder(path);
            break;
        case 'f':
            WriteFile(path, "bytes");
            break;
        case 'l':
            Link(P("outside/folder"), path);
            break;
        case 'k':
            Link(P("outside/file"), path);
            break;
        }
    }
    // A run still going on in this process.
    TWorkingFolder live(Device(), ".PMData.reading-");
    ASSERT_TRUE(live.IsValid());
    WriteFile(live.Path() + "/PM.IDX", "being written");
    // A save still going on: it holds a lock on its working file.
    const QString liveSave = Device() + "/.Device.Info.saving-LiVe00";
    WriteFile(liveSave, "being saved");
    const int liveSaveFd = ::open(QFile::encodeName(liveSave).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveSaveFd, 0);
    ASSERT_EQ(::flock(liveSaveFd, LOCK_EX | LOCK_NB), 0);

    TFolderReplacement replacement(Device() + "/FMData", false);
    EXPECT_EQ(ReadFile(liveSave), "being saved");
    ::close(liveSaveFd);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const QFileInfo fi(P(c.Path));
        EXPECT_EQ(!fi.exists() && !fi.isSymLink(), c.Removed);
    }
    EXPECT_EQ(ReadFile(live.Path() + "/PM.IDX"), "being written");
    EXPECT_EQ(Snapshot(P("outside")), outside);
    EXPECT_EQ(ReadFile(Device() + "/FMData/PM.IDX"), "partial");
    // The replacement's own folder is not taken for a leftover either.
    EXPECT_TRUE(QFileInfo(replacement.Folder()).isDir());
}

// A replacement of a device folder clears the storage folder; a visible name
// is the user's there too.
TEST_F(FolderReplacementLeftovers, ADeviceFolderReplacementClearsTheStorageFolder)
{
    Folder(Storage() + "/.DEV1.reading-AAAAAA");
    WriteFile(Storage() + "/.DEV1.saving-BBBBBB", "x");
    WriteFile(Storage() + "/Device.Info.CCCCCC", "x");
    Folder(Storage() + "/DEV1/.FMData.reading-DDDDDD");
    {
        TFolderReplacement replacement(Storage() + "/DEV1", false);
        WriteFile(replacement.Folder() + "Device.Info", "new");
        replacement.Commit();
    }
    EXPECT_EQ(Tree(Storage()), QStringList({"DEV1/", "DEV1/Device.Info", "Device.Info.CCCCCC"}));
}

// The program's start and the opening of a device folder clear what a killed
// run left in the storage folder and the device folder, whatever the kind of
// run: a whole copy of a store, the fresh folder of a device read for the
// first time. A run still going on keeps its folder; the user's names stay.
TEST_F(FolderReplacementLeftovers, TheStartAndTheOpeningClearWhatAKilledRunLeft)
{
    const struct {
        const char* Name;
        std::function<void(const QString& Storage, const QString& Device)> Recover;
    } ways[] = {
        {"start", [](const QString& Storage, const QString&) { RecoverStorageFolder(Storage); }},
        {"opening", [](const QString&, const QString& Device) { RecoverDeviceFolder(Device + "/"); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        QDir(Storage()).removeRecursively();
        WriteFile(Device() + "/Device.Info", "[DeviceInfo]\r\n");
        Folder(Device() + "/PMData");
        Folder(Device() + "/.PMData.reading-Ab12Cd");
        WriteFile(Device() + "/.Device.Info.saving-Q1w2E3", "half");
        Folder(Storage() + "/.DEV2.reading-x1Y2z3");
        Folder(Storage() + "/DEV3/.FMData.reading-x1Y2z3");
        Folder(Device() + "/.PMData.reading-ABC"); // the user's
        TWorkingFolder liveStore(Device(), ".PMData.reading-");
        TWorkingFolder liveDevice(Storage(), ".DEV4.reading-");
        ASSERT_TRUE(liveStore.IsValid() && liveDevice.IsValid());
        WriteFile(liveStore.Path() + "/PM.IDX", "being written");
        const QString live = QFileInfo(liveStore.Path()).fileName();
        const QString liveNew = QFileInfo(liveDevice.Path()).fileName();

        way.Recover(Storage(), Device());
        QStringList expected{".PMData.reading-ABC/",
                             ".PMData.reading-ABC/PM.IDX",
                             live + "/",
                             live + "/PM.IDX",
                             "Device.Info",
                             "PMData/",
                             "PMData/PM.IDX"};
        expected.sort();
        EXPECT_EQ(Tree(Device()), expected);
        EXPECT_FALSE(QFileInfo::exists(Storage() + "/.DEV2.reading-x1Y2z3"));
        EXPECT_TRUE(QFileInfo(Storage() + "/" + liveNew).isDir());
        // The start walks every device folder; the opening only the one it opens.
        EXPECT_EQ(QFileInfo::exists(Storage() + "/DEV3/.FMData.reading-x1Y2z3"), QString(way.Name) == "opening");
    }
}

// A store's new file written under a working name (where the file system has
// no unnamed files) or a replacing save, killed before its file took its
// name, left a working file in a store folder or in a folder of one: the
// opening of the device folder removes it, and so does the start where the
// file system has no unnamed files (elsewhere no new file of a store ever
// has a working name, and the start reads no store). A link of such a name
// goes itself; a file still being written stays; the store's files and the
// user's names stay.
TEST_F(FolderReplacementLeftovers, TheStartAndTheOpeningClearWorkingFilesInStores)
{
    const QString document = QString::fromUtf8("00000009 2024-03-01 08·56·00,211.PR");
    const QStringList left{"PMData/." + document + ".saving-Ab12Cd", "PMData/Certificates/.3.crt.saving-x1Y2z3",
                           "FMData/.FM.BIN.saving-Q1w2E3", "PMData/.link.saving-LINK00"};
    const QStringList kept{"Device.Info",
                           "FMData/",
                           "FMData/FM.BIN",
                           "PMData/",
                           "PMData/" + document,
                           "PMData/" + document + ".saving-Ab12Cd",
                           "PMData/.hidden",
                           "PMData/.5.crt.saving-LIVE00",
                           "PMData/Certificates/",
                           "PMData/Certificates/3.crt",
                           "PMData/Certificates/.3.crt.saving-x1Y"};
    const struct {
        const char* Name;
        bool Refused; // the file system has no unnamed files
        bool Cleared;
        std::function<void(const QString& Storage, const QString& Device)> Recover;
    } ways[] = {
        {"start", true, true, [](const QString& Storage, const QString&) { RecoverStorageFolder(Storage); }},
        {"start, unnamed files", false, false,
         [](const QString& Storage, const QString&) { RecoverStorageFolder(Storage); }},
        {"opening", false, true, [](const QString&, const QString& Device) { RecoverDeviceFolder(Device + "/"); }},
    };
    WriteFile(P("outside"), "the user's");
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        TWholeFileSave::SetUnnamedFilesAllowed(!way.Refused);
        QDir(Storage()).removeRecursively();
        for (const QString& file : kept)
            if (!file.endsWith('/'))
                WriteFile(Device() + "/" + file, "kept");
        for (const QString& file : left)
            if (file.contains("link"))
                Link(P("outside"), Device() + "/" + file);
            else
                WriteFile(Device() + "/" + file, "half");
        // Being written: its writer holds it locked.
        const int live =
            ::open(QFile::encodeName(Device() + "/PMData/.5.crt.saving-LIVE00").constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(live, 0);
        ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

        way.Recover(Storage(), Device());
        ::close(live);
        TWholeFileSave::SetUnnamedFilesAllowed(true);
        QStringList expected = kept;
        if (!way.Cleared)
            expected << left;
        expected.sort();
        EXPECT_EQ(Tree(Device()), expected);
        EXPECT_EQ(ReadFile(P("outside")), "the user's");
    }
}

} // namespace

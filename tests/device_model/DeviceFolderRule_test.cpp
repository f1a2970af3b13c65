// The rule on the folder a device's data go into, folder by folder as they
// lie on the disk: absent, empty and device folders may receive the data; the
// program's own folders (any letter case), folders of other files, links,
// files and folders outside the storage folder may not. Asking changes
// nothing, and a folder refused is never created by the device's folders.
#include "device_model/DeviceFolderRule.h"

#include "device_model/DeviceInfo.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <sys/stat.h>

namespace {

using TempFolder::Tree;
using TempFolder::WriteFile;

class DeviceFolderRuleTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        Storage = P("storage");
        WriteFile(P("storage/Reports/raport.pdf"), "report");
        QDir().mkpath(P("storage/Logs"));
        QDir().mkpath(P("storage/EMPTY1"));
        WriteFile(P("storage/DEV1/Device.Info"), "[DeviceInfo]\r\n");
        WriteFile(P("storage/DEV1/notes.txt"), "kept with the device");
        WriteFile(P("storage/DEV2/pmdata/PM.IDX"), "");
        WriteFile(P("storage/DEV3/.PMData.reading-Ab12Cd/PM.IDX"), "");
        WriteFile(P("storage/Faktury/f1.pdf"), "invoice");
        WriteFile(P("storage/Hidden/.directory"), "x");
        WriteFile(P("storage/FILE1"), "a file");
        WriteFile(P("elsewhere/DEV4/Device.Info"), "[DeviceInfo]\r\n");
        QFile::link(P("elsewhere/DEV4"), P("storage/LINKED"));
    }
    QString Storage;
};

TEST_F(DeviceFolderRuleTest, WhichFoldersMayReceiveADevicesData)
{
    const QString program = "to folder programu, a nie folder urządzenia";
    const QString other = "zawiera inne pliki, a nie dane urządzenia";
    const struct {
        const char* Name;
        QString Refusal;
    } cases[] = {
        {"NEW1", ""},
        {"EMPTY1", ""},
        {"DEV1", ""},
        {"DEV2", ""},
        {"DEV3", ""},
        {"Reports", program},
        {"REPORTS", program},
        {"reports", program},
        {"Logs", program},
        {"lOGS", program},
        {"Downloaded", program},
        {"DOWNLOADED", program},
        {"attachments", program},
        {"AttachMents", program},
        {"Faktury", other},
        {"Hidden", other},
        {"FILE1", "to plik, a nie folder urządzenia"},
        {"LINKED", "to dowiązanie, a nie folder urządzenia"},
    };
    const QStringList before = Tree(Storage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DeviceFolderRefusal(Storage + "/" + c.Name, Storage), c.Refusal);
        EXPECT_EQ(DeviceFolderRefusal(Storage + "/" + c.Name + "/", Storage + "/"), c.Refusal);
    }
    // A folder that does not lie directly in the storage folder.
    EXPECT_EQ(DeviceFolderRefusal(P("elsewhere/DEV4"), Storage), "nie leży w folderze danych " + Storage);
    EXPECT_EQ(Tree(Storage), before);
}

// A device folder may receive the data only when nothing of its data is a
// link or other than a regular file or folder, at any depth of the stores,
// in any letter case; the refusal names the entry. Other names are the
// user's and stay out of it.
TEST_F(DeviceFolderRuleTest, WhatADeviceFoldersDataMayBe)
{
    WriteFile(P("outside/f"), "the user's file");
    QDir().mkpath(P("outside/d"));
    const QString isLink = " jest dowiązaniem, a przez dowiązanie nic nie jest zapisywane ani usuwane";
    const struct {
        const char* Entry; // below the device folder
        char Kind;         // 'f' link to a file, 'd' link to a folder, 'p' pipe, 'F' file, 'D' folder
        QString Said;      // after the entry's path; empty: the folder may receive the data
    } cases[] = {
        {"DEVICE.INFO", 'f', isLink},
        {"Device.Info", 'p', " nie jest zwykłym plikiem"},
        {"Device.Info", 'D', " nie jest zwykłym plikiem"},
        {"FMData", 'd', isLink},
        {"pmDATA", 'd', isLink},
        {"PMData", 'F', " nie jest folderem"},
        {"FMData/FM.BIN", 'f', isLink},
        {"PMData/PGData/1.png", 'f', isLink},
        {"PMData/Certificates", 'd', isLink},
        {"FMData/Bin/FM.bin", 'p', " nie jest ani zwykłym plikiem, ani folderem"},
        {"notes", 'd', ""},
        {"FMData/Bin/FM.bin", 'F', ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        const QString device = Storage + "/LNK" + QString::number(++n);
        // The other store makes it a device folder.
        const bool fm = QString(c.Entry).startsWith("FMData", Qt::CaseInsensitive);
        WriteFile(device + (fm ? "/PMData/PM.IDX" : "/FMData/FM.IDX"), "");
        const QString entry = device + "/" + c.Entry;
        QDir().mkpath(QFileInfo(entry).path());
        if (c.Kind == 'f' || c.Kind == 'd')
            ASSERT_TRUE(QFile::link(P(c.Kind == 'f' ? "outside/f" : "outside/d"), entry));
        else if (c.Kind == 'p')
            ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        else if (c.Kind == 'F')
            WriteFile(entry, "x");
        else
            QDir().mkpath(entry);
        EXPECT_EQ(DeviceFolderRefusal(device, Storage), c.Said.isEmpty() ? QString() : entry + c.Said);
    }
}

TEST_F(DeviceFolderRuleTest, TheDevicesFoldersAreNotMadeInAFolderRefused)
{
    const QStringList before = Tree(Storage);
    for (const char* name : {"Reports", "logs", "Faktury"}) {
        SCOPED_TRACE(name);
        TDeviceInfo info("StorageFolderName=" + Storage + ";");
        info.SetNumerUnikatowy(name);
        try {
            info.GetProtectedMemoryStorageFolder(true);
            ADD_FAILURE() << "not refused";
        } catch (const EDeviceFolderRefused& e) {
            EXPECT_TRUE(
                e.Message().startsWith("Folder " + Storage + "/" + name + " nie może przyjąć danych urządzenia: "))
                << e.Message().toStdString();
        }
        try {
            info.CheckDeviceFolder(P("card"));
            ADD_FAILURE() << "not refused";
        } catch (const EInvalidUniqueNumber& e) {
            EXPECT_TRUE(e.Message().startsWith("Dane z " + P("card") + " nie mogą zostać zapisane w folderze " +
                                               Storage + "/" + name + ": "))
                << e.Message().toStdString();
        }
    }
    EXPECT_EQ(Tree(Storage), before);

    // A device folder and a new one are made as before.
    TDeviceInfo info("StorageFolderName=" + Storage + ";");
    info.SetNumerUnikatowy("DEV1");
    EXPECT_EQ(info.GetProtectedMemoryStorageFolder(true), Storage + "/DEV1/PMData/");
    info.SetNumerUnikatowy("NEW1");
    EXPECT_EQ(info.GetFiscalMemoryStorageFolder(true), Storage + "/NEW1/FMData/");
    EXPECT_TRUE(QFileInfo(Storage + "/NEW1/FMData").isDir());
}

} // namespace

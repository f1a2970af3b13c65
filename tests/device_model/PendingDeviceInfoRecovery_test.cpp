// The program's start publishes a new "Device.Info" that a store folder in
// place brought along only when it describes the device of that folder, as
// the reader that wrote it made sure: its unique number names the folder and
// its NIP is the one the folder's "Device.Info" names. Anything else (a file
// that came inside a received archive or a copied folder) stays where it is
// and "Device.Info" keeps every byte.
#include "common/Leftovers.h"

#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace TempFolder;

namespace {

class PendingDeviceInfoRecovery : public TTempFolderTest {};

QByteArray Info(const char* Unique, const char* Nip, const char* Name)
{
    QByteArray text = "[DeviceInfo]\r\n";
    if (Unique)
        text += QByteArray("NumerUnikatowy=") + Unique + "\r\n";
    if (Nip)
        text += QByteArray("NumerNIP=") + Nip + "\r\n";
    return text + "NazwaUrzadzenia=" + Name + "\r\n";
}

TEST_F(PendingDeviceInfoRecovery, OnlyTheDevicesOwnNewDeviceInfoIsPublished)
{
    const QByteArray earlier = Info("ABC12345678", "1234567890", "Drukarka");
    const struct {
        const char* Name;
        const char* Folder; // the device folder in the storage folder
        QByteArray Present; // its "Device.Info"; empty: none
        const char* Store;  // the store folder holding the new one
        QByteArray Pending;
        bool Published;
    } cases[] = {
        {"the same device", "ABC12345678", earlier, "PMData", Info("ABC12345678", "1234567890", "nowa"), true},
        {"the same device, fiscal memory", "ABC12345678", earlier, "FMData", Info("ABC12345678", "1234567890", "nowa"),
         true},
        {"another NIP", "ABC12345678", earlier, "PMData", Info("ABC12345678", "9999999999", "nowa"), false},
        {"another NIP, fiscal memory", "ABC12345678", earlier, "FMData", Info("ABC12345678", "9999999999", "nowa"),
         false},
        {"a unique number leaving the folder", "ABC12345678", earlier, "PMData",
         Info("../../ESCAPED", "1234567890", "x"), false},
        {"a program folder's name", "ABC12345678", earlier, "PMData", Info("Reports", "1234567890", "x"), false},
        {"another device", "ABC12345678", earlier, "PMData", Info("OTHER1", "1234567890", "x"), false},
        {"the folder's name in another case", "ABC12345678", earlier, "PMData", Info("abc12345678", "1234567890", "x"),
         false},
        {"no unique number", "ABC12345678", earlier, "PMData", Info(nullptr, "1234567890", "x"), false},
        {"not a Device.Info", "ABC12345678", earlier, "PMData", QByteArray("\x00\x01garbage", 9), false},
        {"a program folder", "Reports", Info("Reports", "1234567890", "x"), "PMData",
         Info("Reports", "1234567890", "nowa"), false},
        {"an earlier Device.Info of an unknown NIP", "ABC12345678", Info("ABC12345678", "???", "Drukarka"), "PMData",
         Info("ABC12345678", "1234567890", "nowa"), true},
        {"an earlier Device.Info of another device", "ABC12345678", Info("OTHER1", "1234567890", "Drukarka"), "PMData",
         Info("ABC12345678", "1234567890", "nowa"), false},
        {"no earlier Device.Info", "ABC12345678", QByteArray(), "PMData", Info("ABC12345678", "1234567890", "nowa"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString storage = P("storage");
        QDir(storage).removeRecursively();
        const QString device = storage + "/" + c.Folder;
        if (!c.Present.isEmpty())
            WriteFile(device + "/Device.Info", c.Present);
        WriteFile(device + "/" + c.Store + "/PM.IDX", "index");
        WriteFile(device + "/" + c.Store + "/.Device.Info.pending", c.Pending);
        const QStringList before = Snapshot(storage);

        RecoverStorageFolder(storage);
        if (c.Published) {
            EXPECT_EQ(ReadFile(device + "/Device.Info"), c.Pending);
            EXPECT_FALSE(QFileInfo::exists(device + "/" + c.Store + "/.Device.Info.pending"));
        } else {
            EXPECT_EQ(Snapshot(storage), before);
        }
    }
}

} // namespace

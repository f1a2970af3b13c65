// Only regular files are read from outside: a pipe, a link to one, a
// character device and a folder are refused at once, before a byte is read
// and without waiting for a writer, with a message naming the file; a regular
// file and a link to one are read as before. Settings files that are no
// regular file are neither read nor written.
#include "common/IniFile.h"
#include "common/RegularFile.h"
#include "common/SettingsStore.h"
#include "common/WholeFile.h"
#include "support/NonRegularFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Fixture with a 19-byte ini file, a symbolic link to it, and the non-regular entries (pipe,
// device, folder and the like) that TNonRegularFiles makes.
class RegularFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        QFile f(Regular);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Main]\r\nKey=Value\r\n");
        f.close();
        ASSERT_TRUE(QFile::link(Regular, Tmp.path() + "/link-to-file"));
    }
    // Tmp is declared first so that its path exists when Regular and Others are initialised from
    // it.
    QTemporaryDir Tmp;
    const QString Regular = Tmp.path() + "/data.ini";
    TNonRegularFiles Others{Tmp.path()};
};

TEST_F(RegularFile, OnlyRegularFilesAreOpened)
{
    // The file and the link to it must both open, read the same bytes, and pass as settings files.
    for (const QString& name : {Regular, Tmp.path() + "/link-to-file"}) {
        QFile f(name);
        QString reason;
        ASSERT_TRUE(OpenRegularFile(f, reason)) << reason.toStdString();
        EXPECT_EQ(f.readAll(), "[Main]\r\nKey=Value\r\n");
        EXPECT_TRUE(IsUsableSettingsFile(name, reason));
    }
    for (const TNonRegularFile& o : Others.All()) {
        SCOPED_TRACE(o.Kind);
        // A folder gets its own reason; every other non-regular kind shares the device, pipe or
        // socket reason.
        const QString expected = o.Folder
                                     ? QStringLiteral("to folder, a nie plik")
                                     : QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo");
        Others.WithoutWaiting([&] {
            QFile f(o.Name);
            QString reason;
            EXPECT_FALSE(OpenRegularFile(f, reason));
            EXPECT_FALSE(f.isOpen());
            EXPECT_EQ(reason, expected);
            reason.clear();
            EXPECT_FALSE(IsUsableSettingsFile(o.Name, reason));
            EXPECT_EQ(reason, expected);

            // A refused read must also empty the output buffer, so "old" must not survive.
            QByteArray bytes = "old";
            EXPECT_FALSE(ReadWholeFile(o.Name, 1024, bytes, reason));
            EXPECT_TRUE(bytes.isEmpty());
            EXPECT_EQ(reason, expected);

            try {
                TIniFile ini(o.Name);
                ADD_FAILURE() << "read";
            } catch (const EIniFileError& e) {
                // The ini error names the file and appends the same reason.
                EXPECT_EQ(e.Message(), "Nie można odczytać pliku " + o.Name + ": " + expected);
            }
        });
    }
    // A name that is not there: missing, as before.
    QString reason;
    // A missing name is accepted as a settings file but cannot be opened (with a non-empty
    // reason), and as an ini file it reads as having no sections.
    EXPECT_TRUE(IsUsableSettingsFile(Tmp.path() + "/new.ini", reason));
    QFile missing(Tmp.path() + "/new.ini");
    EXPECT_FALSE(OpenRegularFile(missing, reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(TIniFile(Tmp.path() + "/new.ini").ReadSections().isEmpty());
}

TEST_F(RegularFile, RegularFilesAndLinksToThemReadAsBefore)
{
    for (const QString& name : {Regular, Tmp.path() + "/link-to-file"}) {
        // Section and key lookup ignore case: "main" and "key" find [Main] Key.
        EXPECT_EQ(TIniFile(name).ReadString("main", "key", ""), "Value");
        QByteArray bytes;
        QString reason;
        ASSERT_TRUE(ReadWholeFile(name, 1024, bytes, reason));
        EXPECT_EQ(bytes, "[Main]\r\nKey=Value\r\n");
        // A 4-byte limit under the 19-byte file is refused, and the message gives both sizes.
        EXPECT_FALSE(ReadWholeFile(name, 4, bytes, reason));
        EXPECT_EQ(reason, "Plik ma 19 bajtów, a dopuszczalne jest najwyżej 4 bajtów.");
        TIniSettingsStore store(name, "Main");
        EXPECT_EQ(store.ReadValue("Key", "none").toString(), "Value");
    }
}

TEST_F(RegularFile, ASettingsFileThatIsNoRegularFileIsLeftAlone)
{
    for (const TNonRegularFile& o : Others.All()) {
        SCOPED_TRACE(o.Kind);
        Others.WithoutWaiting([&] {
            TIniSettingsStore store(o.Name, "Main");
            EXPECT_EQ(store.ReadValue("Key", "default").toString(), "default");
            EXPECT_FALSE(store.Contains("Key"));
            // Writes are dropped: after Sync the key is still absent, and UseSettingsFile rejects
            // the name.
            store.WriteValue("Key", "new");
            store.Sync();
            EXPECT_FALSE(store.Contains("Key"));
            EXPECT_FALSE(UseSettingsFile(o.Name));
        });
    }
    // The folder of non-regular entries is still a folder and still empty, so nothing was created
    // in it.
    EXPECT_TRUE(QFileInfo(Others.Dir).isDir());
    EXPECT_TRUE(QDir(Others.Dir).isEmpty());
}

} // namespace

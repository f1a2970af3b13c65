// The settings file's save on a real small filesystem. Its working copy lies
// beside the file, so a full temporary folder does not stop a save. A disk
// that filled and then freed a little is named as full, with the system's
// own reason in the user's language, and the earlier file stays byte for
// byte with nothing left beside it. A working copy a kill left is removed by
// the clean-up of an interrupted run.
#include "common/WholeSettingsFile.h"

#include "common/Exception.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/Leftovers.h"
#include "common/SettingsStore.h"
#include "common/SystemErrorReason.h"
#include "common/WorkingNames.h"
#include "support/EnglishScope.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <cerrno>
#include <memory>

namespace {

using TempFolder::ReadFile;
using TempFolder::WriteFile;

const QByteArray Earlier = "[MainForm]\nLanguage=0\nCommunicationConfigString=TCPIPTimeout=3000\n";

QStringList Entries(const QString& Folder)
{
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// TMPDIR pointed elsewhere for a scope.
class TTempPathScope {
public:
    explicit TTempPathScope(const QString& Path) : FSaved(qgetenv("TMPDIR")) { qputenv("TMPDIR", Path.toUtf8()); }
    ~TTempPathScope() { qputenv("TMPDIR", FSaved); }

private:
    QByteArray FSaved;
};

class WholeSettingsFileTest : public TTempFolderTest {};

TEST_F(WholeSettingsFileTest, AFullTemporaryFolderDoesNotStopASave)
{
    TSmallFilesystem tmp(256 * 1024);
    ASSERT_TRUE(tmp.Mounted()) << tmp.Error().toStdString();
    ASSERT_TRUE(tmp.Fill(0));
    const QString file = P("config/Quorvel.ini");
    WriteFile(file, Earlier);
    TTempPathScope full(tmp.Path());
    ASSERT_EQ(QDir::tempPath(), tmp.Path());
    {
        TIniSettingsStore store(file, "MainForm");
        store.WriteValue("Language", "1");
        EXPECT_NO_THROW(store.Sync());
    }
    QSettings saved(file, QSettings::IniFormat);
    EXPECT_EQ(saved.value("MainForm/Language").toString(), "1");
    EXPECT_EQ(saved.value("MainForm/CommunicationConfigString").toString(), "TCPIPTimeout=3000");
    // The working copy went with the save.
    EXPECT_EQ(Entries(P("config")), QStringList{"Quorvel.ini"});
}

TEST_F(WholeSettingsFileTest, ADiskThatFilledAndFreedALittleIsNamedFullInTheUsersLanguage)
{
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Polish");
        std::unique_ptr<TEnglishScope> language;
        if (english)
            language = std::make_unique<TEnglishScope>(P("user"));
        TSmallFilesystem disk(512 * 1024);
        ASSERT_TRUE(disk.Mounted()) << disk.Error().toStdString();
        const QString folder = disk.Path() + "/config";
        const QString file = folder + "/Quorvel.ini";
        WriteFile(file, Earlier);
        // The temporary folder on the same disk, as it may be.
        QDir().mkpath(disk.Path() + "/tmp");
        TTempPathScope sameDisk(disk.Path() + "/tmp");
        // Room for a copy of the file, not for the merged one.
        ASSERT_TRUE(disk.Fill(8192));
        QString message;
        try {
            TIniSettingsStore store(file, "MainForm");
            store.WriteValue("Padding", QString(60000, QLatin1Char('x')));
            store.Sync();
        } catch (const EIniFileError& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, Format(rstrIniFileWriteError, file,
                                  english ? QStringLiteral("No space left on device")
                                          : QStringLiteral("Brak wolnego miejsca na urządzeniu")));
        EXPECT_EQ(ReadFile(file), Earlier);
        EXPECT_EQ(Entries(folder), QStringList{"Quorvel.ini"});
    }
}

TEST_F(WholeSettingsFileTest, AWorkingCopyAKillLeftIsRemovedByTheCleanUp)
{
    const QString folder = P("config");
    WriteFile(folder + "/Quorvel.ini", Earlier);
    const QString left = folder + "/" + SettingsFolderPrefix("Quorvel.ini") + "Ab3dE9";
    WriteFile(left + "/Quorvel.ini", Earlier);
    WriteFile(left + "/Quorvel.ini.lock", "1\n");
    RemoveLeftovers(folder);
    EXPECT_EQ(Entries(folder), QStringList{"Quorvel.ini"});
    EXPECT_EQ(ReadFile(folder + "/Quorvel.ini"), Earlier);
}

} // namespace

// The settings file's save on a real small filesystem. Its working copy lies
// beside the file, so a full temporary folder does not stop a save. A disk
// that filled and then freed a little is named as full, with the system's
// own reason in the user's language, and the earlier file stays byte for
// byte with nothing left beside it. A working copy a kill left is removed by
// the clean-up of an interrupted run. A file edited by hand with lines the
// settings library cannot read, or would not write back readably, still
// saves: those lines are left out and named, the rest is kept.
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
#include <vector>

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

struct TEditedByHand {
    const char* Name;
    QByteArray Before;
    QByteArray After; // the file after Language is saved as 1
    // What the save tells ("%1" the file), in Polish and in English; empty
    // when nothing was left out.
    QString Polish;
    QString English;
};

TEST_F(WholeSettingsFileTest, AFileEditedByHandSavesKeepingWhatTheLibraryCanKeepAndNamesTheLinesLeftOut)
{
    const std::vector<TEditedByHand> cases{
        {"a line without an equals sign", "[MainForm]\nLanguage=0\nno equals sign\nTheme=Dark\n",
         "[MainForm]\nLanguage=1\nTheme=Dark\n",
         "Wiersza 3 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: "
         "„no equals sign” (długość 14).",
         "Line 3 of the file %1 cannot be kept by the settings library; it was left out of the save: "
         "“no equals sign” (length 14)."},
        {"a text before the first section", "# notes\r\n[MainForm]\r\nLanguage=0\r\n", "[MainForm]\nLanguage=1\n",
         "Wiersza 1 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „# notes” "
         "(długość 7).",
         "Line 1 of the file %1 cannot be kept by the settings library; it was left out of the save: “# notes” "
         "(length 7)."},
        {"a section without its closing bracket", "[MainForm]\nLanguage=0\n[Other\nWidth=640\n",
         "[MainForm]\nLanguage=1\n\n[Other]\nWidth=640\n", "", ""},
        {"a quotation mark never closed", "[MainForm]\nLanguage=0\n\"open\nWidth=640\n", "[MainForm]\nLanguage=1\n",
         "Wierszy 3–4 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto je przy zapisie: „\"open…” "
         "(długość 15).",
         "Lines 3–4 of the file %1 cannot be kept by the settings library; they were left out of the save: "
         "“\"open…” (length 15)."},
        {"a key the library would not write back readably", "[MainForm]\nLanguage=0\nb/=1\nTheme=Dark\n",
         "[MainForm]\nLanguage=1\nTheme=Dark\n",
         "Wiersza 3 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „b/=1” "
         "(długość 4).",
         "Line 3 of the file %1 cannot be kept by the settings library; it was left out of the save: “b/=1” "
         "(length 4)."},
    };
    const QString folder = P("config");
    const QString file = folder + "/Quorvel.ini";
    for (const bool english : {false, true})
        for (const TEditedByHand& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (english ? ", English" : ", Polish"));
            std::unique_ptr<TEnglishScope> language;
            if (english)
                language = std::make_unique<TEnglishScope>(P("user"));
            WriteFile(file, c.Before);
            QString told;
            {
                TWholeSettingsFile settings(file);
                settings.SetValue("MainForm/Language", "1");
                try {
                    told = settings.Save();
                } catch (const EIniFileError& e) {
                    ADD_FAILURE() << e.Message().toStdString();
                }
            }
            EXPECT_EQ(ReadFile(file), c.After);
            const QString expected = english ? c.English : c.Polish;
            EXPECT_EQ(told, expected.isEmpty() ? QString() : expected.arg(file));
            EXPECT_EQ(Entries(folder), QStringList{"Quorvel.ini"});
            // The library reads the saved file whole; a later save has
            // nothing more to leave out.
            EXPECT_EQ(QSettings(file, QSettings::IniFormat).status(), QSettings::NoError);
            TWholeSettingsFile again(file);
            again.SetValue("MainForm/Language", "2");
            EXPECT_EQ(again.Save(), QString());
            QByteArray after = c.After;
            EXPECT_EQ(ReadFile(file), after.replace("Language=1", "Language=2"));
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

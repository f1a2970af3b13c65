// The program started through its own start-up path (RunProgram, as main)
// with a settings file edited by hand: a line without "=" among the main
// window's values. The program starts with the values it can read; at its end
// it saves the language changed meanwhile, leaves that line out, keeps every
// other value and tells the user which line was left out, in the language then
// in force. Both ways: a Polish user switching to English, an English one
// switching to Polish.
#include "app/MainFormCommands.h"
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "common/Translator.h"
#include "support/LanguageSwitchRun.h"
#include "support/ScratchUser.h"
#include "support/ShownBoxes.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using TempFolder::ReadFile;
using TempFolder::WriteFile;

using ProgramBoxes::Seen;

TEST(SettingsEditedByHand, TheProgramSavesItsSettingsLeavingOutALineItCannotKeepAndNamesIt)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramBoxes::WatchEveryApplication();
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "an English user" : "a Polish user");
        QTemporaryDir tmp;
        TScratchUser user(tmp.path());
        const QString folder = tmp.path() + "/config/Velanto/Quorvel";
        const QString settings = folder + "/Quorvel.ini";
        WriteFile(settings, "[MainForm]\nLanguage=" + QByteArray(english ? "1" : "0") +
                                "\nmy note: the shop's printer\nCommunicationConfigString=TCPIPTimeout=3000\n");

        const TLanguageSwitchRun run = RunSwitchingLanguage("SettingsEditedByHand_test", user.Config, english);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.AtStart, english ? TLanguage::English : TLanguage::Polish);
        EXPECT_EQ(run.Switched, english ? TLanguage::Polish : TLanguage::English);

        QStringList shown;
        for (const TShownBox& box : Seen)
            shown << box.Text;
        EXPECT_EQ(shown, QStringList{english ? "Wiersza 3 pliku " + settings +
                                                   " biblioteka ustawień nie potrafi zachować; pominięto go przy "
                                                   "zapisie: „my note: the shop's printer” (długość 27)."
                                             : "Line 3 of the file " + settings +
                                                   " cannot be kept by the settings library; it was left out of the "
                                                   "save: “my note: the shop's printer” (length 27)."});
        const QByteArray saved = ReadFile(settings);
        EXPECT_FALSE(saved.contains("my note")) << saved.toStdString();
        const QSettings read(settings, QSettings::IniFormat);
        EXPECT_EQ(read.status(), QSettings::NoError);
        EXPECT_EQ(read.value("MainForm/Language").toString(), english ? "0" : "1");
        EXPECT_EQ(read.value("MainForm/CommunicationConfigString").toString(), "TCPIPTimeout=3000");
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
    }
}

} // namespace

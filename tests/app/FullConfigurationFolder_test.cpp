// The program started through its own start-up path (RunProgram, as main)
// with a per-user configuration folder on a small filesystem that is full,
// before the dictionary "DICT.TXT" was ever written there. The program
// starts, tells the user in the user's stored language that the dictionary
// (and the manual, where carried) cannot be written, naming the file and the
// system's reason, and still switches the language with the dictionary it
// carries. At the end the changed language cannot be saved: the user is told
// so in the language then in force, the earlier settings file stays byte for
// byte and nothing is left beside it. Both ways: a Polish user switching to
// English, an English one switching to Polish.
#include "app/MainFormCommands.h"
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "common/Resources.h"
#include "common/Translator.h"
#include "support/LanguageSwitchRun.h"
#include "support/ScratchUser.h"
#include "support/ShownBoxes.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

using TempFolder::ReadFile;
using TempFolder::WriteFile;

using ProgramBoxes::Seen;

QString NotWritten(const QString& File, bool English)
{
    return English ? "Cannot write the file " + File + ": No space left on device"
                   : "Nie można zapisać pliku " + File + ": Brak wolnego miejsca na urządzeniu";
}

TEST(FullConfigurationFolder, TheProgramStartsAndTellsTheUserInTheUsersLanguage)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramBoxes::WatchEveryApplication();
    const bool manualCarried = !FindResource("Manual_PDF").isEmpty();
    // An English user first: the first start in a fresh process, before the
    // program ever loaded a catalogue of its own or of Qt's.
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "an English user" : "a Polish user");
        QTemporaryDir tmp;
        TScratchUser user(tmp.path());
        TSmallFilesystem disk(1024 * 1024);
        ASSERT_TRUE(disk.Mounted()) << disk.Error().toStdString();
        qputenv("XDG_CONFIG_HOME", (disk.Path() + "/config").toUtf8());
        const QString folder = disk.Path() + "/config/Velanto/Quorvel";
        const QString settings = folder + "/Quorvel.ini";
        const QByteArray earlier = "[MainForm]\nLanguage=" + QByteArray(english ? "1" : "0") +
                                   "\nCommunicationConfigString=TCPIPTimeout=3000\n";
        WriteFile(settings, earlier);
        ASSERT_TRUE(disk.Fill(0));

        const TLanguageSwitchRun run = RunSwitchingLanguage("FullConfigurationFolder_test", user.Config, english);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.AtStart, english ? TLanguage::English : TLanguage::Polish);
        EXPECT_EQ(run.Switched, english ? TLanguage::Polish : TLanguage::English);

        QStringList expected{NotWritten(folder + "/DICT.TXT", english)};
        if (manualCarried)
            expected << NotWritten(folder + "/Instrukcja programu Quorvel.pdf", english);
        expected << NotWritten(settings, !english);
        QStringList shown;
        for (const TShownBox& box : Seen)
            shown << box.Text;
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(ReadFile(settings), earlier);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"Quorvel.ini"});
    }
}

} // namespace

// The program started through its own start-up path (RunProgram, as main)
// with a settings file edited by hand: a line without "=" among the main
// window's values. The program starts with the values it can read; at its end
// it saves the language changed meanwhile, leaves that line out, keeps every
// other value and tells the user which line was left out, in the language then
// in force. Both ways: a Polish user switching to English, an English one
// switching to Polish. Files of every form a user may have edited keep their
// keys and form (one saved as Unicode, UTF-16 LE, too), one the program cannot
// read is kept in a copy the box names, whichever save meets them first: the
// end, the connection settings' OK, the unattended read (whose log tells it
// once).
#include "app/MainFormCommands.h"
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include "common/CodePages.h"
#include "common/Translator.h"
#include "support/LanguageSwitchRun.h"
#include "support/LaptopScreen.h"
#include "support/ScratchUser.h"
#include "support/ShownBoxes.h"
#include "support/TempFolderTest.h"
#include "support/Utf16Text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QRect>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using TempFolder::ReadFile;
using TempFolder::WriteFile;

using ProgramBoxes::Seen;

// The program's boxes are watched, and the connection settings dialog, when
// it shows, is closed with its OK.
void AcceptTheConnectionSettingsWhenShown()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ProgramBoxes::WatchEveryApplication();
    ProgramBoxes::Other = [](QDialog& dialog, std::vector<TShownBox>&) {
        if (dialog.objectName() != "CommConfigEditor")
            return false;
        dialog.accept();
        return true;
    };
}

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

// Runs the program for the scratch user: started, Commands run in its main
// window, ended.
int RunWith(const TScratchUser& User, const std::function<void(TMainForm&)>& Commands = {})
{
    QByteArray name("SettingsEditedByHand_test");
    QByteArray argument = ("ConfigString=" + User.Config).toUtf8();
    char* argv[] = {name.data(), argument.data(), nullptr};
    int argc = 2;
    return RunProgram(argc, argv, "1.0.0", [&](TMainForm& w) {
        if (Commands)
            Commands(w);
        QCoreApplication::quit();
    });
}

struct TEditedFile {
    const char* Name;
    QByteArray Before;
    QStringList Kept;    // keys the saved file holds ("Section/Key=value", as the library reads them)
    QByteArrayList Gone; // bytes the saved file no longer holds
    bool WindowsForm;    // the saved file keeps a byte order mark and CR LF line ends
    QStringList Told;    // the lines of the one box shown ("%1" the file); none when empty
    bool Unicode = false; // Before (in UTF-8 above) is written, and kept, in UTF-16 LE
};

// The saved file as the checks read it (the settings library too, which reads
// UTF-8 only): one in UTF-16 LE as UTF-8.
QByteArray AsChecked(const QByteArray& Saved, bool Unicode)
{
    if (!Unicode)
        return Saved;
    EXPECT_TRUE(Saved.startsWith("\xFF\xFE") && Saved.size() % 2 == 0);
    return Utf16Text::ToUtf8(Saved);
}

// A section of Count keys, every third of them in a line the settings
// library cannot keep: one without "=", a key ending in "/" and bytes that are
// not UTF-8 in turn.
QByteArray ManyLinesNotKept(int Count)
{
    QByteArray text = "[Notes]\n";
    for (int i = 0; i < Count; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(3, '0');
        if (i % 3 != 0)
            text += "Keep" + n + "=" + n + "\n";
        else if (i / 3 % 3 == 0)
            text += "note " + n + "\n";
        else if (i / 3 % 3 == 1)
            text += "Key" + n + "/=1\n";
        else
            text += "Lat" + n + "=\xB3\n";
    }
    return text;
}

TEST(SettingsEditedByHand, TheProgramSavesEveryFileAUserMayHaveEditedAndNamesWhatItLeftOutInABoxThatFitsALaptop)
{
    UseLaptopScreen();
    ProgramBoxes::WatchEveryApplication();
    QStringList many{"Wierszy pliku %1, których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: 30."};
    for (int k = 0; k < 10; ++k) {
        const QString n = QString::number(3 * k).rightJustified(3, '0');
        const QString line = k % 3 == 0 ? "note " + n : k % 3 == 1 ? "Key" + n + "/=1" : "Lat" + n + "=\\xB3";
        many << QString("Wiersz %1: „%2” (długość %3).").arg(3 * k + 4).arg(line).arg(line.size() - 3 * (k % 3 == 2));
    }
    many << "Kolejne pominięte wiersze: 20.";
    const std::vector<TEditedFile> cases{
        {"a file a Windows editor wrote",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nCommunicationConfigString=TCPIPTimeout=3000\r\n[Notes]\r\n"
         "Shop=G\xC5\x82\xC3\xB3wna 1\r\n",
         {"MainForm/CommunicationConfigString=TCPIPTimeout=3000", "Notes/Shop=Główna 1",
          "MainForm/ScheduleInterval=60000"},
         {},
         true,
         {}},
        {"bytes that are not UTF-8 among the main window's values and elsewhere",
         "[MainForm]\nLanguage=0\nLastStorageFolder=/home/kasa/\xB3\xF3"
         "d\xBC\n[Notes]\nLat=\xFF\xFE\xE6\nShop=x\n",
         {"Notes/Shop=x", "MainForm/ScheduleInterval=60000"},
         {"\xEF\xBF\xBD", "LastStorageFolder", "Lat="},
         false,
         {"Wierszy pliku %1, których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: 2.",
          "Wiersz 3: „LastStorageFolder=/home/kasa/\\xB3\\xF3d\\xBC” (długość 33).",
          "Wiersz 5: „Lat=\\xFF\\xFE\\xE6” (długość 7)."}},
        {"thirty lines the settings library cannot keep",
         "[MainForm]\nLanguage=0\n" + ManyLinesNotKept(90),
         {"Notes/Keep001=001", "Notes/Keep089=089", "MainForm/ScheduleInterval=60000"},
         {"note", "/=", "Lat", "\xEF\xBF\xBD"},
         false,
         many},
        {"a file a Windows editor saved as Unicode",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nCommunicationConfigString=TCPIPTimeout=3000\r\n[Notes]\r\n"
         "Shop=G\xC5\x82\xC3\xB3wna 1\r\n",
         {"MainForm/CommunicationConfigString=TCPIPTimeout=3000", "Notes/Shop=Główna 1",
          "MainForm/ScheduleInterval=60000"},
         {},
         true,
         {},
         true},
        {"a file saved as Unicode with lines the settings library cannot keep",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nCommunicationConfigString=TCPIPTimeout=3000\r\nmy note\r\n"
         "[Notes]\r\nKey/=1\r\nShop=x\r\n",
         {"MainForm/CommunicationConfigString=TCPIPTimeout=3000", "Notes/Shop=x", "MainForm/ScheduleInterval=60000"},
         {"my note", "Key/", "%00"},
         true,
         {"Wierszy pliku %1, których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: 2.",
          "Wiersz 4: „my note” (długość 7).", "Wiersz 6: „Key/=1” (długość 6)."},
         true},
        {"UTF-16 of an odd number of bytes, which the program cannot read",
         Utf16Text::FromUtf8(
             "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nCommunicationConfigString=TCPIPTimeout=3000\r\n") +
             "\n",
         {"MainForm/ScheduleInterval=60000"},
         {},
         false,
         {"Pliku %1 program nie potrafi odczytać; zapisano w jego miejsce nowy plik ustawień, a dotychczasowy "
          "zachowano bez zmian jako %1.bak."}},
    };
    for (const TEditedFile& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir tmp;
        TScratchUser user(tmp.path());
        const QString folder = tmp.path() + "/config/Velanto/Quorvel";
        const QString settings = folder + "/Quorvel.ini";
        const QByteArray before = c.Unicode ? Utf16Text::FromUtf8(c.Before) : c.Before;
        WriteFile(settings, before);

        EXPECT_EQ(RunWith(user), 0);

        QStringList told;
        for (const QString& line : c.Told)
            told << QString(line).replace("%1", settings);
        EXPECT_EQ(Seen.size(), c.Told.isEmpty() ? 0u : 1u);
        if (!c.Told.isEmpty() && !Seen.empty()) {
            const TShownBox& box = Seen.front();
            EXPECT_EQ(box.Text.split('\n'), told);
            EXPECT_EQ(box.Screen, QRect(0, 0, 1366, 768));
            EXPECT_TRUE(box.Screen.contains(box.Frame)) << box.Frame.height() << " pixels tall";
            EXPECT_TRUE(box.Screen.contains(box.Button));
        }
        EXPECT_NE(ReadFile(settings), before);
        const QByteArray saved = AsChecked(ReadFile(settings), c.Unicode);
        for (const QByteArray& gone : c.Gone)
            EXPECT_FALSE(saved.contains(gone)) << gone.toStdString() << " in " << saved.toStdString();
        EXPECT_EQ(saved.startsWith("\xEF\xBB\xBF"), c.WindowsForm);
        EXPECT_EQ(saved.count("\r\n"), c.WindowsForm ? saved.count('\n') : 0);
        // A file the program could not read is kept, whole, in the copy told.
        const bool keptAside = told.join('\n').contains(settings + ".bak");
        EXPECT_EQ(QFile::exists(settings + ".bak"), keptAside);
        if (keptAside) {
            EXPECT_EQ(ReadFile(settings + ".bak"), before);
        }
        const QString checked = tmp.path() + "/checked.ini";
        WriteFile(checked, saved);
        const QSettings read(checked, QSettings::IniFormat);
        EXPECT_EQ(read.status(), QSettings::NoError);
        for (const QString& kept : c.Kept) {
            const qsizetype equals = kept.indexOf('=');
            EXPECT_EQ(read.value(kept.left(equals)).toString(), kept.mid(equals + 1)) << kept.toStdString();
        }
        EXPECT_TRUE(read.contains("MainForm/Placement"));
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_FALSE(entry.startsWith('.')) << entry.toStdString();
    }
}

TEST(SettingsEditedByHand, WhenTheConnectionSettingsAreTheFirstToSaveTheFileTheUserIsToldWhatTheyLeftOut)
{
    AcceptTheConnectionSettingsWhenShown();
    QTemporaryDir tmp;
    TScratchUser user(tmp.path());
    const QString settings = tmp.path() + "/config/Velanto/Quorvel/Quorvel.ini";
    WriteFile(settings, "[MainForm]\nLanguage=0\nmy note: the shop's printer\n");

    EXPECT_EQ(RunWith(user, [](TMainForm& w) { w.Model().Execute(TMainCommand::Settings); }), 0);

    QStringList shown;
    for (const TShownBox& box : Seen)
        shown << box.Text;
    EXPECT_EQ(shown, QStringList{"Wiersza 3 pliku " + settings +
                                 " biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „my note: the "
                                 "shop's printer” (długość 27)."});
    const QByteArray saved = ReadFile(settings);
    EXPECT_FALSE(saved.contains("my note")) << saved.toStdString();
    const QSettings read(settings, QSettings::IniFormat);
    EXPECT_TRUE(read.contains("CommConfigEditor/Placement"));
    EXPECT_TRUE(read.contains("MainForm/Placement"));
}

struct TSavedTwice {
    const char* Name;
    QByteArray Before;
    bool Unicode;     // Before (in UTF-8 above) is written in UTF-16 LE
    QString Told;     // the one box shown, by the dialog's OK ("%1" the file)
    QByteArray After; // the saved file (as UTF-8) after its placements
};

TEST(SettingsEditedByHand,
     WhenTheConnectionSettingsSaveFirstAndTheEndSecondTheFileKeepsItsFormAndNoLineLeftOutComesBack)
{
    AcceptTheConnectionSettingsWhenShown();
    const std::vector<TSavedTwice> cases{
        {"bytes that are not UTF-8 among the main window's values",
         "[MainForm]\nLanguage=0\nMiasto=\xB3\xF3\x64\xBC\n[Notes]\nShop=x\n", false,
         "Wiersza 3 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: "
         "„Miasto=\\xB3\\xF3d\\xBC” (długość 11).",
         "\n[Notes]\nShop=x\n"},
        {"a file saved as Unicode with a line the settings library cannot keep",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nmy note\r\n[Notes]\r\nShop=G\xC5\x82\xC3\xB3wna 1\r\n", true,
         "Wiersza 3 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „my note” "
         "(długość 7).",
         "\r\n[Notes]\r\nShop=G\xC5\x82\xC3\xB3wna 1\r\n"},
    };
    for (const TSavedTwice& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir tmp;
        TScratchUser user(tmp.path());
        const QString settings = tmp.path() + "/config/Velanto/Quorvel/Quorvel.ini";
        WriteFile(settings, c.Unicode ? Utf16Text::FromUtf8(c.Before) : c.Before);

        EXPECT_EQ(RunWith(user, [](TMainForm& w) { w.Model().Execute(TMainCommand::Settings); }), 0);

        QStringList shown;
        for (const TShownBox& box : Seen)
            shown << box.Text;
        EXPECT_EQ(shown, QStringList{QString(c.Told).arg(settings)});
        const QByteArray saved = AsChecked(ReadFile(settings), c.Unicode);
        EXPECT_EQ(saved.startsWith("\xEF\xBB\xBF"), c.Unicode);
        // The main window's section, with what the run stored, and the
        // dialog's, then the user's own as it was.
        EXPECT_TRUE(saved.endsWith(c.After)) << saved.toStdString();
        EXPECT_FALSE(saved.contains("\xEF\xBF\xBD")) << saved.toStdString();
        EXPECT_FALSE(saved.contains("Miasto")) << saved.toStdString();
        EXPECT_FALSE(saved.contains("my note")) << saved.toStdString();
        const QString checked = tmp.path() + "/checked.ini";
        WriteFile(checked, saved);
        const QSettings read(checked, QSettings::IniFormat);
        EXPECT_EQ(read.status(), QSettings::NoError);
        EXPECT_TRUE(read.contains("CommConfigEditor/Placement"));
        EXPECT_TRUE(read.contains("MainForm/Placement"));
    }
}

TEST(SettingsEditedByHand, TheUnattendedReadKeepsAFileAWindowsEditorWroteAndLogsWhatItLeftOutOnce)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray text = "\xEF\xBB\xBF[MainForm]\r\nScheduleFromDailyReportNumber=17\r\nmy note\r\n"
                            "[Notes]\r\nShop=G\xC5\x82\xC3\xB3wna 1\r\n";
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "UTF-16 LE" : "UTF-8");
        QTemporaryDir tmp;
        TScratchUser user(tmp.path());
        const QString settings = tmp.path() + "/config/Velanto/Quorvel/Quorvel.ini";
        WriteFile(settings, unicode ? Utf16Text::FromUtf8(text) : text);
        // No device answers: the read fails at once and the program ends.
        QByteArray name("SettingsEditedByHand_test");
        QByteArray read("UpdateReadPM=1");
        QByteArray config = ("ConfigString=PortName=TCP/IP;Host=127.0.0.1;Port=1;ConnectionTimeout=300;CreateLog=1;"
                             "LogFolderName=" +
                             tmp.path() + "/logs/;CheckUpdates=0;StorageFolderName=" + tmp.path() + "/storage;")
                                .toUtf8();
        char* argv[] = {name.data(), read.data(), config.data(), nullptr};
        int argc = 3;
        testing::internal::CaptureStderr();
        EXPECT_NE(RunProgram(argc, argv, "1.0.0", {}), 0);
        const std::string err = testing::internal::GetCapturedStderr();

        const QString told =
            "Wiersza 3 pliku " + settings +
            " biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „my note” (długość 7).";
        EXPECT_NE(err.find(told.toStdString()), std::string::npos) << err;
        QString log;
        for (const QFileInfo& file : QDir(tmp.path() + "/logs").entryInfoList(QDir::Files))
            log += CodePages::Win1250ToText(ReadFile(file.filePath()));
        EXPECT_EQ(log.count(told), 1) << log.toStdString();
        const QByteArray saved = AsChecked(ReadFile(settings), unicode);
        EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF[MainForm]\r\n")) << saved.toStdString();
        EXPECT_TRUE(saved.endsWith("\r\n[Notes]\r\nShop=G\xC5\x82\xC3\xB3wna 1\r\n")) << saved.toStdString();
        EXPECT_TRUE(saved.contains("\r\nScheduleFromDailyReportNumber=17\r\n")) << saved.toStdString();
        EXPECT_FALSE(saved.contains("my note"));
    }
}

} // namespace

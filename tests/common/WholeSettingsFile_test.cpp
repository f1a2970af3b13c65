// The settings file's save on a real small filesystem. Its working copy lies
// beside the file, so a full temporary folder does not stop a save. A disk
// that filled and then freed a little is named as full, with the system's
// own reason in the user's language, and the earlier file stays byte for
// byte with nothing left beside it. A working copy a kill left is removed by
// the clean-up of an interrupted run. A file edited by hand with lines the
// settings library cannot read, would write back changed (bytes that are not
// UTF-8) or would not write back readably, still saves in its own form (a
// byte order mark, CR LF line ends): those lines are left out and named (many
// with the file named once, the first ten and a count), the rest is kept; the
// file is merged and saved once whatever their number, and a kill at any step
// leaves it as it was or as saved. The first save to meet them tells the user.
#include "common/WholeSettingsFile.h"

#include "common/Exception.h"
#include "common/Format.h"
#include "common/IniFile.h"
#include "common/Leftovers.h"
#include "common/SettingsStore.h"
#include "common/SystemErrorReason.h"
#include "common/WorkingNames.h"
#include "support/EnglishScope.h"
#include "support/ForkedFaultRun.h"
#include "support/SmallFilesystem.h"
#include "support/TempFolderTest.h"
#include "support/Utf16Text.h"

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

enum class TTextForm { Utf8, Utf16LE, Utf16BE };

struct TEditedByHand {
    const char* Name;
    QByteArray Before;
    QByteArray After; // the file after Language is saved as 1
    // What the save tells ("%1" the file), in Polish and in English; empty
    // when nothing was left out.
    QString Polish;
    QString English;
    // Before and After are written in UTF-8 above, in this form on disk.
    TTextForm Form = TTextForm::Utf8;
};

QByteArray InForm(const QByteArray& Text, TTextForm Form)
{
    return Form == TTextForm::Utf8 ? Text : Utf16Text::FromUtf8(Text, Form == TTextForm::Utf16LE);
}

// The status the settings library reads File with, a file in UTF-16 read
// from a copy in UTF-8, as the library reads no other.
QSettings::Status LibraryStatus(const QString& File, TTextForm Form)
{
    if (Form == TTextForm::Utf8)
        return QSettings(File, QSettings::IniFormat).status();
    const QString copy = File + ".utf8";
    WriteFile(copy, Utf16Text::ToUtf8(ReadFile(File), Form == TTextForm::Utf16LE));
    const QSettings::Status status = QSettings(copy, QSettings::IniFormat).status();
    QFile::remove(copy);
    return status;
}

TEST_F(WholeSettingsFileTest, AFileEditedByHandSavesKeepingWhatTheLibraryCanKeepAndNamesTheLinesLeftOut)
{
    const std::vector<TEditedByHand> cases{
        {"a line without an equals sign", "[MainForm]\nLanguage=0\nno equals sign\nTheme=Dark\n",
         "[MainForm]\nLanguage=1\nTheme=Dark\n",
         "Wiersza 3 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: "
         "„no equals sign” (długość 14).",
         "Line 3 of the file %1 cannot be kept by the settings library; it was left out of the save: "
         "“no equals sign” (length 14)."},
        {"a text before the first section", "# notes\r\n[MainForm]\r\nLanguage=0\r\n", "[MainForm]\r\nLanguage=1\r\n",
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
        {"a file a Windows editor wrote: a byte order mark, CR LF line ends",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nTheme=Dark\r\n",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=1\r\nTheme=Dark\r\n", "", ""},
        {"bytes that are not UTF-8", "[MainForm]\nLanguage=0\nLat=\xFF\xFE\xE6\nTheme=Dark\n",
         "[MainForm]\nLanguage=1\nTheme=Dark\n",
         "Wiersza 3 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: "
         "„Lat=\\xFF\\xFE\\xE6” (długość 7).",
         "Line 3 of the file %1 cannot be kept by the settings library; it was left out of the save: "
         "“Lat=\\xFF\\xFE\\xE6” (length 7)."},
        {"a section named in bytes that are not UTF-8, in a file a Windows editor wrote",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\n[Kasa\xB3]\r\nLat=1\r\nLon=\"\xC5\x82\"\r\n",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=1\r\n",
         "Wierszy pliku %1, których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: 3.\n"
         "Wiersz 3: „[Kasa\\xB3]” (długość 7).\nWiersz 4: „Lat=1” (długość 5).\nWiersz 5: „Lon=\"ł\"” (długość 7).",
         "Lines of the file %1 that the settings library cannot keep were left out of the save: 3.\n"
         "Line 3: “[Kasa\\xB3]” (length 7).\nLine 4: “Lat=1” (length 5).\nLine 5: “Lon=\"ł\"” (length 7)."},
        {"a key ending in an escaped slash", "[MainForm]\nLanguage=0\nb%2F=1\n", "[MainForm]\nLanguage=1\n",
         "Wiersza 3 pliku %1 biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „b%2F=1” "
         "(długość 6).",
         "Line 3 of the file %1 cannot be kept by the settings library; it was left out of the save: “b%2F=1” "
         "(length 6)."},
        {"a key ending in two slashes, which the library keeps", "[MainForm]\nLanguage=0\na\\\\=1\n",
         "[MainForm]\nLanguage=1\na\\\\=1\n", "", ""},
        {"a file a Windows editor saved as Unicode: UTF-16 LE with its byte order mark, CR LF line ends",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nCity=\xC5\x81\xC3\xB3\x64\xC5\xBA \xF0\x9F\x8F\xAA\r\n",
         "\xEF\xBB\xBF[MainForm]\r\nCity=\xC5\x81\xC3\xB3\x64\xC5\xBA \xF0\x9F\x8F\xAA\r\nLanguage=1\r\n", "", "",
         TTextForm::Utf16LE},
        {"a file in UTF-16 LE with lines the library cannot keep",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nno equals sign\r\nb/=1\r\nTheme=Dark\r\n",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=1\r\nTheme=Dark\r\n",
         "Wierszy pliku %1, których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: 2.\n"
         "Wiersz 3: „no equals sign” (długość 14).\nWiersz 4: „b/=1” (długość 4).",
         "Lines of the file %1 that the settings library cannot keep were left out of the save: 2.\n"
         "Line 3: “no equals sign” (length 14).\nLine 4: “b/=1” (length 4).",
         TTextForm::Utf16LE},
        {"a file saved as Unicode big endian", "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nTheme=Dark\r\n",
         "\xEF\xBB\xBF[MainForm]\r\nLanguage=1\r\nTheme=Dark\r\n", "", "", TTextForm::Utf16BE},
    };
    const QString folder = P("config");
    const QString file = folder + "/Quorvel.ini";
    for (const bool english : {false, true})
        for (const TEditedByHand& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (english ? ", English" : ", Polish"));
            std::unique_ptr<TEnglishScope> language;
            if (english)
                language = std::make_unique<TEnglishScope>(P("user"));
            WriteFile(file, InForm(c.Before, c.Form));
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
            EXPECT_EQ(ReadFile(file), InForm(c.After, c.Form));
            const QString expected = english ? c.English : c.Polish;
            EXPECT_EQ(told, expected.isEmpty() ? QString() : expected.arg(file));
            EXPECT_EQ(Entries(folder), QStringList{"Quorvel.ini"});
            // The library reads the saved file whole; a later save has
            // nothing more to leave out.
            EXPECT_EQ(LibraryStatus(file, c.Form), QSettings::NoError);
            TWholeSettingsFile again(file);
            again.SetValue("MainForm/Language", "2");
            EXPECT_EQ(again.Save(), QString());
            QByteArray after = c.After;
            EXPECT_EQ(ReadFile(file), InForm(after.replace("Language=1", "Language=2"), c.Form));
        }
}

// A file of the main window's language and Count more keys, every Every-th
// of them in a line the library cannot keep: one without "=", a key ending
// in "/" and bytes that are not UTF-8 in turn.
QByteArray WithLinesNotKept(int Count, int Every)
{
    QByteArray text = "[MainForm]\nLanguage=0\n";
    for (int i = 0; i < Count; ++i) {
        const QByteArray n = QByteArray::number(i).rightJustified(5, '0');
        if (i % Every != 0)
            text += "Keep" + n + "=" + n + "\n";
        else if (i / Every % 3 == 0)
            text += "note " + n + "\n";
        else if (i / Every % 3 == 1)
            text += "Key" + n + "/=1\n";
        else
            text += "Lat" + n + "=\xB3\xF3\n";
    }
    return text;
}

// The same file as the library writes it once the lines it cannot keep are
// gone and the language is 1.
QByteArray WithLinesNotKeptSaved(int Count, int Every)
{
    QByteArray text = "[MainForm]\n";
    for (int i = 0; i < Count; ++i)
        if (i % Every != 0) {
            const QByteArray n = QByteArray::number(i).rightJustified(5, '0');
            text += "Keep" + n + "=" + n + "\n";
        }
    return text + "Language=1\n";
}

QString SaveLanguage(const QString& File)
{
    try {
        TWholeSettingsFile settings(File);
        settings.SetValue("MainForm/Language", "1");
        return settings.Save();
    } catch (const Exception& e) {
        return "FAILED: " + e.Message();
    }
}

TEST_F(WholeSettingsFileTest, ManyLinesLeftOutAreToldWithTheFileNamedOnceTheFirstTenAndACount)
{
    const QString file = P("config/Quorvel.ini");
    WriteFile(file, WithLinesNotKept(60, 2));
    const QString told = SaveLanguage(file);
    EXPECT_EQ(ReadFile(file), WithLinesNotKeptSaved(60, 2));
    QStringList expected{"Wierszy pliku " + file +
                         ", których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: 30."};
    for (int k = 0; k < 10; ++k) {
        const QString n = QString::number(2 * k).rightJustified(5, '0');
        const QString line = k % 3 == 0 ? "note " + n : k % 3 == 1 ? "Key" + n + "/=1" : "Lat" + n + "=\\xB3\\xF3";
        expected
            << QString("Wiersz %1: „%2” (długość %3).").arg(2 * k + 3).arg(line).arg(line.size() - 6 * (k % 3 == 2));
    }
    expected << "Kolejne pominięte wiersze: 20.";
    EXPECT_EQ(told.split('\n'), expected);
    EXPECT_EQ(Entries(P("config")), QStringList{"Quorvel.ini"});
}

// The calls of a save that write, sync or change names in its folders.
QList<ForkedFaultRun::TCall> CallsOfSave(const QString& File)
{
    using namespace ForkedFaultRun;
    const TRun run = Run([&File] { return SaveLanguage(File).startsWith("FAILED") ? "FAILED" : "OK"; },
                         WriteCalls + NameCalls + SyncCalls + FolderCalls);
    EXPECT_EQ(run.Outcome, "OK");
    return run.Calls;
}

TEST_F(WholeSettingsFileTest, ASaveLeavingOutLinesOfALongFileChangesNamesAndSyncsAsOftenAsOneOfAShortFile)
{
    // However long the file and however many lines are left out, it is
    // merged and saved once: the calls that change names, sync and make
    // folders are as many as for a short file with one line of each kind.
    const QString file = P("config/Quorvel.ini");
    WriteFile(file, WithLinesNotKept(30, 10));
    const QList<ForkedFaultRun::TCall> one = CallsOfSave(file);
    WriteFile(file, WithLinesNotKept(300, 3));
    const QList<ForkedFaultRun::TCall> many = CallsOfSave(file);
    for (const QStringList& names : {ForkedFaultRun::NameCalls, ForkedFaultRun::SyncCalls, ForkedFaultRun::FolderCalls})
        for (const QString& name : names)
            EXPECT_EQ(ForkedFaultRun::CountOf(many, name), ForkedFaultRun::CountOf(one, name)) << name.toStdString();
    WriteFile(file, WithLinesNotKept(300, 3));
    EXPECT_EQ(SaveLanguage(file).split('\n').first(),
              "Wierszy pliku " + file +
                  ", których biblioteka ustawień nie potrafi zachować, pominięto przy zapisie: 100.");
}

TEST_F(WholeSettingsFileTest, AKillAtAnyStepOfASaveLeavingOutLinesLeavesTheFileBeforeOrAfter)
{
    const QString folder = P("config");
    const QString file = folder + "/Quorvel.ini";
    const QByteArray before = "\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\nnote\r\nKey/=1\r\nLat=\xB3\r\nTheme=Dark\r\n";
    const QByteArray after = "\xEF\xBB\xBF[MainForm]\r\nLanguage=1\r\nTheme=Dark\r\n";
    WriteFile(file, before);
    const QList<ForkedFaultRun::TCall> calls = CallsOfSave(file);
    ASSERT_EQ(ReadFile(file), after);
    for (const ForkedFaultRun::TCall& step : ForkedFaultRun::Steps(calls)) {
        SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
        WriteFile(file, before);
        const ForkedFaultRun::TRun run = ForkedFaultRun::RunWithFault(
            [&file] { return SaveLanguage(file).startsWith("FAILED") ? "FAILED" : "OK"; }, {step.Name, step.When, 0});
        EXPECT_TRUE(run.Killed);
        const QByteArray found = ReadFile(file);
        EXPECT_TRUE(found == before || found == after) << found.toStdString();
        RemoveLeftovers(folder);
        EXPECT_EQ(Entries(folder), QStringList{"Quorvel.ini"});
    }
}

struct TUnreadable {
    const char* Name;
    QByteArray Before;
    QByteArray BakBefore; // "Quorvel.ini.bak" before the save; none when empty
    const char* Copy;     // the copy the save keeps the file in
};

TEST_F(WholeSettingsFileTest, AFileTheLibraryCannotReadIsKeptAsideInAVisibleCopyBeforeItIsReplacedAndTheUserIsTold)
{
    const QByteArray odd = Utf16Text::FromUtf8("\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\n") + "\n";
    const QByteArray surrogate =
        Utf16Text::FromUtf8("\xEF\xBB\xBF[MainForm]\r\nCity=") + QByteArray("\x3C\xD8\r\0\n\0", 6);
    const QByteArray unmarked = Utf16Text::FromUtf8("[MainForm]\r\nLanguage=0\r\n");
    const std::vector<TUnreadable> cases{
        {"UTF-16 of an odd number of bytes", odd, "", "Quorvel.ini.bak"},
        {"UTF-16 with a surrogate without its pair, a copy of other bytes there", surrogate, "other",
         "Quorvel.ini.2.bak"},
        {"UTF-16 without its byte order mark, a copy a save cut short made there", unmarked, unmarked,
         "Quorvel.ini.bak"},
    };
    const QString folder = P("config");
    const QString file = folder + "/Quorvel.ini";
    for (const TUnreadable& c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(folder).removeRecursively();
        WriteFile(file, c.Before);
        if (!c.BakBefore.isEmpty())
            WriteFile(file + ".bak", c.BakBefore);
        TWholeSettingsFile settings(file);
        EXPECT_FALSE(settings.Contains("MainForm/Language"));
        settings.SetValue("MainForm/Language", "1");
        const QString copy = folder + "/" + c.Copy;
        EXPECT_EQ(settings.Save(), "Pliku " + file +
                                       " program nie potrafi odczytać; zapisano w jego miejsce nowy plik ustawień, a "
                                       "dotychczasowy zachowano bez zmian jako " +
                                       copy + ".");
        EXPECT_EQ(ReadFile(file), "[MainForm]\nLanguage=1\n");
        EXPECT_EQ(ReadFile(copy), c.Before);
        QStringList entries{"Quorvel.ini", c.Copy};
        if (!c.BakBefore.isEmpty() && c.BakBefore != c.Before) {
            EXPECT_EQ(ReadFile(file + ".bak"), c.BakBefore);
            entries << "Quorvel.ini.bak";
        }
        entries.sort();
        entries.removeDuplicates();
        EXPECT_EQ(Entries(folder), entries);
        // The new file is read; a later save keeps no second copy.
        TWholeSettingsFile again(file);
        EXPECT_EQ(again.Value("MainForm/Language").toString(), "1");
        again.SetValue("MainForm/Language", "2");
        EXPECT_EQ(again.Save(), QString());
        EXPECT_EQ(Entries(folder), entries);
    }
}

TEST_F(WholeSettingsFileTest, AKillAtAnyStepOfASaveReplacingAnUnreadableFileLeavesItOrItsCopyWhole)
{
    const QString folder = P("config");
    const QString file = folder + "/Quorvel.ini";
    const QByteArray before = Utf16Text::FromUtf8("\xEF\xBB\xBF[MainForm]\r\nLanguage=0\r\n") + "\n";
    WriteFile(file, before);
    const QList<ForkedFaultRun::TCall> calls = CallsOfSave(file);
    ASSERT_EQ(ReadFile(file), "[MainForm]\nLanguage=1\n");
    for (const ForkedFaultRun::TCall& step : ForkedFaultRun::Steps(calls)) {
        SCOPED_TRACE(ForkedFaultRun::Describe(step, "kill"));
        QDir(folder).removeRecursively();
        WriteFile(file, before);
        const ForkedFaultRun::TRun run = ForkedFaultRun::RunWithFault(
            [&file] { return SaveLanguage(file).startsWith("FAILED") ? "FAILED" : "OK"; }, {step.Name, step.When, 0});
        EXPECT_TRUE(run.Killed);
        RemoveLeftovers(folder);
        const QByteArray found = ReadFile(file);
        if (found != before) {
            EXPECT_EQ(found, "[MainForm]\nLanguage=1\n");
            EXPECT_EQ(ReadFile(file + ".bak"), before);
        }
        const QStringList entries = Entries(folder);
        EXPECT_TRUE(entries == QStringList{"Quorvel.ini"} || entries == (QStringList{"Quorvel.ini", "Quorvel.ini.bak"}))
            << entries.join(' ').toStdString();
    }
}

TEST_F(WholeSettingsFileTest, AValueReadFromALineNotUtf8IsWrittenBackOnlyChangedThoughAnotherSaveLeftTheLineOut)
{
    const QString file = P("config/Quorvel.ini");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        WriteFile(file, "[Viewer]\nFolder=/home/\xB3\xF3\nWidth=1\n");
        // A viewer's store reads the file; the main window saves first and
        // leaves the line out; the viewer's store then saves what it read.
        TWholeSettingsFile viewer(file);
        {
            TWholeSettingsFile main(file);
            main.SetValue("Viewer/Width", "2");
            EXPECT_NE(main.Save(), QString());
        }
        viewer.SetValue("Viewer/Folder", changed ? QVariant("/home/x") : viewer.Value("Viewer/Folder"));
        EXPECT_EQ(viewer.Save(), QString());
        EXPECT_EQ(ReadFile(file), changed ? "[Viewer]\nFolder=/home/x\nWidth=2\n" : "[Viewer]\nWidth=2\n");
    }
}

TEST_F(WholeSettingsFileTest, TheFirstSaveOfAStoreThatLeavesOutLinesTellsTheUser)
{
    // A form's own store (the connection settings, a window's placement) may
    // be the first to save a file edited by hand: it tells the user which
    // lines it left out, as the main window's save does, since no later save
    // meets them again.
    const QString file = P("config/Quorvel.ini");
    WriteFile(file, "[MainForm]\nLanguage=0\nno equals sign\n");
    {
        TIniSettingsStore store(file, "CommConfigEditor");
        store.WriteValue("Placement", "1");
    }
    const QString told = "Wiersza 3 pliku " + file +
                         " biblioteka ustawień nie potrafi zachować; pominięto go przy zapisie: „no equals sign” "
                         "(długość 14).";
    EXPECT_EQ(Services.Dialogs->Texts("Warning"), QStringList{told});
    EXPECT_EQ(ReadFile(file), "[CommConfigEditor]\nPlacement=1\n\n[MainForm]\nLanguage=0\n");
    {
        TIniSettingsStore store(file, "CommConfigEditor");
        store.WriteValue("Placement", "2");
    }
    EXPECT_EQ(Services.Dialogs->Texts("Warning"), QStringList{told});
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

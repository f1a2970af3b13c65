/*
 * Tests of TFormStorage: the defaults it answers with before any Restore, how Restore reads the
 * MainForm section of an INI file, that Set values stay in memory until Save writes them, and that
 * Restore and Save refuse a path that is no regular file. Restore keeps a default where the text
 * cannot be read as its type, keeps keys it has no default for, and ignores other sections. Each
 * test builds its own TFormStorage. The file tests work in a QTemporaryDir, so nothing outlives a
 * test.
 */
#include "app/FormStorage.h"

#include "common/IniFile.h"
#include "support/NonRegularFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

TEST(FormStorage, DefaultsOfEveryStoredValue)
{
    // A storage never restored answers from Defaults() alone.
    TFormStorage s;
    // Adding or removing a stored value must change this count of 40.
    EXPECT_EQ(TFormStorage::Defaults().size(), 40u);
    EXPECT_EQ(s.GetStoredValue("ProtectedMemoryReaderDocuments").toLongLong(), 511);
    EXPECT_EQ(s.GetStoredValue("ProtectedMemoryReaderClearPreviousData").toBool(), false);
    EXPECT_EQ(s.GetStoredValue("FiscalMemoryReaderToRecordNumber").toLongLong(), 2000000000);
    EXPECT_EQ(s.GetStoredValue("FiscalMemoryReaderRecordTypes").toLongLong(), 8192);
    EXPECT_EQ(s.GetStoredValue("ScheduleInterval").toLongLong(), 60000);
    // Language defaults to the text "0", so it is compared with toString.
    EXPECT_EQ(s.GetStoredValue("Language").toString(), "0");
    EXPECT_EQ(s.GetStoredValue("ActiveStyleName").toString(), "");
    EXPECT_EQ(s.GetStoredValue("ScheduleFromTime").toDouble(), 0.0);
    // Placement has no default and starts empty.
    EXPECT_TRUE(s.Placement().isEmpty());
}

TEST(FormStorage, BooleanTextsAndUnreadableValues)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/p.ini";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // CRLF line ends and the spellings yes, N, FALSE and Y show which boolean texts are
        // accepted; "maybe" and "abc" cannot be read as their types.
        f.write("[MainForm]\r\n"
                "ProtectedMemoryReaderWithIDZ=yes\r\n"
                "ProtectedMemoryReaderClearPreviousData=N\r\n"
                "ProtectedMemoryReaderStreamMode=maybe\r\n"
                "FiscalMemoryReaderUseToRecordNumber=FALSE\r\n"
                "ScheduleReadAutomatically=Y\r\n"
                "ScheduleInterval=abc\r\n"
                "FiscalMemoryReaderFromRecordNumber=17\r\n"
                "ScheduleFromTime=45123.5\r\n"
                "LastStorageFolder=/data/1234\r\n"
                "SomethingElse=kept\r\n"
                "[Other]\r\nLanguage=1\r\n");
    }
    TFormStorage s;
    s.Restore(ini);
    EXPECT_EQ(s.GetStoredValue("ProtectedMemoryReaderWithIDZ"), QVariant(true));
    EXPECT_EQ(s.GetStoredValue("ProtectedMemoryReaderClearPreviousData"), QVariant(false));
    EXPECT_EQ(s.GetStoredValue("ProtectedMemoryReaderStreamMode"), QVariant(false)); // default kept
    EXPECT_EQ(s.GetStoredValue("FiscalMemoryReaderUseToRecordNumber"), QVariant(false));
    EXPECT_EQ(s.GetStoredValue("ScheduleReadAutomatically"), QVariant(true));
    // "abc" is no number, so the default of 60000 stays.
    EXPECT_EQ(s.GetStoredValue("ScheduleInterval").toLongLong(), 60000);
    EXPECT_EQ(s.GetStoredValue("FiscalMemoryReaderFromRecordNumber").toLongLong(), 17);
    EXPECT_EQ(s.GetStoredValue("ScheduleFromTime").toDouble(), 45123.5);
    EXPECT_EQ(s.GetStoredValue("LastStorageFolder").toString(), "/data/1234");
    // A key with no default still comes back, as its raw text.
    EXPECT_EQ(s.GetStoredValue("SomethingElse").toString(), "kept");
    EXPECT_EQ(s.GetStoredValue("Language").toString(), "0"); // another section
}

TEST(FormStorage, SavedValuesComeBackAndOnlyThenReachTheFile)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/p.ini";
    TFormStorage s;
    // Restore of a path not yet created must not throw and leaves the defaults in force.
    s.Restore(ini);
    s.SetStoredValue("LastPDFFolder", "/home/u/pdf");
    s.SetStoredValue("ProtectedMemoryReaderStreamMode", true);
    s.SetStoredValue("ProtectedMemoryReaderToDateAndTime", 45000.123456789);
    s.SetStoredValue("ScheduleFromDailyReportNumber", qlonglong(5000000000LL));
    // The length 11 keeps the bytes 0x01 and 0x02 in the array; they must come back unchanged
    // after Save and Restore.
    s.SetPlacement(QByteArray("\x01\x02placement", 11));
    // Set calls change only memory; the file appears only with Save.
    EXPECT_FALSE(QFile::exists(ini));
    s.Save(ini);

    QSettings raw(ini, QSettings::IniFormat);
    // Booleans are written as "True" or "False". ClearPreviousData was never set, yet it is
    // written with its default.
    EXPECT_EQ(raw.value("MainForm/ProtectedMemoryReaderStreamMode").toString(), "True");
    EXPECT_EQ(raw.value("MainForm/ProtectedMemoryReaderClearPreviousData").toString(), "False");
    EXPECT_EQ(raw.value("MainForm/LastPDFFolder").toString(), "/home/u/pdf");

    TFormStorage back;
    back.Restore(ini);
    EXPECT_EQ(back.GetStoredValue("LastPDFFolder").toString(), "/home/u/pdf");
    EXPECT_EQ(back.GetStoredValue("ProtectedMemoryReaderStreamMode"), QVariant(true));
    // The double must come back exactly, so Save has to write every digit it needs.
    EXPECT_EQ(back.GetStoredValue("ProtectedMemoryReaderToDateAndTime").toDouble(), 45000.123456789);
    // 5000000000 does not fit in 32 bits, so this checks 64-bit integers on both write and read.
    EXPECT_EQ(back.GetStoredValue("ScheduleFromDailyReportNumber").toLongLong(), 5000000000LL);
    EXPECT_EQ(back.Placement(), QByteArray("\x01\x02placement", 11));
}

} // namespace

namespace {

// A settings file that is no regular file is refused naming it, before a
// byte is read and without waiting for a writer of a pipe; nothing is
// written into it.
TEST(FormStorage, ASettingsFileThatIsNoRegularFileIsRefused)
{
    QTemporaryDir tmp;
    // Each kind of non-regular file is created inside tmp and listed by All().
    const TNonRegularFiles others(tmp.path());
    const QString reasonNotRegular = QString::fromUtf8("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo");
    for (const TNonRegularFile& o : others.All()) {
        SCOPED_TRACE(o.Kind);
        // A folder gets its own reason; a device, pipe or socket shares the other.
        const QString reason = o.Folder ? QString::fromUtf8("to folder, a nie plik") : reasonNotRegular;
        others.WithoutWaiting([&] {
            TFormStorage storage;
            try {
                storage.Restore(o.Name);
                ADD_FAILURE() << "read";
            } catch (const EIniFileError& e) {
                // The message is the read prefix, the path as given, ": " and the reason.
                EXPECT_EQ(e.Message(), QString::fromUtf8("Nie można odczytać pliku ") + o.Name + ": " + reason);
            }
            // Save is tried on the same storage even though Restore failed.
            try {
                storage.Save(o.Name);
                ADD_FAILURE() << "written";
            } catch (const EIniFileError& e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8("Nie można zapisać pliku ") + o.Name + ": " + reason);
            }
        });
    }
    // Neither call may leave a file in the folder.
    EXPECT_TRUE(QDir(others.Dir).isEmpty());
}

} // namespace

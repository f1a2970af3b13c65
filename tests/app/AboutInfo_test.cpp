/*
 * Tests the checksum text, the two-line system description and the About form in Polish and in
 * English. The checksums are compared with an independent CRC-32 computed by python3's zlib. App()
 * creates the one QApplication on first use and sets the version to 1.0.0 on every call, so the
 * expected version texts hold whichever test runs first.
 */
#include "app/AboutInfo.h"
#include "app/gui/AboutForm.h"

#include "common/Checksums.h"
#include "common/Translator.h"
#include "common/gui/Translation.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QToolButton>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "AboutInfo_test";
    static char* argv[] = {name, nullptr};
    // Created once and never deleted; argc and argv are static because QApplication keeps
    // referring to them.
    static QApplication* app = new QApplication(argc, argv);
    QCoreApplication::setApplicationVersion("1.0.0");
    return *app;
}

// The CRC-32 of a file as python3's zlib computes it, in 8 upper-case digits.
QString PythonCRC32(const QString& fileName)
{
    QProcess p;
    p.start("python3", {"-c", "import sys,zlib;print('%08X' % zlib.crc32(open(sys.argv[1],'rb').read()))", fileName});
    // On a minute's timeout the placeholder can equal no 8-digit checksum, so the comparison
    // fails.
    if (!p.waitForFinished(60000))
        return "<python3 failed>";
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

class AboutInfoTest : public TTempFolderTest {};

TEST_F(AboutInfoTest, CheckValueAndLeadingZeros)
{
    TempFolder::WriteFile(P("check"), "123456789");
    // "123456789" is the standard CRC-32 check input, whose check value is CBF43926.
    EXPECT_EQ(CRC32Text(FileCRC32(P("check"))), "CBF43926");
    EXPECT_EQ(CRC32Text(0), "00000000");
    EXPECT_EQ(CRC32Text(0x0000ABCD), "0000ABCD");
    EXPECT_EQ(CRC32Text(0xFFFFFFFF), "FFFFFFFF");

    // A file whose checksum is below 0x10000000 keeps its leading zero.
    QByteArray bytes(4, '\0');
    // Tries the 4-byte little-endian counters 0, 1, 2, … until one's CRC is below 0x10000000, so
    // its 8-digit text must start with 0.
    for (uint32_t n = 0;; ++n) {
        for (int i = 0; i < 4; ++i)
            bytes[i] = char(n >> (8 * i));
        if (BytesCRC32(bytes) < 0x10000000)
            break;
    }
    TempFolder::WriteFile(P("small"), bytes);
    const QString shown = CRC32Text(FileCRC32(P("small")));
    EXPECT_TRUE(shown.startsWith('0')) << shown.toStdString();
    EXPECT_EQ(shown, PythonCRC32(P("small")));
}

TEST_F(AboutInfoTest, SystemTextOnTwoLines)
{
    // The expected texts drop the first "(" and the first ")" after it and break the line there,
    // e.g. "A (b) (c)" gives "A \r\nb (c)"; a text without parentheses stays as it is.
    EXPECT_EQ(TwoLineSystemText("Linux (6.1.0, x86_64)"), "Linux \r\n6.1.0, x86_64");
    EXPECT_EQ(TwoLineSystemText("A (b) (c)"), "A \r\nb (c)");
    EXPECT_EQ(TwoLineSystemText("no details"), "no details");
    const QString own = TwoLineSystemText(SystemDescription());
    EXPECT_EQ(own.count("\r\n"), 1);
    // The running system's own description is expected to contain exactly one parenthesised part.
    EXPECT_FALSE(own.contains('('));
}

TEST_F(AboutInfoTest, FormShowsVersionAndTheChecksumOfTheExecutable)
{
    App();
    const QString exe = QCoreApplication::applicationFilePath();
    TAboutForm form;
    form.Fill(exe);
    EXPECT_EQ(form.findChild<QLabel*>("VersionLabel")->text(), "Wersja 1.0.0 (64bit)");
    EXPECT_EQ(form.findChild<QLabel*>("CRC32Label")->text(), "Suma kontrolna " + PythonCRC32(exe));
    EXPECT_EQ(form.findChild<QLabel*>("OS")->text().count('\n'), 1);
    EXPECT_EQ(form.findChild<QLabel*>("NameLbl")->text(),
              "Quorvel - przeglądarka pamięci fiskalnej i chronionej kas fiskalnych online i wirtualnych");

    // The click should record exactly one information box in the test's dialog service.
    form.findChild<QToolButton*>("Compatibility")->click();
    ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Services.Dialogs->Calls[0].caption, "Informacja");
    EXPECT_TRUE(Services.Dialogs->Calls[0].text.startsWith(
        "Wersja programu 1.0.0 (64bit) jest zgodna z wcześniejszymi: \r\n\r\n1.2.1.32, "));
    EXPECT_TRUE(Services.Dialogs->Calls[0].text.endsWith("\r\n3.0.1.14, 3.0.1.32."));
}

} // namespace

namespace {

TEST_F(AboutInfoTest, EnglishLabelsAreFilledTheSameWay)
{
    App();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The language setting is written under a config folder inside the temp folder; the old value
    // is put back at the end.
    qputenv("XDG_CONFIG_HOME", P("config").toUtf8());
    CreateTranslator();
    SetLanguage(TLanguage::English);
    ASSERT_EQ(GetLanguage(), TLanguage::English);
    {
        TAboutForm form;
        form.Fill(QCoreApplication::applicationFilePath());
        EXPECT_EQ(form.windowTitle(), "About");
        EXPECT_EQ(form.VersionLabel()->text(), "Version 1.0.0 (64bit)");
        EXPECT_TRUE(form.CRC32Label()->text().startsWith("Checksum "));
        // The label is "Checksum " plus exactly 8 hex digits.
        EXPECT_EQ(form.CRC32Label()->text().size(), QString("Checksum ").size() + 8);
    }
    // Polish and a freed translator again, so later tests see the Polish texts.
    SetLanguage(TLanguage::Polish);
    FreeTranslator();
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace

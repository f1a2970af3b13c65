#include "common/Common.h"
#include "common/gui/LightenColor.h"
#include "common/FileOps.h"
#include "common/Folders.h"
#include "common/Resources.h"
#include "support/RecordingServices.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

using TempFolder::ReadFile;
using TempFolder::Tree;
using TempFolder::WriteFile;

class FileOpsTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Tmp.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Tmp.path() + "/data"));
        SetProgramName("Quorvel");
    }
    void TearDown() override { SetProgramName(QString()); }
};

TEST_F(FileOpsTest, FoldersFollowTheDesktopLocationsAndAreCreatedOnlyWhenAsked)
{
    EXPECT_EQ(GetUserDataFolder(false), P("config/Velanto/Quorvel/"));
    EXPECT_FALSE(QFileInfo::exists(P("config/Velanto/Quorvel")));
    EXPECT_EQ(GetIniFileName(), P("config/Velanto/Quorvel/Quorvel.ini"));
    EXPECT_TRUE(QFileInfo(P("config/Velanto/Quorvel")).isDir());
    EXPECT_EQ(GetCommonDataFolder(), P("data/Velanto/Ormidal/"));
    EXPECT_EQ(GetLogsFolder(false), P("data/Velanto/Ormidal/Logs/"));
    EXPECT_FALSE(QFileInfo::exists(P("data/Velanto/Ormidal/Logs")));
    EXPECT_EQ(GetDownloadedFolder(true), P("data/Velanto/Ormidal/Downloaded/"));
    EXPECT_EQ(GetReportsFolder(true), P("data/Velanto/Ormidal/Reports/"));
    EXPECT_EQ(GetAttachmentsFolder(true), P("data/Velanto/Ormidal/Attachments/"));
    EXPECT_EQ(Tree(P("data/Velanto/Ormidal")), QStringList({"Attachments/", "Downloaded/", "Reports/"}));

    // A file where a folder should be: a clear error.
    WriteFile(P("data/Velanto/Ormidal/Logs"), "x");
    try {
        GetLogsFolder(true);
        ADD_FAILURE() << "no error";
    } catch (const EFileOperationError& e) {
        EXPECT_EQ(e.Message(), "Nie można utworzyć folderu " + P("data/Velanto/Ormidal/Logs/") + ".");
    }
    WriteFile(P("plain.txt"), "x");
    EXPECT_EQ(GetFileVersionText(P("plain.txt")), QString());
}

TEST_F(FileOpsTest, CountingIncludesHiddenAndNestedFilesButNotFolders)
{
    WriteFile(P("f/a"), "");
    WriteFile(P("f/.h"), "");
    WriteFile(P("f/s/t/b"), "");
    QDir().mkpath(P("f/empty"));
    EXPECT_EQ(CountFolderFiles(P("f")), 3);
    EXPECT_EQ(CountFolderFiles(P("missing")), 0);
}

TEST_F(FileOpsTest, EmptyingShowsProgressOnlyAboveHundredFiles)
{
    for (int n : {100, 101}) {
        SCOPED_TRACE(n);
        *Services.Progress = {};
        const QString f = P(QString("e%1").arg(n));
        for (int i = 0; i < n; ++i)
            WriteFile(f + QString("/s%1/x%2").arg(i % 3).arg(i), "x");
        EmptyFolder(f);
        EXPECT_TRUE(QFileInfo(f).isDir());
        EXPECT_EQ(Tree(f), QStringList());
        EXPECT_EQ(Services.Progress->WindowsCreated, n > 100 ? 1 : 0);
        if (n > 100) {
            EXPECT_EQ(Services.Progress->MainTexts.first(), "Opróżnianie folderu " + f);
            EXPECT_EQ(Services.Progress->BarWidth, 529); // 101 of 101
            EXPECT_TRUE(Services.Progress->Destroyed);
        }
    }
    EmptyFolder(P("missing")); // already empty
}

TEST_F(FileOpsTest, EmptyingRemovesLinksWithoutFollowingThem)
{
    WriteFile(P("outside/precious"), "p");
    WriteFile(P("e/a"), "a");
    ASSERT_TRUE(QFile::link(P("outside"), P("e/link")));
    EmptyFolder(P("e"));
    EXPECT_EQ(Tree(P("e")), QStringList());
    EXPECT_EQ(ReadFile(P("outside/precious")), "p");
}

TEST_F(FileOpsTest, EmptyingReportsWhatCannotBeDeletedAndDeletesTheRest)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    WriteFile(P("r/locked/x"), "x");
    WriteFile(P("r/free"), "f");
    QFile::setPermissions(P("r/locked"), QFile::ReadOwner | QFile::ExeOwner);
    try {
        EmptyFolder(P("r"));
        ADD_FAILURE() << "no error";
    } catch (const EFileOperationError& e) {
        EXPECT_EQ(e.Message(), "Nie można usunąć pliku " + P("r/locked/x") + ".");
    }
    EXPECT_FALSE(QFileInfo::exists(P("r/free")));
    QFile::setPermissions(P("r/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FileOpsTest, CopyingReplacesSameNamesKeepsOthersAndRefusesItsOwnSubfolder)
{
    WriteFile(P("s/a.txt"), "new");
    WriteFile(P("s/sub/b.txt"), "b");
    WriteFile(P("t/a.txt"), "old");
    WriteFile(P("t/other.txt"), "o");
    CopyFolder(P("s"), P("t/"));
    EXPECT_EQ(Tree(P("t")), QStringList({"a.txt", "other.txt", "sub/", "sub/b.txt"}));
    EXPECT_EQ(ReadFile(P("t/a.txt")), "new");
    EXPECT_EQ(Services.Progress->MainTexts.first(), "Kopiowanie folderu " + P("s"));
    EXPECT_EQ(Services.Progress->BarWidth, 529);
    EXPECT_EQ(ProgressInfoForm(), nullptr);

    EXPECT_THROW(CopyFolder(P("s"), P("s/sub/deeper")), EFileOperationError);
    EXPECT_FALSE(QFileInfo::exists(P("s/sub/deeper")));
    try {
        CopyFolder(P("nothing"), P("t2"));
        ADD_FAILURE() << "no error";
    } catch (const EFileOperationError& e) {
        EXPECT_EQ(e.Message(), "Folder " + P("nothing") + " nie istnieje.");
    }
}

TEST_F(FileOpsTest, ResourcesAreWrittenOnlyWhenMissingAndFoundWithoutRegardToCase)
{
    QFile res(":/DICT.TXT");
    ASSERT_TRUE(res.open(QIODevice::ReadOnly));
    const QByteArray dict = res.readAll();
    ExtractResourceToFile(P("d1.txt"), "dictionary_txt");
    EXPECT_EQ(ReadFile(P("d1.txt")), dict);
    WriteFile(P("d2.txt"), "mine");
    ExtractResourceToFile(P("d2.txt"), "Dictionary_TXT");
    EXPECT_EQ(ReadFile(P("d2.txt")), "mine");
    try {
        ExtractResourceToFile(P("d3.txt"), "Nothing_Here");
        ADD_FAILURE() << "no error";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Nie znaleziono zasobu Nothing_Here.");
    }
    EXPECT_FALSE(QFileInfo::exists(P("d3.txt")));

    ExtractDictionary("DICT.TXT");
    EXPECT_EQ(ReadFile(P("config/Velanto/Quorvel/DICT.TXT")), dict);
    WriteFile(P("config/Velanto/Quorvel/Instrukcja programu Quorvel.pdf"), "kept");
    ExtractManual("Instrukcja programu Quorvel.pdf");
    EXPECT_EQ(ReadFile(P("config/Velanto/Quorvel/Instrukcja programu Quorvel.pdf")), "kept");
    // The carried manual, written under the name asked for.
    QFile manual(":/Manual_PDF");
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    ExtractManual("Other.pdf");
    EXPECT_EQ(ReadFile(P("config/Velanto/Quorvel/Other.pdf")), manual.readAll());
}

TEST_F(FileOpsTest, LightenColorKeepsHueAndSaturation)
{
    const QColor c = LightenColor(QColor(200, 30, 30));
    const QColor src = QColor(200, 30, 30).toHsl();
    EXPECT_EQ(c.toHsl().lightness(), 236); // 222 of 240
    EXPECT_NEAR(c.toHsl().hslHue(), src.hslHue(), 2);
    EXPECT_NEAR(c.toHsl().hslSaturation(), src.hslSaturation(), 8);
    EXPECT_EQ(ENotImplementedYet().Message(), "Ta funkcjonalność nie została jeszcze zaimplementowana");
    EXPECT_STREQ(ENotImplementedYet().ClassName(), "ENotImplementedYet");
}

} // namespace

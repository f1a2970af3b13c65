#include "common/Common.h"
#include "common/gui/LightenColor.h"
#include "common/FileOps.h"
#include "common/Folders.h"
#include "common/Resources.h"
#include "support/EnglishScope.h"
#include "support/RecordingServices.h"
#include "support/NonRegularFiles.h"
#include "support/TempFolderTest.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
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
    // The emptied folder itself keeps its rights: a file in a read-only
    // folder stays and is reported, while its sub-folders (given their rights)
    // are emptied.
    TUnprivilegedScope user(Tmp.path());
    ASSERT_TRUE(TUnprivilegedScope::RightsHold());
    WriteFile(P("r/locked.txt"), "x");
    WriteFile(P("r/sub/free"), "f");
    QFile::setPermissions(P("r"), QFile::ReadOwner | QFile::ExeOwner);
    try {
        EmptyFolder(P("r"));
        ADD_FAILURE() << "no error";
    } catch (const EFileOperationError& e) {
        EXPECT_EQ(e.Message(), "Nie można usunąć pliku " + P("r/locked.txt") + ".");
    }
    EXPECT_EQ(Tree(P("r")), QStringList({"locked.txt", "sub/"}));
    QFile::setPermissions(P("r"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

TEST_F(FileOpsTest, EmptyingGivesSubFoldersTheirRightsBeforeWalkingIntoThem)
{
    // Sub-folders the user may not list, enter or change, at one and two
    // levels: one call empties them all.
    const struct {
        const char* name;
        QFile::Permissions outer;
        QFile::Permissions inner;
    } cases[] = {
        {"none", {}, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
        {"enter-only", QFile::ExeOwner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
        {"read-only", QFile::ReadOwner | QFile::ExeOwner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
        {"no-list", QFile::WriteOwner | QFile::ExeOwner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
        {"nested-none", {}, {}},
        {"nested-read-only", QFile::ReadOwner | QFile::ExeOwner, QFile::ReadOwner | QFile::ExeOwner},
    };
    TUnprivilegedScope user(Tmp.path());
    ASSERT_TRUE(TUnprivilegedScope::RightsHold());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = P(QString("e-%1").arg(c.name));
        WriteFile(root + "/free.txt", "f");
        WriteFile(root + "/locked/x.txt", "x");
        WriteFile(root + "/locked/inner/y.txt", "y");
        ASSERT_TRUE(QFile::setPermissions(root + "/locked/inner", c.inner));
        ASSERT_TRUE(QFile::setPermissions(root + "/locked", c.outer));
        EXPECT_NO_THROW(EmptyFolder(root));
        EXPECT_EQ(Tree(root), QStringList());
        EXPECT_TRUE(QFileInfo(root).isDir());
    }
}

TEST_F(FileOpsTest, CopyingNeverWritesThroughALinkInTheTarget)
{
    // A name the copy would write is a link in the target (to a folder or a
    // file outside it): refused before anything is copied, the outside
    // untouched.
    const struct {
        const char* name;
        const char* link;   // in the target
        const char* points; // outside
    } cases[] = {
        {"folder", "sub", "outside"},
        {"deeper-folder", "sub/deep", "outside"},
        {"file", "sub/f.txt", "outside/f.txt"},
        {"top-file", "a.txt", "outside/f.txt"},
        {"dangling", "sub/f.txt", "outside/none.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = P(c.name);
        WriteFile(base + "/src/a.txt", "new a");
        WriteFile(base + "/src/sub/f.txt", "new f");
        WriteFile(base + "/src/sub/deep/g.txt", "new g");
        WriteFile(base + "/outside/f.txt", "precious");
        WriteFile(base + "/outside/g.txt", "precious");
        QDir().mkpath(QFileInfo(base + "/dst/" + c.link).path());
        ASSERT_TRUE(QFile::link(base + "/" + c.points, base + "/dst/" + c.link));
        const QStringList before = Tree(base + "/dst");
        try {
            CopyFolder(base + "/src", base + "/dst");
            ADD_FAILURE() << "not refused";
        } catch (const EFileOperationError& e) {
            EXPECT_EQ(e.Message(), "Nie można skopiować folderu do " + base + "/dst/" + c.link +
                                       ": element folderu docelowego jest dowiązaniem.");
        }
        EXPECT_EQ(Tree(base + "/outside"), QStringList({"f.txt", "g.txt"}));
        EXPECT_EQ(ReadFile(base + "/outside/f.txt"), "precious");
        EXPECT_EQ(ReadFile(base + "/outside/g.txt"), "precious");
        EXPECT_EQ(Tree(base + "/dst"), before);
        EXPECT_EQ(ProgressInfoForm(), nullptr);
    }
}

// Only regular files are copied: a pipe, a device or a socket (or a link to
// one), at any depth, is refused by name before a byte is read or written,
// and the copy never waits on a pipe. A link to a regular file is copied as
// the file.
TEST_F(FileOpsTest, CopyingRefusesWhatIsNoRegularFileBeforeReadingIt)
{
    QDir().mkpath(P("specials"));
    const TNonRegularFiles specials(P("specials"));
    WriteFile(P("outside/r.txt"), "regular");
    const auto source = [&](const QString& Name, const QString& Special, const QString& Target) {
        const QString src = P(Name);
        WriteFile(src + "/a.txt", "a");
        WriteFile(src + "/sub/b.txt", "b");
        EXPECT_TRUE(QFile::link(Target, src + "/" + Special));
        return src;
    };
    // A socket the test listens on.
    WriteFile(P("sockets/a.txt"), "a");
    const QByteArray socketPath = QFile::encodeName(P("sockets/sub/sock"));
    QDir().mkpath(P("sockets/sub"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), qsizetype(sizeof address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        const char* Kind;
        QString Source;
        QString Refused;
    } cases[] = {
        // The pipe itself, first of the folder's names.
        {"pipe", P("specials"), P("specials/fifo")},
        {"link to a pipe", source("via-link", "sub/p", specials.Link), P("via-link/sub/p")},
        {"link to /dev/zero", source("zero", "zero", "/dev/zero"), P("zero/zero")},
        {"link to /dev/null", source("null", "sub/null", "/dev/null"), P("null/sub/null")},
        {"socket", P("sockets"), P("sockets/sub/sock")},
    };
    specials.WithoutWaiting([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Kind);
            const QString dst = P(QString("dst-%1").arg(c.Kind).replace(' ', '-').replace('/', '-'));
            WriteFile(dst + "/earlier.txt", "earlier");
            try {
                CopyFolder(c.Source, dst);
                ADD_FAILURE() << "not refused";
            } catch (const EFileOperationError& e) {
                EXPECT_EQ(e.Message(), "Nie można skopiować folderu " + c.Source + ": " + c.Refused +
                                           " nie jest zwykłym plikiem, lecz urządzeniem, potokiem lub gniazdem.");
            }
            EXPECT_EQ(Tree(dst), QStringList({"earlier.txt"}));
            EXPECT_EQ(ProgressInfoForm(), nullptr);
        }
    });
    ::close(sock);

    const QString src = source("regular-link", "sub/r.txt", P("outside/r.txt"));
    CopyFolder(src, P("dst-regular"));
    EXPECT_EQ(Tree(P("dst-regular")), QStringList({"a.txt", "sub/", "sub/b.txt", "sub/r.txt"}));
    EXPECT_FALSE(QFileInfo(P("dst-regular/sub/r.txt")).isSymLink());
    EXPECT_EQ(ReadFile(P("dst-regular/sub/r.txt")), "regular");
}

// A link to a folder is copied as the folder it leads to, never passed over;
// a link that would make the copy go round (to the source or a folder above
// the link) or into the target is refused by name before anything is
// written: the target keeps its earlier files.
TEST_F(FileOpsTest, CopyingCopiesWhatALinkToAFolderLeadsToAndRefusesACycle)
{
    WriteFile(P("outside/pm/PM.IDX"), "index");
    WriteFile(P("outside/pm/Certificates/c.cer"), "certificate");
    WriteFile(P("src/a.txt"), "a");
    WriteFile(P("src/sub/b.txt"), "b");
    ASSERT_TRUE(QFile::link(P("outside/pm"), P("src/PMData")));
    ASSERT_TRUE(QFile::link(P("outside/pm"), P("src/sub/again")));
    WriteFile(P("dst/earlier.txt"), "earlier");
    // The folder both links lead to is copied once, at the first link in
    // name order; the second is named with where that copy lies.
    const TFolderCopyResult copied = CopyFolder(P("src"), P("dst"));
    EXPECT_EQ(Tree(P("dst")), QStringList({"PMData/", "PMData/Certificates/", "PMData/Certificates/c.cer",
                                           "PMData/PM.IDX", "a.txt", "earlier.txt", "sub/", "sub/b.txt"}));
    EXPECT_FALSE(QFileInfo(P("dst/PMData")).isSymLink());
    EXPECT_EQ(ReadFile(P("dst/PMData/PM.IDX")), "index");
    EXPECT_EQ(ReadFile(P("dst/PMData/Certificates/c.cer")), "certificate");
    EXPECT_EQ(FolderCopyNotice(copied),
              "Nie skopiowano " + P("src/sub/again") + ": ten sam folder skopiowano już jako " + P("dst/PMData") + ".");

    const struct {
        const char* Link; // in the source
        QString LeadsTo;
        QString Said; // after "dowiązanie <link>"
    } cases[] = {
        {"sub/loop", P("src2"), " prowadzi do folderu, w którym samo leży."},
        {"sub/deep/up", "..", " prowadzi do folderu, w którym samo leży."},
        {"sub/deep/self", ".", " prowadzi do folderu, w którym samo leży."},
        {"sub/target", P("dst"), " prowadzi do folderu docelowego " + P("dst") + "."},
        {"sub/above-target", Tmp.path(), " prowadzi do folderu docelowego " + P("dst") + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Link);
        QDir(P("src2")).removeRecursively();
        WriteFile(P("src2/a.txt"), "a");
        WriteFile(P("src2/sub/deep/b.txt"), "b");
        const QString link = P("src2/") + c.Link;
        ASSERT_TRUE(QFile::link(c.LeadsTo, link));
        const QStringList before = Tree(P("dst"));
        try {
            CopyFolder(P("src2"), P("dst"));
            ADD_FAILURE() << "not refused";
        } catch (const EFileOperationError& e) {
            EXPECT_EQ(e.Message(), "Nie można skopiować folderu " + P("src2") + ": dowiązanie " + link + c.Said);
        }
        EXPECT_EQ(Tree(P("dst")), before);
        EXPECT_EQ(ProgressInfoForm(), nullptr);
    }
}

// Folders whose sub-folders hold two links each to the next level: every
// real folder is copied once, whatever the number of paths to it, so the
// work grows with the folders there are (the files written are counted on
// the disk), and each path passed over is named with where its folder was
// copied. A link to one of the source's own folders leaves that folder at
// its own place.
TEST_F(FileOpsTest, CopyingCopiesEachFolderOnceWhateverTheLinksToIt)
{
    const auto lattice = [&](const QString& Base, int Depth) {
        for (int level = 0; level <= Depth; ++level) {
            const QString folder = Base + QString("/l%1").arg(level);
            WriteFile(folder + "/f.txt", QByteArray::number(level));
            for (const char* link : {"a", "b"})
                if (level < Depth) {
                    EXPECT_TRUE(QFile::link(Base + QString("/l%1").arg(level + 1), folder + "/" + link));
                }
        }
        return Base + "/l0";
    };
    // The small lattice first: a copy that walks every path fails here at
    // once, before the deep one could keep it busy.
    for (const int depth : {3, 20}) {
        SCOPED_TRACE(depth);
        const QString dst = P(QString("lattice-copy-%1").arg(depth));
        const TFolderCopyResult copied = CopyFolder(lattice(P(QString("lattice-%1").arg(depth)), depth), dst);
        QStringList expected;
        QString path;
        for (int level = 0; level <= depth; ++level) {
            expected << path + "f.txt";
            if (level < depth)
                expected << path + "a/";
            path += "a/";
        }
        expected.sort();
        ASSERT_EQ(Tree(dst), expected);
        EXPECT_EQ(ReadFile(dst + "/" + path.chopped(2) + "f.txt"), QByteArray::number(depth));
        // The second link of each level, named as the path through the
        // links the copy took, the deepest first (as the walk met them).
        ASSERT_EQ(copied.PassedOver.size(), depth);
        for (int k = 0; k < depth; ++k) {
            const int level = depth - 1 - k;
            EXPECT_EQ(copied.PassedOver[k].Path,
                      P(QString("lattice-%1/l0").arg(depth)) + QString("/a").repeated(level) + "/b");
            EXPECT_EQ(copied.PassedOver[k].CopiedAs, dst + QString("/a").repeated(level + 1));
        }
    }

    // The words, in both languages: ten named, the rest counted.
    const TFolderCopyResult copied = CopyFolder(P("lattice-3/l0"), P("lattice-again"));
    EXPECT_EQ(FolderCopyNotice(copied),
              "Nie skopiowano " + P("lattice-3/l0/a/a/b") + ": ten sam folder skopiowano już jako " +
                  P("lattice-again/a/a/a") + ".\r\nNie skopiowano " + P("lattice-3/l0/a/b") +
                  ": ten sam folder skopiowano już jako " + P("lattice-again/a/a") + ".\r\nNie skopiowano " +
                  P("lattice-3/l0/b") + ": ten sam folder skopiowano już jako " + P("lattice-again/a") + ".");
    TFolderCopyResult many;
    for (int k = 0; k < 12; ++k)
        many.PassedOver.append({P(QString("l%1").arg(k)), P("c")});
    const QStringList lines = FolderCopyNotice(many).split("\r\n");
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[9], "Nie skopiowano " + P("l9") + ": ten sam folder skopiowano już jako " + P("c") + ".");
    EXPECT_EQ(lines[10], "Kolejne ścieżki do folderów skopiowanych już wcześniej, których nie skopiowano ponownie: 2.");
    {
        TEnglishScope english(Tmp.path() + "/english");
        const QStringList en = FolderCopyNotice(many).split("\r\n");
        ASSERT_EQ(en.size(), 11);
        EXPECT_EQ(en[0], P("l0") + " was not copied: the same folder was already copied as " + P("c") + ".");
        EXPECT_EQ(en[10], "Further paths to folders already copied, not copied again: 2.");
    }

    // A link met before the source's own folder it leads to.
    WriteFile(P("own/z/f.txt"), "z");
    ASSERT_TRUE(QFile::link(P("own/z"), P("own/a")));
    const TFolderCopyResult own = CopyFolder(P("own"), P("own-copy"));
    EXPECT_EQ(Tree(P("own-copy")), QStringList({"z/", "z/f.txt"}));
    ASSERT_EQ(own.PassedOver.size(), 1);
    EXPECT_EQ(own.PassedOver[0].Path, P("own/a"));
    EXPECT_EQ(own.PassedOver[0].CopiedAs, P("own-copy/z"));
    EXPECT_EQ(FolderCopyNotice(TFolderCopyResult()), QString());
}

// What comes from elsewhere never brings in one of the program's working
// names, whatever it is and however deep: it is left out, unread, and named;
// names that merely resemble one are the user's and are copied.
TEST_F(FileOpsTest, CopyingLeavesTheProgramsWorkingNamesOutAndNamesThem)
{
    const QString src = P("src");
    WriteFile(src + "/Device.Info", "[DeviceInfo]");
    WriteFile(src + "/PMData/PM.IDX", "index");
    const QStringList left{
        src + "/.PMData.aside-Ab12Cd",                     // a set-aside store
        src + "/.PMData.reading-x1Y2z3",                   // a fresh store of a killed read
        src + "/.received-QwErTy",                         // an unpacked archive
        src + "/FMData/.DEVICE.INFO.PENDING",              // a new Device.Info, in another letter case
        src + "/PMData/.Device.Info.pending",              // a new Device.Info waiting for its store
        src + "/PMData/.placed-AbCdEf",                    // the mark of a store put in place
        src + "/PMData/Certificates/.1.crt.saving-Q1w2E3", // a save's temporary file
    };
    for (const QString& path : left)
        WriteFile(path + (path.contains(".pending") || path.contains("placed") || path.contains("saving")
                              ? QString()
                              : QString("/PM.IDX")),
                  "x");
    // A link of a working name is not followed either.
    WriteFile(P("elsewhere/f"), "x");
    ASSERT_TRUE(QFile::link(P("elsewhere"), src + "/.unzip-AbCdEf"));
    // The user's names.
    for (const char* name : {"Device.Info.pending", ".Device.Info.pending2", ".PMData.aside-ABC", ".placed-AbCdEfG",
                             "PMData.reading-x1Y2z3"})
        WriteFile(src + "/FMData/" + name, "mine");

    const TFolderCopyResult copied = CopyFolder(src, P("dst"));
    EXPECT_EQ(Tree(P("dst")),
              QStringList({"Device.Info", "FMData/", "FMData/.Device.Info.pending2", "FMData/.PMData.aside-ABC",
                           "FMData/.placed-AbCdEfG", "FMData/Device.Info.pending", "FMData/PMData.reading-x1Y2z3",
                           "PMData/", "PMData/Certificates/", "PMData/PM.IDX"}));
    QStringList expectedLeft = left;
    expectedLeft << src + "/.unzip-AbCdEf";
    expectedLeft.sort();
    QStringList leftOut = copied.LeftOut;
    leftOut.sort();
    EXPECT_EQ(leftOut, expectedLeft);
    EXPECT_TRUE(copied.PassedOver.isEmpty());

    // The words, in both languages: ten named, the rest counted.
    TFolderCopyResult many;
    for (int k = 0; k < 12; ++k)
        many.LeftOut << P(QString(".x%1.saving-AbCdEf").arg(k));
    const QStringList lines = FolderCopyNotice(many).split("\r\n");
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0],
              "Nie skopiowano " + P(".x0.saving-AbCdEf") + ": taką nazwę program nadaje tylko swoim plikom roboczym.");
    EXPECT_EQ(lines[10], "Kolejne pominięte pliki i foldery o nazwach roboczych programu: 2.");
    {
        TEnglishScope english(Tmp.path() + "/english");
        const QStringList en = FolderCopyNotice(many).split("\r\n");
        ASSERT_EQ(en.size(), 11);
        EXPECT_EQ(en[0], P(".x0.saving-AbCdEf") +
                             " was not copied: the program gives such a name only to its own working files.");
        EXPECT_EQ(en[10], "Further files and folders of the program's working names left out: 2.");
    }
}

TEST_F(FileOpsTest, CopyingKeepsTargetFilesNamedLikeATemporaryCopy)
{
    // Whatever a target file is called, only the files of the source's names
    // are replaced and no temporary file is left behind.
    const char* const names[] = {"x.copy~", ".x.copy~", "x.tmp", "x~", ".copy-x", "x.part"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString base = P(QString("c-%1").arg(QString::fromLatin1(name).replace('.', '_')));
        WriteFile(base + "/src/x", "new x");
        WriteFile(base + "/src/sub/x", "new sub x");
        WriteFile(base + "/dst/" + name, "mine");
        WriteFile(base + "/dst/sub/" + name, "mine too");
        CopyFolder(base + "/src", base + "/dst");
        QStringList expected{QString(name), "sub/", "sub/" + QString(name), "sub/x", "x"};
        expected.sort();
        EXPECT_EQ(Tree(base + "/dst"), expected);
        EXPECT_EQ(ReadFile(base + "/dst/" + name), "mine");
        EXPECT_EQ(ReadFile(base + "/dst/sub/" + name), "mine too");
        EXPECT_EQ(ReadFile(base + "/dst/x"), "new x");
        EXPECT_EQ(ReadFile(base + "/dst/sub/x"), "new sub x");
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

// The update check against a server on 127.0.0.1 only, with recorded boxes:
// the version table (against python3's tuple comparison), the boxes for a
// newer, an equal and an older version, the setup download kept only when its
// SHA-256 (python3 hashlib) matches the version file, and checks started in
// quick succession. Nothing downloaded is ever run.
#include "app/ApplicationUpdater.h"

#include "LoopbackHttpServer.h"
#include "common/Folders.h"
#include "common/Format.h"
#include "common/SettingsStore.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

// The one QCoreApplication of this test program, created on first use and never deleted.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "ApplicationUpdater_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Runs a python3 snippet with its arguments; a non-zero exit or a run past eight minutes gives a
// placeholder that no expected value equals.
QString Python(const QString& program, const QStringList& arguments = {})
{
    QProcess py;
    py.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), program} + arguments);
    if (!py.waitForFinished(8 * 60 * 1000) || py.exitCode() != 0)
        return QStringLiteral("<python3 failed>");
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

QString VersionOf(const TVersion& v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}

// The bytes served as the setup archive; the tests only hash and compare them.
const QByteArray SetupBody = QByteArray("PK\x03\x04 pretend setup archive ") + QByteArray(100000, '\x5a');

class ApplicationUpdaterTest : public TTempFolderTest {
protected:
    void SetUp() override
    {
        App();
        FOldVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3.9"));
        FOldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", P("data").toUtf8());
        const QString address = Server.Url(QStringLiteral("/q"));
        AppServices::SetConfigStringProvider([address] { return "CheckUpdates=1;UpdateAddress=" + address + ";"; });
    }
    // Undoes SetUp, restoring the variable only if it was set before.
    void TearDown() override
    {
        AppServices::SetConfigStringProvider(nullptr);
        QCoreApplication::setApplicationVersion(FOldVersion);
        if (FOldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", FOldData);
    }

    // The version file and the setup on the server.
    void Publish(const QByteArray& version, const QByteArray& sha256Line, int versionStatus = 200)
    {
        // The version file body is "[Quorvel]\r\nVersion=…\r\n" followed by the digest line; the
        // third field is false here, while the tests where the server never answers set it to true
        // with an empty body.
        Server.Responses["/q/Quorvel3Version.txt"] = {versionStatus,
                                                      "[Quorvel]\r\nVersion=" + version + "\r\n" + sha256Line, false};
        Server.Responses["/q/Quorvel3Setup.zip"] = {200, SetupBody, false};
    }
    QByteArray PythonDigest()
    {
        // Writes SetupBody to a file and lets python3's hashlib compute its lower-case hex
        // SHA-256, the reference digest.
        TempFolder::WriteFile(P("setup.bin"), SetupBody);
        return Python("import hashlib,sys;print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())",
                      {P("setup.bin")})
            .toLatin1();
    }
    // Runs until the version file was served and every step of the check ran.
    void Settle(int requests = 1)
    {
        // Waits until at least `requests` requests arrived and no downloader is still working,
        // then spins 100 ms more for queued steps.
        ASSERT_TRUE(WaitUntil([&] { return Server.Requests.size() >= requests && Updater.Downloaders.ProcessingCount() == 0; }));
        Spin(100);
    }
    bool ServerWasAsked(const QByteArray& path) const { return Server.Requests.contains(path); }

    // The application object exists before the server's socket.
    bool FApp = (App(), true);
    TLoopbackHttpServer Server;
    TApplicationUpdater Updater;
    QString FOldVersion;
    QByteArray FOldData;
};

} // namespace

// Exactly four parts are needed, and a final point adds none: "..3." has three and fails. A part
// that is not a number or is empty reads as 0. 70000 keeps its low 16 bits: 70000 − 65536 = 4464.
TEST(ApplicationUpdater, ParseVersion)
{
    const struct {
        const char* text;
        bool ok;
        const char* version;
    } cases[] = {
        {"1.2.3.4", true, "1.2.3.4"},
        {"1.2.3.10", true, "1.2.3.10"},
        {"1.2.x.4", true, "1.2.0.4"},
        {"1.2.3.4.", true, "1.2.3.4"}, // a final point makes no fifth part
        {"..3.4", true, "0.0.3.4"},
        {"..3.", false, ""},
        {"70000.0.0.1", true, "4464.0.0.1"}, // kept in 16 bits
        {"1.2.3", false, ""},
        {"1.2.3.4.5", false, ""},
        {"", false, ""},
        {"1234", false, ""},
    };
    for (const auto& c : cases) {
        TVersion v;
        EXPECT_EQ(TApplicationUpdater::ParseVersion(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(VersionOf(v), c.version) << c.text;
        }
    }
}

TEST(ApplicationUpdater, NewerVersionAsPythonTuplesCompare)
{
    App();
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3.10", "1.2.3.9"}, {"1.3.0.0", "1.2.9.9"}, {"1.2.3.4", "1.2.3.4"}, {"1.2.3.4", "1.2.3.5"},
        {"2.0.0.0", "1.65535.65535.65535"}, {"0.0.0.1", "0.0.0.0"}, {"1.2.0.0", "1.10.0.0"}, {"65535.0.0.0", "1.0.0.0"},
    };
    QStringList lines;
    for (const auto& [server, own] : cases)
        lines << QStringLiteral("%1 %2").arg(server, own);
    // python3 compares each pair as integer tuples and prints 1 where the server's is greater, one
    // line per pair.
    const QStringList expected =
        Python("import sys\nfor l in sys.argv[1].split(';'):\n"
               "  s,o=(tuple(int(p) for p in x.split('.')) for x in l.split())\n  print(int(s>o))",
               {lines.join(';')})
            .split('\n');
    // One answer per pair, or the loop below would compare the wrong lines.
    ASSERT_EQ(expected.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        TVersion server;
        TVersion own;
        ASSERT_TRUE(TApplicationUpdater::ParseVersion(cases[i].first, server));
        ASSERT_TRUE(TApplicationUpdater::ParseVersion(cases[i].second, own));
        // Equal versions must give false, as the strict tuple comparison does.
        EXPECT_EQ(TApplicationUpdater::UpdateIsAvailable(server, own), expected[i] == "1") << lines[i].toStdString();
    }
}

TEST(ApplicationUpdater, OwnVersionIsTheBuildVersionInFourParts)
{
    App();
    const QString old = QCoreApplication::applicationVersion();
    TVersion v;
    QCoreApplication::setApplicationVersion("1.0.0");
    // A three-part build version gets a Build of 0; an empty one cannot be read.
    EXPECT_TRUE(TApplicationUpdater::ReadApplicationVersion(v));
    EXPECT_EQ(VersionOf(v), "1.0.0.0");
    QCoreApplication::setApplicationVersion("3.1.4.15");
    EXPECT_TRUE(TApplicationUpdater::ReadApplicationVersion(v));
    EXPECT_EQ(VersionOf(v), "3.1.4.15");
    QCoreApplication::setApplicationVersion("");
    EXPECT_FALSE(TApplicationUpdater::ReadApplicationVersion(v));
    QCoreApplication::setApplicationVersion(old);
}

TEST(ApplicationUpdater, DefaultServerIsOurHttpsAddress)
{
    // Without a config string provider the default address is used.
    AppServices::SetConfigStringProvider(nullptr);
    EXPECT_EQ(TApplicationUpdater::GetVersionFileURL(), "https://updates.quorvel.example/quorvel/Quorvel3Version.txt");
    EXPECT_EQ(TApplicationUpdater::GetSetupFileURL(), "https://updates.quorvel.example/quorvel/Quorvel3Setup.zip");
}

TEST_F(ApplicationUpdaterTest, NewerVersionYesDownloadsTheSetupAndShowsIt)
{
    const QByteArray digest = PythonDigest();
    // 64 hex digits, or python3 failed.
    ASSERT_EQ(digest.size(), 64);
    // The version file carries the digest in upper case while python3 prints lower case, so the
    // check must accept either case.
    Publish("1.2.3.10", "SHA256=" + digest.toUpper() + "\r\n");
    // One Yes for the single confirmation.
    Services.Dialogs->ConfirmAnswers = {true};
    Updater.Execute(false);
    // The information box is the last step of a successful update; the short spin lets anything
    // after it finish.
    ASSERT_TRUE(WaitUntil([&] { return !Services.Dialogs->Texts("Info").isEmpty(); }));
    Spin(50);

    const QString folder = GetDownloadedFolder(false);
    EXPECT_EQ(folder, P("data/Velanto/Ormidal/Downloaded/"));
    EXPECT_EQ(Updater.Directory, folder);
    ASSERT_EQ(Services.Dialogs->Calls.size(), 2u);
    EXPECT_EQ(Services.Dialogs->Calls[0].what, "Confirm");
    EXPECT_TRUE(Services.Dialogs->Calls[0].trueDefault);
    // The confirmation names the own version from SetUp and the server's version, with Yes as its
    // default.
    EXPECT_EQ(Services.Dialogs->Calls[0].text,
              "Dostępna jest nowa wersja aplikacji Quorvel.\r\nAktualna wersja: 1.2.3.9, nowa wersja: 1.2.3.10."
              "\r\n\r\nCzy uruchomić proces jej instalacji?");
    EXPECT_EQ(Services.Dialogs->Calls[1].caption, "Informacja");
    EXPECT_TRUE(Services.Dialogs->Calls[1].text.contains(folder + "Quorvel3Setup.zip"));
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 1u);
    // The download folder is opened without its trailing slash.
    EXPECT_EQ(Services.Desktop->OpenedUrls[0], QUrl::fromLocalFile(P("data/Velanto/Ormidal/Downloaded")));
    EXPECT_EQ(Python("import hashlib,sys;print(hashlib.sha256(open(sys.argv[1],'rb').read()).hexdigest())",
                     {folder + "Quorvel3Setup.zip"}),
              QString::fromLatin1(digest));
    // The version file stays until the next check; nothing was run.
    EXPECT_TRUE(QFileInfo::exists(folder + "Quorvel3Version.txt"));
    EXPECT_TRUE(Services.Desktop->Runs.empty());
}

TEST_F(ApplicationUpdaterTest, SetupWithAnotherDigestIsDeletedAndTheUserWarned)
{
    QByteArray wrong = PythonDigest();
    // Changes the first hex digit so the digest surely differs.
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    Publish("1.3.0.0", "SHA256=" + wrong + "\r\n");
    Services.Dialogs->ConfirmAnswers = {true};
    Updater.Execute(false);
    ASSERT_TRUE(WaitUntil([&] { return !Services.Dialogs->Texts("Warning").isEmpty(); }));
    Spin(50);
    EXPECT_TRUE(ServerWasAsked("/q/Quorvel3Setup.zip"));
    // Exactly the mismatch warning, no information box, and the downloaded setup is gone.
    EXPECT_EQ(Services.Dialogs->Texts("Warning"), QStringList{rstrSetupDigestMismatch.Text()});
    EXPECT_TRUE(Services.Dialogs->Texts("Info").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(GetDownloadedFolder(false) + "Quorvel3Setup.zip"));
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
    EXPECT_TRUE(Services.Desktop->Runs.empty());
}

TEST_F(ApplicationUpdaterTest, VersionFileWithoutDigestGetsNoSetup)
{
    // A missing digest line and a malformed one: the user still confirms once, but the setup is
    // never asked for and the mismatch warning follows.
    for (const QByteArray& line : {QByteArray(), QByteArray("SHA256=not-a-digest\r\n")}) {
        Server.Requests.clear();
        Services.Dialogs->Calls.clear();
        Publish("2.0.0.0", line);
        Services.Dialogs->ConfirmAnswers = {true};
        Updater.Execute(false);
        ASSERT_TRUE(WaitUntil([&] { return !Services.Dialogs->Texts("Warning").isEmpty(); }));
        Spin(50);
        EXPECT_EQ(Services.Dialogs->Texts("Confirm").size(), 1);
        EXPECT_EQ(Services.Dialogs->Texts("Warning"), QStringList{rstrSetupDigestMismatch.Text()});
        EXPECT_FALSE(ServerWasAsked("/q/Quorvel3Setup.zip"));
        EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
    }
}

TEST_F(ApplicationUpdaterTest, NoOnTheConfirmationDownloadsNothing)
{
    // No Yes is queued for the confirmation, so the answer is No, and nothing further is asked or
    // downloaded.
    Publish("1.2.4.0", "SHA256=" + PythonDigest() + "\r\n");
    Updater.Execute(false);
    Settle();
    EXPECT_EQ(Services.Dialogs->Texts("Confirm").size(), 1);
    EXPECT_EQ(Services.Dialogs->Calls.size(), 1u);
    EXPECT_FALSE(ServerWasAsked("/q/Quorvel3Setup.zip"));
    EXPECT_FALSE(QFileInfo::exists(GetDownloadedFolder(false) + "Quorvel3Setup.zip"));
}

TEST_F(ApplicationUpdaterTest, CurrentVersionIsToldOnlyForTheUsersCommand)
{
    for (const char* server : {"1.2.3.9", "1.2.3.8", "0.9.9.9"})
        for (const bool showInfo : {false, true}) {
            SCOPED_TRACE(std::string(server) + (showInfo ? " command" : " silent"));
            Services.Dialogs->Calls.clear();
            Server.Requests.clear();
            // The digest line is never checked here because no update is offered.
            Publish(server, "SHA256=" + QByteArray(64, 'a') + "\r\n");
            Updater.Execute(showInfo);
            Settle();
            if (showInfo) {
                ASSERT_EQ(Services.Dialogs->Calls.size(), 1u);
                EXPECT_EQ(Services.Dialogs->Calls[0].what, "Info");
                EXPECT_EQ(Services.Dialogs->Calls[0].caption, "Informacja");
                EXPECT_EQ(Services.Dialogs->Calls[0].text, "Wersja aplikacji Quorvel 1.2.3.9 jest aktualna.");
            } else {
                EXPECT_TRUE(Services.Dialogs->Calls.empty());
            }
        }
}

TEST_F(ApplicationUpdaterTest, UnusableAnswersGiveNoMessage)
{
    const struct {
        const char* what;
        QByteArray version;
        int status;
    } cases[] = {
        {"three parts", "1.2.3", 200},
        {"five parts", "1.2.3.4.5", 200},
        {"error page with a newer version", "9.9.9.9", 404},
        {"server error", "9.9.9.9", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Server.Requests.clear();
        // No digest line; a newer version served with an error status must offer nothing, and its
        // body must not be left as the version file.
        Publish(c.version, {}, c.status);
        Updater.Execute(true);
        Settle();
        EXPECT_TRUE(Services.Dialogs->Calls.empty());
        if (c.status != 200) {
            EXPECT_FALSE(QFileInfo::exists(Updater.Directory + "Quorvel3Version.txt"));
        }
    }
    // No server at all.
    quint16 port = 0;
    {
        TLoopbackHttpServer closed;
        port = closed.serverPort();
    }
    AppServices::SetConfigStringProvider([port] { return QStringLiteral("UpdateAddress=http://127.0.0.1:%1/q").arg(port); });
    Updater.Execute(true);
    ASSERT_TRUE(WaitUntil([&] { return Updater.Downloaders.ProcessingCount() == 0; }));
    Spin(100);
    EXPECT_TRUE(Services.Dialogs->Calls.empty());
}

// A version file beyond its size limit (a few hundred bytes is its size) is
// stopped and deleted, even when it names a newer version.
TEST_F(ApplicationUpdaterTest, AnOversizedVersionFileIsStoppedAndDeleted)
{
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared);
        Server.Requests.clear();
        const QByteArray version = "[Quorvel]\r\nVersion=9.9.9.9\r\n";
        const QByteArray padding = QByteArray(";", 1) + QByteArray(200, 'p') + "\r\n";
        QByteArray body = version;
        // Adds 204-byte padding lines until the body is past VersionFileSizeLimit, so it is over
        // the limit by less than one line.
        while (body.size() <= TApplicationUpdater::VersionFileSizeLimit)
            body += padding;
        // The fourth field takes !declared, so the loop serves the same body once with it false
        // and once true.
        Server.Responses["/q/Quorvel3Version.txt"] = {200, body, false, !declared};
        Updater.Execute(true);
        Settle();
        EXPECT_TRUE(Services.Dialogs->Calls.empty());
        EXPECT_FALSE(QFileInfo::exists(Updater.Directory + "Quorvel3Version.txt"));
        EXPECT_FALSE(ServerWasAsked("/q/Quorvel3Setup.zip"));
    }
    // The same version file within the limit offers the update.
    Server.Responses["/q/Quorvel3Version.txt"] = {200, "[Quorvel]\r\nVersion=9.9.9.9\r\n", false};
    Updater.Execute(true);
    Settle();
    EXPECT_FALSE(Services.Dialogs->Calls.empty());
}

TEST_F(ApplicationUpdaterTest, EachCheckStartsWithAnEmptyDownloadFolder)
{
    // Leftovers of an earlier check, a nested file and a loose one, in the download folder.
    TempFolder::WriteFile(GetDownloadedFolder(true) + "old/Quorvel3Setup.zip", "old");
    TempFolder::WriteFile(GetDownloadedFolder(true) + "stale.txt", "old");
    Server.Responses["/q/Quorvel3Version.txt"] = {200, {}, true};
    Updater.Execute(true);
    // Checked right after Execute, before any answer, so the folder is emptied when the check
    // starts.
    EXPECT_TRUE(TempFolder::Tree(P("data/Velanto/Ormidal/Downloaded")).filter("old").isEmpty());
    // The server never answers, so the one downloader stays busy until Reset removes it.
    EXPECT_EQ(Updater.Downloaders.Count(), 1);
    EXPECT_EQ(Updater.Downloaders.ProcessingCount(), 1);
    Updater.Reset();
    EXPECT_EQ(Updater.Downloaders.Count(), 0);
}

TEST_F(ApplicationUpdaterTest, TwoChecksInQuickSuccession)
{
    // The first check's server never answers; the second's answer counts once.
    Server.Responses["/q/Quorvel3Version.txt"] = {200, {}, true};
    // The first check hangs on a server that never answers.
    Updater.Execute(true);
    ASSERT_TRUE(WaitUntil([&] { return Server.Requests.size() == 1; }));
    Publish("1.2.3.9", {});
    Updater.Execute(true);
    // Two more checks in a row must still give a single information box and leave one downloader.
    Updater.Execute(true);
    ASSERT_TRUE(WaitUntil([&] { return !Services.Dialogs->Calls.empty(); }));
    Spin(300);
    EXPECT_EQ(Services.Dialogs->Texts("Info"), QStringList{"Wersja aplikacji Quorvel 1.2.3.9 jest aktualna."});
    EXPECT_EQ(Services.Dialogs->Calls.size(), 1u);
    EXPECT_EQ(Updater.Downloaders.Count(), 1);
    EXPECT_TRUE(QFileInfo::exists(Updater.Directory + "Quorvel3Version.txt"));
}

TEST_F(ApplicationUpdaterTest, CheckForUpdatesUsesTheProgramsUpdater)
{
    Publish("1.2.3.9", {});
    // No updater is set yet, so no request reaches the server.
    CheckForUpdates(true); // none set: nothing happens
    Spin(50);
    EXPECT_TRUE(Server.Requests.isEmpty());
    SetApplicationUpdater(&Updater);
    CheckForUpdates(true);
    Settle();
    // Cleared so the program-wide pointer does not outlive this fixture's Updater.
    SetApplicationUpdater(nullptr);
    EXPECT_EQ(Services.Dialogs->Texts("Info").size(), 1);
}

// Downloads against a server on 127.0.0.1 only: a 200 response writes the
// file and ends with the event; other statuses, a refused connection, a TLS
// failure, a time-out and a cancel end without it and leave no file; a local
// path is copied at once; a downloaded archive is unpacked through the safe
// unzip.
#include "app/FileDownloader.h"

#include "LoopbackHttpServer.h"
#include "common/Zip.h"
#include "support/TempFolderTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

namespace {

// Creates one QCoreApplication for the whole process on the first call and never deletes it. argc
// and argv are static because QCoreApplication keeps a reference to argc for its lifetime.
QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "FileDownloader_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// The events of one downloader, counted.
struct TEvents {
    int Start = 0;
    int End = 0;
    // Set at the end event from the caller's flag. It is true only when the event fires while the
    // caller still marks StartDownload as running, that is inside the call itself.
    bool EndInsideStart = false;
    void Attach(TFileDownloader& d, bool* starting = nullptr)
    {
        d.OnStartDownload = [this](TFileDownloader*) { ++Start; };
        d.OnEndDownload = [this, starting](TFileDownloader*) {
            ++End;
            EndInsideStart = starting && *starting;
        };
    }
};

class FileDownloaderTest : public TTempFolderTest {
protected:
    // Every downloader needs the application object, so it is created before any test body runs.
    void SetUp() override { App(); }
};

} // namespace

// The start event has already fired when StartDownload returns, while the end event waits for the
// response. The status code is -1 until a response arrives.
TEST_F(FileDownloaderTest, Status200WritesTheFileAndEndsWithTheEvent)
{
    TLoopbackHttpServer server;
    const QByteArray body = QByteArray(300000, 'x') + "end";
    server.Responses["/dir/file.bin"] = {200, body, false};
    TFileDownloader d;
    TEvents ev;
    ev.Attach(d);
    EXPECT_EQ(d.StatusCode(), -1);
    d.StartDownload(server.Url("/dir/file.bin"), P("file.bin"), false);
    EXPECT_EQ(ev.Start, 1);
    EXPECT_TRUE(d.IsProcessing());
    ASSERT_TRUE(WaitUntil([&] { return ev.End > 0; }));
    EXPECT_EQ(ev.End, 1);
    EXPECT_FALSE(d.IsProcessing());
    EXPECT_EQ(d.StatusCode(), 200);
    EXPECT_EQ(TempFolder::ReadFile(P("file.bin")), body);
    EXPECT_EQ(d.URL(), server.Url("/dir/file.bin"));
}

// Only 200 counts as success: 204 and 201 fail too. The "old" file at the target is gone
// afterwards, so a failed download leaves no file even where one existed before.
TEST_F(FileDownloaderTest, OtherStatusesEndWithoutEventAndLeaveNoFile)
{
    for (const int status : {404, 500, 204, 201}) {
        SCOPED_TRACE(status);
        TLoopbackHttpServer server;
        server.Responses["/v.txt"] = {status, "[Quorvel]\r\nVersion=9.9.9.9\r\n", false};
        TempFolder::WriteFile(P("v.txt"), "old");
        TFileDownloader d;
        TEvents ev;
        ev.Attach(d);
        d.StartDownload(server.Url("/v.txt"), P("v.txt"), false);
        ASSERT_TRUE(WaitUntil([&] { return !d.IsProcessing(); }));
        // A short spin lets any late end event arrive before the test checks that none came.
        Spin(50);
        EXPECT_EQ(ev.End, 0);
        EXPECT_EQ(d.StatusCode(), status);
        EXPECT_FALSE(QFileInfo::exists(P("v.txt")));
    }
}

TEST_F(FileDownloaderTest, RefusedConnectionEndsWithoutEvent)
{
    // The port of a server already destroyed, so the connection is refused. No response ever sets
    // the status code.
    quint16 port = 0;
    {
        TLoopbackHttpServer closed;
        port = closed.serverPort();
    }
    TFileDownloader d;
    TEvents ev;
    ev.Attach(d);
    d.StartDownload(QStringLiteral("http://127.0.0.1:%1/v.txt").arg(port), P("v.txt"), false);
    EXPECT_EQ(ev.Start, 1);
    ASSERT_TRUE(WaitUntil([&] { return !d.IsProcessing(); }));
    Spin(50);
    EXPECT_EQ(ev.End, 0);
    EXPECT_EQ(d.StatusCode(), -1);
    EXPECT_FALSE(QFileInfo::exists(P("v.txt")));
}

TEST_F(FileDownloaderTest, FailedTlsHandshakeIsNotPassedOver)
{
    // A plain-text server behind an https address: no secure channel, so no file.
    TLoopbackHttpServer server;
    // Answering any request in plain text makes the https client's handshake fail.
    server.AnswerAnything = true;
    TEvents ev;
    {
        TFileDownloader d;
        ev.Attach(d);
        d.StartDownload(QStringLiteral("https://127.0.0.1:%1/v.txt").arg(server.serverPort()), P("v.txt"),
                        false);
        ASSERT_TRUE(WaitUntil([&] { return !d.IsProcessing(); }));
        Spin(50);
    }
    // The client's connection thread lets go of its TLS state.
    Spin(500);
    EXPECT_EQ(ev.End, 0);
    EXPECT_FALSE(QFileInfo::exists(P("v.txt")));
}

TEST_F(FileDownloaderTest, SilentServerTimesOut)
{
    TLoopbackHttpServer server;
    server.Responses["/slow"] = {200, {}, true};
    TFileDownloader d;
    // The default response timeout is 180000 ms. At 300 ms the silent server, whose third field
    // makes it never answer, is given up well within the 5000 ms wait.
    EXPECT_EQ(d.ResponseTimeout(), 180000);
    d.SetResponseTimeout(300);
    TEvents ev;
    ev.Attach(d);
    d.StartDownload(server.Url("/slow"), P("slow"), false);
    ASSERT_TRUE(WaitUntil([&] { return !d.IsProcessing(); }, 5000));
    EXPECT_EQ(ev.End, 0);
    EXPECT_FALSE(QFileInfo::exists(P("slow")));
}

TEST_F(FileDownloaderTest, CancelDuringSlowResponse)
{
    TLoopbackHttpServer server;
    server.Responses["/slow"] = {200, {}, true};
    TFileDownloader d;
    TEvents ev;
    ev.Attach(d);
    d.StartDownload(server.Url("/slow"), P("slow"), false);
    // Cancelling only after the server has seen the request makes the cancel hit a running
    // download, not one still connecting.
    ASSERT_TRUE(WaitUntil([&] { return server.Requests.size() == 1; }));
    d.CancelDownload();
    ASSERT_TRUE(WaitUntil([&] { return !d.IsProcessing(); }));
    Spin(50);
    EXPECT_EQ(ev.End, 0);
    EXPECT_FALSE(QFileInfo::exists(P("slow")));
}

// A size limit stops a response that declares or brings more bytes: no file
// is left and no end event comes; a response of exactly the limit is whole.
TEST_F(FileDownloaderTest, ADownloadBeyondItsSizeLimitIsStoppedAndDeleted)
{
    const struct {
        const char* Name;
        qsizetype Size;
        bool NoLength;
        qint64 Limit;
        bool Whole;
    } cases[] = {
        {"declared_at_the_limit", 100000, false, 100000, true},
        {"declared_beyond_the_limit", 100001, false, 100000, false},
        {"undeclared_at_the_limit", 100000, true, 100000, true},
        {"undeclared_beyond_the_limit", 5'000'000, true, 1 << 20, false},
        {"no_limit", 5'000'000, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TLoopbackHttpServer server;
        QByteArray body(c.Size, 'v');
        body[0] = '<';
        server.Responses["/f"] = {200, body, false, c.NoLength};
        TFileDownloader d;
        d.SetSizeLimit(c.Limit);
        TEvents ev;
        ev.Attach(d);
        d.StartDownload(server.Url("/f"), P("f"), false);
        ASSERT_TRUE(WaitUntil([&] { return !d.IsProcessing(); }));
        Spin(50);
        EXPECT_EQ(ev.End, c.Whole ? 1 : 0);
        EXPECT_EQ(d.LimitReached(), !c.Whole);
        if (c.Whole)
            EXPECT_EQ(TempFolder::ReadFile(P("f")), body);
        else
            EXPECT_FALSE(QFileInfo::exists(P("f")));
    }
    // A local file beyond the limit is not copied.
    TempFolder::WriteFile(P("local.bin"), QByteArray(2000, 'l'));
    TFileDownloader d;
    // 2000 bytes against a limit of 1999: a local file one byte beyond the limit is refused too.
    d.SetSizeLimit(1999);
    TEvents ev;
    ev.Attach(d);
    d.StartDownload(P("local.bin"), P("copy.bin"), false);
    EXPECT_EQ(ev.End, 0);
    EXPECT_TRUE(d.LimitReached());
    EXPECT_FALSE(QFileInfo::exists(P("copy.bin")));
}

// A downloader cancelled and freed at once must never call its end event later. The "/fast" case
// shows this while its response is already on its way.
TEST_F(FileDownloaderTest, DownloaderFreedRightAfterCancelGetsNoCompletion)
{
    TLoopbackHttpServer server;
    server.Responses["/slow"] = {200, {}, true};
    server.Responses["/fast"] = {200, "data", false};
    int ends = 0;
    int endsBeforeCancel = 0;
    for (const char* path : {"/slow", "/fast"}) {
        auto d = std::make_unique<TFileDownloader>();
        d->OnEndDownload = [&ends](TFileDownloader*) { ++ends; };
        d->StartDownload(server.Url(path), P("f"), false);
        ASSERT_TRUE(WaitUntil([&] { return server.Requests.size() > 0 && server.Requests.back() == path; }));
        // The response of "/fast" may already wait in the queue, or on a busy
        // machine may even have been taken in while the test waited for the
        // request: only a completion after the cancel is a fault.
        endsBeforeCancel = ends;
        d->CancelDownload();
        d.reset();
        Spin(200);
        EXPECT_EQ(ends, endsBeforeCancel) << path;
    }
    // The file exists only if some download completed before its cancel.
    EXPECT_EQ(QFileInfo::exists(P("f")), ends > 0);
}

// A local path is copied inside StartDownload: the end event fires during the call, no start event
// comes, and no status code is set. The copy replaces a longer file byte for byte, with no tail
// left over.
TEST_F(FileDownloaderTest, LocalFileIsCopiedWithTheEventAtOnce)
{
    TempFolder::WriteFile(P("src/setup.zip"), "zip bytes");
    TempFolder::WriteFile(P("dst/setup.zip"), "an older, longer file");
    TFileDownloader d;
    bool starting = true;
    TEvents ev;
    ev.Attach(d, &starting);
    d.StartDownload(P("src/setup.zip"), P("dst/setup.zip"), true);
    starting = false;
    EXPECT_EQ(ev.End, 1);
    EXPECT_TRUE(ev.EndInsideStart);
    EXPECT_EQ(ev.Start, 0);
    EXPECT_EQ(d.StatusCode(), -1);
    EXPECT_FALSE(d.IsProcessing());
    // No unzip on this path.
    EXPECT_EQ(d.FileName(), P("dst/setup.zip"));
    EXPECT_EQ(TempFolder::ReadFile(P("dst/setup.zip")), "zip bytes");
}

TEST_F(FileDownloaderTest, NeitherAddressNorFileDoesNothing)
{
    // An empty address, a missing file and P(""): none of them raises an event, starts processing
    // or creates the target.
    for (const QString& url : {QString(), P("missing.txt"), P("")}) {
        TFileDownloader d;
        TEvents ev;
        ev.Attach(d);
        d.StartDownload(url, P("target"), false);
        EXPECT_EQ(ev.Start + ev.End, 0);
        EXPECT_FALSE(d.IsProcessing());
        EXPECT_FALSE(QFileInfo::exists(P("target")));
    }
}

// A downloaded archive asked to be unpacked is replaced by the setup file inside it. An archive
// with an entry reaching outside its folder is kept unopened, and the end event still fires with
// the archive as the file name.
TEST_F(FileDownloaderTest, DownloadedArchiveIsUnpackedSafely)
{
    // A good archive: the setup inside replaces the archive.
    TempFolder::WriteFile(P("pack/Quorvel3Setup.exe"), "setup program");
    AddFileToZip(P("pack/Quorvel3Setup.exe"), P("good.zip"));
    // An archive with an entry outside its folder, written by python3.
    QProcess py;
    py.start("python3", {"-c", "import zipfile,sys\n"
                               "with zipfile.ZipFile(sys.argv[1],'w') as z: z.writestr('../escaped.exe','x')",
                         P("bad.zip")});
    ASSERT_TRUE(py.waitForFinished(8 * 60 * 1000));
    ASSERT_EQ(py.exitCode(), 0);

    TLoopbackHttpServer server;
    server.Responses["/Quorvel3Setup.zip"] = {200, TempFolder::ReadFile(P("good.zip")), false};
    server.Responses["/Bad.zip"] = {200, TempFolder::ReadFile(P("bad.zip")), false};
    QDir().mkpath(P("dl"));

    TFileDownloader good;
    TEvents ev;
    ev.Attach(good);
    good.StartDownload(server.Url("/Quorvel3Setup.zip"), P("dl/Quorvel3Setup.zip"), true);
    ASSERT_TRUE(WaitUntil([&] { return ev.End > 0; }));
    EXPECT_EQ(good.FileName(), P("dl/Quorvel3Setup.exe"));
    EXPECT_EQ(TempFolder::ReadFile(P("dl/Quorvel3Setup.exe")), "setup program");
    EXPECT_FALSE(QFileInfo::exists(P("dl/Quorvel3Setup.zip")));

    TFileDownloader bad;
    TEvents ev2;
    ev2.Attach(bad);
    bad.StartDownload(server.Url("/Bad.zip"), P("dl/Bad.zip"), true);
    ASSERT_TRUE(WaitUntil([&] { return ev2.End > 0; }));
    EXPECT_EQ(bad.FileName(), P("dl/Bad.zip"));
    EXPECT_TRUE(QFileInfo::exists(P("dl/Bad.zip")));
    // The bad entry would have landed in the parent of "dl", which is P("escaped.exe").
    EXPECT_FALSE(QFileInfo::exists(P("escaped.exe")));
}

// ProcessingCount counts only running downloads, so the never-started one is not counted.
// Cancelling the slow one brings no end event, and Clear leaves the list empty.
TEST_F(FileDownloaderTest, ListCountsAndCancelsRunningDownloads)
{
    TLoopbackHttpServer server;
    server.Responses["/slow"] = {200, {}, true};
    server.Responses["/fast"] = {200, "data", false};
    TFileDownloaders list;
    TFileDownloader* slow = list.Add(std::make_unique<TFileDownloader>());
    TFileDownloader* fast = list.Add(std::make_unique<TFileDownloader>());
    list.Add(std::make_unique<TFileDownloader>()); // never started
    int ends = 0;
    fast->OnEndDownload = [&](TFileDownloader*) { ++ends; };
    slow->OnEndDownload = [&](TFileDownloader*) { ++ends; };
    slow->StartDownload(server.Url("/slow"), P("slow"), false);
    fast->StartDownload(server.Url("/fast"), P("fast"), false);
    EXPECT_EQ(list.ProcessingCount(), 2);
    ASSERT_TRUE(WaitUntil([&] { return ends == 1; }));
    EXPECT_EQ(list.ProcessingCount(), 1);
    list.CancelUnfinishedDownloads();
    ASSERT_TRUE(WaitUntil([&] { return list.ProcessingCount() == 0; }));
    EXPECT_EQ(ends, 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// The name is the text after the last slash, and the whole text when there is no slash. A trailing
// slash gives an empty name, and ".." is kept as written.
TEST(GetURLFileName, TextAfterTheLastSlash)
{
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://updates.quorvel.example/quorvel/Quorvel3Setup.zip", "Quorvel3Setup.zip"},
        {"Quorvel3Setup.zip", "Quorvel3Setup.zip"},
        {"https://host/dir/", ""},
        {"", ""},
        {"a/b/..", ".."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetURLFileName(c.url), c.name) << c.url;
}

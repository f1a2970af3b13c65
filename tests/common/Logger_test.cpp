/*
 * Tests the logger and mail routines in a temporary folder, with desktop and dialog services
 * recorded instead of run. They check that log file names come from the program name and the time,
 * and that lines carry their prefixes, end in CR LF and hold Windows-1250 text. They also check
 * that concurrent writers leave whole lines, how Clear, Send and DeleteOldLogs behave, what the
 * global routines do with no logger, and how SendMail runs a mail program or falls back to a
 * mailto link. SetUp sets the program name that file names and the header use. TearDown removes
 * the global logger and the name so the next test starts without either.
 */
#include "common/Folders.h"
#include "common/Logger.h"
#include "common/Mail.h"
#include "support/RecordingServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>
#include <vector>

namespace {

// An unreadable file gives "<missing>" rather than empty bytes, so a failed comparison shows the
// file was absent instead of looking like an empty log.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE in a void helper leaves only this helper on failure; the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The stamp "[yyyy-MM-dd hh:mm:ss,zzz] " is 1+10+1+8+1+3+1+1 = 26 characters, which is why the
// tests take the text with mid(26).
const QRegularExpression StampedLine(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}\] )");

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramName("Quorvel"); }
    void TearDown() override
    {
        AppServices::SetLogger(nullptr);
        SetProgramName(QString());
    }
    QTemporaryDir Tmp;
    TRecordingServicesScope Services;
    QString P(const QString& rel) const { return Tmp.path() + "/" + rel; }
    // The checks require every LF to be part of a CR LF and the file to end with one. Chopping
    // that last CR LF keeps split from adding an empty element: "a\r\nb\r\n" gives ["a", "b"].
    QList<QByteArray> Lines(const QString& file)
    {
        QByteArray all = ReadFile(file);
        // Every line ends with CR LF.
        EXPECT_TRUE(all.endsWith("\r\n"));
        EXPECT_EQ(all.count('\r'), all.count('\n'));
        EXPECT_EQ(all.count("\r\n"), all.count('\n'));
        all.chop(2);
        return all.replace("\r\n", "\n").split('\n');
    }
};

// The 3 ms pause makes the millisecond part differ; the second call adds a trailing slash, which
// must not double the separator. Middle dots stand in for colons in the time.
TEST_F(LoggerTest, FileNameUsesTheMiddleDotAndDiffersPerMillisecond)
{
    const QString a = MakeLogFileName(Tmp.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const QString b = MakeLogFileName(Tmp.path() + "/");
    EXPECT_NE(a, b);
    const QRegularExpression pattern("^" + QRegularExpression::escape(Tmp.path()) +
                                     "/Quorvel \\d{4}-\\d\\d-\\d\\d \\d\\d·\\d\\d·\\d\\d,\\d{3}\\.log$");
    EXPECT_TRUE(pattern.match(a).hasMatch()) << a.toStdString();
    EXPECT_FALSE(QFileInfo(a).fileName().contains(':'));
}

// Four lines, because the constructor writes a "Quorvel. Wersja" header first. ą and ę are stored
// as single bytes, and lfSpaces pads the text to the same 26th column the stamp fills.
TEST_F(LoggerTest, LinesHaveTheirPrefixesCrLfAndWindows1250Text)
{
    const QString file = P("sub/dir/test.log");
    auto log = std::make_shared<TLogger>(file); // creates the folders
    log->Log("Odczyt rozpoczęty: ą", TLoggerFlag::lfDateAndTime);
    log->Log("ciąg dalszy", TLoggerFlag::lfSpaces);
    log->Log("sam tekst", TLoggerFlag::lfTextOnly);
    const QList<QByteArray> lines = Lines(file);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(StampedLine.match(QString::fromLatin1(lines[0])).hasMatch());
    EXPECT_TRUE(lines[0].mid(26).startsWith("Quorvel. Wersja")) << lines[0].toStdString();
    EXPECT_TRUE(StampedLine.match(QString::fromLatin1(lines[1])).hasMatch());
    EXPECT_EQ(lines[1].mid(26), QByteArray("Odczyt rozpocz\xEAty: \xB9"));
    EXPECT_EQ(lines[2], QByteArray(26, ' ') + "ci\xB9g dalszy");
    EXPECT_EQ(lines[3], "sam tekst");
    EXPECT_EQ(TLogger::MakeLine("x", TLoggerFlag::lfDateAndTime).indexOf('x'), 26); // column 27
}

// The first phase writes 8 × 400 = 3200 lines plus the header. Because every body is distinct, a
// set of 3200 bodies shows no line was lost, merged or written twice.
TEST_F(LoggerTest, ThreadsWriteWholeLinesAlongsideClearAndSend)
{
    const QString file = P("mt.log");
    auto log = std::make_shared<TLogger>(file);
    AppServices::SetLogger(log);
    constexpr int Threads = 8;
    constexpr int PerThread = 400;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([t] {
            for (int i = 0; i < PerThread; ++i)
                WriteLog(QString("wątek %1 wiersz %2 %3").arg(t).arg(i).arg(QString(40, QChar('x'))));
        });
    for (auto& w : workers)
        w.join();
    QList<QByteArray> lines = Lines(file);
    ASSERT_EQ(lines.size(), 1 + Threads * PerThread);
    QSet<QByteArray> seen;
    const QRegularExpression body("^w\\x{0105}tek (\\d+) wiersz (\\d+) x{40}$");
    for (int i = 1; i < lines.size(); ++i) {
        // The regex expects ą, but the file holds the single byte 0xB9, read here as Latin-1, so
        // it is swapped back before matching.
        const QString l = QString::fromLatin1(lines[i]).replace(QChar(0xB9), QChar(0x105));
        ASSERT_TRUE(StampedLine.match(l).hasMatch()) << l.toStdString();
        ASSERT_TRUE(body.match(l.mid(26)).hasMatch()) << l.toStdString();
        seen.insert(lines[i].mid(26));
    }
    EXPECT_EQ(seen.size(), Threads * PerThread);

    // Clear and Send take the same lock as the writers.
    Services.Desktop->HasMailProgram = true;
    workers.clear();
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 200; ++i)
                WriteLog("w tle");
        });
    for (int i = 0; i < 5; ++i) {
        ClearLog();
        SendLog();
    }
    for (auto& w : workers)
        w.join();
    for (const QByteArray& l : Lines(file))
        EXPECT_TRUE(StampedLine.match(QString::fromLatin1(l)).hasMatch()) << l.toStdString();
}

// Ten lines are logged, then Clear leaves just a fresh header, and logging afterwards appends to
// that same file.
TEST_F(LoggerTest, ClearLeavesOnlyANewHeader)
{
    const QString file = P("c.log");
    TLogger log(file);
    for (int i = 0; i < 10; ++i)
        log.Log("x");
    log.Clear();
    const QList<QByteArray> lines = Lines(file);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].mid(26).startsWith("Quorvel. Wersja"));
    log.Log("po");
    EXPECT_EQ(Lines(file).size(), 2);
}

// The zip sits beside the log as file + ".zip" and holds one entry, the log's own name. After Send
// the log stays open, giving header, "przed" and "po".
TEST_F(LoggerTest, SendZipsTheLogMailsItAndKeepsAppending)
{
    const QString file = P("Quorvel 2024-03-14 09·05·07,123.log");
    TLogger log(file);
    log.Log("przed");
    log.Send();
    log.Log("po");

    const QString zip = file + ".zip";
    QProcess list;
    list.start("unzip", {"-Z1", zip});
    ASSERT_TRUE(list.waitForFinished(8 * 60 * 1000));
    EXPECT_EQ(list.readAllStandardOutput(), "Quorvel 2024-03-14 09·05·07,123.log\n");
    const QList<QByteArray> lines = Lines(file);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith("] po"));

    // No mail program here: the folder, a mailto link and the explanation.
    ASSERT_EQ(Services.Desktop->OpenedUrls.size(), 2u);
    // The folder opened is the one holding the zip.
    EXPECT_EQ(Services.Desktop->OpenedUrls[0], QUrl::fromLocalFile(Tmp.path()));
    EXPECT_EQ(Services.Desktop->OpenedUrls[1].scheme(), "mailto");
    EXPECT_EQ(Services.Dialogs->Texts("Info"),
              QStringList({"Wiadomość została przygotowana. Należy uzupełnić adres odbiorcy, przeciągnąć do niej "
                           "plik Quorvel 2024-03-14 09·05·07,123.log.zip, który został wyświetlony w folderze " +
                           Tmp.path() + " i wysłać tę wiadomość."}));
}

// Files ending in .log or .LOG are removed except the open log. Hidden files, folders named *.log,
// .log.zip files and other extensions stay.
TEST_F(LoggerTest, DeleteOldLogsKeepsTheOpenLogAndOtherFiles)
{
    for (const char* name : {"old 1.log", "old 2.LOG", "keep.txt", "old.log.zip", ".hidden.log"})
        WriteFile(P(name), "x");
    QDir().mkpath(P("folder.log"));
    TLogger log(P("current.log"));
    log.DeleteOldLogs();
    QStringList left = QDir(Tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, QStringList({".hidden.log", "current.log", "folder.log", "keep.txt", "old.log.zip"}));
    log.Log("still open");
    EXPECT_EQ(Lines(P("current.log")).size(), 2);
}

// With no logger, the global routines neither open anything nor create files. A log path whose
// parent is an ordinary file makes the constructor throw ELogCreateError with the full path in its
// message.
TEST_F(LoggerTest, WithoutALogTheGlobalRoutinesDoNothingAndCreationErrorsAreClear)
{
    AppServices::SetLogger(nullptr);
    WriteLog("x");
    ShowLog();
    SendLog();
    ClearLog();
    DeleteOldLogFiles();
    EXPECT_TRUE(Services.Desktop->OpenedUrls.empty());
    EXPECT_EQ(QDir(Tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

    WriteFile(P("afile"), "x");
    try {
        TLogger log(P("afile/x.log"));
        ADD_FAILURE() << "no error";
    } catch (const ELogCreateError& e) {
        EXPECT_EQ(e.Message(), "Nie można utworzyć pliku logu " + P("afile/x.log") + ".");
    }
}

// The mail program gets each value as its own argument, so "&" and the blank in "/tmp/x y.zip"
// pass through unsplit.
TEST(Mail, MailProgramGetsAnArgumentListAndTheLinkIsEncoded)
{
    TRecordingServicesScope s;
    s.Desktop->HasMailProgram = true;
    SendMail("Dane & raport", "Spakowany plik w załączniku.", {"/tmp/x y.zip"});
    ASSERT_EQ(s.Desktop->Runs.size(), 1u);
    EXPECT_EQ(s.Desktop->Runs[0].program, "/usr/bin/xdg-email");
    EXPECT_EQ(s.Desktop->Runs[0].arguments,
              QStringList({"--subject", "Dane & raport", "--body", "Spakowany plik w załączniku.", "--attach",
                           "/tmp/x y.zip"}));
    EXPECT_GT(s.Desktop->Runs[0].timeoutMs, 0);
    EXPECT_TRUE(s.Desktop->OpenedUrls.empty());
    EXPECT_TRUE(s.Dialogs->Calls.empty());

    // A failing mail program falls back to the link.
    s.Desktop->ExitCode = 3;
    SendMail("a", "b", {"/nonexistent/z.zip"});
    ASSERT_EQ(s.Desktop->OpenedUrls.size(), 1u); // the folder of a missing file is not opened
    EXPECT_EQ(s.Dialogs->Texts("Info").size(), 1);

    // The subject's &, = and blanks, and the body's ? are percent-encoded, and ż becomes its UTF-8
    // bytes %C5%BC.
    const QUrl url = MailtoUrl("Dane & raport=1", "ż ?");
    EXPECT_EQ(url.toString(QUrl::FullyEncoded), "mailto:?subject=Dane%20%26%20raport%3D1&body=%C5%BC%20%3F");
}

} // namespace

// The printout graphic file, the sales document file, the SHA-256 of a
// downloaded setup and the CRC-32 of a file, each given a pipe with no
// writer, a link to /dev/zero or a folder: refused before a byte is read,
// naming the file (in the message, or in the program log where the caller has
// no message of its own) with the reason.
//
// Each read runs in a child process: one that waited on the pipe, or went on
// reading /dev/zero, would otherwise hold the test up for ever. The child's
// memory and processor time are bounded, and a child still waiting long
// after the read should have ended is stopped, so that such a reader fails
// the test instead.
#include "app/ApplicationUpdater.h"
#include "common/Checksums.h"
#include "common/CodePages.h"
#include "support/LogFileScope.h"
#include "support/NonRegularFiles.h"
#include "support/TempFolderTest.h"
#include "viewers/PrintoutGraphics.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SalesDocument.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A read that ends at once is done in far less than this; the bound only
// keeps a reader that waits for ever from hanging the test.
constexpr unsigned StuckReadSeconds = 30;

// The child's address space may grow by this much beyond what it has.
constexpr rlim_t MemoryHeadroom = rlim_t(1) << 30;

rlim_t AddressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

struct TChildRead {
    bool Ended = false; // the child returned from the read and exited normally
    QString Result;     // what the read gave, as the child told it
};

// Runs Read in a child process and gives back its result.
TChildRead InChild(const std::function<QString()>& Read)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(StuckReadSeconds);
        const rlimit cpu{StuckReadSeconds, StuckReadSeconds};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (const rlim_t used = AddressSpaceInUse(); used > 0) {
            const rlimit memory{used + MemoryHeadroom, used + MemoryHeadroom};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        const QByteArray out = Read().toUtf8();
        qsizetype done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    TChildRead r;
    QByteArray out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        r.Ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.Result = QString::fromUtf8(out);
    return r;
}

class NonRegularFileReaders : public TTempFolderTest {
protected:
    // The program log the child writes (Windows-1250).
    QString Log() const { return CodePages::Win1250ToText(TempFolder::ReadFile(P("program.log"))); }
};

TEST_F(NonRegularFileReaders, AreRefusedAtOnceNamingTheFile)
{
    const TNonRegularFiles others(Tmp.path());
    const QString linkToZero = P("link-to-zero");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), linkToZero));
    const QString isFolder = QStringLiteral("to folder, a nie plik");
    const QString notRegular = QStringLiteral("to nie jest zwykły plik, lecz urządzenie, potok lub gniazdo");
    const struct {
        const char* kind;
        QString name;
        QString reason;
    } files[] = {
        {"fifo", others.Fifo, notRegular},
        {"link to /dev/zero", linkToZero, notRegular},
        {"folder", others.Dir, isFolder},
    };
    // Each reader gives what it made of the file and whether the log names
    // it; Expected is what it must give.
    const struct {
        const char* reader;
        std::function<QString(const QString& Name)> read;
        std::function<QString(const QString& Name, const QString& Reason)> expected;
        bool toldInLog; // the caller has no message of its own
    } readers[] = {
        {"printout graphic",
         [](const QString& Name) {
             TMonoBitmap bitmap;
             QString reason;
             const bool loaded = LoadPrintoutGraphic(Name, bitmap, &reason);
             return QStringLiteral("%1 %2").arg(loaded).arg(reason);
         },
         [](const QString&, const QString& Reason) { return QStringLiteral("0 ") + Reason; }, false},
        {"sales document",
         [](const QString& Name) {
             TProtectedMemorySaleReportParameters p;
             TSalesDocument d(TPMDocumentType::Receipt, p);
             try {
                 d.ParseFromFile(Name, {TSalesDocumentContent::Summary});
                 return QStringLiteral("read");
             } catch (const Exception& e) {
                 return e.Message();
             }
         },
         [](const QString& Name, const QString& Reason) {
             return QStringLiteral("Nie można otworzyć pliku ") + Name + QStringLiteral(".\r\n") + Reason;
         },
         false},
        {"SHA-256 of the setup",
         [this](const QString& Name) {
             TLogFileScope log(P("program.log"));
             return QString::fromLatin1(TApplicationUpdater::FileSHA256(Name).toHex());
         },
         [](const QString&, const QString&) { return QString(); }, true},
        {"CRC-32 of a file",
         [this](const QString& Name) {
             TLogFileScope log(P("program.log"));
             return QString::number(FileCRC32(Name));
         },
         [](const QString&, const QString&) { return QStringLiteral("0"); }, true},
    };
    for (const auto& r : readers)
        for (const auto& f : files) {
            SCOPED_TRACE(testing::Message() << r.reader << ", " << f.kind);
            QFile::remove(P("program.log"));
            const TChildRead child = InChild([&] { return r.read(f.name); });
            EXPECT_TRUE(child.Ended) << "the read did not end (it waited or went on reading)";
            if (!child.Ended)
                continue;
            EXPECT_EQ(child.Result, r.expected(f.name, f.reason));
            // Where the caller has no message, the log names the file and why.
            if (r.toldInLog)
                EXPECT_TRUE(Log().contains(QStringLiteral("Nie można odczytać pliku ") + f.name + QStringLiteral(": ") +
                                           f.reason))
                    << Log().toStdString();
        }
}

} // namespace

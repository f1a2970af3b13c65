#pragma once
// Runs one operation of a test in a child process (the test program itself,
// for one child-mode test) under strace, which kills the child or fails a
// system call with an error at a chosen call, so that a test can compare the
// disk afterwards. Deterministic: a first run counts the calls the operation
// makes, then each call can be chosen in turn.
//
// The child-mode test is an ordinary test, disabled so that it runs only when
// asked for; it starts with `if (!FaultRun::IsChild()) GTEST_SKIP();`, reads
// what to do from FaultRun::ChildArgument() and prints its outcome on
// standard output. Header-only: it needs GoogleTest.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <iostream>
#include <unistd.h>

namespace FaultRun {

inline const char* const ChildVariable = "ORM_FAULT_RUN_CHILD";

// Whether this process is the child of a fault run.
inline bool IsChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}

// What the parent asked the child to do.
inline QString ChildArgument()
{
    return qEnvironmentVariable(ChildVariable);
}

// The calls that write data, and those that change names in a folder.
inline const QStringList WriteCalls{"write", "pwrite64", "writev", "pwritev", "pwritev2"};
inline const QStringList NameCalls{"unlink", "unlinkat", "rename", "renameat", "renameat2"};

struct TOutcome {
    bool Finished = false; // ended by itself (not killed, not timed out)
    int ExitCode = -1;
    QString Output; // standard output
};

// Runs Test (a full test name, "Suite.DISABLED_Child") of this program as a
// child with ChildArgument() = Argument, under strace with the further
// StraceArguments (none: without strace); waits at most five minutes.
inline TOutcome RunUnderStrace(const QString& Test, const QString& Argument, const QStringList& StraceArguments)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(n, 0);
    self[n > 0 ? n : 0] = '\0';
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ChildVariable, Argument);
    // The leak check does not work under a tracer.
    env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList own{"--gtest_filter=" + Test, "--gtest_also_run_disabled_tests"};
    if (StraceArguments.isEmpty())
        p.start(QFile::decodeName(self), own);
    else
        p.start("strace",
                QStringList{"-f", "-qq"} + StraceArguments + QStringList{"--", QFile::decodeName(self)} + own);
    TOutcome r;
    if (!p.waitForFinished(5 * 60 * 1000)) {
        ADD_FAILURE() << "the child did not end: " << Argument.toStdString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.Output = QString::fromUtf8(p.readAllStandardOutput());
    // strace ends with the child's status; a child killed ends it with 128 + the signal.
    r.ExitCode = p.exitCode();
    r.Finished = p.exitStatus() == QProcess::NormalExit && r.ExitCode < 128;
    return r;
}

// The child marks the start and the end of the operation with Mark(), so
// that only the operation's own calls are counted and chosen.
inline const char* const MarkPath = "/orm-fault-run-mark";
inline void Mark()
{
    (void)::access(MarkPath, F_OK);
}

// One call of a child's trace (strace -y) made between the two marks.
struct TTracedCall {
    QString Thread;
    QString Call;
    int Ordinal = 0;        // counted from the start of the thread, as strace counts for "when="
    bool OnMarkingThread = false; // made on the thread that marked the operation
    QString Descriptor;     // the path of its first argument's descriptor, if any
    QString Text;           // the whole line
};

// Runs the child once without a fault, tracing Calls (strace -y), and gives
// Visit each call made between the two marks, in the order made; Visit
// returns false to stop. Returns what the run came to.
inline TOutcome ForEachMarkedCall(const QString& Test, const QString& Argument, const QStringList& Calls,
                              const std::function<bool(const TTracedCall&)>& Visit)
{
    QTemporaryDir dir;
    const QString log = dir.path() + "/calls";
    const TOutcome o = RunUnderStrace(
        Test, Argument,
        {"-y", "-o", log, "-e", "trace=" + (Calls + QStringList{"access", "faccessat", "faccessat2"}).join(',')});
    EXPECT_TRUE(o.Finished && o.ExitCode == 0) << o.Output.toStdString();
    QFile f(log);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    static const QRegularExpression line(R"(^(\d+)\s+(\w+)\((\d+<([^>]*)>)?)");
    QMap<QString, QMap<QString, int>> seen; // thread, call: calls so far
    QString marker;
    int marks = 0;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString text = QString::fromUtf8(raw);
        const QRegularExpressionMatch m = line.match(text);
        if (!m.hasMatch())
            continue;
        const QString thread = m.captured(1);
        const QString call = m.captured(2);
        if (text.contains(QLatin1String(MarkPath))) {
            if (marker.isEmpty())
                marker = thread;
            if (thread == marker)
                ++marks;
            continue;
        }
        const int ordinal = ++seen[thread][call];
        if (marks == 1 && Calls.contains(call) &&
            !Visit({thread, call, ordinal, thread == marker, m.captured(4), text}))
            return o;
    }
    EXPECT_EQ(marks, 2) << "the child did not mark its operation";
    return o;
}

// Runs the child once without a fault and gives, for each of Calls, the
// ordinal numbers (counted from the start of the thread, as strace counts for
// "when=") of the calls the operation makes between the two marks on the
// thread that marked it; calls on pipes and sockets (the sanitizers' own) are
// left out. AnyThread: the calls of every thread between the two marks (an
// operation that hands work to threads of its own), each numbered on its
// thread.
inline QMap<QString, QList<int>> CountCalls(const QString& Test, const QString& Argument, const QStringList& Calls,
                                            bool AnyThread = false)
{
    QMap<QString, QList<int>> chosen;
    ForEachMarkedCall(Test, Argument, Calls, [&](const TTracedCall& c) {
        if ((c.OnMarkingThread || AnyThread) && !c.Text.contains(QLatin1String("<pipe:")) &&
            !c.Text.contains(QLatin1String("<socket:")) && !c.Text.contains(QLatin1String("<anon_inode:")))
            chosen[c.Call] << c.Ordinal;
        return true;
    });
    return chosen;
}

// Runs the child without strace (the program as it is).
inline TOutcome RunPlain(const QString& Test, const QString& Argument)
{
    return RunUnderStrace(Test, Argument, {});
}

// A fault at the When-th call named Call: "signal=KILL" kills the child as
// the call starts, "error=ENOSPC" fails it.
inline TOutcome RunWithFault(const QString& Test, const QString& Argument, const QString& Call, int When,
                             const QString& Fault)
{
    return RunUnderStrace(Test, Argument,
                          {"-o", "/dev/null", "-e", "trace=" + Call, "-e",
                           "inject=" + Call + ":" + Fault + ":when=" + QString::number(When)});
}

// The child's word on what its operation came to (for instance "OK" or
// "FAILED:" and the message), for the parent to read back with OutcomeOf.
inline void TellOutcome(const QString& Outcome)
{
    std::cout << "OUTCOME:" << Outcome.toUtf8().toHex().toStdString() << std::endl;
}

// What the child told with TellOutcome; empty when it told nothing (killed).
inline QString OutcomeOf(const QString& Output)
{
    for (const QString& line : Output.split('\n'))
        if (line.startsWith("OUTCOME:"))
            return QString::fromUtf8(QByteArray::fromHex(line.mid(8).toLatin1()));
    return QString();
}

} // namespace FaultRun

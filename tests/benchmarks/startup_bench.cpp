// Start of the whole program to a usable main window (offscreen), beside the
// start of a bare Qt window in a program of the same size: each is a fresh
// process (this benchmark started again in a child mode) that ends as soon as
// its window is shown and its message loop runs. Prints the median times and
// their ratio; the goal is a program start under one second.
#include "app/gui/MainForm.h"
#include "app/gui/ProgramEntry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Runs = 10;

// Quits once the window is exposed and the event queue is empty.
void QuitWhenUsable(QWidget& w)
{
    while (!w.windowHandle() || !w.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    QCoreApplication::quit();
}

int ChildProgram(int argc, char** argv)
{
    return RunProgram(argc, argv, QStringLiteral("1.0.0"), [](TMainForm& w) { QuitWhenUsable(w); });
}

int ChildBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(800, 600);
    w.show();
    QTimer::singleShot(0, &w, [&w] { QuitWhenUsable(w); });
    return app.exec();
}

double MedianStartMs(const QString& self, const QString& mode, const QProcessEnvironment& env)
{
    std::vector<double> ms;
    for (int i = 0; i < Runs + 1; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(self, {mode});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "%s did not end cleanly\n", qPrintable(mode));
            return -1;
        }
        if (i > 0) // the first run writes the carried files
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--program") == 0)
        return ChildProgram(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return ChildBare(argc, argv);

    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("XDG_RUNTIME_DIR", home.path());
    const QString self = QCoreApplication::applicationFilePath();
    const double bare = MedianStartMs(self, "--bare", env);
    const double program = MedianStartMs(self, "--program", env);
    if (bare <= 0 || program <= 0)
        return 1;
    std::printf("median of %d starts to a usable window (offscreen):\n", Runs);
    std::printf("  bare Qt window     %8.1f ms\n", bare);
    std::printf("  Quorvel main window %7.1f ms\n", program);
    std::printf("  ratio (Quorvel / bare) %.2f; goal: under 1000 ms: %s\n", program / bare,
                program < 1000 ? "met" : "missed");
    return 0;
}

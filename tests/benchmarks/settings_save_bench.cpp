// The save of the settings file (TWholeSettingsFile) with the main window's
// language changed, on files of 2 000 and 20 000 keys: a file the settings
// library keeps whole (the reference), the same with one key it would not
// write back readably ("a/b/=1"), and the same with every tenth line one it
// cannot keep (no "=", a key ending in "/", bytes that are not UTF-8 in
// turn). Lines left out are found in one pass and the file is merged once,
// so each save takes about what the reference takes, whatever the size.
//
// With --benchmark_repetitions=N the ratios are taken from the medians.

#include "common/WholeSettingsFile.h"

#include "support/BenchmarkRatioReporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

enum class TLinesNotKept { None, OneKeyEndingInSlash, EveryTenth };

QByteArray SettingsFile(int Keys, TLinesNotKept Kind)
{
    QByteArray text = "[MainForm]\nLanguage=0\n[Notes]\n";
    if (Kind == TLinesNotKept::OneKeyEndingInSlash)
        text += "a/b/=1\n";
    char line[48];
    for (int i = 0; i < Keys; ++i) {
        if (Kind == TLinesNotKept::EveryTenth && i % 10 == 0) {
            static const char* const shapes[] = {"note %06d\n", "Key%06d/=1\n", "Lat%06d=\xB3\n"};
            text += QByteArray(line, std::snprintf(line, sizeof line, shapes[i / 10 % 3], i));
        } else
            text += QByteArray(line, std::snprintf(line, sizeof line, "Key%06d=%d\n", i, i % 10));
    }
    return text;
}

void Save(benchmark::State& state, int Keys, TLinesNotKept Kind)
{
    const QByteArray text = SettingsFile(Keys, Kind);
    const QString file = Folder().filePath(QStringLiteral("Quorvel.ini"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) {
            state.SkipWithError("cannot write the file");
            break;
        }
        f.close();
        state.ResumeTiming();
        TWholeSettingsFile settings(file);
        settings.SetValue(QStringLiteral("MainForm/Language"), QStringLiteral("1"));
        const QString told = settings.Save();
        if (told.isEmpty() != (Kind == TLinesNotKept::None))
            state.SkipWithError("wrong lines left out");
    }
}

const char* const Kinds[] = {"Whole", "OneKeyEndingInSlash", "EveryTenthLineNotKept"};

std::string Name(int Keys, int Kind)
{
    return "BM_Save_" + std::string(Kinds[Kind]) + "_" + std::to_string(Keys);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!Folder().isValid())
        return 1;
    for (const int keys : {2000, 20000})
        for (int kind = 0; kind < 3; ++kind)
            benchmark::RegisterBenchmark(
                Name(keys, kind).c_str(),
                [keys, kind](benchmark::State& state) { Save(state, keys, TLinesNotKept(kind)); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int keys : {2000, 20000}) {
        const double whole = reporter.Times[Name(keys, 0)];
        for (int kind = 1; kind < 3; ++kind) {
            const double t = reporter.Times[Name(keys, kind)];
            if (t > 0 && whole > 0)
                std::printf("%-36s %9.1f ms | whole file %9.1f ms, ratio %5.2f\n", Name(keys, kind).c_str(), t, whole,
                            t / whole);
        }
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

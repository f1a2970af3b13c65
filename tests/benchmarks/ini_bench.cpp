// The name lists and section removal of our ini class on files of 1 000 000
// entries, each next to a plain read of the same file (its bytes read and
// decoded into text, the least any reader of the file does). The operations
// are linear when each takes no more than 5 times the plain read; the ratios
// are printed at the end.
//
//   keys.ini        one section with 1 000 000 keys        ReadSection
//   sections.ini    1 000 000 sections                     ReadSections
//   duplicates.ini  1 000 000 sections of one name         EraseSection
//
// With --benchmark_repetitions=N the ratios are taken from the medians.

#include "common/CodePages.h"
#include "common/IniFile.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int Entries = 1000000;

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString FilePath(const char* name)
{
    return Folder().filePath(QString::fromLatin1(name));
}

void WriteFiles()
{
    QByteArray keys("[S]\r\n"), sections, duplicates;
    keys.reserve(Entries * 13);
    sections.reserve(Entries * 12);
    duplicates.reserve(Entries * 10);
    char line[32];
    for (int i = 0; i < Entries; ++i) {
        keys += QByteArray(line, std::snprintf(line, sizeof line, "K%07d=%d\r\n", i, i % 10));
        sections += QByteArray(line, std::snprintf(line, sizeof line, "[S%07d]\r\n", i));
        duplicates += i % 2 ? "[d]\r\nK=1\r\n" : "[D]\r\nK=1\r\n";
    }
    for (const auto& [name, data] : {std::pair{"keys.ini", &keys}, std::pair{"sections.ini", &sections},
                                     std::pair{"duplicates.ini", &duplicates}}) {
        QFile f(FilePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(*data) != data->size())
            std::fprintf(stderr, "cannot write %s\n", name);
    }
}

// The reference: the file's bytes read and decoded into text.
void PlainRead(benchmark::State& state, const char* name)
{
    for (auto _ : state) {
        QFile f(FilePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read");
            break;
        }
        const QString text = CodePages::Win1250ToText(f.readAll());
        benchmark::DoNotOptimize(text.constData());
    }
}

void BM_PlainRead_Keys(benchmark::State& state) { PlainRead(state, "keys.ini"); }
void BM_PlainRead_Sections(benchmark::State& state) { PlainRead(state, "sections.ini"); }
void BM_PlainRead_Duplicates(benchmark::State& state) { PlainRead(state, "duplicates.ini"); }

void BM_ReadSection_Keys(benchmark::State& state)
{
    const TIniFile ini(FilePath("keys.ini"));
    for (auto _ : state) {
        const QStringList names = ini.ReadSection(QStringLiteral("s"));
        if (names.size() != Entries)
            state.SkipWithError("wrong key count");
        benchmark::DoNotOptimize(names.constData());
    }
}

void BM_ReadSections_Sections(benchmark::State& state)
{
    const TIniFile ini(FilePath("sections.ini"));
    for (auto _ : state) {
        const QStringList names = ini.ReadSections();
        if (names.size() != Entries)
            state.SkipWithError("wrong section count");
        benchmark::DoNotOptimize(names.constData());
    }
}

void BM_EraseSection_Duplicates(benchmark::State& state)
{
    const TIniFile ini(FilePath("duplicates.ini"));
    for (auto _ : state) {
        state.PauseTiming();
        TIniFile copy = ini;
        state.ResumeTiming();
        copy.EraseSection(QStringLiteral("D"));
        if (copy.SectionExists(QStringLiteral("d")))
            state.SkipWithError("section left");
    }
}

// Loading, for the record: parsing every line is more work than reading.
void BM_Load_Keys(benchmark::State& state)
{
    for (auto _ : state) {
        const TIniFile ini(FilePath("keys.ini"));
        benchmark::DoNotOptimize(&ini);
    }
}

BENCHMARK(BM_PlainRead_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadSection_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainRead_Sections)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadSections_Sections)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainRead_Duplicates)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EraseSection_Duplicates)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Load_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Keeps the time per iteration of every run for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            // The median of repetitions when there are any, else the run.
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !Medians.count(name)) {
                Times[name] = r.GetAdjustedRealTime();
                if (r.run_type == Run::RT_Aggregate)
                    Medians.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
    std::set<std::string> Medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!Folder().isValid())
        return 1;
    WriteFiles();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* op, const char* read, double bound) {
        const double a = reporter.Times[op], b = reporter.Times[read];
        if (a > 0 && b > 0)
            std::printf("%-28s %9.1f ms  plain read %7.1f ms  ratio %5.2f (within %gx: %s)\n", op, a, b, a / b,
                        bound, a <= b * bound ? "yes" : "NO");
    };
    std::printf("1 000 000 entries per file:\n");
    ratio("BM_ReadSection_Keys", "BM_PlainRead_Keys", 5);
    ratio("BM_ReadSections_Sections", "BM_PlainRead_Sections", 5);
    ratio("BM_EraseSection_Duplicates", "BM_PlainRead_Duplicates", 5);
    ratio("BM_Load_Keys", "BM_PlainRead_Keys", 100);
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

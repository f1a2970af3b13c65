// The name lists and section removal of our ini class on files of 1 000 000
// entries, each next to a plain read of the same file: the file read into the
// ini class with nothing asked of it (opening, decoding, splitting into
// lines). The operations are linear when each takes no more than 5 times that
// read. For scale, the time of only reading the file's bytes and decoding them
// is printed as well.
//
//   keys.ini        one section with 1 000 000 keys        ReadSection,
//                                                          ReadString of every key,
//                                                          every key written anew
//   sections.ini    1 000 000 sections                     ReadSections,
//                                                          a key read from every section
//   duplicates.ini  1 000 000 sections of one name         EraseSection
//
// With --benchmark_repetitions=N the ratios are taken from the medians.

#include "common/CodePages.h"
#include "common/IniFile.h"

#include "support/BenchmarkRatioReporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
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

// The reference: the file read into the ini class.
void PlainRead(benchmark::State& state, const char* name)
{
    for (auto _ : state) {
        const TIniFile ini(FilePath(name));
        benchmark::DoNotOptimize(&ini);
    }
}

// For scale: only the file's bytes read and decoded into text.
void BytesRead(benchmark::State& state, const char* name)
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
void BM_BytesRead_Keys(benchmark::State& state) { BytesRead(state, "keys.ini"); }
void BM_BytesRead_Sections(benchmark::State& state) { BytesRead(state, "sections.ini"); }
void BM_BytesRead_Duplicates(benchmark::State& state) { BytesRead(state, "duplicates.ini"); }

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

QString KeyName(int i)
{
    char name[16];
    return QString::fromLatin1(name, std::snprintf(name, sizeof name, "k%07d", i));
}

// Every key looked up by name, in another case than written.
void BM_ReadEveryKey_Keys(benchmark::State& state)
{
    const TIniFile ini(FilePath("keys.ini"));
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < Entries; ++i)
            sum += ini.ReadInteger(QStringLiteral("s"), KeyName(i), 0);
        if (sum != int64_t(Entries / 10) * 45)
            state.SkipWithError("wrong values");
    }
}

// The keys of keys.ini written one by one into an empty ini, then its bytes.
void BM_WriteEveryKey_Keys(benchmark::State& state)
{
    for (auto _ : state) {
        TIniFile ini = TIniFile::FromBytes(QByteArray());
        for (int i = 0; i < Entries; ++i)
            ini.WriteInteger(QStringLiteral("S"), KeyName(i), i % 10);
        benchmark::DoNotOptimize(ini.ToBytes().size());
    }
}

// A key asked of every section (none holds one): each section found by name.
void BM_ReadFromEverySection_Sections(benchmark::State& state)
{
    const TIniFile ini(FilePath("sections.ini"));
    char name[16];
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < Entries; ++i)
            found += ini.ValueExists(QString::fromLatin1(name, std::snprintf(name, sizeof name, "s%07d", i)),
                                     QStringLiteral("k"));
        if (found != 0 || !ini.SectionExists(QStringLiteral("s0999999")))
            state.SkipWithError("wrong sections");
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

BENCHMARK(BM_PlainRead_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadSection_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadEveryKey_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_WriteEveryKey_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainRead_Sections)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadSections_Sections)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ReadFromEverySection_Sections)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PlainRead_Duplicates)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EraseSection_Duplicates)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BytesRead_Keys)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BytesRead_Sections)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BytesRead_Duplicates)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!Folder().isValid())
        return 1;
    WriteFiles();
    TBenchmarkRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* op, const char* kind) {
        const double t = reporter.Times[op], read = reporter.Times[std::string("BM_PlainRead_") + kind],
                     bytes = reporter.Times[std::string("BM_BytesRead_") + kind];
        if (t > 0 && read > 0 && bytes > 0)
            std::printf("%-28s %8.1f ms | plain read %8.1f ms, ratio %5.2f (within 5x: %s) | bytes only %7.1f ms, "
                        "ratio %5.1f\n",
                        op, t, read, t / read, t <= read * 5 ? "yes" : "NO", bytes, t / bytes);
    };
    std::printf("1 000 000 entries per file:\n");
    ratio("BM_ReadSection_Keys", "Keys");
    ratio("BM_ReadEveryKey_Keys", "Keys");
    ratio("BM_WriteEveryKey_Keys", "Keys");
    ratio("BM_ReadSections_Sections", "Sections");
    ratio("BM_ReadFromEverySection_Sections", "Sections");
    ratio("BM_EraseSection_Duplicates", "Duplicates");
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

// The sale, goods and aggregated goods reports over 100 000 receipts held in
// memory, each next to parsing the same JPKs alone (the least any report must
// do); prints the ratio (report / parsing, fastest of three runs each) of each
// at the end. Goal: within 2x. Each report's file is held to the digest kept
// for the reports' files test. Where processors differ in speed (a virtual
// machine's may), run it on one (taskset -c N) to compare runs.
#include "common/Format.h"
#include "common/Json.h"
#include "device_model/DeviceInfo.h"
#include "protected_memory/PM.h"
#include "support/GeneratedReceipts.h"
#include "support/RecordingServices.h"
#include "viewers/ProtectedMemorySaleReportParameters.h"
#include "viewers/SaleReport.h"
#include "viewers/SaleReportSource.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int DocumentCount = 100000;

const TGeneratedReceipts& Source()
{
    static const TGeneratedReceipts s(DocumentCount);
    return s;
}

// The fastest run of each (the machine may be busy with other work).
std::map<std::string, double>& Times()
{
    static std::map<std::string, double> t;
    return t;
}

void Note(const char* name, double seconds)
{
    auto it = Times().find(name);
    if (it == Times().end() || seconds < it->second)
        Times()[name] = seconds;
}

void BM_ParseJPKsAlone(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < DocumentCount; ++i) {
            auto v = Source().LoadJPKObject(i);
            benchmark::DoNotOptimize(v);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Note("parse", total / double(state.iterations()));
}
BENCHMARK(BM_ParseJPKsAlone)->Unit(benchmark::kMillisecond)->Repetitions(3);

void RunReport(benchmark::State& state, const char* name, TSalesDocumentContents contents)
{
    TRecordingServicesScope services;
    QTemporaryDir dir;
    TDeviceInfo device;
    device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    const TProtectedMemorySaleReportParameters params = TGeneratedReceipts::ReportParameters();
    const QString file = dir.path() + QStringLiteral("/report.txt");
    double total = 0;
    for (auto _ : state) {
        services.Dialogs->FileAnswers.push_back(file);
        const auto start = std::chrono::steady_clock::now();
        TSaleReport report(device, params);
        report.Prepare(Source(), contents);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!QFile::exists(file))
            state.SkipWithError("no report written");
    }
    // A report is measured only when it writes what the kept digests say.
    QFile written(file), kept(TGeneratedReceipts::KeptDigestsFile());
    if (!written.open(QIODevice::ReadOnly) || !kept.open(QIODevice::ReadOnly) ||
        !kept.readAll().split('\n').contains(TGeneratedReceipts::DigestLine(DocumentCount, name, written.readAll()).chopped(1))) {
        state.SkipWithError("the report differs from the kept one");
        return;
    }
    Note(name, total / double(state.iterations()));
}

void BM_SaleReport(benchmark::State& state) { RunReport(state, "sale", {TSalesDocumentContent::Summary}); }
void BM_GoodsReport(benchmark::State& state) { RunReport(state, "goods", {TSalesDocumentContent::Lines}); }
void BM_AggregatedReport(benchmark::State& state)
{
    RunReport(state, "aggregated", {TSalesDocumentContent::AggregatedLines});
}
BENCHMARK(BM_SaleReport)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_GoodsReport)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_AggregatedReport)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // As the program runs for its users: Polish time and the decimal comma
    // (the kept digests were written so).
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    SetDecimalSeparator(QLatin1Char(','));
    Source();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Times().count("parse"))
        return 0;
    const double parse = Times()["parse"];
    std::printf("parsing %d JPKs alone: %.1f ms\n", DocumentCount, parse * 1e3);
    for (const char* r : {"sale", "goods", "aggregated"})
        if (Times().count(r))
            std::printf("%s report: %.1f ms; ratio %.2f (goal within 2x)\n", r, Times()[r] * 1e3,
                        Times()[r] / parse);
    return 0;
}

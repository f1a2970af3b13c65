// The sale, goods and aggregated goods reports over 100 000 receipts held in
// memory, each next to parsing the same JPKs alone (the least any report must
// do), in three rounds of all four in turn; prints the ratio (report /
// parsing, the fastest run of each) of each at the end, by the clock and by
// the thread's processor time (the figure to compare on a machine busy with
// other work). Goal: within 2x. Each report's file is held to the digest kept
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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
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

// A run's time by the clock and by this thread's processor time (its
// share of a machine busy with other work, page faults included).
struct TTime {
    double Wall = 0;
    double Cpu = 0;
};

class TStopwatch {
public:
    TStopwatch() : FWall(std::chrono::steady_clock::now()), FCpu(CpuNow()) {}
    TTime Elapsed() const
    {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - FWall).count(), CpuNow() - FCpu};
    }

private:
    static double CpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    std::chrono::steady_clock::time_point FWall;
    double FCpu;
};

// The fastest run of each (the machine may be busy with other work).
std::map<std::string, TTime>& Times()
{
    static std::map<std::string, TTime> t;
    return t;
}

void Note(const char* name, TTime total, double iterations)
{
    const TTime run{total.Wall / iterations, total.Cpu / iterations};
    auto it = Times().find(name);
    if (it == Times().end()) {
        Times()[name] = run;
    } else {
        it->second.Wall = std::min(it->second.Wall, run.Wall);
        it->second.Cpu = std::min(it->second.Cpu, run.Cpu);
    }
}

void Add(TTime& total, const TTime& run)
{
    total.Wall += run.Wall;
    total.Cpu += run.Cpu;
}

void BM_ParseJPKsAlone(benchmark::State& state)
{
    TTime total;
    for (auto _ : state) {
        const TStopwatch watch;
        for (int64_t i = 0; i < DocumentCount; ++i) {
            auto v = Source().LoadJPKObject(i);
            benchmark::DoNotOptimize(v);
        }
        Add(total, watch.Elapsed());
    }
    Note("parse", total, double(state.iterations()));
}

// Where the reports are written: a folder in memory (/dev/shm) unless
// ORM_BENCH_REPORT_FOLDER names another. A report file is synced to its disk
// before it replaces the old one, and on a disk that sync alone costs about
// as much as a fifth of the parse here; in memory the figures are the
// report's own work.
QString ReportFolder()
{
    const QString chosen = qEnvironmentVariable("ORM_BENCH_REPORT_FOLDER");
    if (!chosen.isEmpty())
        return chosen;
    return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

void RunReport(benchmark::State& state, const char* name, TSalesDocumentContents contents)
{
    TRecordingServicesScope services;
    QTemporaryDir dir(ReportFolder() + QStringLiteral("/sale_report_bench-XXXXXX"));
    TDeviceInfo device;
    device.SetNumerUnikatowy(QStringLiteral("ABC12345678"));
    const TProtectedMemorySaleReportParameters params = TGeneratedReceipts::ReportParameters();
    const QString file = dir.path() + QStringLiteral("/report.txt");
    TTime total;
    for (auto _ : state) {
        services.Dialogs->FileAnswers.push_back(file);
        const TStopwatch watch;
        TSaleReport report(device, params);
        report.Prepare(Source(), contents);
        Add(total, watch.Elapsed());
        if (!QFile::exists(file))
            state.SkipWithError("no report written");
    }
    // A report is measured only when it writes what the kept digests say.
    QFile written(file), kept(TGeneratedReceipts::KeptDigestsFile());
    if (!written.open(QIODevice::ReadOnly) || !kept.open(QIODevice::ReadOnly) ||
        !kept.readAll().split('\n').contains(
            TGeneratedReceipts::DigestLine(DocumentCount, name, written.readAll()).chopped(1))) {
        state.SkipWithError("the report differs from the kept one");
        return;
    }
    Note(name, total, double(state.iterations()));
}

void BM_SaleReport(benchmark::State& state) { RunReport(state, "sale", {TSalesDocumentContent::Summary}); }
void BM_GoodsReport(benchmark::State& state) { RunReport(state, "goods", {TSalesDocumentContent::Lines}); }
void BM_AggregatedReport(benchmark::State& state)
{
    RunReport(state, "aggregated", {TSalesDocumentContent::AggregatedLines});
}

// Rounds of the parse and the three reports in turn, so that a change in the
// machine's load falls on all of them alike.
void RegisterRounds()
{
    constexpr int Rounds = 3;
    for (int round = 1; round <= Rounds; ++round) {
        const std::string r = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_ParseJPKsAlone" + r).c_str(), BM_ParseJPKsAlone)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SaleReport" + r).c_str(), BM_SaleReport)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_GoodsReport" + r).c_str(), BM_GoodsReport)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_AggregatedReport" + r).c_str(), BM_AggregatedReport)
            ->Unit(benchmark::kMillisecond);
    }
}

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
    RegisterRounds();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!Times().count("parse"))
        return 0;
    const TTime parse = Times()["parse"];
    std::printf("reports written in %s\n", qPrintable(ReportFolder()));
    std::printf("parsing %d JPKs alone: %.1f ms (processor time %.1f ms)\n", DocumentCount, parse.Wall * 1e3,
                parse.Cpu * 1e3);
    for (const char* r : {"sale", "goods", "aggregated"})
        if (Times().count(r)) {
            const TTime t = Times()[r];
            std::printf("%s report: %.1f ms; ratio %.2f (goal within 2x); by processor time %.1f ms, ratio %.2f\n", r,
                        t.Wall * 1e3, t.Wall / parse.Wall, t.Cpu * 1e3, t.Cpu / parse.Cpu);
        }
    return 0;
}
